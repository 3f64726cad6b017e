nomira_layer(nomira_update ${CMAKE_CURRENT_LIST_DIR})
# No Qt Gui: the application installs what opens the download page.
target_link_libraries(nomira_update PUBLIC nomira_platform nomira_language Qt6::Core)
