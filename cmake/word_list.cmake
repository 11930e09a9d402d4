# SPDX-License-Identifier: ISC
# Writes the EFF's large word list out as C++ static data, so that the
# program reads no file and parses nothing when it starts:
#
#   cmake -DWORD_LIST=data/eff_large_wordlist.txt -DOUTPUT=word_list_data.cpp
#         -P cmake/word_list.cmake
#
# What makes a list sound is decided in one place, the reader of users'
# lists (composition/word_list_reader.h), and tests/passphrase_test.cpp holds
# this data to what that reader makes of the same file: the same words, as
# written with and without capitals, in the same order. This script only
# does the writing out the way the reader lays a list out: the words of
# letters only, grouped by length, shortest first, each group in the file's
# order, and a second copy with capitals. It can do that without Unicode
# only for lowercase ASCII, so it stops the build for any other character
# (a hyphen aside: those words are left out, as the reader leaves them out)
# and for lines that the reader would not read as plain words.

cmake_policy(VERSION 3.25)

if(NOT DEFINED WORD_LIST OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "usage: cmake -DWORD_LIST=FILE -DOUTPUT=FILE -P word_list.cmake")
endif()

function(word_list_fails reason)
  message(FATAL_ERROR "${WORD_LIST}: ${reason}")
endfunction()

# Only lowercase letters, hyphens and LF, which also keeps the semicolons
# of CMake's lists out. Read byte by byte, since file(READ) as text drops a
# CR and regular expressions end at a NUL.
file(READ "${WORD_LIST}" bytes HEX)
string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
string(REGEX REPLACE "(6[1-9a-f]|7[0-9a]|2d|0a) " "" others "${bytes}")
if(NOT others STREQUAL "")
  word_list_fails("a character other than a-z, a hyphen or LF")
endif()
# Then no empty line, and an LF after the last word.
file(READ "${WORD_LIST}" text)
if(text MATCHES "^\n" OR text MATCHES "\n\n" OR NOT text MATCHES "\n$")
  word_list_fails("an empty line, or no LF after the last word")
endif()
string(REGEX REPLACE "\n$" "" text "${text}")
string(REPLACE "\n" ";" words "${text}")

# The words of letters only, by length.
set(longest 0)
foreach(word IN LISTS words)
  if(word MATCHES "-")
    continue()
  endif()
  string(LENGTH "${word}" length)
  list(APPEND group_${length} "${word}")
  if(length GREATER longest)
    set(longest ${length})
  endif()
endforeach()

set(letters "")
set(capitals "")
set(starts "0")
set(length_starts "0, 0")
set(offset 0)
set(kept 0)
set(in_row 0)
foreach(length RANGE 1 ${longest})
  foreach(word IN LISTS group_${length})
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND letters "\n    \"${word}\"")
    string(APPEND capitals "\n    \"${first}${rest}\"")
    math(EXPR offset "${offset} + ${length}")
    math(EXPR kept "${kept} + 1")
    # Ten offsets a line.
    math(EXPR in_row "(${in_row} + 1) % 10")
    if(in_row EQUAL 0)
      string(APPEND starts ",\n    ${offset}")
    else()
      string(APPEND starts ", ${offset}")
    endif()
  endforeach()
  string(APPEND length_starts ", ${kept}")
endforeach()

file(CONFIGURE OUTPUT "${OUTPUT}" @ONLY CONTENT [=[
// Written by cmake/word_list.cmake from data/eff_large_wordlist.txt: do not
// edit.
#include "composition/word_list.h"

namespace passmint {

static_assert(built_in_word_count == @kept@,
              "the word list holds another number of words than "
              "composition/word_list.h says");
static_assert(built_in_longest_word == @longest@,
              "the longest word has another length than "
              "composition/word_list.h says");
static_assert(word_read_width <= 16,
              "the padding below must reach word_read_width bytes past "
              "the start of the last word");

// Each followed by the padding: 15 bytes and the terminating NUL.
const char built_in_letters[] =@letters@
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";
const char built_in_capitals[] =@capitals@
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";

const std::uint32_t built_in_starts[built_in_word_count + 1] = {
    @starts@};

const std::uint32_t built_in_length_starts[built_in_longest_word + 2] = {
    @length_starts@};

}  // namespace passmint
]=])
