// SPDX-License-Identifier: ISC
// Runs a Windows program on the console it shares with this one, waits for
// it and prints its exit code in full: Wine passes only the low byte of a
// Windows exit code on to Linux, 58 for 0xC000013A (ended by Ctrl-C).
//
//   passmint_exit_code PROGRAM

#include <windows.h>

#include <cstdio>

namespace {

// Ctrl-C and Ctrl-Break reach every process on the console: this one only
// waits, and leaves what they do to the program.
BOOL WINAPI leave_to_program(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  constexpr int usage_error = 2;
  if (argc != 2) {
    std::fputs("usage: passmint_exit_code PROGRAM\n", stderr);
    return usage_error;
  }
  SetConsoleCtrlHandler(leave_to_program, TRUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(argv[1], nullptr, nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &startup, &process) == 0) {
    std::fprintf(stderr, "passmint_exit_code: cannot start %ls: error %lu\n",
                 argv[1], GetLastError());
    return usage_error;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  std::printf("exit code 0x%08lX\n", code);
  return 0;
}
