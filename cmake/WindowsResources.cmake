# The Windows resources of the programs, compiled by windres (CMake's RC
# language): the icon, the version information Explorer shows under
# Properties, Details, and the manifest (packaging/windows/fernwick.rc.in and
# fernwick.manifest.in). fernwick_windows_resources(target DESCRIPTION text)
# gives them to one program.
enable_language(RC)

# The program's icon, drawn from the window's artwork at the sizes Windows
# picks from, into one .ico: in the programs, and beside them for the
# installer, the Start menu entry and Apps & Features.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
set(icon_source ${PROJECT_SOURCE_DIR}/app/art/fernwick.svg)
set(icon_folder ${CMAKE_BINARY_DIR}/icon)
set(FERNWICK_WINDOWS_ICON ${icon_folder}/fernwick.ico)
set(icon_pictures)
set(icon_commands)
foreach(size 16 24 32 48 64 128 256)
    set(png ${icon_folder}/fernwick-${size}.png)
    list(APPEND icon_pictures ${png})
    list(APPEND icon_commands COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_source})
endforeach()
add_custom_command(OUTPUT ${FERNWICK_WINDOWS_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_folder}
    ${icon_commands}
    COMMAND ${IMAGEMAGICK_CONVERT} ${icon_pictures} ${FERNWICK_WINDOWS_ICON}
    DEPENDS ${icon_source}
    COMMENT "Drawing the Windows icon"
    VERBATIM)
add_custom_target(fernwick_windows_icon ALL DEPENDS ${FERNWICK_WINDOWS_ICON})

# Windows' four-part version: the project's, with zeros for the parts it lacks.
set(FERNWICK_FILE_VERSION_PARTS ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
        list(APPEND FERNWICK_FILE_VERSION_PARTS 0)
    else()
        list(APPEND FERNWICK_FILE_VERSION_PARTS ${PROJECT_VERSION_${part}})
    endif()
endforeach()
list(JOIN FERNWICK_FILE_VERSION_PARTS "." FERNWICK_FILE_VERSION)
list(JOIN FERNWICK_FILE_VERSION_PARTS "," FERNWICK_FILE_VERSION_COMMAS)

function(fernwick_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
    get_target_property(FERNWICK_RC_NAME ${target} OUTPUT_NAME)
    if(NOT FERNWICK_RC_NAME)
        set(FERNWICK_RC_NAME ${target})
    endif()
    set(FERNWICK_RC_DESCRIPTION "${arg_DESCRIPTION}")
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
    set(FERNWICK_RC_MANIFEST ${folder}/${FERNWICK_RC_NAME}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/fernwick.manifest.in ${FERNWICK_RC_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/fernwick.rc.in ${folder}/${FERNWICK_RC_NAME}.rc @ONLY)
    target_sources(${target} PRIVATE ${folder}/${FERNWICK_RC_NAME}.rc)
    set_source_files_properties(${folder}/${FERNWICK_RC_NAME}.rc PROPERTIES
        OBJECT_DEPENDS "${FERNWICK_WINDOWS_ICON};${FERNWICK_RC_MANIFEST}")
    add_dependencies(${target} fernwick_windows_icon)
endfunction()
