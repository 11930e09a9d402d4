// SPDX-License-Identifier: ISC
// The Windows clipboard. The password goes on it as CF_UNICODETEXT, with
// the formats by which Windows and clipboard tools know a secret: with
// CanIncludeInClipboardHistory and CanUploadToCloudClipboard at 0, it
// stays out of the clipboard history (Win+V) and the cloud clipboard;
// ExcludeClipboardContentFromMonitorProcessing, Microsoft's mark for all
// monitors, and "Clipboard Viewer Ignore", the older one of clipboard
// tools (Ditto, CopyQ), ask other monitors to leave it alone.
//
// The clearer is passmint.exe itself, started detached from the console,
// with no standard handles, and given no secret: only the clipboard's
// sequence number after the copy, which changes with every later copy. At
// the deadline it empties the clipboard if that number is still the same.

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_common.h"
#include "system/secret_memory.h"

namespace passmint {
namespace {

// How long a copy or the clearer waits for another program to close the
// clipboard, in tries a pause apart.
constexpr int open_tries = 40;
constexpr DWORD open_pause_ms = 50;
constexpr ULONGLONG milliseconds_per_second = 1000;
// The clearer checks the time in steps this long, so that a machine woken
// after the deadline clears soon after.
constexpr DWORD clearer_step_ms = 1000;

// The marks, each a DWORD 0; only the two "Can" ones read it.
constexpr std::array<const wchar_t*, 4> secret_formats = {
    L"ExcludeClipboardContentFromMonitorProcessing",
    L"CanIncludeInClipboardHistory",
    L"CanUploadToCloudClipboard",
    L"Clipboard Viewer Ignore",
};

bool open_clipboard(HWND owner) {
  for (int i = 0; i < open_tries; ++i) {
    if (OpenClipboard(owner) != 0) {
      return true;
    }
    Sleep(open_pause_ms);
  }
  return false;
}

// Hands `size` bytes at `data` to the clipboard, which owns them from then
// on. The caller has the clipboard open.
bool put(UINT format, const void* data, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) {
    return false;
  }
  void* target = GlobalLock(memory);
  if (target == nullptr) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(target, data, size);
  GlobalUnlock(memory);
  if (SetClipboardData(format, memory) == nullptr) {
    wipe_memory(GlobalLock(memory), size);
    GlobalUnlock(memory);
    GlobalFree(memory);
    return false;
  }
  return true;
}

// The text in UTF-16, with its terminating NUL, in static storage: it is
// wiped once on the clipboard.
std::array<wchar_t, clipboard_max_text + 1> wide_text{};

PASSMINT_CLEARS_REGISTERS bool put_text(std::string_view text) {
  const int units = MultiByteToWideChar(
      CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
      wide_text.data(), static_cast<int>(wide_text.size() - 1));
  if (units <= 0 && !text.empty()) {
    return false;
  }
  wide_text[static_cast<std::size_t>(units)] = L'\0';
  const bool put_it =
      put(CF_UNICODETEXT, wide_text.data(),
          (static_cast<std::size_t>(units) + 1) * sizeof(wchar_t));
  wipe_memory(wide_text.data(), sizeof wide_text);
  return put_it;
}

bool put_marks() {
  for (const wchar_t* name : secret_formats) {
    const UINT format = RegisterClipboardFormatW(name);
    const DWORD value = 0;
    if (format == 0 || !put(format, &value, sizeof value)) {
      return false;
    }
  }
  return true;
}

// Empties the clipboard if nothing was copied since `sequence`.
void clear_if_unchanged(DWORD sequence) {
  if (!open_clipboard(nullptr)) {
    return;
  }
  if (GetClipboardSequenceNumber() == sequence) {
    EmptyClipboard();
  }
  CloseClipboard();
}

// Starts this program again as the clearer, detached from the console and
// its Ctrl-C, with no standard handles.
bool start_clearer(unsigned seconds, DWORD sequence, system_error& error) {
  static std::array<wchar_t, MAX_PATH> program{};
  const DWORD length = GetModuleFileNameW(nullptr, program.data(),
                                          static_cast<DWORD>(program.size()));
  if (length == 0 || length >= program.size()) {
    error = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  // "PROGRAM" --clipboard-helper SECONDS SEQUENCE
  constexpr std::size_t line_size = MAX_PATH + 64;
  static std::array<wchar_t, line_size> command_line{};
  std::size_t used = 0;
  const auto append = [&](std::wstring_view part) {
    std::memcpy(command_line.data() + used, part.data(),
                part.size() * sizeof(wchar_t));
    used += part.size();
  };
  const auto append_ascii = [&](std::string_view part) {
    for (const char c : part) {
      command_line[used++] = static_cast<wchar_t>(c);
    }
  };
  std::array<char, 24> digits{};
  append(L"\"");
  append({program.data(), length});
  append(L"\" ");
  append_ascii(clipboard_helper_option);
  append(L" ");
  append_ascii(write_decimal(seconds, digits));
  append(L" ");
  append_ascii(write_decimal(sequence, digits));
  command_line[used] = L'\0';
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(program.data(), command_line.data(), nullptr, nullptr,
                     FALSE, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP,
                     nullptr, nullptr, &startup, &process) == 0) {
    error = GetLastError();
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool read_helper_arguments(std::span<const char* const> arguments,
                           unsigned& seconds, DWORD& sequence) {
  std::uint64_t number = 0;
  if (arguments.size() != 3 || arguments[0] != clipboard_helper_option ||
      !read_clipboard_seconds(arguments[1], seconds) ||
      !read_decimal(arguments[2], UINT32_MAX, number)) {
    return false;
  }
  sequence = static_cast<DWORD>(number);
  return true;
}

}  // namespace

bool is_clipboard_helper(std::span<const char* const> arguments) {
  unsigned seconds = 0;
  DWORD sequence = 0;
  return read_helper_arguments(arguments, seconds, sequence);
}

outcome run_clipboard_helper(std::span<const char* const> arguments) {
  unsigned seconds = 0;
  DWORD sequence = 0;
  if (!read_helper_arguments(arguments, seconds, sequence)) {
    return {run_end::usage_error, {not_helper_arguments}};
  }
  // GetTickCount64 goes on while the machine sleeps.
  const ULONGLONG deadline =
      GetTickCount64() +
      static_cast<ULONGLONG>(seconds) * milliseconds_per_second;
  for (ULONGLONG now = GetTickCount64(); now < deadline;
       now = GetTickCount64()) {
    const ULONGLONG left = deadline - now;
    Sleep(left < clearer_step_ms ? static_cast<DWORD>(left) : clearer_step_ms);
  }
  clear_if_unchanged(sequence);
  return {};
}

namespace {

clipboard_status copy_and_start_clearer(std::string_view text,
                                        unsigned seconds) {
  // A window of the program's own (message-only, never shown) owns the
  // clipboard's content: with none, Windows may refuse SetClipboardData.
  HWND owner = CreateWindowExW(0, L"STATIC", L"passmint", 0, 0, 0, 0, 0,
                               HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (owner == nullptr || !open_clipboard(owner)) {
    const system_error error = GetLastError();
    if (owner != nullptr) {
      DestroyWindow(owner);
    }
    return {clipboard_problem::busy, error};
  }
  clipboard_status failure;
  if (EmptyClipboard() == 0 || !put_text(text) || !put_marks()) {
    failure = {clipboard_problem::refused, GetLastError()};
    EmptyClipboard();
  }
  CloseClipboard();
  DestroyWindow(owner);
  if (failure.problem != clipboard_problem::none) {
    return failure;
  }
  const DWORD sequence = GetClipboardSequenceNumber();
  system_error error = 0;
  if (!start_clearer(seconds, sequence, error)) {
    // Left on the clipboard with nothing to clear it, the password would
    // stay there for good.
    clear_if_unchanged(sequence);
    return {clipboard_problem::helper_failed, error};
  }
  return {};
}

}  // namespace

failure copy_to_clipboard(std::string_view text, unsigned seconds) {
  return as_failure(copy_and_start_clearer(text, seconds));
}

}  // namespace passmint
