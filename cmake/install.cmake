# Installed, the binary finds its resources in ../share/zindle beside it.
install(TARGETS zindle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY Resources/Zindle.app DESTINATION ${CMAKE_INSTALL_DATADIR}/zindle)
install(FILES data/zindle.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/zindle.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
