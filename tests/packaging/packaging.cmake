# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from this build tree and inspects it; skipped where the
# packaging tools (lintian, appstream, desktop-file-utils) are not installed.
# A sanitizer build is no package anyone ships: checked in the normal tree only.
if(NOMIRA_SANITIZE)
  return()
endif()
add_test(NAME package_tests
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/check-package.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${NOMIRA_DEB_REVISION})
set_tests_properties(package_tests PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RUN_SERIAL ON)
