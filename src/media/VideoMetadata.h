// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Recording dates of video containers through libavformat: the container's header is
// opened and its metadata read; no frame is decoded and the media data is skipped,
// wherever the header lies (a file with its index at the end is read from its index).
// The library is loaded with the first video and its log is muted.

// The containers whose recording date is read.
enum class VideoContainer {
    isoMedia, // MP4, MOV, M4V, 3GP
    avi,
    matroska, // MKV, WebM
};

// The instant the video was recorded, read from the open file `fd` (its position is
// not used) as a container of the given kind: for ISO media the Apple
// "com.apple.quicktime.creationdate" entry (local time of the recording with its
// offset) when it is there, else the movie header's creation time (UTC); for AVI and
// Matroska what libavformat reports as the creation time. A zero, missing or
// malformed date, and any failure of the library, give nothing. Never throws, never
// prints; safe from several threads at once.
std::optional<QDateTime> videoRecordingDate(int fd, VideoContainer container);

// A recording date as libavformat writes it: "2024-07-14T03:20:30.000000Z",
// "2024-07-14T05:20:30+0200", or without a zone ("2024-07-14 10:20:30", an AVI
// camera's local time), read in the computer's current time zone. Nothing for any
// other form, a field out of range, or a zero date.
std::optional<QDateTime> parseRecordingDate(const char* text);
