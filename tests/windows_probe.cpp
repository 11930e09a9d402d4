// SPDX-License-Identifier: ISC
// Starts passmint.exe's dialogue with its standard input and output on
// pipes, waits for its first prompt, and then does to it what another
// program of the same user could:
//
//   passmint_probe memory PROGRAM  tries to open its memory and the
//                                  registers of every thread it runs, and
//                                  of a thread started in it later, as the
//                                  console starts one for Ctrl-C; says what
//                                  was refused and exits 1 if anything was
//                                  granted
//   passmint_probe crash PROGRAM   crashes it, by a thread started at an
//                                  address where nothing is mapped, and
//                                  prints its exit code in full
//   passmint_probe debug PROGRAM   starts its dialogue with this probe as
//                                  its debugger and prints its exit code
//
// and, as a program that imports bcrypt.dll the usual way:
//
//   passmint_probe random          prints 16 bytes of BCryptGenRandom's,
//                                  from whichever bcrypt.dll was loaded

#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int probe_failed = 1;
constexpr int usage_error = 2;

struct started_program {
  PROCESS_INFORMATION process{};
  HANDLE input = nullptr;   // its standard input, to write to
  HANDLE output = nullptr;  // its standard output, to read
};

bool start(const wchar_t* program, started_program& started,
           DWORD creation_flags = 0) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE its_input = nullptr;
  HANDLE its_output = nullptr;
  if (CreatePipe(&its_input, &started.input, &inherited, 0) == 0 ||
      CreatePipe(&started.output, &its_output, &inherited, 0) == 0) {
    return false;
  }
  SetHandleInformation(started.input, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(started.output, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = its_input;
  startup.hStdOutput = its_output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  const BOOL created =
      CreateProcessW(program, nullptr, nullptr, nullptr, TRUE, creation_flags,
                     nullptr, nullptr, &startup, &started.process);
  CloseHandle(its_input);
  CloseHandle(its_output);
  return created != 0;
}

// Reads its output until the first prompt has come, by when the program
// has made itself ready.
bool wait_for_prompt(const started_program& started) {
  std::string seen;
  char buffer[256];
  DWORD read = 0;
  while (seen.find("? :") == std::string::npos) {
    if (ReadFile(started.output, buffer, sizeof buffer, &read, nullptr) == 0 ||
        read == 0) {
      return false;
    }
    seen.append(buffer, read);
  }
  return true;
}

// A right to the process or to a thread of it, which the probe must be
// refused.
struct right {
  bool of_thread;
  DWORD access;
  const char* name;
};

// Not tried: the rights to read and to change the process's rights, which
// the owner holds whatever they say unless an OWNER RIGHTS entry takes
// them away. Wine grants them anyway, as it does not model that entry.
constexpr right refused_rights[] = {
    {false, PROCESS_VM_READ, "read its memory"},
    {false, PROCESS_VM_WRITE | PROCESS_VM_OPERATION, "write its memory"},
    {false, PROCESS_CREATE_THREAD, "start a thread in it"},
    {false, PROCESS_DUP_HANDLE, "take its handles"},
    {false, PROCESS_QUERY_INFORMATION, "query it fully (for a dump)"},
    {true, THREAD_GET_CONTEXT, "read the registers of thread"},
    {true, THREAD_SET_CONTEXT, "set the registers of thread"},
    {true, THREAD_SUSPEND_RESUME, "suspend thread"},
};

// Tries the rights of the process (`thread_id` 0) or of one thread; returns
// how many were granted, or could not be told from a refusal.
int try_rights(DWORD process_id, DWORD thread_id) {
  int granted = 0;
  for (const right& wanted : refused_rights) {
    if (wanted.of_thread != (thread_id != 0)) {
      continue;
    }
    const HANDLE opened = wanted.of_thread
                              ? OpenThread(wanted.access, FALSE, thread_id)
                              : OpenProcess(wanted.access, FALSE, process_id);
    const DWORD error = GetLastError();
    // "... thread 252" for a thread's right, the name alone for the process's.
    char what[96];
    if (wanted.of_thread) {
      std::snprintf(what, sizeof what, "%s %lu", wanted.name, thread_id);
    } else {
      std::snprintf(what, sizeof what, "%s", wanted.name);
    }
    if (opened != nullptr) {
      std::printf("FAIL: allowed to %s\n", what);
      CloseHandle(opened);
      ++granted;
    } else if (error != ERROR_ACCESS_DENIED) {
      // A thread that has gone is not one that refused.
      std::printf("FAIL: cannot tell whether it may %s: error %lu\n", what,
                  error);
      ++granted;
    } else {
      std::printf("ok: refused to %s\n", what);
    }
  }
  return granted;
}

// The threads of process `process_id` now.
std::vector<DWORD> threads_of(DWORD process_id) {
  std::vector<DWORD> threads;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return threads;
  }
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL found = Thread32First(snapshot, &entry); found != 0;
       found = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process_id) {
      threads.push_back(entry.th32ThreadID);
    }
  }
  CloseHandle(snapshot);
  return threads;
}

// Starts a thread in the program the way the console starts its Ctrl-C
// handler there, with the rights its maker's token gives, and waits until
// it has run and ended: at kernel32's Sleep(0), which lies at the same
// address in every process of a boot. The probe may, through the handle
// it started the program with; another program could not.
DWORD start_later_thread(const started_program& started) {
  const auto sleep =
      reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "Sleep")));
  DWORD thread_id = 0;
  const HANDLE thread = CreateRemoteThread(started.process.hProcess, nullptr, 0,
                                           sleep, nullptr, 0, &thread_id);
  if (thread == nullptr) {
    return 0;
  }
  // The handle kept open keeps the ended thread's object, and its id.
  WaitForSingleObject(thread, INFINITE);
  return thread_id;
}

int probe_memory(const started_program& started) {
  const DWORD process_id = started.process.dwProcessId;
  // What must still be allowed, so that a refusal below is the program's
  // doing and not the probe's.
  HANDLE seen = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                            FALSE, process_id);
  if (seen == nullptr) {
    std::printf("FAIL: cannot even query the process: error %lu\n",
                GetLastError());
    return probe_failed;
  }
  CloseHandle(seen);
  int granted = try_rights(process_id, 0);
  const std::vector<DWORD> threads = threads_of(process_id);
  std::printf("%zu threads run\n", threads.size());
  if (threads.empty()) {
    std::printf("FAIL: no thread found\n");
    ++granted;
  }
  for (const DWORD thread_id : threads) {
    granted += try_rights(process_id, thread_id);
  }
  const DWORD later = start_later_thread(started);
  if (later == 0) {
    std::printf("FAIL: cannot start a thread in it: error %lu\n",
                GetLastError());
    ++granted;
  } else {
    std::printf("a thread started later:\n");
    granted += try_rights(process_id, later);
  }
  // The dialogue goes on as ever: one password, then no more.
  const char answers[] = "8\r\nn\r\n";
  DWORD written = 0;
  WriteFile(started.input, answers, sizeof answers - 1, &written, nullptr);
  CloseHandle(started.input);
  char buffer[256];
  DWORD read = 0;
  while (ReadFile(started.output, buffer, sizeof buffer, &read, nullptr) != 0 &&
         read > 0) {
  }
  WaitForSingleObject(started.process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(started.process.hProcess, &code);
  if (code != 0) {
    std::printf("FAIL: the dialogue ended with exit code 0x%08lX\n", code);
    ++granted;
  }
  return granted == 0 ? 0 : probe_failed;
}

int probe_crash(const started_program& started) {
  // An address below the first 64 KiB, which Windows never maps.
  constexpr UINT_PTR unmapped = 0x10;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): an address made up on purpose
  const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(unmapped);
  const HANDLE thread = CreateRemoteThread(started.process.hProcess, nullptr, 0,
                                           start, nullptr, 0, nullptr);
  if (thread == nullptr) {
    std::printf("cannot start a thread in it: error %lu\n", GetLastError());
    return probe_failed;
  }
  CloseHandle(thread);
  // Long enough for Wine on a busy machine; a debugger or an error report
  // started on the crash would hold the process for ever.
  constexpr DWORD crash_deadline_ms = 60000;
  if (WaitForSingleObject(started.process.hProcess, crash_deadline_ms) !=
      WAIT_OBJECT_0) {
    std::printf("still running %lu s after the crash\n",
                crash_deadline_ms / 1000);
    TerminateProcess(started.process.hProcess, probe_failed);
    return probe_failed;
  }
  DWORD code = 0;
  GetExitCodeProcess(started.process.hProcess, &code);
  std::printf("exit code 0x%08lX\n", code);
  return 0;
}

// Runs the program's dialogue with the probe as its debugger from its
// first instruction, passing on every exception but the loader's first
// breakpoint, until it ends; prints its exit code. It must refuse to make
// a password (on the standard error it shares with the probe) and end.
int probe_debugged(const wchar_t* program) {
  started_program started;
  if (!start(program, started, DEBUG_ONLY_THIS_PROCESS)) {
    std::printf("cannot start %ls: error %lu\n", program, GetLastError());
    return usage_error;
  }
  CloseHandle(started.input);  // a dialogue that went on would end at once
  DWORD code = 0;
  for (bool running = true; running;) {
    DEBUG_EVENT event{};
    if (WaitForDebugEvent(&event, INFINITE) == 0) {
      std::printf("FAIL: no debug event: error %lu\n", GetLastError());
      return probe_failed;
    }
    DWORD handling = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile != nullptr) {
          CloseHandle(event.u.CreateProcessInfo.hFile);
        }
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile != nullptr) {
          CloseHandle(event.u.LoadDll.hFile);
        }
        break;
      case EXCEPTION_DEBUG_EVENT:
        if (event.u.Exception.ExceptionRecord.ExceptionCode !=
            EXCEPTION_BREAKPOINT) {
          handling = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        code = event.u.ExitProcess.dwExitCode;
        running = false;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, handling);
  }
  char buffer[256];
  DWORD read = 0;
  while (ReadFile(started.output, buffer, sizeof buffer, &read, nullptr) != 0 &&
         read > 0) {
    std::printf("FAIL: it wrote: %.*s\n", static_cast<int>(read), buffer);
  }
  std::printf("exit code %lu\n", code);
  return 0;
}

int print_random_bytes() {
  unsigned char bytes[16];
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes,
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return probe_failed;
  }
  for (const unsigned char byte : bytes) {
    std::printf("%02x", byte);
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wcscmp(argv[1], L"random") == 0) {
    return print_random_bytes();
  }
  if (argc == 3 && std::wcscmp(argv[1], L"debug") == 0) {
    return probe_debugged(argv[2]);
  }
  if (argc != 3 || (std::wcscmp(argv[1], L"memory") != 0 &&
                    std::wcscmp(argv[1], L"crash") != 0)) {
    std::fputs("usage: passmint_probe memory|crash|debug PROGRAM | random\n",
               stderr);
    return usage_error;
  }
  started_program started;
  if (!start(argv[2], started)) {
    std::printf("cannot start %ls: error %lu\n", argv[2], GetLastError());
    return usage_error;
  }
  if (!wait_for_prompt(started)) {
    std::printf("FAIL: no prompt came\n");
    return probe_failed;
  }
  return std::wcscmp(argv[1], L"memory") == 0 ? probe_memory(started)
                                              : probe_crash(started);
}
