nomira_layer(nomira_platform ${CMAKE_CURRENT_LIST_DIR})
# No header of this layer exposes ICU, Qt Network or libsodium: the layers above see
# Qt Core only.
target_link_libraries(nomira_platform PUBLIC Qt6::Core
  PRIVATE Qt6::Network ICU::uc ICU::i18n ICU::data PkgConfig::SODIUM
          Threads::Threads ${CMAKE_DL_LIBS})
if(APPLE)
  # Settings_mac.cpp reads the system-wide language list through CFPreferences.
  target_link_libraries(nomira_platform PRIVATE "-framework CoreFoundation")
endif()
