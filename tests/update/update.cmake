nomira_add_test(update_feed_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/FeedTest.cpp LIBS nomira_update)
nomira_add_test(update_checker_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FeedServer.cpp ${CMAKE_CURRENT_LIST_DIR}/FeedServer.h
  LIBS nomira_update Qt6::Network PkgConfig::SODIUM)
