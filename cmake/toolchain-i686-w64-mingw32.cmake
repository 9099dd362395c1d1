# Cross-building for 32-bit Windows with Debian's MinGW-w64 (posix thread model: std::thread).
# The libraries come from scripts/build-windows-deps.sh, which keeps each one in a prefix of its
# own outside the work tree; the Qt host tools (moc, rcc, uic) are the build machine's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(DAUBMATE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DAUBMATE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DAUBMATE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DAUBMATE_MINGW_TRIPLE}-windres)

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# The dependency prefixes, unless the caller sets them (the dependency script does, through the
# environment, which the compiler checks' inner projects see too).
if(DEFINED ENV{DAUBMATE_WINDEPS_PREFIXES})
    set(DAUBMATE_WINDEPS_PREFIXES "$ENV{DAUBMATE_WINDEPS_PREFIXES}")
elseif(NOT DEFINED DAUBMATE_WINDEPS_PREFIXES)
    execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-deps.sh --prefixes
                    OUTPUT_VARIABLE DAUBMATE_WINDEPS_PREFIXES OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE prefixes_result)
    if(NOT prefixes_result EQUAL 0)
        message(FATAL_ERROR "The Windows libraries are not built: run scripts/build-windows-deps.sh")
    endif()
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${DAUBMATE_MINGW_TRIPLE} ${DAUBMATE_WINDEPS_PREFIXES})
set(CMAKE_PREFIX_PATH ${DAUBMATE_WINDEPS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the target's libraries only, never the build machine's.
set(pc_dirs "")
foreach(prefix IN LISTS DAUBMATE_WINDEPS_PREFIXES)
    list(APPEND pc_dirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" pc_dirs "${pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test programs and build-time helpers of the target run under Wine.
find_program(DAUBMATE_WINE wine)
if(DAUBMATE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
endif()
