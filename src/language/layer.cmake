nomira_layer(nomira_language ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(nomira_language PUBLIC nomira_platform Qt6::Core)
