# Debian's hardening flags for every release build of the game and its tools:
# fortified functions, the stack protector, format checks, PIE, full RELRO and
# immediate binding. dpkg-buildflags names them, as it does for every Debian
# package; where it is missing (not a Debian system) the same set is used.
#
# They go before CMake's flags for the build type, so that Release keeps its
# -O3 over dpkg-buildflags' -O2. Sanitizer and fuzzer builds are left as they
# are: AddressSanitizer checks more than the fortified functions do.

option(TOLVARA_HARDENING "Build release builds with Debian's hardening flags" ON)

set(hardened_build_types Release RelWithDebInfo MinSizeRel)
if(NOT TOLVARA_HARDENING OR NOT CMAKE_BUILD_TYPE IN_LIST hardened_build_types
   OR TOLVARA_SANITIZE OR TOLVARA_FUZZ)
    return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
    # Run from the source root: -ffile-prefix-map names the source root, so
    # that no build path ends up in the programs.
    foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
            OUTPUT_VARIABLE HARDENING_${kind}
            OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status}); "
                "configure with -DTOLVARA_HARDENING=OFF to build without its flags")
        endif()
    endforeach()
    set(hardening_source "dpkg-buildflags")
else()
    # What dpkg-buildflags gives on Debian 12 with hardening=+all, less -g -O2.
    set(HARDENING_CPPFLAGS "-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2")
    set(HARDENING_CFLAGS "-fstack-protector-strong -Wformat -Werror=format-security")
    set(HARDENING_CXXFLAGS "${HARDENING_CFLAGS}")
    set(HARDENING_LDFLAGS "-Wl,-z,relro -Wl,-z,now")
    set(hardening_source "no dpkg-buildflags here: Debian 12's set")
endif()

string(PREPEND CMAKE_C_FLAGS "${HARDENING_CPPFLAGS} ${HARDENING_CFLAGS} ")
string(PREPEND CMAKE_CXX_FLAGS "${HARDENING_CPPFLAGS} ${HARDENING_CXXFLAGS} ")
string(PREPEND CMAKE_EXE_LINKER_FLAGS "${HARDENING_LDFLAGS} ")
string(PREPEND CMAKE_SHARED_LINKER_FLAGS "${HARDENING_LDFLAGS} ")

# Position-independent executables, also where the compiler does not make them
# by default.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

message(STATUS "Hardening flags (${hardening_source}): ${HARDENING_CPPFLAGS} "
    "${HARDENING_CXXFLAGS} ${HARDENING_LDFLAGS}, PIE")
