nomira_add_test(files_batch_move SOURCES ${CMAKE_CURRENT_LIST_DIR}/BatchMoveTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FilesTestUtil.h
  LIBS nomira_files)
nomira_add_test(files_journal SOURCES ${CMAKE_CURRENT_LIST_DIR}/BatchJournalTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FilesTestUtil.h
  LIBS nomira_files)
nomira_add_test(files_dates THREADS SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileDatesTest.cpp LIBS nomira_files)
nomira_add_test(files_collection THREADS SOURCES ${CMAKE_CURRENT_LIST_DIR}/CollectionTest.cpp LIBS nomira_files)
# Real camera and phone files, read when the shared photo corpus lies beside the
# checkout (it is no part of the project: without it that test is skipped).
get_filename_component(_photo_corpus "${PROJECT_SOURCE_DIR}/../shared/fixtures/photos" ABSOLUTE)
if(EXISTS "${_photo_corpus}/MANIFEST.tsv")
  set_property(TEST files_dates APPEND PROPERTY ENVIRONMENT "NOMIRA_PHOTO_CORPUS=${_photo_corpus}")
endif()
nomira_add_test(files_history SOURCES ${CMAKE_CURRENT_LIST_DIR}/HistoryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FilesTestUtil.h
  LIBS nomira_files)
nomira_add_test(files_presets SOURCES ${CMAKE_CURRENT_LIST_DIR}/PresetsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/../core/RuleFieldSamples.h
  LIBS nomira_files)
