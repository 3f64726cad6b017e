# SPDX-License-Identifier: GPL-3.0-or-later
nomira_add_test(cli_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp ${CMAKE_CURRENT_LIST_DIR}/../core/RuleFieldSamples.h
  LIBS nomira_cli)

# Runs nomira-cli as a child process.
# Presets are written as the window writes them, then used by the child.
nomira_add_test(cli_tool_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliToolTest.cpp LIBS nomira_files)
add_dependencies(cli_tool_tests nomira-cli)
target_compile_definitions(cli_tool_tests PRIVATE NOMIRA_VERSION="${PROJECT_VERSION}")
target_compile_definitions(cli_tests PRIVATE NOMIRA_CLI_MAN_PAGE="${PROJECT_SOURCE_DIR}/docs/man/nomira-cli.1.in")
