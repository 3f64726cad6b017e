# The update banner, menu command and alert build on their own, against the update
# layer and the local test server, so that their tests do not wait on the window.
nomira_add_test(app_update_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateWidgetsTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/update/FeedServer.cpp ${PROJECT_SOURCE_DIR}/tests/update/FeedServer.h
          ${PROJECT_SOURCE_DIR}/src/app/UpdateBanner.cpp ${PROJECT_SOURCE_DIR}/src/app/UpdateBanner.h
          ${PROJECT_SOURCE_DIR}/src/app/UpdateAlert.cpp ${PROJECT_SOURCE_DIR}/src/app/UpdateAlert.h
          ${PROJECT_SOURCE_DIR}/src/app/Icons.cpp ${PROJECT_SOURCE_DIR}/src/app/Icons.h
          ${PROJECT_SOURCE_DIR}/resources/icons.qrc
  LIBS nomira_update Qt6::Widgets Qt6::Network PkgConfig::SODIUM)
target_include_directories(app_update_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests/update)
