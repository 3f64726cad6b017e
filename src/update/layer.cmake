nomira_layer(nomira_update ${CMAKE_CURRENT_LIST_DIR})
# Qt6::Gui only for QDesktopServices, which opens the download page in the browser.
target_link_libraries(nomira_update PUBLIC nomira_platform nomira_language Qt6::Core Qt6::Gui Qt6::Network)
