# SPDX-License-Identifier: ISC
# The source folders are layers, each built as a library that may use only
# the layers below it:
#
#   passmint_layer(NAME [OBJECT] SOURCES... [BELOW LAYER...]
#                  [PRIVATE_LINKS TARGET...])
#
# makes the library passmint_NAME (an object library with OBJECT, for the
# layer that holds main()) and adds it to the list passmint_layers.
#
# A layer includes headers as "folder/header.h" from an include folder of
# its own, which the build fills with a link to the layer's source folder
# and nothing else; the layers it links (BELOW) add theirs. An #include of
# a layer above, or beside, therefore finds no such file and the build
# fails: the order in doc/hacking.md is kept by the compiler, not by care.

function(passmint_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "OBJECT" ""
    "SOURCES;BELOW;PRIVATE_LINKS")
  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${name} ${view}/${name} SYMBOLIC)
  if(layer_OBJECT)
    add_library(passmint_${name} OBJECT ${layer_SOURCES})
  else()
    add_library(passmint_${name} STATIC ${layer_SOURCES})
  endif()
  target_include_directories(passmint_${name} PUBLIC ${view})
  list(TRANSFORM layer_BELOW PREPEND passmint_)
  target_link_libraries(passmint_${name}
    PUBLIC ${layer_BELOW} passmint_sanitize
    PRIVATE passmint_warnings ${layer_PRIVATE_LINKS})
  # passmint's own code throws and catches nothing: see the program's link
  # in CMakeLists.txt.
  target_compile_options(passmint_${name} PRIVATE -fno-exceptions)
  if(NOT PASSMINT_SANITIZE)
    target_compile_options(passmint_${name} PRIVATE
      -ffunction-sections -fdata-sections)
  endif()
  set(passmint_layers ${passmint_layers} passmint_${name} PARENT_SCOPE)
  # What the layer may use, for passmint_check_layers: itself and the
  # layers below, those they use included.
  set(reach ${name})
  foreach(below ${layer_BELOW})
    get_property(below_reach GLOBAL PROPERTY ${below}_reach)
    list(APPEND reach ${below_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY passmint_${name}_reach ${reach})
endfunction()

# Checks, as part of the build, that each layer's headers are in reach of
# exactly the layers allowed to use them: every layer compiles a file that
# asks __has_include of one header of every layer, and stops the build with
# an #error where the answer is not the one the order gives. So the check holds even should someone give a
# layer the whole source tree as an include folder.
function(passmint_check_layers)
  foreach(target ${passmint_layers})
    string(REGEX REPLACE "^passmint_" "" layer ${target})
    get_property(reach GLOBAL PROPERTY ${target}_reach)
    set(checks "// Made by cmake/layers.cmake: what ${layer}/ may include.\n")
    foreach(other_target ${passmint_layers})
      string(REGEX REPLACE "^passmint_" "" other ${other_target})
      file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR}
        ${PROJECT_SOURCE_DIR}/${other}/*.h)
      if(NOT headers)
        continue()
      endif()
      list(GET headers 0 header)
      if(other IN_LIST reach)
        string(APPEND checks "#if !__has_include(\"${header}\")\n"
          "#error \"${layer}/ cannot reach ${other}/, which it may use\"\n#endif\n")
      else()
        string(APPEND checks "#if __has_include(\"${header}\")\n"
          "#error \"${layer}/ can reach ${other}/, which is not below it\"\n#endif\n")
      endif()
    endforeach()
    set(check ${CMAKE_BINARY_DIR}/layers/${layer}_order_check.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "${checks}")
    # Compiled as a source of the layer itself, with all its include
    # folders, its own private ones too.
    target_sources(${target} PRIVATE ${check})
  endforeach()
endfunction()
