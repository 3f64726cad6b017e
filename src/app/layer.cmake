# The window and everything that includes a widget header; main.cpp alone makes the executable.
file(GLOB _app_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
list(FILTER _app_src EXCLUDE REGEX ".*/main\\.cpp$")
add_library(nomira_app STATIC ${_app_src} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp ${PROJECT_SOURCE_DIR}/resources/icons.qrc)
target_include_directories(nomira_app PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(nomira_app PUBLIC nomira_model nomira_update nomira_language Qt6::Widgets
  PRIVATE Qt6::Network nomira_options)
add_executable(nomira ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(nomira PRIVATE nomira_app nomira_options)
install(TARGETS nomira RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
add_dependencies(nomira nomira_qt_translations)
