nomira_add_test(update_feed_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/FeedTest.cpp LIBS nomira_update)
nomira_add_test(update_checker_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FeedServer.cpp ${CMAKE_CURRENT_LIST_DIR}/FeedServer.h
  LIBS nomira_update Qt6::Network PkgConfig::SODIUM)
# The shared checker reads the generated Info.plist: its update settings must arrive
# exactly as configured, XML-special characters included.
foreach(_setting NOMIRA_UPDATE_FEED_URL NOMIRA_UPDATE_PUBLIC_KEY)
  string(REPLACE "\\" "\\\\" _value "${${_setting}}")
  string(REPLACE "\"" "\\\"" _value "${_value}")
  set(_escaped_${_setting} "${_value}")
endforeach()
target_compile_definitions(update_checker_tests PRIVATE
  NOMIRA_TEST_FEED_URL="${_escaped_NOMIRA_UPDATE_FEED_URL}" NOMIRA_TEST_PUBLIC_KEY="${_escaped_NOMIRA_UPDATE_PUBLIC_KEY}")
