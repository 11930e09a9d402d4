# SPDX-License-Identifier: ISC
# The shells' completion scripts, made from the options table that the
# parser reads (command/options.h) by tools/print_completions.cpp in every
# build, into PASSMINT_COMPLETIONS_DIR:
#
#   passmint                  bash (bash-completion's completions folder)
#   _passmint                 zsh
#   passmint.fish             fish
#   passmint-completion.ps1   PowerShell (the Windows ZIP)
#
# The generator runs on the machine that builds. A cross build (Windows)
# cannot run what it compiles, so it compiles the generator apart, with the
# build machine's own C++ compiler: one program of two files that include
# only options.h and the standard library, which any C++20 compiler builds.
# The scripts hold nothing of the machine, so both ways make the same bytes.

set(PASSMINT_COMPLETIONS_DIR ${PROJECT_BINARY_DIR}/completions)
set(passmint_completions_sources
  ${PROJECT_SOURCE_DIR}/tools/print_completions.cpp
  ${PROJECT_SOURCE_DIR}/tools/completions.cpp)
if(CMAKE_CROSSCOMPILING)
  # The toolchain file looks for programs on the build machine.
  find_program(PASSMINT_HOST_CXX NAMES c++ g++ clang++ REQUIRED
    DOC "The build machine's C++ compiler, for the completions' generator")
  set(passmint_completions_program ${PROJECT_BINARY_DIR}/passmint_completions)
  add_custom_command(OUTPUT ${passmint_completions_program}
    COMMAND ${PASSMINT_HOST_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR}
      ${passmint_completions_sources} -o ${passmint_completions_program}
    DEPENDS ${passmint_completions_sources}
      ${PROJECT_SOURCE_DIR}/tools/completions.h
      ${PROJECT_SOURCE_DIR}/command/options.h
    COMMENT "Compiling the completions' generator for the build machine"
    VERBATIM)
else()
  add_executable(passmint_completions ${passmint_completions_sources})
  target_include_directories(passmint_completions PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(passmint_completions PRIVATE passmint_warnings)
  set(passmint_completions_program passmint_completions)
endif()

set(passmint_completion_shells bash zsh fish powershell)
set(passmint_completion_names
  passmint _passmint passmint.fish passmint-completion.ps1)
set(passmint_completion_scripts)
foreach(shell name IN ZIP_LISTS
    passmint_completion_shells passmint_completion_names)
  set(output ${PASSMINT_COMPLETIONS_DIR}/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PASSMINT_COMPLETIONS_DIR}
    COMMAND ${passmint_completions_program} ${shell} ${output}
    DEPENDS ${passmint_completions_program}
    COMMENT "Making the ${shell} completion from the options table"
    VERBATIM)
  list(APPEND passmint_completion_scripts ${output})
endforeach()
add_custom_target(passmint_completion_scripts ALL
  DEPENDS ${passmint_completion_scripts})
