nomira_add_test(files_batch_move SOURCES ${CMAKE_CURRENT_LIST_DIR}/BatchMoveTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FilesTestUtil.h
  LIBS nomira_files)
nomira_add_test(files_journal SOURCES ${CMAKE_CURRENT_LIST_DIR}/BatchJournalTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FilesTestUtil.h
  LIBS nomira_files)
nomira_add_test(files_dates THREADS SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileDatesTest.cpp LIBS nomira_files)
nomira_add_test(files_collection THREADS SOURCES ${CMAKE_CURRENT_LIST_DIR}/CollectionTest.cpp LIBS nomira_files)
