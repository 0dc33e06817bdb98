# Helpers that every component uses to declare tests, fuzz targets and benchmarks the same way.

# jov_add_test(NAME name SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT seconds])
# One GoogleTest program, its cases registered one by one with CTest.
function(jov_add_test)
    cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main
                                              GTest::gmock)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    gtest_discover_tests(${ARG_NAME}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()

# jov_add_fuzzer(NAME name SOURCES ... [LIBS ...] [CORPUS dir])
# With JOV_FUZZ the target is a libFuzzer program. Otherwise it is linked with a replay main
# that runs the committed corpus and a few thousand pseudo-random inputs, and is a CTest test,
# so a fuzz target never rots between fuzzing sessions.
function(jov_add_fuzzer)
    cmake_parse_arguments(ARG "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
    if(JOV_FUZZ)
        target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
        # scripts/fuzz starts each target from its committed corpus.
        file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${ARG_NAME}.corpus "${ARG_CORPUS}")
    else()
        target_link_libraries(${ARG_NAME} PRIVATE jov_fuzz_replay)
        set(corpus_args)
        if(ARG_CORPUS)
            set(corpus_args ${ARG_CORPUS})
        endif()
        add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} ${corpus_args})
        set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT 300 LABELS fuzz)
    endif()
endfunction()

# jov_add_benchmark(NAME name SOURCES ... [LIBS ...]): only with JOV_BENCHMARKS.
function(jov_add_benchmark)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    if(NOT JOV_BENCHMARKS)
        return()
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark
                                              benchmark::benchmark_main)
endfunction()
