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
# A layer includes headers of the tree as "folder/header.h", and the build
# holds every such #include to the order: passmint_check_layers, once every
# layer is made, adds a step that reads each layer's folder before any
# layer compiles, and stops the build at an include of a layer above or
# beside it (cmake/layer_order.cmake), naming the file and the line. The
# order in doc/hacking.md is kept by the build, not by care.

function(passmint_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "OBJECT" ""
    "SOURCES;BELOW;PRIVATE_LINKS")
  if(layer_OBJECT)
    add_library(passmint_${name} OBJECT ${layer_SOURCES})
  else()
    add_library(passmint_${name} STATIC ${layer_SOURCES})
  endif()
  target_include_directories(passmint_${name} PUBLIC ${PROJECT_SOURCE_DIR})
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
  # What the layer may include, for passmint_check_layers: itself and the
  # layers below, those they use included.
  set(reach ${name})
  foreach(below ${layer_BELOW})
    get_property(below_reach GLOBAL PROPERTY ${below}_reach)
    list(APPEND reach ${below_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY passmint_${name}_reach ${reach})
endfunction()

# Adds the check of the layers' includes (cmake/layer_order.cmake), which
# every layer waits for: it runs again whenever a file of a layer changes.
function(passmint_check_layers)
  set(order "# Made by cmake/layers.cmake: what each layer may include.\n")
  set(names "")
  set(files "")
  foreach(target ${passmint_layers})
    string(REGEX REPLACE "^passmint_" "" layer ${target})
    list(APPEND names ${layer})
    get_property(reach GLOBAL PROPERTY ${target}_reach)
    string(APPEND order "set(layer_${layer}_may_use ${reach})\n")
    file(GLOB layer_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${layer}/*)
    list(APPEND files ${layer_files})
  endforeach()
  string(APPEND order "set(passmint_layer_names ${names})\n")
  set(rules ${CMAKE_BINARY_DIR}/layer_order_rules.cmake)
  file(CONFIGURE OUTPUT ${rules} CONTENT "${order}")
  set(stamp ${CMAKE_BINARY_DIR}/layer_order.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DORDER=${rules} -DSTAMP=${stamp}
      -P ${PROJECT_SOURCE_DIR}/cmake/layer_order.cmake
    DEPENDS ${files} ${rules} ${PROJECT_SOURCE_DIR}/cmake/layer_order.cmake
    COMMENT "Checking the layers' includes against their order"
    VERBATIM)
  add_custom_target(passmint_layer_order DEPENDS ${stamp})
  foreach(target ${passmint_layers})
    add_dependencies(${target} passmint_layer_order)
  endforeach()
endfunction()
