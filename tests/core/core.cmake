nomira_add_test(core_tests THREADS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoreTestSupport.h
          ${CMAKE_CURRENT_LIST_DIR}/CoreTestSupport.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RuleFieldSamples.h
          ${CMAKE_CURRENT_LIST_DIR}/RulesAndRecordsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NameBuilderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NameValidationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FileOrderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ExtendedRulesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PhotoSetsTest.cpp
  LIBS nomira_core)
