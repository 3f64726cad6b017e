# SPDX-License-Identifier: GPL-3.0-or-later
# What a distribution needs beyond the programs: the icon in the hicolor sizes, the
# AppStream metainfo, the man pages, the copyright file and the changelog, in the
# freedesktop places; and the Debian package made of them by CPack. The version is the
# project's VERSION; the release date goes with it.
set(NOMIRA_RELEASE_DATE "2026-12-16" CACHE STRING "Date of the release of PROJECT_VERSION (YYYY-MM-DD)")
set(NOMIRA_HOMEPAGE_URL "https://nomira.app" CACHE STRING "Home page named by the package and the metainfo")
set(NOMIRA_SCREENSHOT_URL "${NOMIRA_HOMEPAGE_URL}/screenshot.png" CACHE STRING "Address of docs/screenshot.png as published")
set(NOMIRA_MAINTAINER "The Nomira developers <maintainers@nomira.app>" CACHE STRING "Package maintainer")
set(NOMIRA_DEB_REVISION "1" CACHE STRING "Debian revision of the package")

find_package(Qt6 REQUIRED COMPONENTS Svg)
set(_pkg_dir ${CMAKE_BINARY_DIR}/packaging)

# The date in the changelog's form ("Wed, 16 Dec 2026 00:00:00 +0000"), worked out
# from the one date above.
function(nomira_rfc2822_date out iso)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "NOMIRA_RELEASE_DATE must be YYYY-MM-DD, not '${iso}'")
  endif()
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  # Zeller's congruence: 0 = Saturday.
  if(m LESS 3)
    math(EXPR m "${m} + 12")
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR k "${y} % 100")
  math(EXPR j "${y} / 100")
  math(EXPR h "(${d} + (13 * (${m} + 1)) / 5 + ${k} + ${k} / 4 + ${j} / 4 + 5 * ${j}) % 7")
  set(_days Sat Sun Mon Tue Wed Thu Fri)
  set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET _days ${h} _day)
  math(EXPR _mi "${CMAKE_MATCH_2} - 1")
  list(GET _months ${_mi} _month)
  set(${out} "${_day}, ${CMAKE_MATCH_3} ${_month} ${CMAKE_MATCH_1} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
nomira_rfc2822_date(NOMIRA_RELEASE_DATE_RFC2822 "${NOMIRA_RELEASE_DATE}")

# Icons: the SVG as it is, and PNGs rendered from it for the fixed sizes.
add_executable(nomira-render-icon ${PROJECT_SOURCE_DIR}/packaging/render-icon.cpp)
target_link_libraries(nomira-render-icon PRIVATE Qt6::Svg Qt6::Gui nomira_options)
set_target_properties(nomira-render-icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_pkg_dir})
set(_icon_svg ${PROJECT_SOURCE_DIR}/resources/icons/nomira.svg)
set(_icon_pngs)
foreach(_size 16 22 24 32 48 64 128 256 512)
  set(_png ${_pkg_dir}/icons/${_size}x${_size}/nomira.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_pkg_dir}/icons/${_size}x${_size}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:nomira-render-icon> ${_icon_svg} ${_size} ${_png}
    DEPENDS nomira-render-icon ${_icon_svg} VERBATIM)
  list(APPEND _icon_pngs ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()

# Man pages and the changelog, gzipped without a time stamp so that the package is the
# same from one build to the next.
function(nomira_gzip_configured in out)
  configure_file(${in} ${_pkg_dir}/${out} @ONLY)
  add_custom_command(OUTPUT ${_pkg_dir}/${out}.gz
    COMMAND gzip -9nf -k ${_pkg_dir}/${out}
    DEPENDS ${_pkg_dir}/${out} ${in} VERBATIM)
endfunction()
nomira_gzip_configured(${PROJECT_SOURCE_DIR}/docs/man/nomira.1.in nomira.1)
nomira_gzip_configured(${PROJECT_SOURCE_DIR}/docs/man/nomira-cli.1.in nomira-cli.1)
nomira_gzip_configured(${PROJECT_SOURCE_DIR}/packaging/changelog.in changelog.Debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${_pkg_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app.nomira.Nomira.metainfo.xml.in
  ${_pkg_dir}/app.nomira.Nomira.metainfo.xml @ONLY)
add_custom_target(nomira_packaging_files ALL DEPENDS ${_icon_pngs}
  ${_pkg_dir}/nomira.1.gz ${_pkg_dir}/nomira-cli.1.gz ${_pkg_dir}/changelog.Debian.gz)

install(FILES ${_pkg_dir}/nomira.1.gz ${_pkg_dir}/nomira-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_pkg_dir}/app.nomira.Nomira.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pkg_dir}/copyright ${_pkg_dir}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nomira)

# The Debian package. Its dependencies are those of the shared libraries the programs
# link, found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nomira)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Nomira developers")
set(CPACK_PACKAGE_CONTACT "${NOMIRA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch file renamer with a live preview")
set(CPACK_PACKAGE_DESCRIPTION "Nomira renames many files at once. Bring in files and folders, set a
handful of rules (find and replace, text before and after, names from the
photo's capture date, numbering, letter case, Vietnamese accent removal,
spaces, lower-case extensions) and watch a live preview of every new name
with the problem that blocks it. Nothing is ever overwritten, a failed batch
is moved back, a batch cut short by a crash is rolled back at the next start,
and the last batch can be undone. The nomira-cli command does the same from
scripts. The interface speaks Vietnamese and English.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${NOMIRA_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${NOMIRA_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libheif and libavformat are opened at run time, so the library scan cannot see them:
# without them HEIF files that our own reader cannot place and videos fall back to
# their file dates.
string(REGEX MATCH "^[0-9]+" NOMIRA_HEIF_MAJOR "${HEIF_VERSION}")
string(REGEX MATCH "^[0-9]+" NOMIRA_AVFORMAT_MAJOR "${AVFORMAT_libavformat_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libheif${NOMIRA_HEIF_MAJOR}, libavformat${NOMIRA_AVFORMAT_MAJOR}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
