// SPDX-License-Identifier: ISC
// Reads and writes the Windows clipboard for the tests of passmint --copy:
//
//   passmint_clipboard_reader read
//       prints the text (CF_UNICODETEXT) as UTF-8 on one line, or
//       "no text", then one line per secret mark: its name and its DWORD,
//       or "absent"
//   passmint_clipboard_reader copy TEXT
//       puts TEXT on the clipboard, unmarked, as another program would

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int failed = 1;
constexpr int usage_error = 2;
// Only one program can hold the clipboard open at a time, so a failed open is retried: 40 tries
// with 50 ms after each give up after about 2 seconds.
constexpr int open_tries = 40;
constexpr DWORD open_pause_ms = 50;

constexpr std::array<const wchar_t*, 4> marks = {
    L"ExcludeClipboardContentFromMonitorProcessing",
    L"CanIncludeInClipboardHistory",
    L"CanUploadToCloudClipboard",
    L"Clipboard Viewer Ignore",
};

bool open_clipboard() {
  for (int i = 0; i < open_tries; ++i) {
    if (OpenClipboard(nullptr) != 0) {
      return true;
    }
    Sleep(open_pause_ms);
  }
  return false;
}

// Converts in two passes: the first asks for the size, the second fills the buffer. A length of -1
// makes both count the terminating null, so "ab" gives a size of 3.
std::string utf8(const wchar_t* text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // A failed conversion reports 0; one byte is still allocated so that dropping the terminator
  // below leaves an empty string.
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr,
                      nullptr);
  bytes.resize(bytes.size() - 1);
  return bytes;
}

int read_clipboard() {
  if (!open_clipboard()) {
    std::fprintf(stderr, "cannot open the clipboard: %lu\n", GetLastError());
    return failed;
  }
  // The handle stays the clipboard's: it is locked and unlocked here but not freed, and used only
  // before CloseClipboard.
  HANDLE text = GetClipboardData(CF_UNICODETEXT);
  const auto* units =
      text != nullptr ? static_cast<const wchar_t*>(GlobalLock(text)) : nullptr;
  std::printf("%s\n", units != nullptr ? utf8(units).c_str() : "no text");
  if (units != nullptr) {
    GlobalUnlock(text);
  }
  for (const wchar_t* name : marks) {
    // Registering a name already in use returns its existing format number, so this finds the
    // format another program registered.
    const UINT format = RegisterClipboardFormatW(name);
    HANDLE data = GetClipboardData(format);
    // The size is checked first, so a block shorter than a DWORD is reported as absent and not
    // read past its end.
    const auto* value = data != nullptr && GlobalSize(data) >= sizeof(DWORD)
                            ? static_cast<const DWORD*>(GlobalLock(data))
                            : nullptr;
    if (value != nullptr) {
      std::printf("%s %lu\n", utf8(name).c_str(), *value);
      GlobalUnlock(data);
    } else {
      std::printf("%s absent\n", utf8(name).c_str());
    }
  }
  CloseClipboard();
  return 0;
}

int copy(const wchar_t* text) {
  const std::size_t size = (std::wcslen(text) + 1) * sizeof(wchar_t);
  // SetClipboardData requires movable memory, and owns it once it succeeds, so it is not freed
  // after that.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr || !open_clipboard()) {
    return failed;
  }
  std::memcpy(GlobalLock(memory), text, size);
  GlobalUnlock(memory);
  // Emptying removes every format, including marks left by an earlier copy.
  const bool copied =
      EmptyClipboard() != 0 && SetClipboardData(CF_UNICODETEXT, memory) != 0;
  CloseClipboard();
  return copied ? 0 : failed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wcscmp(argv[1], L"read") == 0) {
    return read_clipboard();
  }
  if (argc == 3 && std::wcscmp(argv[1], L"copy") == 0) {
    return copy(argv[2]);
  }
  std::fprintf(stderr, "usage: passmint_clipboard_reader read | copy TEXT\n");
  return usage_error;
}
