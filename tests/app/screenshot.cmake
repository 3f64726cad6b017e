# Not a test: the program behind tools/screenshot.sh, built with the tests because it
# shares their offscreen set-up.
add_executable(nomira_screenshot ${CMAKE_CURRENT_LIST_DIR}/ScreenshotMain.cpp)
target_link_libraries(nomira_screenshot PRIVATE nomira_app nomira_options)
