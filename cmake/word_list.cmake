# SPDX-License-Identifier: ISC
# Checks the EFF's large word list and writes it out as C++ static data, so
# that the program reads no file and parses nothing when it starts:
#
#   cmake -DWORD_LIST=data/eff_large_wordlist.txt -DOUTPUT=word_list_data.cpp
#         -P cmake/word_list.cmake
#
# The list must be what the passphrases and their strength take it to be,
# or the build stops: 7,776 lines of lowercase letters and hyphens, each
# ending in LF, in strictly ascending byte order (so no word twice), and no
# word the beginning of another (a passphrase with an empty separator is
# read back by that alone). The words that hold a hyphen are left out of
# the data (composition/word_list.h says why); the C++ side checks the
# number left and their length against what it expects.

cmake_policy(VERSION 3.25)
set(eff_word_count 7776)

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
list(LENGTH words count)
if(NOT count EQUAL eff_word_count)
  word_list_fails("${count} words, not ${eff_word_count}")
endif()

set(letters "")
set(starts "0")
set(offset 0)
set(in_row 0)
set(longest 0)
set(kept 0)
set(previous "")
foreach(word IN LISTS words)
  # In ascending order a word that begins another is followed by one that
  # begins with it, so neighbours tell about all pairs.
  if(NOT previous STRLESS word)
    word_list_fails("'${word}' does not come after '${previous}'")
  endif()
  string(LENGTH "${previous}" previous_length)
  string(SUBSTRING "${word}" 0 ${previous_length} head)
  if(previous_length GREATER 0 AND head STREQUAL previous)
    word_list_fails("'${previous}' begins '${word}'")
  endif()
  set(previous "${word}")
  if(word MATCHES "-")
    continue()
  endif()
  string(LENGTH "${word}" length)
  if(length GREATER longest)
    set(longest ${length})
  endif()
  math(EXPR offset "${offset} + ${length}")
  math(EXPR kept "${kept} + 1")
  string(APPEND letters "\n    \"${word}\"")
  # Twelve offsets a line.
  math(EXPR in_row "(${in_row} + 1) % 12")
  if(in_row EQUAL 0)
    string(APPEND starts ",\n    ${offset}")
  else()
    string(APPEND starts ", ${offset}")
  endif()
endforeach()

file(CONFIGURE OUTPUT "${OUTPUT}" @ONLY CONTENT [=[
// Written by cmake/word_list.cmake from data/eff_large_wordlist.txt, which
// it checked: do not edit.
#include "composition/word_list.h"

namespace passmint {

static_assert(word_count == @kept@,
              "the word list holds another number of words than "
              "composition/word_list.h says");
static_assert(longest_word_length == @longest@,
              "the longest word has another length than "
              "composition/word_list.h says");
static_assert(word_read_width <= 16,
              "the padding below must reach word_read_width bytes past "
              "the start of the last word");

const char word_letters[] =@letters@
    // The padding: 15 bytes and the terminating NUL.
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";

const std::uint16_t word_starts[word_count + 1] = {
    @starts@};

}  // namespace passmint
]=])
