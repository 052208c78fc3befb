# What the window needs beside it on Windows, where nothing of Qt is installed:
# the Qt libraries it links, the MinGW-w64 runtime they were built with (the
# posix-thread compilers' libstdc++, libgcc and winpthread), the platform
# plugins, Qt's own German catalogue and a qt.conf that points Qt at them, and
# the shipped catalogues of leftover kinds.
# The window draws with the Fusion style, which is part of Qt Widgets: no style
# plugin is needed.
#
# `cmake --install` lays the folder out as it is installed on Windows (the
# installer packs it); fernwick_deploy_beside() puts the same files beside a
# program of the build folder, so that the window and its tests run there too.

set(FERNWICK_QT_DLLS Qt6Core Qt6Gui Qt6Widgets)
set(FERNWICK_QT_PLATFORMS qwindows qoffscreen)

set(FERNWICK_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(path "${path}" ABSOLUTE)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "The MinGW-w64 runtime ${dll} was not found (${CMAKE_CXX_COMPILER} -print-file-name)")
    endif()
    list(APPEND FERNWICK_RUNTIME_DLLS "${path}")
endforeach()

# Qt's own catalogues are the same files on every system: the host's.
find_file(FERNWICK_QTBASE_DE qtbase_de.qm PATHS /usr/share/qt6/translations NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT FERNWICK_QTBASE_DE)
    message(FATAL_ERROR "qtbase_de.qm was not found (Debian's qt6-translations-l10n)")
endif()

set(fernwick_qt_bin "${FERNWICK_QT_WIN64}/bin")
set(fernwick_qt_platforms "${FERNWICK_QT_WIN64}/plugins/platforms")

# Paths relative to the program's own folder: Qt reads qt.conf beside the program.
set(FERNWICK_QT_CONF "${CMAKE_BINARY_DIR}/qt.conf")
file(WRITE "${FERNWICK_QT_CONF}" "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")

set(fernwick_qt_dlls)
foreach(name ${FERNWICK_QT_DLLS})
    list(APPEND fernwick_qt_dlls "${fernwick_qt_bin}/${name}.dll")
endforeach()
set(fernwick_platform_dlls)
foreach(name ${FERNWICK_QT_PLATFORMS})
    list(APPEND fernwick_platform_dlls "${fernwick_qt_platforms}/${name}.dll")
endforeach()

# fernwick_deploy_beside(target [QT module...]): the files beside the target's
# program after each build; QT names more Qt libraries (Qt6Test for the tests).
function(fernwick_deploy_beside target)
    cmake_parse_arguments(ARG "" "" "QT" ${ARGN})
    set(dlls ${fernwick_qt_dlls})
    foreach(name ${ARG_QT})
        list(APPEND dlls "${fernwick_qt_bin}/${name}.dll")
    endforeach()
    set_target_properties(${target} PROPERTIES FERNWICK_SHARED_RUNTIME ON)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} ${FERNWICK_RUNTIME_DLLS} ${FERNWICK_QT_CONF}
                $<TARGET_FILE_DIR:${target}>
        COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/platforms
                $<TARGET_FILE_DIR:${target}>/translations
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${fernwick_platform_dlls} $<TARGET_FILE_DIR:${target}>/platforms
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${FERNWICK_QTBASE_DE} $<TARGET_FILE_DIR:${target}>/translations
        # The shipped catalogues of leftover kinds, where a program installed
        # on Windows finds them: below its own folder.
        COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/share/fernwick/kinds
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/data/kinds/linux.kinds
                ${PROJECT_SOURCE_DIR}/data/kinds/windows.kinds $<TARGET_FILE_DIR:${target}>/share/fernwick/kinds
        VERBATIM)
endfunction()

install(FILES ${fernwick_qt_dlls} ${FERNWICK_RUNTIME_DLLS} ${FERNWICK_QT_CONF} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${fernwick_platform_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES ${FERNWICK_QTBASE_DE} DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME LICENSE.txt)
