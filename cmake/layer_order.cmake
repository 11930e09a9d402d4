# SPDX-License-Identifier: ISC
# Holds every #include of the layers' folders to the layer order, as part of
# the build (cmake/layers.cmake runs it before any layer compiles):
#
#   cmake -DSOURCE_DIR=... -DORDER=<rules> -DSTAMP=<file> -P layer_order.cmake
#
# ORDER sets passmint_layer_names and, for each layer L, layer_L_may_use:
# the layers L may include, itself among them. A layer includes a header of
# the tree as "layer/header.h"; one that names a layer it may not use, a
# folder of the tree that is no layer, or a path relative to the file
# (../) stops the build with the file and line of each such include.

cmake_minimum_required(VERSION 3.25)
include(${ORDER})
file(GLOB tree_folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*)
set(breaches "")
foreach(layer ${passmint_layer_names})
  file(GLOB files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${layer}/*)
  foreach(file ${files})
    if(IS_DIRECTORY ${SOURCE_DIR}/${file})
      continue()
    endif()
    # One list element a line: the characters CMake's lists treat specially
    # are of no include that matters here.
    file(READ ${SOURCE_DIR}/${file} text)
    string(REGEX REPLACE "[][;\\]" "_" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
        continue()
      endif()
      set(quoted ${CMAKE_MATCH_1})
      set(path ${CMAKE_MATCH_2})
      if(quoted STREQUAL "<")
        set(shown "<${path}>")
      else()
        set(shown "\"${path}\"")
      endif()
      string(REGEX REPLACE "/.*" "" folder "${path}")
      if(path MATCHES "^\\.")
        set(why "a path relative to the file")
      elseif(folder IN_LIST passmint_layer_names)
        if(folder IN_LIST layer_${layer}_may_use)
          continue()
        endif()
        set(below ${layer_${layer}_may_use})
        list(REMOVE_ITEM below ${layer})
        if(below)
          list(JOIN below "/, " below)
          set(below "may use only ${below}/")
        else()
          set(below "uses no other layer")
        endif()
        set(why "${folder}/ is not below ${layer}/, which ${below}")
      elseif(folder IN_LIST tree_folders AND NOT path STREQUAL folder)
        set(why "${folder}/ is no layer")
      elseif(quoted STREQUAL "\"")
        set(why "include a layer's header as \"layer/header.h\"")
      else()
        continue()  # a library's header
      endif()
      string(APPEND breaches "\n  ${file}:${number}: #include ${shown}: ${why}")
    endforeach()
  endforeach()
endforeach()
if(breaches)
  message(FATAL_ERROR "includes that break the layer order (doc/hacking.md):"
    "${breaches}")
endif()
file(TOUCH ${STAMP})
