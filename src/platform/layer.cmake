nomira_layer(nomira_platform ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(nomira_platform PUBLIC Qt6::Core Qt6::Network ICU::uc ICU::i18n ICU::data
  PRIVATE PkgConfig::EXIV2 PkgConfig::HEIF PkgConfig::AVFORMAT PkgConfig::SODIUM Threads::Threads)
if(APPLE)
  # Settings.cpp reads the system-wide language list through CFPreferences.
  target_link_libraries(nomira_platform PRIVATE "-framework CoreFoundation")
endif()
