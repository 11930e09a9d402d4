// SPDX-License-Identifier: ISC
#include "command/command.h"

#include <array>
#include <cstdio>

#include "clipboard/clipboard.h"
#include "composition/strength.h"
#include "text/code_points.h"

namespace passmint {

namespace {

PASSMINT_CLEARS_REGISTERS void write_password(const command_request& request,
                                              output_channel& out,
                                              keystream_generator& generator) {
  const password_text password =
      compose_password(request.length, generator, request.rules);
  write_line(out, password.view());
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
  for (std::uint64_t made = 0; made < request.count && !out.failed; ++made) {
    write_password(request, out, generator);
  }
  return finish(out);
}

PASSMINT_CLEARS_REGISTERS outcome
copy_password(const command_request& request, keystream_generator& generator) {
  const failure cause = copy_to_clipboard(
      compose_password(request.length, generator, request.rules).view(),
      request.copy_seconds);
  if (!cause.what.empty()) {
    return {run_end::failed, cause};
  }
  std::array<char, 96> line{};
  const int size = std::snprintf(
      line.data(), line.size(),
      "a password of %d characters is on the clipboard, cleared in %u "
      "second%s%.*s",
      request.length, request.copy_seconds,
      request.copy_seconds == 1 ? "" : "s",
      static_cast<int>(console_line_end().size()), console_line_end().data());
  if (size > 0 && static_cast<std::size_t>(size) < line.size()) {
    system_error ignored = 0;
    write_output(standard_error, line.data(), static_cast<std::size_t>(size),
                 ignored);
  }
  return {};
}

void report_strength(const command_request& request) {
  std::array<char, 64> line{};
  const int size = std::snprintf(
      line.data(), line.size(), "%d characters: %.1f bits%.*s", request.length,
      password_bits(request.length, request.rules.pools,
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
