# `make package` (cpack): a Debian package of the installation, its
# dependencies read from the programs' libraries by dpkg-shlibdeps, with what
# Debian asks of every package beside the programs: the copyright file (the
# project's LICENSE in Debian's machine-readable form) and the Debian changelog
# in /usr/share/doc/fernwick, and lintian's overrides. `cmake --install` puts
# them there too.

set(FERNWICK_PACKAGE_MAINTAINER "Quorvane Software <fernwick@quorvane.software>"
    CACHE STRING "The Debian package's maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fernwick)
set(CPACK_PACKAGE_VENDOR "Quorvane Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and remove junk files")
set(CPACK_PACKAGE_CONTACT "${FERNWICK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${FERNWICK_REPOSITORY_URL}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME fernwick)
# A Debian revision, as for a package made outside the project's own sources:
# its history is packaging/debian/changelog (changelog.Debian.gz).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FERNWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FERNWICK_REPOSITORY_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: Qt loads its platform plugins (xcb,
# wayland) at run time, so no library names them, and without them the window
# cannot open. The file manager is opened through xdg-open; Qt's own catalogues
# translate the standard dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
# The long description, below CPACK_PACKAGE_DESCRIPTION_SUMMARY (cpack indents it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Fernwick finds and removes junk files: leftovers such as temporary files,
backup copies, disk-check fragments and memory dumps, recognised by their
names. It scans a folder or whole drives, lists what it found, and removes
only the files you tick, and only while each is still the very file the scan
found; links are never followed. Removed files can go to the Trash, and every
removal is logged.
.
The package holds the window, fernwick, and the command line program
fernwick-scan, which does the same search for scripts and scheduled jobs.")

if(NOT WIN32)
    set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/fernwick)
    set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${changelog})

    # The copyright file, from LICENSE: its copyright line, and its text below
    # it as the paragraph of the Expat licence (Debian's name for the MIT
    # licence), each line indented by one blank and an empty line as " .".
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
    string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${license}")
    set(FERNWICK_COPYRIGHT "${CMAKE_MATCH_1}")
    string(FIND "${license}" "Permission is hereby granted" start)
    if(NOT copyright_line OR start EQUAL -1)
        message(FATAL_ERROR "LICENSE: no copyright line or no MIT licence text")
    endif()
    string(SUBSTRING "${license}" ${start} -1 text)
    string(STRIP "${text}" text)
    string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
    string(REGEX REPLACE "\n" "\n " text " ${text}")
    set(FERNWICK_LICENSE_TEXT "${text}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/debian/copyright DESTINATION ${doc_folder})

    # The changelog's newest entry must be this package's version: a release
    # without its entry would go out with the history of the one before.
    set(package_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
    file(STRINGS ${changelog} newest LIMIT_COUNT 1)
    string(REGEX REPLACE "^fernwick \\(([^)]*)\\) .*" "\\1" newest_version "${newest}")
    if(NOT newest_version STREQUAL package_version)
        message(FATAL_ERROR "${changelog}: the newest entry is \"${newest}\", not version ${package_version}")
    endif()
    find_program(GZIP gzip REQUIRED)
    set(changelog_gz ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
    add_custom_command(OUTPUT ${changelog_gz}
        COMMAND ${GZIP} -9n --stdout ${changelog} > ${changelog_gz}
        DEPENDS ${changelog}
        COMMENT "Compressing the Debian changelog")
    add_custom_target(fernwick_debian_changelog ALL DEPENDS ${changelog_gz})
    install(FILES ${changelog_gz} DESTINATION ${doc_folder})

    # What lintian is told not to hold against the package, each with its reason.
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME fernwick)
endif()

include(CPack)
