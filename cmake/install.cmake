# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# What is installed, and what a desktop and a software centre read of it: the
# binary and its resources, the desktop entry, the icons, the AppStream
# metainfo, the manual page, and the README, licence and news.
# All named by the application ID (ZINDLE_APP_ID, set beside the version).
set(ZINDLE_REPOSITORY_URL "https://github.com/zindle/zindle"
    CACHE STRING "the project's repository, for the metainfo's links (its issues are the bug tracker)")
# A release tag, not a branch: a software centre shows this release's pictures
# even after the art changes on the branch.
set(ZINDLE_SCREENSHOT_URL "https://raw.githubusercontent.com/zindle/zindle/v${PROJECT_VERSION}/data/screenshots"
    CACHE STRING "where the screenshots in data/screenshots/ are published, for the metainfo")
option(ZINDLE_INSTALL_LICENSE "install LICENSE into the documentation folder (off where the packaging ships it)" ON)

set(ZINDLE_DESKTOP_FILE ${PROJECT_BINARY_DIR}/${ZINDLE_APP_ID}.desktop)
set(ZINDLE_METAINFO_FILE ${PROJECT_BINARY_DIR}/${ZINDLE_APP_ID}.metainfo.xml)
configure_file(data/zindle.desktop.in ${ZINDLE_DESKTOP_FILE} @ONLY)
configure_file(data/zindle.metainfo.xml.in ${ZINDLE_METAINFO_FILE} @ONLY)
configure_file(data/zindle.1.in ${PROJECT_BINARY_DIR}/zindle.1 @ONLY)

# Installed, the binary finds its resources in ../share/zindle beside it.
install(TARGETS zindle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY Resources/Zindle.app DESTINATION ${CMAKE_INSTALL_DATADIR}/zindle)

install(FILES ${ZINDLE_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZINDLE_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES data/icons/zindle-${size}.png RENAME ${ZINDLE_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES data/icons/zindle.svg RENAME ${ZINDLE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES ${PROJECT_BINARY_DIR}/zindle.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md NEWS.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zindle)
if(ZINDLE_INSTALL_LICENSE)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zindle)
endif()
