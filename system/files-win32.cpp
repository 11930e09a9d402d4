// SPDX-License-Identifier: ISC
#include <windows.h>

#include <algorithm>
#include <array>

#include "system/system.h"
#include "text/utf16.h"

namespace passmint {
namespace {

// The longest path, and the longest environment value, Windows has: 32767
// UTF-16 units and the terminating zero.
constexpr std::size_t longest_wide = 32768;

constinit std::array<wchar_t, longest_wide> wide_text{};
// What wide_text becomes in UTF-8.
constinit std::array<char, utf8_bytes_per_unit*(longest_wide + 1)>
    environment_text{};
constinit std::array<char, utf8_bytes_per_unit*(longest_wide + 1)>
    folder_text{};

// `units` in UTF-8 at `out`, which has room for utf8_bytes_per_unit *
// (units + 1) bytes; an unpaired surrogate becomes U+FFFD.
std::string_view in_utf8(const wchar_t* units, std::size_t size, char* out) {
  utf16_decoder decoder;
  // wchar_t is a UTF-16 unit on Windows.
  std::size_t written = decode_utf16(
      decoder, {reinterpret_cast<const char16_t*>(units), size}, out);
  written += finish_utf16(decoder, out + written);
  return {out, written};
}

failure read_open_file(HANDLE file, std::span<char> buffer, std::size_t& size) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return {file_not_regular, 0};  // a pipe, a console, a device
  }
  if (GetFileInformationByHandle(file, &information) == 0) {
    return {file_cannot_be_read, GetLastError()};
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {file_not_regular, 0};
  }
  const auto file_size =
      (static_cast<unsigned long long>(information.nFileSizeHigh) << 32U) |
      information.nFileSizeLow;
  if (file_size > buffer.size()) {
    return {file_too_large, 0};
  }
  // Others may read the file meanwhile, but not write it (the share mode):
  // still, the end is where ReadFile finds it.
  size = 0;
  for (;;) {
    char beyond = 0;
    const bool full = size == buffer.size();
    DWORD read = 0;
    if (ReadFile(file, full ? &beyond : buffer.data() + size,
                 full ? 1
                      : static_cast<DWORD>(std::min<std::size_t>(
                            buffer.size() - size, MAXDWORD)),
                 &read, nullptr) == 0) {
      return {file_cannot_be_read, GetLastError()};
    }
    if (read == 0) {
      return {};
    }
    if (full) {
      return {file_too_large, 0};
    }
    size += read;
  }
}

}  // namespace

failure read_regular_file(const char* path, std::span<char> buffer,
                          std::size_t& size) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1,
                          wide_text.data(),
                          static_cast<int>(wide_text.size())) == 0) {
    return {file_cannot_be_opened, GetLastError()};
  }
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that one is told
  // apart from a file that may not be read. Opening a named pipe does not
  // wait; GetFileType then refuses it.
  const HANDLE file = CreateFileW(
      wide_text.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return {file_cannot_be_opened, GetLastError()};
  }
  const failure read = read_open_file(file, buffer, size);
  CloseHandle(file);
  return read;
}

bool is_missing_file(system_error error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::optional<std::string_view> environment_value(const char* name) {
  std::array<wchar_t, MAX_PATH> wide_name{};
  std::size_t length = 0;
  for (; name[length] != '\0' && length + 1 < wide_name.size(); ++length) {
    wide_name[length] = static_cast<unsigned char>(name[length]);
  }
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetEnvironmentVariableW(
      wide_name.data(), wide_text.data(), static_cast<DWORD>(wide_text.size()));
  if (size == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
    return std::nullopt;
  }
  if (size >= wide_text.size()) {
    return std::nullopt;  // longer than Windows lets a value be
  }
  return in_utf8(wide_text.data(), size, environment_text.data());
}

std::optional<std::string_view> program_folder() {
  const DWORD size = GetModuleFileNameW(nullptr, wide_text.data(),
                                        static_cast<DWORD>(wide_text.size()));
  if (size == 0 || size >= wide_text.size()) {
    return std::nullopt;  // failed, or cut short
  }
  std::size_t folder = size;
  while (folder > 0 && wide_text[folder - 1] != L'\\' &&
         wide_text[folder - 1] != L'/') {
    --folder;
  }
  if (folder == 0) {
    return std::nullopt;
  }
  return in_utf8(wide_text.data(), folder - 1, folder_text.data());
}

}  // namespace passmint
