nomira_add_test(platform_text_tests THREADS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DateFormatTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FileQueryTest.cpp
  LIBS nomira_platform ICU::uc ICU::i18n)
