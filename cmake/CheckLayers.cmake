# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file of src/ includes a header of a layer it may not use, or when a file
# below app includes a widget header. Run by ctest (test "layers"):
#
#   cmake -DNOMIRA_SOURCE_DIR=<checkout>/src [-DNOMIRA_WIDGET_HEADERS=<QtWidgets include dir>]
#         -P cmake/CheckLayers.cmake
#
# Every layer has all of src/ on its include path, so the compiler alone would let a
# core file include model/RenameModel.h.
cmake_minimum_required(VERSION 3.25)

# What each layer may include, itself first: platform <- language <- core <- files <-
# model <- app, cli; media beside core (uses platform, used by files); update beside
# model (uses platform and language; app uses it).
set(_allowed_platform platform)
set(_allowed_media media platform)
set(_allowed_language language platform)
set(_allowed_core core language platform)
set(_allowed_files files media core language platform)
set(_allowed_model model files media core language platform)
set(_allowed_update update language platform)
set(_allowed_cli cli model files media core language platform)
set(_allowed_app app update model files media core language platform)
set(_layers platform media language core files model update cli app)

if(NOT NOMIRA_SOURCE_DIR OR NOT IS_DIRECTORY "${NOMIRA_SOURCE_DIR}")
  message(FATAL_ERROR "CheckLayers: NOMIRA_SOURCE_DIR must name the src/ folder")
endif()

# The widget headers: every class header of QtWidgets (QWidget, QPushButton, …), or,
# without Qt's folder at hand, the names every widget header starts with.
set(_widget_headers QtWidgets)
if(NOMIRA_WIDGET_HEADERS AND IS_DIRECTORY "${NOMIRA_WIDGET_HEADERS}")
  file(GLOB _qt_widgets RELATIVE "${NOMIRA_WIDGET_HEADERS}" "${NOMIRA_WIDGET_HEADERS}/Q*")
  foreach(_h IN LISTS _qt_widgets)
    if(NOT _h MATCHES "\\.")
      list(APPEND _widget_headers "${_h}")
    endif()
  endforeach()
else()
  list(APPEND _widget_headers QWidget QApplication QMainWindow QDialog QMessageBox QAbstractButton)
endif()

set(_faults "")
foreach(_layer IN LISTS _layers)
  file(GLOB_RECURSE _files "${NOMIRA_SOURCE_DIR}/${_layer}/*.h" "${NOMIRA_SOURCE_DIR}/${_layer}/*.cpp")
  foreach(_file IN LISTS _files)
    file(STRINGS "${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    file(RELATIVE_PATH _shown "${NOMIRA_SOURCE_DIR}/.." "${_file}")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" _header "${_line}")
      if(_header MATCHES "(^|/)\\.\\./")
        string(APPEND _faults "${_shown}: includes \"${_header}\" by a relative path out of its folder\n")
        continue()
      endif()
      string(REGEX REPLACE "/.*$" "" _top "${_header}")
      if(_header MATCHES "/" AND _top IN_LIST _layers AND NOT _top IN_LIST _allowed_${_layer})
        string(APPEND _faults "${_shown}: layer ${_layer} includes ${_header} of layer ${_top}\n")
      endif()
      if(NOT _layer STREQUAL "app")
        string(REGEX REPLACE "^QtWidgets/" "" _name "${_header}")
        if(_top STREQUAL "QtWidgets" OR _name IN_LIST _widget_headers)
          string(APPEND _faults "${_shown}: layer ${_layer} includes the widget header ${_header}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(_faults)
  message(FATAL_ERROR "Includes against the layers:\n${_faults}")
endif()
message(STATUS "Layers: no include runs against them")
