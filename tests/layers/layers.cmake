# The layers of src/ as the includes use them: an upward include, or a widget header
# below app, fails this test (cmake/CheckLayers.cmake).
get_target_property(_qt_widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
set(_qt_widget_headers "")
foreach(_dir IN LISTS _qt_widget_dirs)
  if(_dir MATCHES "/QtWidgets$")
    set(_qt_widget_headers "${_dir}")
  endif()
endforeach()
add_test(NAME layers COMMAND ${CMAKE_COMMAND} -DNOMIRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}/src
  -DNOMIRA_WIDGET_HEADERS=${_qt_widget_headers} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
