nomira_add_test(language_tests THREADS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintfTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StringsFileTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LangTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LangSupport.h
          ${CMAKE_CURRENT_LIST_DIR}/BundleTest.cpp
  LIBS nomira_language)
nomira_add_test(language_shared_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/LangSharedTest.cpp LIBS nomira_language)
# Checks the English table against every key of the source tree.
nomira_add_test(language_table_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TableKeysTest.cpp LIBS nomira_language)
target_compile_definitions(language_table_tests PRIVATE NOMIRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src"
  NOMIRA_TABLE_FILE="${PROJECT_SOURCE_DIR}/resources/en.lproj/Localizable.strings")
