nomira_layer(nomira_update ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(nomira_update PUBLIC nomira_platform nomira_language Qt6::Core Qt6::Network)
