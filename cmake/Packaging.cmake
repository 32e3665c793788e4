# The Debian package built by scripts/package: hexlife_<version>_<arch>.deb, with its library
# dependencies read from the binary by dpkg-shlibdeps instead of being listed by hand.
set(CPACK_PACKAGE_NAME hexlife)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The hexlife developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-state cellular automaton on a hexagonal board")
set(CPACK_PACKAGE_DESCRIPTION
    "Hexagonal Life plays a two-state cellular automaton on a board of 39 x 27
hexagonal cells. For each count of live neighbours you choose whether a cell
keeps its state, dies or is born. Cells are edited with the mouse; the board
can be filled at random or cleared, stepped one generation at a time or run
continuously, and positions are saved and loaded as .lif text files.
The program's texts are in Russian.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# No mailbox stands behind this address; example.org is reserved for documentation.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "hexlife developers <hexlife@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows' face, PT Sans; Qt's own texts in Russian (the file dialogs, Qt's buttons).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-paratype, qt6-translations-l10n")
# Qt's Wayland plugin: on a Wayland session the program then runs natively, which it does at
# least as well as through Xwayland (README, "Wayland").
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
