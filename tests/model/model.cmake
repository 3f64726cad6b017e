nomira_add_test(model_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModelTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/RenameModelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ApplyUndoTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraRollTest.cpp
  LIBS nomira_model)
