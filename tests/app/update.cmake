# The update banner, menu command and alert, against the local test server.
nomira_add_test(app_update_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateWidgetsTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/update/FeedServer.cpp ${PROJECT_SOURCE_DIR}/tests/update/FeedServer.h
  LIBS nomira_app Qt6::Network PkgConfig::SODIUM)
target_include_directories(app_update_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/update)
