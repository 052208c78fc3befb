# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix threads
# variant, which std::thread and friends need), tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FERNWICK_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${FERNWICK_MINGW_PREFIX}-gcc-posix ${FERNWICK_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${FERNWICK_MINGW_PREFIX}-g++-posix ${FERNWICK_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${FERNWICK_MINGW_PREFIX}-windres)

# Qt for the window: the cross-built Qt Base of scripts/build-qt-win64, found
# in its cache unless FERNWICK_QT_WIN64 names another; the host's moc, rcc, uic
# and Linguist tools, which are the same version, do the build-time work.
if(NOT FERNWICK_QT_WIN64 AND DEFINED ENV{FERNWICK_QT_WIN64})
    set(FERNWICK_QT_WIN64 "$ENV{FERNWICK_QT_WIN64}")
endif()
if(NOT FERNWICK_QT_WIN64)
    execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/build-qt-win64 --where
                    OUTPUT_VARIABLE FERNWICK_QT_WIN64 OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(FERNWICK_QT_WIN64 "${FERNWICK_QT_WIN64}" CACHE PATH "Qt cross-built for MinGW-w64 (scripts/build-qt-win64)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FERNWICK_QT_WIN64)
set(QT_HOST_PATH /usr)
execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH OUTPUT_VARIABLE fernwick_host_multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${fernwick_host_multiarch}/cmake)

set(CMAKE_FIND_ROOT_PATH /usr/${FERNWICK_MINGW_PREFIX} ${FERNWICK_QT_WIN64})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run through Wine, in a prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${CMAKE_BINARY_DIR}/wineprefix")
