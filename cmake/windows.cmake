# Windows build (MinGW-w64 from Debian, cmake/mingw-w64-x86_64.cmake): what differs from
# Linux. Included by CMakeLists.txt once the game's libraries exist.

if(KES_SANITIZE OR KES_FUZZ)
  message(FATAL_ERROR "MinGW has no sanitizers or libFuzzer: build those trees on Linux")
endif()

# windows.h defines min, max, near and far as macros unless told not to, and pulls in far
# more than the game needs.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)

# The wide command line (CommandLineToArgvW) of the file layer.
target_link_libraries(kes_files PUBLIC shell32)

# The DLLs of the dependencies sit beside the programs in the build folder, as in the zip,
# so every program (tests, tools, the game) starts from here without further setup.
file(GLOB KES_WIN_DLLS ${WINDEPS}/bin/*.dll)
file(COPY ${KES_WIN_DLLS} DESTINATION ${CMAKE_BINARY_DIR})

# The model packer runs during the build: it is built for the build machine with its own
# compiler, so no Windows program has to run before the tests do.
find_program(KES_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(KES_HOST_MODELPAK ${CMAKE_BINARY_DIR}/host/modelpak)
add_custom_command(
  OUTPUT ${KES_HOST_MODELPAK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${KES_HOST_CXX} -std=c++17 -O1 -o ${KES_HOST_MODELPAK}
          ${CMAKE_SOURCE_DIR}/tools/pack/modelpak.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/pack/modelpak.cpp
  COMMENT "Building the model packer for this machine"
  VERBATIM)
add_custom_target(kes_host_modelpak DEPENDS ${KES_HOST_MODELPAK})

# The player's zip: the game's programs, the DLLs they load and a short readme
# (tools/dev.sh package). The programs that exist are taken; later ones join by name.
function(kes_windows_zip)
  set(programs)
  foreach(t kestrune kestrune-host kestrune-relay)
    if(TARGET ${t})
      list(APPEND programs $<TARGET_FILE:${t}>)
      set(deps ${deps} ${t})
    endif()
  endforeach()
  set(zip ${CMAKE_BINARY_DIR}/Kestrune-windows.zip)
  add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -DZIP=${zip} -DSTAGE=${CMAKE_BINARY_DIR}/zip
            "-DPROGRAMS=${programs}" -DDLL_DIR=${WINDEPS}/bin -DOBJDUMP=${CMAKE_OBJDUMP}
            -DSTRIP=${CMAKE_STRIP} -DREADME=${CMAKE_SOURCE_DIR}/cmake/windows-readme.txt
            -P ${CMAKE_SOURCE_DIR}/cmake/winzip.cmake
    DEPENDS ${deps} ${CMAKE_SOURCE_DIR}/cmake/winzip.cmake ${CMAKE_SOURCE_DIR}/cmake/windows-readme.txt
    COMMENT "Packing ${zip}"
    VERBATIM)
  add_custom_target(package_zip DEPENDS ${zip})
  if(KES_TESTS)
    # The zip unpacked into a read-only folder and started in a fresh Wine prefix.
    add_test(NAME WindowsZip.StartsFromAReadOnlyFolder
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows_zip_test.sh ${zip})
    set_tests_properties(WindowsZip.StartsFromAReadOnlyFolder PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()
