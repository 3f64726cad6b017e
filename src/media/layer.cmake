nomira_layer(nomira_media ${CMAKE_CURRENT_LIST_DIR})
# No header of this layer exposes Exiv2, libheif or libavformat: the layers above see
# platform and Qt Core only.
target_link_libraries(nomira_media PUBLIC nomira_platform Qt6::Core PRIVATE PkgConfig::EXIV2)
# libavformat (VideoMetadata.cpp) and libheif (ImageMetadata.cpp) are opened at run
# time with the first file that needs them: only their headers are used here, so that
# no process pays for loading them and their codec libraries at start-up.
target_include_directories(nomira_media SYSTEM PRIVATE ${AVFORMAT_INCLUDE_DIRS} ${HEIF_INCLUDE_DIRS})
target_compile_options(nomira_media PRIVATE ${AVFORMAT_CFLAGS_OTHER} ${HEIF_CFLAGS_OTHER})
