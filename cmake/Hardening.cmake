# Debian's hardening flags for the release build with the host's GCC, as
# dpkg-buildflags gives them to every Debian package: stack protector, format
# checks, _FORTIFY_SOURCE, read-only relocations and immediate binding.
# The sanitizer builds are left alone (their runtimes do their own checking and
# fortified calls hide errors from them), and so is the cross build, whose
# compiler is not the one dpkg-buildflags speaks for.
#
# Only the hardening is taken: the release build keeps its own optimisation and
# no debug information (-g -O2 stripped), and its file names as they are
# (reproducible=-fixfilepath,-fixdebugpath: the prefix maps would change what
# __FILE__ says and keep worktrees from sharing the compiler cache).

option(FERNWICK_HARDENING "Build the release with Debian's hardening flags (dpkg-buildflags)" ON)

if(NOT FERNWICK_HARDENING OR NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR CMAKE_CROSSCOMPILING
   OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR FERNWICK_SANITIZE OR FERNWICK_TSAN)
    set(FERNWICK_HARDENED OFF)
    return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(fernwick_buildflags variable out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env
                "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
                "DEB_CFLAGS_MAINT_STRIP=-g -O2" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
                ${DPKG_BUILDFLAGS} --get ${variable}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

fernwick_buildflags(CPPFLAGS cppflags)
fernwick_buildflags(CFLAGS cflags)
fernwick_buildflags(CXXFLAGS cxxflags)
fernwick_buildflags(LDFLAGS ldflags)

add_compile_options(${cppflags} "$<$<COMPILE_LANGUAGE:C>:${cflags}>" "$<$<COMPILE_LANGUAGE:CXX>:${cxxflags}>")
add_link_options(${ldflags})
set(FERNWICK_HARDENED ON)
message(STATUS "Hardening: ${cppflags} ${cxxflags} ${ldflags}")
