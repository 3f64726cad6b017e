nomira_layer(nomira_files ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(nomira_files PUBLIC nomira_core nomira_media Qt6::Core)
