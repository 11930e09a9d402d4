// SPDX-License-Identifier: ISC
#include "command/passphrase_words.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

#include "command/given_arguments.h"
#include "composition/word_list_reader.h"
#include "system/system.h"

namespace passmint {
namespace {

// The list's file, and a byte more than a list may be, which tells a
// larger file apart; the list read from it.
std::array<char, max_word_list_size + 1> list_file;
constinit word_list_reading reading{};

// The name of a file that cannot be read and what could not be done, for
// the failure to show.
std::array<char, problem_size> failure_text;

// Writes the file's name as problems show it, then `parts`, into `out`, as
// far as they fit; returns the size.
std::size_t after_file_name(std::span<char> out, std::string_view path,
                            std::initializer_list<std::string_view> parts) {
  std::size_t size = show_as_typed(path, longest_file_name_shown, out);
  for (const std::string_view part : parts) {
    const std::size_t taken = std::min(part.size(), out.size() - size);
    if (taken > 0) {
      std::memcpy(out.data() + size, part.data(), taken);
    }
    size += taken;
  }
  return size;
}

failure file_failure(std::string_view path, const failure& cause) {
  return {{failure_text.data(),
           after_file_name(failure_text, path, {": ", cause.what})},
          cause.error};
}

// Writes "passmint: FILE: " and `note` as a line on standard error.
void write_note(std::string_view path, std::string_view note) {
  constexpr std::string_view program = "passmint: ";
  std::array<char, problem_size * 2> line{};
  std::memcpy(line.data(), program.data(), program.size());
  const std::size_t size =
      program.size() +
      after_file_name(std::span<char>(line).subspan(program.size()), path,
                      {": ", note, console_line_end()});
  system_error ignored = 0;
  write_output(standard_error, line.data(), size, ignored);
}

// Reads the list of request.word_list_file into request.passphrase.list.
outcome read_list(command_request& request) {
  const std::string_view path = request.word_list_file;
  std::size_t size = 0;
  const failure read = read_regular_file(path.data(), list_file, size);
  if (failed(read) && read.what != file_too_large) {
    return {run_end::failed, file_failure(path, read)};
  }
  if (failed(read)) {
    reading = {};
    reading.problem = word_list_problem::too_large;
  } else {
    reading = read_word_list({list_file.data(), size}, request.passphrase);
  }
  std::array<char, problem_size> text{};
  if (reading.problem != word_list_problem::none) {
    request =
        file_refusal(usage_error::word_list_unsound, path,
                     {text.data(), describe_word_list_problem(reading, text)});
    return {run_end::usage_error, {problem_of(request)}};
  }
  if (reading.left_out > 0) {
    write_note(path, {text.data(), describe_words_left_out(reading, text)});
  }
  request.passphrase.list = &reading.list;
  return {};
}

}  // namespace

outcome ready_passphrases(command_request& request) {
  if (request.word_list_file.data() != nullptr) {
    if (const outcome read = read_list(request);
        read.end != run_end::succeeded) {
      return read;
    }
  }
  if (request.max_length == 0) {
    return {};
  }
  request = checked_shortest(request);
  if (!problem_of(request).empty()) {
    return {run_end::usage_error, {problem_of(request)}};
  }
  const passphrase_fit fit =
      fit_passphrases(request.passphrase, request.max_length);
  if (fit.table == nullptr) {
    const std::array<std::size_t, 3> numbers = {
        request.max_length, static_cast<std::size_t>(request.passphrase.words),
        most_length_states};
    request = numbered_refusal(usage_error::max_length_too_large, numbers);
    return {run_end::usage_error, {problem_of(request)}};
  }
  request.passphrase.fitting = fit.table;
  return {};
}

}  // namespace passmint
