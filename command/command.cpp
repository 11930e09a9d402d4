// SPDX-License-Identifier: ISC
#include "command/command.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "clipboard/clipboard.h"
#include "composition/passphrase.h"
#include "composition/password.h"
#include "composition/strength.h"
#include "system/secret_memory.h"
#include "text/code_points.h"

namespace passmint {

namespace {

// Composes passwords straight into `room`, the free part of the output
// buffer, a line each, while it holds another line and fewer than `count`
// are made; returns how many bytes it wrote. One call fills a buffer, so
// that the registers are cleared and the pools copied and wiped once a
// buffer, not once a password.
PASSMINT_CLEARS_REGISTERS std::size_t compose_lines(
    const command_request& request, std::uint64_t count, std::span<char> room,
    std::string_view line_end, keystream_generator& generator) {
  password_pools pools(request.length, request.rules);
  const std::size_t line_size = pools.length + line_end.size();
  std::size_t written = 0;
  for (std::uint64_t made = 0;
       made < count && room.size() - written >= line_size; ++made) {
    char* const line = room.data() + written;
    compose_into(pools, line, generator);
    for (std::size_t i = 0; i < line_end.size(); ++i) {
      line[pools.length + i] = line_end[i];
    }
    written += line_size;
  }
  return written;
}

PASSMINT_CLEARS_REGISTERS void write_passphrase(
    const passphrase_settings& settings, output_channel& out,
    keystream_generator& generator) {
  const passphrase_text passphrase = compose_passphrase(settings, generator);
  write_line(out, passphrase.view());
}

// Every passphrase of the compiled-in list fits the clipboard; one of
// longer words is refused there as too long.
static_assert(max_passphrase_length <= clipboard_max_text);

// Puts `secret` on the clipboard and says so, naming it as `what`.
outcome copy_to_clipboard_and_say(std::string_view secret, const char* what,
                                  unsigned seconds) {
  const failure cause = copy_to_clipboard(secret, seconds);
  if (!cause.what.empty()) {
    return {run_end::failed, cause};
  }
  std::array<char, 96> line{};
  const int size = std::snprintf(
      line.data(), line.size(),
      "%s is on the clipboard, cleared in %u second%s%.*s", what, seconds,
      seconds == 1 ? "" : "s", static_cast<int>(console_line_end().size()),
      console_line_end().data());
  if (size > 0 && static_cast<std::size_t>(size) < line.size()) {
    system_error ignored = 0;
    write_output(standard_error, line.data(), static_cast<std::size_t>(size),
                 ignored);
  }
  return {};
}

// How the command ends once everything is written.
outcome finish(output_channel& out) {
  if (flush(out)) {
    return {};
  }
  return {reader_has_gone(out.error) ? run_end::reader_gone : run_end::failed,
          write_failure(out)};
}

}  // namespace

outcome write_passwords(const command_request& request, output_channel& out,
                        keystream_generator& generator) {
  const std::size_t line_size =
      static_cast<std::size_t>(request.length) + out.line_end.size();
  std::uint64_t made = 0;
  while (made < request.count) {
    const std::span<char> room = room_for(out, line_size);
    if (room.empty()) {
      break;
    }
    const std::size_t written = compose_lines(request, request.count - made,
                                              room, out.line_end, generator);
    queue_written(out, written);
    made += written / line_size;
  }
  return finish(out);
}

outcome write_passphrases(const command_request& request, output_channel& out,
                          keystream_generator& generator) {
  for (std::uint64_t made = 0; made < request.count && !out.failed; ++made) {
    write_passphrase(request.passphrase, out, generator);
  }
  return finish(out);
}

PASSMINT_CLEARS_REGISTERS outcome copy_secret(const command_request& request,
                                              keystream_generator& generator) {
  // "a password of 16 characters", "a passphrase of 6 words"
  std::array<char, 48> what{};
  if (request.action == command_action::passphrases) {
    std::snprintf(what.data(), what.size(), "a passphrase of %d words",
                  request.passphrase.words);
    return copy_to_clipboard_and_say(
        compose_passphrase(request.passphrase, generator).view(), what.data(),
        request.copy_seconds);
  }
  std::snprintf(what.data(), what.size(), "a password of %d characters",
                request.length);
  return copy_to_clipboard_and_say(
      compose_password(request.length, generator, request.rules).view(),
      what.data(), request.copy_seconds);
}

void report_strength(const command_request& request) {
  const bool words = request.action == command_action::passphrases;
  const passphrase_settings& passphrase = request.passphrase;
  std::array<char, 64> line{};
  const int size = std::snprintf(
      line.data(), line.size(), "%d %s: %.1f bits%.*s",
      words ? passphrase.words : request.length, words ? "words" : "characters",
      words ? passphrase_bits(passphrase.words, passphrase.with_digit)
            : password_bits(request.length, request.rules.pools,
                            request.rules.letter_first),
      static_cast<int>(console_line_end().size()), console_line_end().data());
  if (size > 0 && static_cast<std::size_t>(size) < line.size()) {
    system_error ignored = 0;
    write_output(standard_error, line.data(), static_cast<std::size_t>(size),
                 ignored);
  }
}

outcome write_help(output_channel& out) {
  write_lines(out, help_text);
  return finish(out);
}

outcome write_version(output_channel& out) {
  write_line(out, "passmint " PASSMINT_VERSION);
  write_text(out, "libsodium ");
  write_text(out, libsodium_version());
  write_text(out, ", utf8proc ");
  write_text(out, utf8proc_library_version());
  write_text(out, ", Unicode ");
  write_line(out, unicode_version());
  return finish(out);
}

}  // namespace passmint
