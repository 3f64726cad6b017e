nomira_add_test(app_window_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RulesPanelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OpenPanelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/WindowTestSupport.h
  LIBS nomira_app)
nomira_add_test(app_instance_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceTest.cpp
  LIBS nomira_app)
