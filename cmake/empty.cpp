// Keeps a layer a valid library while it holds only headers.
