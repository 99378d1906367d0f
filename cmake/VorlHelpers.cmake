include(GoogleTest)

function(vorl_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# vorl_add_gtest(NAME name SOURCES ... LIBS ... [SEPARATE source ...] [TEST_PREFIX prefix])
# One test program; its test suites are registered with CTest one by one
# (their names led by TEST_PREFIX, when given), each run in a process of its
# own: a process per test would start the program (and, in the sanitizer
# build, check it for leaks) about fifteen hundred times. A VORL_FUZZ build
# runs fuzzers, not the test suite: there the program is only built when
# asked for by name.
function(vorl_add_gtest)
  cmake_parse_arguments(T "" "NAME;TEST_PREFIX" "SOURCES;LIBS;SEPARATE" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # Its sources are compiled a few to a unit: each compiled alone instantiates
  # the same GoogleTest and standard templates again, which costs more than
  # the tests themselves. SEPARATE names sources whose file-local names
  # clash with another's; they are compiled alone.
  if(T_SEPARATE)
    set_source_files_properties(${T_SEPARATE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vorl_test_support GTest::gtest GTest::gtest_main Threads::Threads)
  # The code under test is built as the configuration says; a test's own code
  # is not optimised, which halves its compile time (the precompiled header
  # of tests is made the same way).
  target_compile_options(${T_NAME} PRIVATE -O0)
  set_target_properties(${T_NAME} PROPERTIES VORL_PRECOMPILED vorl_pch_test UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  if(VORL_FUZZ)
    set_target_properties(${T_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_suites.cmake)
  add_custom_command(TARGET ${T_NAME} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${T_NAME}> "-DPREFIX=${T_TEST_PREFIX}"
            -DDIRECTORY=${CMAKE_CURRENT_BINARY_DIR} -DTIMEOUT=600 -DOUT=${suites}
            -P ${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake
    BYPRODUCTS ${suites}
    VERBATIM)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_include.cmake)
  file(WRITE ${include} "if(EXISTS [=[${suites}]=])\n  include([=[${suites}]=])\nelse()\n"
                        "  add_test([=[${T_NAME}_NOT_BUILT]=] [=[${T_NAME}_NOT_BUILT]=])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# vorl_add_fuzz_replay(NAME name ENTRY source CORPUS dir
#                      [INPUT_SCOPE type INPUT_SCOPE_HEADER header]
#                      [SOURCES ...] [LIBS ...])
# The test program <name>_fuzz_replay, which replays the fuzz entry point in
# ENTRY (one LLVMFuzzerTestOneInput) over the stored inputs in CORPUS; its
# suites are named "<name>.FuzzReplay" and so on. INPUT_SCOPE
# names a type (declared in INPUT_SCOPE_HEADER) of which an object lives
# around each input, such as a fresh machine. SOURCES adds tests of the same
# entry point (the macro VORL_FUZZ_CORPUS names the directory for them too).
# With VORL_FUZZ the libFuzzer program <name>_fuzzer is built, and the CTest
# test "<name>.SeededRuns" (label fuzz) runs it RUNS times (by default
# VORL_FUZZ_SEEDED_RUNS) from the stored inputs with a fixed seed; what it
# finds goes to a scratch folder of the build, never into CORPUS. The fuzzers
# are listed in <build>/fuzzers.tsv for tools/fuzz/run.sh.
function(vorl_add_fuzz_replay)
  cmake_parse_arguments(F "" "NAME;ENTRY;CORPUS;INPUT_SCOPE;INPUT_SCOPE_HEADER;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_NAME OR NOT F_ENTRY OR NOT F_CORPUS)
    message(FATAL_ERROR "vorl_add_fuzz_replay needs NAME, ENTRY and CORPUS")
  endif()
  if(F_INPUT_SCOPE AND NOT F_INPUT_SCOPE_HEADER)
    message(FATAL_ERROR "vorl_add_fuzz_replay: INPUT_SCOPE needs INPUT_SCOPE_HEADER")
  endif()
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)
  set(program ${F_NAME}_fuzz_replay)
  vorl_add_gtest(NAME ${program} TEST_PREFIX "${F_NAME}."
                 SOURCES ${PROJECT_SOURCE_DIR}/tests/support/fuzz/fuzz_replay_test.cpp ${F_ENTRY} ${F_SOURCES}
                 LIBS ${F_LIBS})
  target_compile_definitions(${program} PRIVATE VORL_FUZZ_CORPUS="${corpus}")
  if(F_INPUT_SCOPE)
    target_compile_definitions(${program} PRIVATE VORL_FUZZ_INPUT_SCOPE=${F_INPUT_SCOPE}
                                                  VORL_FUZZ_INPUT_SCOPE_HEADER="${F_INPUT_SCOPE_HEADER}")
  endif()
  if(VORL_FUZZ)
    set(fuzzer ${F_NAME}_fuzzer)
    add_executable(${fuzzer} ${F_ENTRY})
    target_compile_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${fuzzer} PROPERTIES VORL_PRECOMPILED "")
    target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${fuzzer} PRIVATE ${F_LIBS} vorl_test_support)
    set(runs ${VORL_FUZZ_SEEDED_RUNS})
    if(F_RUNS)
      set(runs ${F_RUNS})
    endif()
    # The scratch folder holds the new inputs, the entry's temporary files
    # and a crash's input.
    set(scratch ${CMAKE_BINARY_DIR}/fuzz-seeded/${F_NAME})
    # An input past tools/fuzz/run.sh's bound (10 seconds) fails the run.
    set(run "exec \"$0\" -seed=1 -runs=${runs} -timeout=10 -artifact_prefix=\"$1/\" \"$1/new\" \"$2\"")
    add_test(NAME ${F_NAME}.SeededRuns
             COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/new\" \"$1/tmp\" && TMPDIR=\"$1/tmp\" ${run}"
                     $<TARGET_FILE:${fuzzer}> ${scratch} ${corpus})
    set_tests_properties(${F_NAME}.SeededRuns PROPERTIES LABELS fuzz TIMEOUT 600)
    set_property(GLOBAL APPEND PROPERTY VORL_FUZZERS "${F_NAME}|${corpus}")
  endif()
endfunction()

# Writes <build>/fuzzers.tsv in a VORL_FUZZ build: one line per fuzzer with
# its name, program and stored inputs, tab-separated. The target vorl_fuzzers
# builds every fuzzer and only what they need, which is all that the fuzz
# configuration's tests run.
function(vorl_write_fuzz_manifest)
  if(NOT VORL_FUZZ)
    return()
  endif()
  get_property(fuzzers GLOBAL PROPERTY VORL_FUZZERS)
  set(lines "")
  add_custom_target(vorl_fuzzers)
  foreach(entry IN LISTS fuzzers)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 corpus)
    string(APPEND lines "${name}\t$<TARGET_FILE:${name}_fuzzer>\t${corpus}\n")
    add_dependencies(vorl_fuzzers ${name}_fuzzer)
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.tsv CONTENT "${lines}")
endfunction()

# vorl_add_benchmark(NAME name SOURCES ... LIBS ...)
function(vorl_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT VORL_BUILD_BENCHMARKS)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# vorl_compile_model(TARGET name SOURCE file.json OUTPUT_DIR dir FILES a.DDD b.DDD [DEPENDS ...])
# Compiles a printer model source (JSON) with vorl-modelc at build time into
# OUTPUT_DIR; FILES are the model database files the source makes.
function(vorl_compile_model)
  cmake_parse_arguments(M "" "TARGET;SOURCE;OUTPUT_DIR" "FILES;DEPENDS" ${ARGN})
  set(outputs)
  foreach(f ${M_FILES})
    list(APPEND outputs ${M_OUTPUT_DIR}/${f})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${M_OUTPUT_DIR}
    COMMAND vorl-modelc ${M_SOURCE} ${M_OUTPUT_DIR}
    DEPENDS vorl-modelc ${M_SOURCE} ${M_DEPENDS}
    COMMENT "Compiling model database ${M_SOURCE}"
    VERBATIM)
  add_custom_target(${M_TARGET} ALL DEPENDS ${outputs})
endfunction()

# vorl_add_resources(NAME name SOURCE file.json [EMBED_IN target] [OUTPUT file])
# Compiles a resource source with vorl-rc at build time. With EMBED_IN the
# resources go into that module (a generated source added to the target);
# otherwise into a resource module file (OUTPUT, by default <name>.vrs in the
# current binary directory) made by the target <name>, whose property
# VORL_RESOURCE_FILE names the file.
function(vorl_add_resources)
  cmake_parse_arguments(R "" "NAME;SOURCE;EMBED_IN;OUTPUT" "" ${ARGN})
  if(NOT R_NAME OR NOT R_SOURCE)
    message(FATAL_ERROR "vorl_add_resources needs NAME and SOURCE")
  endif()
  get_filename_component(source ${R_SOURCE} ABSOLUTE)
  if(R_EMBED_IN)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${R_NAME}_resources.cpp)
    add_custom_command(
      OUTPUT ${out}
      COMMAND vorl-rc ${source} --embed -o ${out} --depfile ${out}.d
      DEPENDS vorl-rc ${source}
      DEPFILE ${out}.d
      COMMENT "Compiling resources ${R_NAME} into ${R_EMBED_IN}"
      VERBATIM)
    target_sources(${R_EMBED_IN} PRIVATE ${out})
  else()
    if(R_OUTPUT)
      get_filename_component(out ${R_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
    else()
      set(out ${CMAKE_CURRENT_BINARY_DIR}/${R_NAME}.vrs)
    endif()
    add_custom_command(
      OUTPUT ${out}
      COMMAND vorl-rc ${source} -o ${out} --depfile ${out}.d
      DEPENDS vorl-rc ${source}
      DEPFILE ${out}.d
      COMMENT "Compiling resources ${R_NAME}"
      VERBATIM)
    add_custom_target(${R_NAME} ALL DEPENDS ${out})
    set_target_properties(${R_NAME} PROPERTIES VORL_RESOURCE_FILE ${out})
  endif()
endfunction()

# vorl_add_usage_tests(program)
# Tests that the program answers -h and --help with its usage on standard
# output ("usage: <program> ...") and exit code 0.
function(vorl_add_usage_tests program)
  foreach(option -h --help)
    add_test(NAME ${program}.usage${option}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program} -DOPTION=${option}
                     -P ${PROJECT_SOURCE_DIR}/cmake/CheckUsage.cmake)
  endforeach()
endfunction()

# Precompiled headers. Nearly every source includes a dozen standard headers
# and every test source includes GoogleTest as well: parsed anew in each
# source they cost more than the code itself. Two precompiled headers are
# made once per build tree: the standard library for the project's own code,
# and the standard library with GoogleTest and GoogleMock for test programs
# (vorl_add_gtest marks them); cmake/precompiled/ lists them.
# vorl_use_precompiled_headers, called once at
# the end of the top-level CMakeLists, gives every C++ target of the tree one
# of the two; a target keeps out with the property VORL_PRECOMPILED set to "".
function(vorl_add_precompiled_headers)
  # A precompiled header serves only code compiled as it was: programs are
  # compiled as position-independent as libraries are (-fPIC, not -fPIE), so
  # that one header serves both.
  set(CMAKE_CXX_COMPILE_OPTIONS_PIE ${CMAKE_CXX_COMPILE_OPTIONS_PIC} PARENT_SCOPE)
  set(dir ${PROJECT_SOURCE_DIR}/cmake/precompiled)
  add_library(vorl_pch_std STATIC EXCLUDE_FROM_ALL ${dir}/empty.cpp)
  target_precompile_headers(vorl_pch_std PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${dir}/std.h>")
  add_library(vorl_pch_test STATIC EXCLUDE_FROM_ALL ${dir}/empty.cpp)
  target_link_libraries(vorl_pch_test PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(vorl_pch_test PRIVATE -O0)
  target_precompile_headers(vorl_pch_test PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${dir}/test.h>")
endfunction()

function(vorl_use_precompiled_headers)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
         OR target MATCHES "^vorl_pch_")
        continue()
      endif()
      get_target_property(pch ${target} VORL_PRECOMPILED)
      if(NOT pch)
        if(NOT pch STREQUAL "pch-NOTFOUND")
          continue()
        endif()
        set(pch vorl_pch_std)
      endif()
      get_target_property(own ${target} PRECOMPILE_HEADERS)
      get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      if(own OR reused)
        continue()
      endif()
      target_precompile_headers(${target} REUSE_FROM ${pch})
    endforeach()
  endwhile()
endfunction()
