# The installer's list of files, for fernwick.nsi (which runs this while it is
# compiled): every folder and file of the staged installation, as NSIS macros,
#   FERNWICK_INSTALL_FILES      SetOutPath for each folder, File for each file
#   FERNWICK_UNINSTALL_FILES    Delete for each file
#   FERNWICK_UNINSTALL_FOLDERS  RMDir for each folder, the deepest first
#   FERNWICK_PROGRAMS MACRO FOLDER  MACRO for each program (.exe) in FOLDER
# so that the uninstaller removes what was installed and nothing else.
#   cmake -DSTAGE=FOLDER -DOUTPUT=FILE.nsh -P file-list.cmake
# The files are named ${STAGE}/... in the list: makensis reads them from there.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${STAGE}" OR NOT OUTPUT)
    message(FATAL_ERROR "usage: cmake -DSTAGE=FOLDER -DOUTPUT=FILE.nsh -P file-list.cmake")
endif()

file(GLOB_RECURSE entries RELATIVE "${STAGE}" LIST_DIRECTORIES true "${STAGE}/*")
list(SORT entries)
set(folders "")
set(files "")
set(seen "")
foreach(entry IN LISTS entries)
    # Windows does not tell names apart by case: two such names would be one file there.
    string(TOLOWER "${entry}" key)
    if(key IN_LIST seen)
        message(FATAL_ERROR "${STAGE}: \"${entry}\" and another name differ only by case")
    endif()
    list(APPEND seen "${key}")
    if(IS_SYMLINK "${STAGE}/${entry}")
        message(FATAL_ERROR "${STAGE}/${entry} is a link: the installation must be plain files")
    elseif(IS_DIRECTORY "${STAGE}/${entry}")
        list(APPEND folders "${entry}")
    else()
        list(APPEND files "${entry}")
    endif()
endforeach()
if(NOT files)
    message(FATAL_ERROR "${STAGE} holds no file")
endif()
# The uninstaller is written beside the files by the installer itself.
if("uninstall.exe" IN_LIST seen)
    message(FATAL_ERROR "${STAGE} holds an Uninstall.exe of its own")
endif()

# A name in NSIS's double quotes: $ starts a variable there, so it is doubled.
function(nsis_name out name)
    string(REPLACE "$" "$$" name "${name}")
    set(${out} "${name}" PARENT_SCOPE)
endfunction()

set(install "")
set(uninstall "")
set(uninstall_folders "")
set(programs "")
foreach(folder IN ITEMS "" ${folders})
    nsis_name(target "${folder}")
    string(REPLACE "/" "\\" target "${target}")
    if(folder STREQUAL "")
        string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
    else()
        string(APPEND install "  SetOutPath \"$INSTDIR\\${target}\"\n")
    endif()
    foreach(file IN LISTS files)
        get_filename_component(parent "${file}" DIRECTORY)
        if(parent STREQUAL folder)
            nsis_name(source "${file}")
            string(REPLACE "/" "\\" name "${source}")
            string(APPEND install "  File \"\${STAGE}/${source}\"\n")
            string(APPEND uninstall "  Delete \"$INSTDIR\\${name}\"\n")
            if(name MATCHES "\\.[eE][xX][eE]$")
                string(APPEND programs "  !insertmacro \${MACRO} \"\${FOLDER}\\${name}\"\n")
            endif()
        endif()
    endforeach()
endforeach()
# The deepest folders first: a folder is empty only once the ones inside it are gone.
list(REVERSE folders)
foreach(folder IN LISTS folders)
    nsis_name(target "${folder}")
    string(REPLACE "/" "\\" target "${target}")
    string(APPEND uninstall_folders "  RMDir \"$INSTDIR\\${target}\"\n")
endforeach()

list(LENGTH files file_count)
list(LENGTH folders folder_count)
file(WRITE "${OUTPUT}" "; Made by file-list.cmake from ${STAGE}: ${file_count} files in ${folder_count} folders.
!macro FERNWICK_INSTALL_FILES
${install}!macroend

!macro FERNWICK_UNINSTALL_FILES
${uninstall}!macroend

!macro FERNWICK_UNINSTALL_FOLDERS
${uninstall_folders}!macroend

!macro FERNWICK_PROGRAMS MACRO FOLDER
${programs}!macroend
")
