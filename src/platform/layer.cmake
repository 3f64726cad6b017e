nomira_layer(nomira_platform ${CMAKE_CURRENT_LIST_DIR})
# No header of this layer exposes ICU, Qt Network or the image and signature
# libraries: the layers above see Qt Core only.
target_link_libraries(nomira_platform PUBLIC Qt6::Core
  PRIVATE Qt6::Network ICU::uc ICU::i18n ICU::data PkgConfig::EXIV2 PkgConfig::SODIUM
          Threads::Threads ${CMAKE_DL_LIBS})
# libavformat (VideoMetadata.cpp) and libheif (ImageMetadata.cpp) are opened at run
# time with the first file that needs them: only their headers are used here, so that
# no process pays for loading them and their codec libraries at start-up.
target_include_directories(nomira_platform SYSTEM PRIVATE ${AVFORMAT_INCLUDE_DIRS} ${HEIF_INCLUDE_DIRS})
target_compile_options(nomira_platform PRIVATE ${AVFORMAT_CFLAGS_OTHER} ${HEIF_CFLAGS_OTHER})
if(APPLE)
  # Settings.cpp reads the system-wide language list through CFPreferences.
  target_link_libraries(nomira_platform PRIVATE "-framework CoreFoundation")
endif()
