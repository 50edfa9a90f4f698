# The Debian package (`cpack -G DEB`, see scripts/paquet.sh): dependencies computed from the
# binary by dpkg-shlibdeps, plus what is loaded at run time and so cannot be seen there.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvane)
set(CPACK_PACKAGE_VERSION ${ZELVANE_VERSION})
set(CPACK_PACKAGE_CONTACT "Zelvane developers <zelvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "see what each focal length would have framed on a photo")
# CPack puts the summary first, as the synopsis line: the text below is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zelvane shows a photographer what each focal length of a lens range would
have framed, on a real picture: the crop of every longer focal length,
enlarged to the whole window, or all the frames drawn over the photo at
once. It pans the crop, plays an animated zoom, steps through the pictures
of a folder and retouches the photo. The interface is in French.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window icon is an SVG (Qt's SVG plugins); Qt's French texts and a font are wanted.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
