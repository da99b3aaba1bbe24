# Fuzz targets: tests/fuzz/<name>_fuzz.cpp each defines LLVMFuzzerTestOneInput.
#
# In a fuzzing tree (clang, -DKES_FUZZ=ON) each becomes a libFuzzer program <name>_fuzz and a
# test that fuzzes it for KES_FUZZ_SECONDS from its seed corpus tests/fuzz/corpus/<name>/.
# In the ordinary test tree each becomes <name>_replay, which feeds every file of the seed
# corpus and of tests/fuzz/regress/<name>/ (inputs that once crashed) through the same
# function under the sanitizers; that is how a found crash stays a regular test.
# A target that needs more than kes_game names its libraries in KES_FUZZ_LIBS_<name>.
file(GLOB KES_FUZZ_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)

if(KES_FUZZ)
  enable_testing()
  # The fuzz programs alone (tools/dev.sh builds this): the game and its tools are built in
  # the other trees already.
  add_custom_target(fuzz_programs)
  foreach(src ${KES_FUZZ_SRC})
    get_filename_component(target ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${target})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${KES_FUZZ_LIBS_${name}} kes_game)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_programs ${target})
    set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
    file(MAKE_DIRECTORY ${work}/corpus ${work}/artifacts)
    # New inputs go into the build tree's corpus; the committed seeds are only read.
    add_test(NAME fuzz_${name}
      COMMAND ${target} -max_total_time=${KES_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10
              -print_final_stats=1 -artifact_prefix=${work}/artifacts/
              ${work}/corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
    set_tests_properties(fuzz_${name} PROPERTIES
      ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
  endforeach()
elseif(KES_TESTS)
  foreach(src ${KES_FUZZ_SRC})
    get_filename_component(target ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${target})
    add_executable(${name}_replay ${src} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE ${KES_FUZZ_LIBS_${name}} kes_game)
    add_test(NAME replay_${name}
      COMMAND ${name}_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name}
              ${CMAKE_SOURCE_DIR}/tests/fuzz/regress/${name})
    set_tests_properties(replay_${name} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy"
      ENVIRONMENT_MODIFICATION
      "LSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  endforeach()
endif()
