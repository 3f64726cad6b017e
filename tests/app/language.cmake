nomira_add_test(app_language_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LanguageMenuTest.cpp
  LIBS nomira_app)
