nomira_layer(nomira_core ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(nomira_core PUBLIC nomira_platform nomira_language Qt6::Core)
