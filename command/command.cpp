// SPDX-License-Identifier: ISC
#include "command/command.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "clipboard/clipboard.h"
#include "composition/passphrase.h"
#include "composition/password.h"
#include "composition/rule_draw.h"
#include "composition/secret_text.h"
#include "composition/strength.h"
#include "system/secret_memory.h"
#include "text/code_points.h"

namespace passmint {

namespace {

// A password fitted to rules: up to 94 characters.
using fitted_password = secret_text<most_pool_characters>;

// Writes passwords of `length` characters, each made by `make` at the
// start of its line, straight into `room`, the free part of the output
// buffer, a line each, while it holds another line and fewer than `count`
// are made; returns how many bytes it wrote.
template <typename Make>
std::size_t fill_lines(std::size_t length, std::uint64_t count,
                       std::span<char> room, std::string_view line_end,
                       Make make) {
  const std::size_t line_size = length + line_end.size();
  const std::size_t fitting = room.size() / line_size;
  const std::size_t written =
      (count < fitting ? static_cast<std::size_t>(count) : fitting) * line_size;
  for (char* line = room.data(); line != room.data() + written;
       line += line_size) {
    make(line);
    // LF or CRLF.
    line[length] = line_end.front();
    line[line_size - 1] = line_end.back();
  }
  return written;
}

// Composes passwords into `room` as fill_lines writes them. One call fills
// a buffer, so that the registers are cleared and the pools copied and
// wiped once a buffer, not once a password.
PASSMINT_CLEARS_REGISTERS std::size_t compose_lines(
    const command_request& request, std::uint64_t count, std::span<char> room,
    std::string_view line_end, keystream_generator& generator) {
  password_pools pools(request.length, request.rules);
  return fill_lines(pools.length, count, room, line_end,
                    [&](char* line) { compose_into(pools, line, generator); });
}

// Draws passwords fitted to `drawer` into `room` as fill_lines writes
// them; what the draws change (the pool's order) is copied and wiped, and
// the registers cleared, once a buffer.
PASSMINT_CLEARS_REGISTERS std::size_t draw_fitted_lines(
    const rule_drawer& drawer, std::uint64_t count, std::span<char> room,
    std::string_view line_end, keystream_generator& generator) {
  rule_draw_state state(drawer);
  return fill_lines(drawer.length, count, room, line_end, [&](char* line) {
    draw_fitting(drawer, state, line, generator);
  });
}

// One password fitted to `drawer`.
PASSMINT_CLEARS_REGISTERS fitted_password draw_fitted_password(
    const rule_drawer& drawer, keystream_generator& generator) {
  rule_draw_state state(drawer);
  fitted_password password;
  draw_fitting(drawer, state, password.characters.data(), generator);
  password.length = drawer.length;
  return password;
}

// The room a line of `plan` needs: the longest passphrase, the line end,
// and what a word's last move may write past it.
std::size_t room_for_line(const passphrase_plan& plan,
                          std::string_view line_end) {
  return plan.longest + line_end.size() + word_read_width;
}

// Composes passphrases straight into `room`, the free part of the output
// buffer, a line each, while it holds another of the longest and fewer
// than `count` are made; returns how many bytes it wrote, and adds how many
// lines to `made`. What the last one wrote past its end is wiped.
PASSMINT_CLEARS_REGISTERS std::size_t compose_passphrase_lines(
    passphrase_plan& plan, std::uint64_t count, std::span<char> room,
    std::string_view line_end, keystream_generator& generator,
    std::uint64_t& made) {
  const std::size_t longest_line = room_for_line(plan, line_end);
  std::size_t written = 0;
  for (std::uint64_t lines = 0;
       lines < count && room.size() - written >= longest_line; ++lines) {
    char* const line = room.data() + written;
    const std::size_t length = compose_passphrase_into(plan, line, generator);
    for (std::size_t i = 0; i < line_end.size(); ++i) {
      line[length + i] = line_end[i];
    }
    written += length + line_end.size();
    ++made;
  }
  wipe_memory(room.data() + written,
              std::min(room.size() - written, word_read_width));
  return written;
}

// Every passphrase fits the clipboard, of whatever list.
static_assert(max_passphrase_length <= clipboard_max_text);

// Puts `secret` on the clipboard and says so, naming it as `what`.
outcome copy_to_clipboard_and_say(std::string_view secret, const char* what,
                                  unsigned seconds) {
  const failure cause = copy_to_clipboard(secret, seconds);
  if (failed(cause)) {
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
outcome end_command(output_channel& out) {
  if (flush(out)) {
    return {};
  }
  return {reader_has_gone(out.error) ? run_end::reader_gone : run_end::failed,
          write_failure(out)};
}

}  // namespace

outcome write_passwords(const command_request& request,
                        const fitted_rules& fitted, output_channel& out,
                        keystream_generator& generator) {
  const bool fitting = fits_rules(request, fitted);
  const std::size_t line_size =
      static_cast<std::size_t>(password_length(request, fitted)) +
      out.line_end.size();
  std::uint64_t made = 0;
  while (made < request.count) {
    const std::span<char> room = room_for(out, line_size);
    if (room.empty()) {
      break;
    }
    const std::size_t written =
        fitting ? draw_fitted_lines(fitted.drawer, request.count - made, room,
                                    out.line_end, generator)
                : compose_lines(request, request.count - made, room,
                                out.line_end, generator);
    queue_written(out, written);
    made += written / line_size;
  }
  return end_command(out);
}

outcome write_passphrases(const command_request& request, output_channel& out,
                          keystream_generator& generator) {
  passphrase_plan plan(request.passphrase);
  std::uint64_t made = 0;
  while (made < request.count) {
    const std::span<char> room =
        room_for(out, room_for_line(plan, out.line_end));
    if (room.empty()) {
      break;
    }
    queue_written(out,
                  compose_passphrase_lines(plan, request.count - made, room,
                                           out.line_end, generator, made));
  }
  return end_command(out);
}

PASSMINT_CLEARS_REGISTERS outcome copy_secret(const command_request& request,
                                              const fitted_rules& fitted,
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
  const bool pin = request.fit.source == rule_source::pin;
  std::snprintf(what.data(), what.size(), "a %s of %d %s",
                pin ? "PIN" : "password", password_length(request, fitted),
                pin ? "digits" : "characters");
  if (fits_rules(request, fitted)) {
    return copy_to_clipboard_and_say(
        draw_fitted_password(fitted.drawer, generator).view(), what.data(),
        request.copy_seconds);
  }
  return copy_to_clipboard_and_say(
      compose_password(request.length, generator, request.rules).view(),
      what.data(), request.copy_seconds);
}

void report_strength(const command_request& request,
                     const fitted_rules& fitted) {
  const bool words = request.action == command_action::passphrases;
  const bool fitting = !words && fits_rules(request, fitted);
  const bool pin = fitting && request.fit.source == rule_source::pin;
  const passphrase_settings& passphrase = request.passphrase;
  // What the passwords fit, after their length: ", rules of example.com";
  // and where the passphrases' words come from and how long they may be:
  // " from a list of 1296", ", at most 20 characters".
  const std::string_view fit =
      fitting && !pin ? std::string_view(fitted.name.data(), fitted.name_length)
                      : std::string_view("");
  std::array<char, 32> from{};
  if (words && passphrase.list != nullptr) {
    std::snprintf(from.data(), from.size(), " from a list of %u",
                  static_cast<unsigned>(passphrase.list->count));
  }
  std::array<char, 48> within{};
  if (words && request.max_length != 0) {
    std::snprintf(within.data(), within.size(), ", at most %zu characters",
                  request.max_length);
  }
  const double bits =
      words     ? passphrase.fitting != nullptr
                      ? fitting_passphrase_bits(*passphrase.fitting,
                                                passphrase.with_digit)
                      : passphrase_bits(passphrase.words, passphrase.with_digit,
                                        words_of(passphrase).count)
          : fitting ? fitting_bits(fitted.drawer)
                : password_bits(request.length, request.rules.pools,
                                request.rules.letter_first);
  std::array<char, 128 + sizeof fitted.name> line{};
  const int size = std::snprintf(
      line.data(), line.size(), "%d %s%s%s%s%.*s: %.1f bits%.*s",
      words ? passphrase.words : password_length(request, fitted),
      words ? "words"
      : pin ? "digits"
            : "characters",
      from.data(), within.data(), fit.empty() ? "" : ", ",
      static_cast<int>(fit.size()), fit.data(), bits,
      static_cast<int>(console_line_end().size()), console_line_end().data());
  if (size > 0 && static_cast<std::size_t>(size) < line.size()) {
    system_error ignored = 0;
    write_output(standard_error, line.data(), static_cast<std::size_t>(size),
                 ignored);
  }
}

outcome write_help(output_channel& out) {
  write_lines(out, help_text);
  return end_command(out);
}

outcome write_version(output_channel& out) {
  write_line(out, "passmint " PASSMINT_VERSION);
  write_text(out, "libsodium ");
  write_text(out, libsodium_version());
  write_text(out, ", utf8proc ");
  write_text(out, utf8proc_library_version());
  write_text(out, ", Unicode ");
  write_line(out, unicode_version());
  return end_command(out);
}

}  // namespace passmint
