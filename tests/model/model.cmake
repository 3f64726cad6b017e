nomira_add_test(model_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModelTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/RenameModelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ApplyUndoTest.cpp
  LIBS nomira_model)

# Runs the headless driver as a child process, crash recovery included.
nomira_add_test(preview_tool_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PreviewToolTest.cpp LIBS nomira_platform)
add_dependencies(preview_tool_tests nomira-preview)
