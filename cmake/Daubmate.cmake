# Helpers shared by every folder: one library per subsystem, executables that carry
# the version note, GoogleTest programs and fuzz targets.

# daubmate_library(<name> SOURCES ... [DEPS ...])
function(daubmate_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# daubmate_version_resource(<target> [VERSION v] [FILE_NAME n]): the version that ReadFileVersion
# reads back, in the form of the system: a VERSIONINFO resource with the program's manifest on
# Windows, a note section in ELF files. VERSION (four numbers) and FILE_NAME (without ".exe")
# default to the project's version and the target's name.
function(daubmate_version_resource name)
    cmake_parse_arguments(ARG "" "VERSION;FILE_NAME" "" ${ARGN})
    if(WIN32)
        set(DM_NAME ${name})
        if(ARG_FILE_NAME)
            set(DM_NAME ${ARG_FILE_NAME})
        endif()
        if(ARG_VERSION)
            set(PROJECT_VERSION ${ARG_VERSION})
        endif()
        string(REPLACE "." ";" parts ${PROJECT_VERSION})
        list(GET parts 0 DM_V1)
        list(GET parts 1 DM_V2)
        list(GET parts 2 DM_V3)
        list(GET parts 3 DM_V4)
        set(DM_MANIFEST ${CMAKE_BINARY_DIR}/generated/${name}.manifest)
        # The application icon, first in the file, is what the shell shows for the program.
        set(DM_ICON "")
        if(DAUBMATE_ICON_FILE)
            set(DM_ICON "1 ICON \"${DAUBMATE_ICON_FILE}\"")
            add_dependencies(${name} daubmate_icon)
            set_source_files_properties(${CMAKE_BINARY_DIR}/generated/${name}.rc PROPERTIES
                                        OBJECT_DEPENDS ${DAUBMATE_ICON_FILE})
        endif()
        configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/program.manifest.in ${DM_MANIFEST} @ONLY)
        configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/version.rc.in ${CMAKE_BINARY_DIR}/generated/${name}.rc @ONLY)
        target_sources(${name} PRIVATE ${CMAKE_BINARY_DIR}/generated/${name}.rc)
    else()
        target_sources(${name} PRIVATE ${CMAKE_BINARY_DIR}/generated/VersionNote.cpp)
    endif()
endfunction()

# daubmate_executable(<name> SOURCES ... [DEPS ...] [GUI]): every executable of ours carries its
# version. GUI: a window program, which on Windows opens no console.
function(daubmate_executable name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    daubmate_version_resource(${name})
    if(ARG_GUI)
        set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE TRUE)
    endif()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# daubmate_test(<name> SOURCES ... [DEPS ...] [LABELS ...]): a GoogleTest program run by ctest.
# Tests get a QApplication (offscreen) from dm_testmain.
function(daubmate_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests
                                               ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} dm_testmain GTest::gtest GTest::gmock)
    # Where the built programs are, for tests that start or inspect them.
    target_compile_definitions(${name} PRIVATE DAUBMATE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                               DAUBMATE_PARTS_DIR="${DAUBMATE_BUILD_PARTS_DIR}")
    # Test programs for Windows run under Wine; they are listed when ctest runs, not at build time.
    if(CMAKE_CROSSCOMPILING)
        gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" DISCOVERY_TIMEOUT 120
                             DISCOVERY_MODE PRE_TEST)
    else()
        gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# daubmate_fuzz_target(<name> SOURCES ... [DEPS ...]): with DAUBMATE_FUZZ (clang) a libFuzzer
# binary; otherwise a replay program over the target's corpus folder, run as a ctest.
add_custom_target(fuzz_all)
function(daubmate_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    add_dependencies(fuzz_all ${name})
    set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
    if(DAUBMATE_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    else()
        target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
        add_test(NAME ${name}.replay COMMAND ${name} ${corpus})
    endif()
endfunction()
