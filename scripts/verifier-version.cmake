# Checks that the documents written at each release name the version CMakeLists.txt states: the
# manual page's header, the newest release of the AppStream metadata (listed first) and the
# changelog's first entry.
# Usage: cmake -DVERSION=1.00 -DDOSSIER=resources/linux -P scripts/verifier-version.cmake
set(erreurs "")

file(STRINGS ${DOSSIER}/zelvane.1 entete REGEX "^\\.TH ")
string(FIND "${entete}" "\"Zelvane ${VERSION}\"" place)
if(place EQUAL -1)
    string(APPEND erreurs "zelvane.1: ${entete}\n")
endif()

file(READ ${DOSSIER}/org.zelvane.Zelvane.metainfo.xml metadonnees)
string(REGEX MATCH "<release version=\"([^\"]*)\"" publication "${metadonnees}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    string(APPEND erreurs "org.zelvane.Zelvane.metainfo.xml: ${publication}\n")
endif()

file(STRINGS ${DOSSIER}/changelog premiere LIMIT_COUNT 1)
string(FIND "${premiere}" "zelvane (${VERSION}) " place)
if(NOT place EQUAL 0)
    string(APPEND erreurs "changelog: ${premiere}\n")
endif()

if(erreurs)
    message(FATAL_ERROR "The version is ${VERSION}, but:\n${erreurs}")
endif()
message(STATUS "version ${VERSION}: the manual page, the metadata and the changelog agree")
