# What `cmake --install` puts in place: the program, its default settings and sample charts,
# the desktop entry, the AppStream metadata, the icon, the manual page and the package's
# documentation. The program finds its default settings relative to its own folder
# (../share/zelvane), so a staged or moved installation works as it is.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(ZELVANE_LINUX ${PROJECT_SOURCE_DIR}/resources/linux)
set(ZELVANE_DONNEES ${CMAKE_INSTALL_DATADIR}/zelvane)
set(ZELVANE_DOC ${CMAKE_INSTALL_DATADIR}/doc/zelvane)

install(TARGETS zelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The decoding helpers (HEIF, raw), found by the program in ../lib/zelvane from its own folder.
install(TARGETS zelvane-decodeur zelvane-decodeur-raw RUNTIME DESTINATION lib/zelvane)
install(FILES ${PROJECT_BINARY_DIR}/exemples/mire-1.jpg ${PROJECT_BINARY_DIR}/exemples/mire-2.jpg
              ${PROJECT_BINARY_DIR}/exemples/mire-3.jpg
        DESTINATION ${ZELVANE_DONNEES})
# The default settings name the sample chart where it is finally installed: the prefix is
# known only at install time (cpack installs into a staging folder for /usr).
install(CODE "set(ZELVANE_SOURCE \"${PROJECT_SOURCE_DIR}\")
set(ZELVANE_BINAIRE \"${PROJECT_BINARY_DIR}\")
set(ZELVANE_DONNEES \"${ZELVANE_DONNEES}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/scripts/installer-ini-defaut.cmake)

install(FILES ${ZELVANE_LINUX}/org.zelvane.Zelvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZELVANE_LINUX}/org.zelvane.Zelvane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/zelvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian wants the manual page and the changelog compressed, without a time stamp inside.
foreach(fichier zelvane.1 changelog)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/linux/${fichier}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/linux
        COMMAND sh -c "gzip -9n -c '${ZELVANE_LINUX}/${fichier}' > '${PROJECT_BINARY_DIR}/linux/${fichier}.gz'"
        DEPENDS ${ZELVANE_LINUX}/${fichier}
        VERBATIM)
endforeach()
add_custom_target(documentation_linux ALL
    DEPENDS ${PROJECT_BINARY_DIR}/linux/zelvane.1.gz ${PROJECT_BINARY_DIR}/linux/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/linux/zelvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZELVANE_LINUX}/copyright ${PROJECT_BINARY_DIR}/linux/changelog.gz
        DESTINATION ${ZELVANE_DOC})
