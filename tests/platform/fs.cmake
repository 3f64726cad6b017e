nomira_add_test(platform_fs SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileOpsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivateFileTest.cpp
  LIBS nomira_platform)
