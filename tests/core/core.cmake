nomira_add_test(core_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoreTestSupport.h
          ${CMAKE_CURRENT_LIST_DIR}/NameBuilderTest.cpp
  LIBS nomira_core)
