# ostra_library(name SOURCES ... [DEPS ...]): a static library of one folder; its folder's parent
# directory is on the include path, so headers are included as "os/Thread.h" style paths from
# the project root ("platform/os/Thread.h").
function(ostra_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# ostra_test(name SOURCES ... [DEPS ...] [DEFINITIONS ...] [RUNS ...] [LABELS ...] [RESOURCE_LOCK ...]
#            [COST seconds] [THREADED])
# THREADED tests also run in the ThreadSanitizer configuration; the others are not defined there,
# so what a test needs beyond its links is given here rather than added to a target that may not
# exist: DEFINITIONS are its compile definitions, RUNS the programs it starts (built before it).
# RESOURCE_LOCK names what its tests may not share with other tests running at the same time.
# COST, about the seconds its slowest test takes, makes ctest start its tests before the quick
# ones on a build that has not run them yet (later runs go by the times ctest recorded), so a
# long test does not start last and hold up the end of a parallel run.
function(ostra_test name)
    if(NOT OSTRA_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "THREADED" "COST" "SOURCES;DEPS;DEFINITIONS;RUNS;LABELS;RESOURCE_LOCK" ${ARGN})
    if(OSTRA_SANITIZE STREQUAL "thread" AND NOT ARG_THREADED)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} ostra_test_support ostra_test_main GTest::gtest GTest::gmock)
    # Position-independent code as Qt's interface asks of its users, so every test can take the
    # one precompiled test framework (see tests/support).
    target_compile_options(${name} PRIVATE -fPIC)
    target_precompile_headers(${name} REUSE_FROM ostra_test_pch)
    if(ARG_DEFINITIONS)
        target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    endif()
    if(ARG_RUNS)
        add_dependencies(${name} ${ARG_RUNS})
    endif()
    set(labels ${ARG_LABELS})
    if(ARG_THREADED)
        list(APPEND labels threaded)
        add_dependencies(ostra_threaded_tests ${name})
    endif()
    # An empty LABELS value would swallow the next property name, so it is set only when present.
    set(properties TIMEOUT 300)
    if(labels)
        list(APPEND properties LABELS "${labels}")
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    if(ARG_COST)
        list(APPEND properties COST ${ARG_COST})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
