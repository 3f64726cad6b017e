nomira_add_test(platform_exif SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExifDateTest.cpp LIBS nomira_platform PkgConfig::EXIV2)
