# SPDX-License-Identifier: GPL-3.0-or-later
# nomira-cli: the renaming model from the command line. Everything but main.cpp is a
# library, so that the tests reach the option parser without a process.
file(GLOB _cli_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
list(FILTER _cli_src EXCLUDE REGEX ".*/main\\.cpp$")
add_library(nomira_cli STATIC ${_cli_src} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(nomira_cli PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(nomira_cli PUBLIC nomira_model nomira_core nomira_language Qt6::Core PRIVATE nomira_options)
add_executable(nomira-cli ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(nomira-cli PRIVATE nomira_cli nomira_options)
target_compile_definitions(nomira-cli PRIVATE NOMIRA_VERSION="${PROJECT_VERSION}")
install(TARGETS nomira-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
