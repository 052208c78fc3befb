# `make package` (cpack): a Debian package of the installation, its
# dependencies read from the programs' libraries by dpkg-shlibdeps.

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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FERNWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FERNWICK_REPOSITORY_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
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

include(CPack)
