nomira_add_test(language_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintfTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StringsFileTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LangTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LangSupport.h
          ${CMAKE_CURRENT_LIST_DIR}/BundleTest.cpp
  LIBS nomira_language)
nomira_add_test(language_shared_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/LangSharedTest.cpp LIBS nomira_language)
