# Run by `cmake --install`: installs the default configuration file, its picture pointing at
# the sample chart installed beside it. ZELVANE_SOURCE, ZELVANE_BINAIRE and ZELVANE_DONNEES
# are set by the install rules.
set(SRC "${ZELVANE_SOURCE}/Zelvane.INI")
set(DST "${ZELVANE_BINAIRE}/installation/Zelvane.INI")
set(SAMPLE "${CMAKE_INSTALL_PREFIX}/${ZELVANE_DONNEES}/mire-1.jpg")
# The chart is in the staging folder, not yet at its final path: no check that it exists.
set(SAMPLE_FINAL ON)
file(REMOVE "${DST}")
include("${ZELVANE_SOURCE}/scripts/install-ini.cmake")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZELVANE_DONNEES}" TYPE FILE FILES "${DST}")
