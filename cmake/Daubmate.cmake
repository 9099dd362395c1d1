# Helpers shared by every folder: one library per subsystem, executables that carry
# the version note, GoogleTest programs and fuzz targets.

# daubmate_library(<name> SOURCES ... [DEPS ...])
function(daubmate_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# daubmate_executable(<name> SOURCES ... [DEPS ...]): every executable of ours carries the
# version note that ReadFileVersion reads back.
function(daubmate_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_BINARY_DIR}/generated/VersionNote.cpp)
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
    gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" DISCOVERY_TIMEOUT 60)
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
