# The language controls build on their own, so that their tests do not wait on the
# rest of the window.
nomira_add_test(app_language_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LanguageMenuTest.cpp ${PROJECT_SOURCE_DIR}/src/app/LanguageMenu.cpp
          ${PROJECT_SOURCE_DIR}/src/app/LanguageMenu.h
  LIBS nomira_language Qt6::Widgets)
target_include_directories(app_language_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
