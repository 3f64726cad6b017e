nomira_add_test(app_window_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RulesPanelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OpenPanelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DesktopTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HistoryDialogTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PresetMenuTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/WindowTestSupport.h
  LIBS nomira_app)
nomira_add_test(app_instance_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceTest.cpp
  LIBS nomira_app)
# The Vietnamese catalogue of Qt texts is part of the bundle the window tests read.
add_dependencies(app_window_tests nomira_qt_translations)
add_dependencies(app_window_tests nomira)
# The preset tests run nomira-cli on what the window saved.
add_dependencies(app_window_tests nomira-cli)
find_program(NOMIRA_DESKTOP_FILE_VALIDATE desktop-file-validate)
if(NOMIRA_DESKTOP_FILE_VALIDATE)
  add_test(NAME desktop_entry_valid COMMAND ${NOMIRA_DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/resources/app.nomira.Nomira.desktop)
endif()
# The entry must never make Nomira the default opener of folders, texts or every file.
add_test(NAME desktop_entry_claims_no_defaults
  COMMAND sh -c "! grep -Eq '^MimeType=.*(inode/directory|text/plain|application/octet-stream|all/)' \"$0\""
          ${PROJECT_SOURCE_DIR}/resources/app.nomira.Nomira.desktop)
# One desktop id: the entry carries the AppStream id as its name, which the metainfo
# launches and the program gives the window system.
add_test(NAME desktop_entry_named_after_the_appstream_id
  COMMAND sh -c "grep -q '<launchable type=\"desktop-id\">app.nomira.Nomira.desktop</launchable>' \"$0\" && grep -q 'setDesktopFileName(QStringLiteral(\"app.nomira.Nomira\"))' \"$1\""
          ${PROJECT_SOURCE_DIR}/packaging/app.nomira.Nomira.metainfo.xml.in ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
