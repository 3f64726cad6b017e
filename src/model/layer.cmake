nomira_layer(nomira_model ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(nomira_model PUBLIC nomira_files nomira_core Qt6::Core)
