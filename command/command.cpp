// SPDX-License-Identifier: ISC
#include "command/command.h"

#include <array>
#include <cstdio>

#include "composition/strength.h"
#include "text/code_points.h"

namespace passmint {

namespace {

PASSMINT_CLEARS_REGISTERS void write_password(const command_request& request,
                                              output_channel& out,
                                              keystream_generator& generator) {
  const password_text password =
      compose_password(request.length, generator, request.symbols);
  write_line(out, password.view());
}

PASSMINT_CLEARS_REGISTERS void write_passphrase(
    const passphrase_settings& settings, output_channel& out,
    keystream_generator& generator) {
  const passphrase_text passphrase = compose_passphrase(settings, generator);
  write_line(out, passphrase.view());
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

outcome write_passphrases(const command_request& request, output_channel& out,
                          keystream_generator& generator) {
  for (std::uint64_t made = 0; made < request.count && !out.failed; ++made) {
    write_passphrase(request.passphrase, out, generator);
  }
  return finish(out);
}

void report_strength(const command_request& request) {
  const bool words = request.action == command_action::passphrases;
  const passphrase_settings& passphrase = request.passphrase;
  std::array<char, 64> line{};
  const int size = std::snprintf(
      line.data(), line.size(), "%d %s: %.1f bits%.*s",
      words ? passphrase.words : request.length, words ? "words" : "characters",
      words ? passphrase_bits(passphrase.words, passphrase.with_digit)
            : password_bits(request.length, request.symbols.size()),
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
