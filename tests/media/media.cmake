nomira_add_test(media_exif SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExifDateTest.cpp LIBS nomira_media PkgConfig::EXIV2)
# The real photo corpus, when it lies beside the checkout (no part of the project).
get_filename_component(_exif_corpus "${PROJECT_SOURCE_DIR}/../shared/fixtures/photos" ABSOLUTE)
if(EXISTS "${_exif_corpus}/MANIFEST.tsv")
  set_property(TEST media_exif APPEND PROPERTY ENVIRONMENT "NOMIRA_PHOTO_CORPUS=${_exif_corpus}")
endif()
nomira_add_test(media_containers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IsoMediaExifTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VideoMetadataTest.cpp
  LIBS nomira_media)
