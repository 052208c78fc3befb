# The Windows installer of the win64 build: `cmake --build build/win64 --target
# package-win64` (or `make package-win64`) installs the build into
# build/win64/stage and makes build/win64/fernwick-VERSION-setup.exe of it with
# makensis (NSIS 3, Debian's nsis), from packaging/windows/fernwick.nsi.
# ctest's installer_win64 test installs and uninstalls it under Wine. For the
# cross build on Debian, which has the tools (nsis, librsvg2-bin, imagemagick).

# The program's icon (cmake/WindowsResources.cmake) goes beside the programs too:
# the installer's, the Start menu entry's and Apps & Features' icon.
install(FILES ${FERNWICK_WINDOWS_ICON} DESTINATION .)

# The picture on the installer's welcome and finish pages, 164x314 as MUI2
# draws it: the window's side panel, cut to that shape, with the program's icon
# on it. NSIS reads only uncompressed BMP version 3 files.
set(welcome_panel ${icon_folder}/welcome-panel.png)
set(welcome_icon ${icon_folder}/welcome-icon.png)
set(welcome_bitmap ${icon_folder}/welcome.bmp)
add_custom_command(OUTPUT ${welcome_bitmap}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_folder}
    COMMAND ${RSVG_CONVERT} --height 314 --keep-aspect-ratio --output ${welcome_panel} ${PROJECT_SOURCE_DIR}/app/art/panel.svg
    COMMAND ${RSVG_CONVERT} --width 96 --height 96 --output ${welcome_icon} ${icon_source}
    COMMAND ${IMAGEMAGICK_CONVERT} ${welcome_panel} -gravity center -background white -extent 164x314
            ${welcome_icon} -gravity north -geometry +0+36 -composite
            -background white -alpha remove -alpha off -type TrueColor BMP3:${welcome_bitmap}
    DEPENDS ${PROJECT_SOURCE_DIR}/app/art/panel.svg ${icon_source}
    COMMENT "Drawing the installer's welcome picture"
    VERBATIM)
add_custom_target(fernwick_windows_welcome ALL DEPENDS ${welcome_bitmap})

set(FERNWICK_INSTALLER ${CMAKE_BINARY_DIR}/fernwick-${PROJECT_VERSION}-setup.exe)
set(FERNWICK_INSTALLER_STAGE ${CMAKE_BINARY_DIR}/stage)
find_program(MAKENSIS makensis)
set(nsis_script ${PROJECT_SOURCE_DIR}/packaging/windows/fernwick.nsi)
set(file_version ${FERNWICK_FILE_VERSION})

if(MAKENSIS)
    # A fresh stage each time: a file the build no longer installs must not
    # stay in the installer. -WX: NSIS's warnings are errors.
    set(make_installer
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${FERNWICK_INSTALLER_STAGE}
        COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${FERNWICK_INSTALLER_STAGE}
        COMMAND ${MAKENSIS} -V2 -WX
                -DSTAGE=${FERNWICK_INSTALLER_STAGE} -DVERSION=${PROJECT_VERSION} -DFILE_VERSION=${file_version}
                -DOUTFILE=${FERNWICK_INSTALLER} -DCMAKE=${CMAKE_COMMAND}
                -DWELCOME_BITMAP=${welcome_bitmap} -DREPOSITORY_URL=${FERNWICK_REPOSITORY_URL} ${nsis_script})
else()
    set(make_installer
        COMMAND ${CMAKE_COMMAND} -E echo "package-win64: makensis is not installed (Debian's nsis; scripts/install-deps installs it)"
        COMMAND ${CMAKE_COMMAND} -E false)
endif()
add_custom_target(package-win64
    ${make_installer}
    BYPRODUCTS ${FERNWICK_INSTALLER}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Making the installer ${FERNWICK_INSTALLER}"
    VERBATIM)
# Whatever the installation holds is built first.
add_dependencies(package-win64 fernwick-scan fernwick_windows_icon fernwick_windows_welcome)
if(TARGET fernwick)
    add_dependencies(package-win64 fernwick)
endif()
