// SPDX-License-Identifier: ISC
#include <io.h>
#include <windows.h>
// These need the types of windows.h first.
#include <bcrypt.h>
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "system/system.h"
#include "text/utf16.h"

// The C runtime's parser of the UTF-16 command line, which msvcrt.dll
// exports and mingw-w64's start-up code calls for wmain.
struct _startupinfo {
  int newmode;
};
extern "C" __declspec(dllimport) int __cdecl __wgetmainargs(
    int* count, wchar_t*** arguments, wchar_t*** environment, int wildcards,
    _startupinfo* startup);

namespace passmint {
namespace {

constexpr std::string_view windows_line_end = "\r\n";
constexpr std::size_t report_size = 512;  // longer reports are cut short
// How long a read that Ctrl-C cut short waits for the handler, which the
// system runs on a thread of its own, to say so; and how long the handler
// tries to cut short a read that is only starting.
constexpr DWORD interrupt_grace_ms = 500;
// How long a console line waits for a handler that Wine may start after it
// (see read_console): far longer than Wine takes, too short to notice.
constexpr DWORD late_interrupt_ms = 100;

// The exit status of a console program ended by Ctrl-C.
constexpr UINT control_c_exit = 0xC000013AU;
// What another program of the same user may still do to the process and
// its thread: wait for it, end it, ask its name and exit code. Nothing that
// reads or writes its memory or registers, or changes these rights.
constexpr DWORD process_rights_left =
    SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION;
constexpr DWORD thread_rights_left =
    SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION;

// Set by the control handler; a manual-reset event, so that an interrupt
// that arrives while no read waits is still reported by the next one.
HANDLE interrupt_event = nullptr;
// The thread that reads, whose blocking read of a pipe or file the handler
// cancels: Ctrl-C ends a wait for input whatever the input is.
HANDLE reading_thread = nullptr;
// The handler cancels only a read of a pipe or file that is under way
// (read_waiting): landing just after it, the cancel would fail the next
// write instead; and a console ends its own read on Ctrl-C (Wine's does not,
// and stops taking input altogether once a console read is cancelled).
// cancel_lock keeps the flag and the cancel together.
CRITICAL_SECTION cancel_lock;
bool read_waiting = false;

// Where the console's text stands between reads: at a line's start (where
// Ctrl-Z ends the input), or holding half of a surrogate pair.
console_decoder console_state;

bool interrupt_pending() {
  return interrupt_event != nullptr &&
         WaitForSingleObject(interrupt_event, 0) == WAIT_OBJECT_0;
}

BOOL WINAPI note_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    return FALSE;  // closing the console or logging off ends the program
  }
  SetEvent(interrupt_event);
  // The reader may have marked its read as under way and not have entered
  // it yet, where there is nothing to cancel: tried again until the read
  // is cut short or has returned by itself, for as long as a read takes to
  // start. (Wine cannot cancel a read of a pipe at all.)
  const ULONGLONG deadline = GetTickCount64() + interrupt_grace_ms;
  while (GetTickCount64() < deadline) {
    EnterCriticalSection(&cancel_lock);
    const bool waiting = read_waiting;
    const bool cancelled = waiting && CancelSynchronousIo(reading_thread) != 0;
    const DWORD code = GetLastError();
    LeaveCriticalSection(&cancel_lock);
    if (!waiting || cancelled || code != ERROR_NOT_FOUND) {
      break;
    }
    Sleep(1);
  }
  return TRUE;
}

// Marks a read of a pipe or file as under way, unless an interrupt came
// first: checked under the handler's lock, so that an interrupt either is
// seen here or finds the read to cancel.
bool start_read_unless_interrupted() {
  if (interrupt_event == nullptr) {
    return true;  // interrupts are not routed to reads
  }
  EnterCriticalSection(&cancel_lock);
  const bool interrupted = interrupt_pending();
  read_waiting = !interrupted;
  LeaveCriticalSection(&cancel_lock);
  return !interrupted;
}

void end_read() {
  if (interrupt_event == nullptr) {
    return;
  }
  EnterCriticalSection(&cancel_lock);
  read_waiting = false;
  LeaveCriticalSection(&cancel_lock);
}

HANDLE handle_of(int fd) {
  switch (fd) {
    case standard_input:
      return GetStdHandle(STD_INPUT_HANDLE);
    case standard_output:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case standard_error:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      break;
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime's handles
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// Reads a console line (or part of one) as UTF-16, whatever the console's
// code page, and hands it on as UTF-8 so that digits of any script reach
// the answer reader as they were typed.
read_status read_console(HANDLE handle, char* buffer, std::size_t size,
                         std::size_t& received, system_error& error) {
  constexpr std::size_t units_wanted = 4096;
  std::array<wchar_t, units_wanted> units{};
  std::array<char16_t, units_wanted> text{};
  // `buffer` must hold what decode_console_read may make of them.
  const std::size_t most_units = std::min(
      units_wanted,
      size / utf8_bytes_per_unit > 0 ? size / utf8_bytes_per_unit - 1 : 0);
  for (;;) {
    if (interrupt_pending()) {
      ResetEvent(interrupt_event);
      reset(console_state);
      return read_status::interrupted;
    }
    DWORD read = 0;
    if (ReadConsoleW(handle, units.data(), static_cast<DWORD>(most_units),
                     &read, nullptr) == 0) {
      const DWORD code = GetLastError();
      if (code == ERROR_OPERATION_ABORTED) {
        WaitForSingleObject(interrupt_event, interrupt_grace_ms);
        continue;
      }
      error = code;
      return read_status::failed;
    }
    if (read == 0) {
      // Ctrl-C cuts a console read short with nothing read; the handler's
      // event follows from another thread.
      if (WaitForSingleObject(interrupt_event, interrupt_grace_ms) ==
          WAIT_OBJECT_0) {
        continue;
      }
      return read_status::ended;
    }
    // Wine's console reads on after Ctrl-C until the line ends: the
    // interrupt came first, and the line goes with it. Its handler runs on
    // a thread that Wine starts for it, which may come after the line: a
    // line is held for a moment for it, or the interrupt would land at the
    // next prompt. (Windows' console cuts the read short at Ctrl-C.)
    if (WaitForSingleObject(interrupt_event, late_interrupt_ms) ==
        WAIT_OBJECT_0) {
      continue;
    }
    // wchar_t is a UTF-16 unit on Windows.
    std::transform(units.begin(), units.begin() + read, text.begin(),
                   [](wchar_t unit) { return static_cast<char16_t>(unit); });
    if (decode_console_read(console_state, {text.data(), read}, buffer,
                            received) == console_text::end_of_input) {
      return read_status::ended;
    }
    if (received > 0) {
      return read_status::line;
    }
    // Only a high surrogate so far: its pair comes with the next read.
  }
}

// A DACL that leaves other programs of the same user only the rights given:
// none that reads or writes memory or registers, starts a debugger or takes
// a dump. The OWNER RIGHTS entry takes from the owner the rights it would
// otherwise keep whatever the DACL says, to read and to rewrite it.
// `descriptor` holds only the DACL, marked protected (not inherited).
struct closed_dacl {
  union {
    ACL acl;
    std::array<unsigned char, sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) +
                                                 SECURITY_MAX_SID_SIZE)>
        room;
  } list;
  SECURITY_DESCRIPTOR descriptor;
};

// The threads' DACL, made once before any thread is closed with it; from
// then on every thread that starts closes itself (close_starting_thread).
closed_dacl thread_dacl{};
std::atomic<bool> thread_dacl_ready = false;

// Makes `dacl` for this process's user. Returns 0 or the error.
DWORD make_closed_dacl(HANDLE token, DWORD rights, closed_dacl& dacl) {
  union {
    TOKEN_USER user;
    std::array<unsigned char, sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE> room;
  } token_user{};
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, &token_user, sizeof token_user,
                          &size) == 0) {
    return GetLastError();
  }
  std::array<unsigned char, SECURITY_MAX_SID_SIZE> owner_rights{};
  DWORD owner_rights_size = owner_rights.size();
  if (CreateWellKnownSid(WinCreatorOwnerRightsSid, nullptr, owner_rights.data(),
                         &owner_rights_size) == 0 ||
      InitializeAcl(&dacl.list.acl, sizeof dacl.list, ACL_REVISION) == 0 ||
      AddAccessAllowedAce(&dacl.list.acl, ACL_REVISION, rights,
                          token_user.user.User.Sid) == 0 ||
      AddAccessAllowedAce(&dacl.list.acl, ACL_REVISION, rights,
                          owner_rights.data()) == 0 ||
      InitializeSecurityDescriptor(&dacl.descriptor,
                                   SECURITY_DESCRIPTOR_REVISION) == 0 ||
      SetSecurityDescriptorDacl(&dacl.descriptor, TRUE, &dacl.list.acl,
                                FALSE) == 0 ||
      SetSecurityDescriptorControl(&dacl.descriptor, SE_DACL_PROTECTED,
                                   SE_DACL_PROTECTED) == 0) {
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

// Gives `object` (the process or a thread) `dacl`. Returns 0 or the error.
// Straight to the kernel (NtSetSecurityObject), with nothing for the
// loader to load: close_starting_thread calls it under the loader's lock.
DWORD close_with(HANDLE object, closed_dacl& dacl) {
  return SetKernelObjectSecurity(object, DACL_SECURITY_INFORMATION,
                                 &dacl.descriptor) != 0
             ? ERROR_SUCCESS
             : GetLastError();
}

// Closes the threads that run already: the main one, and any the loader or
// a thread pool started before main. A thread whose rights this process
// may not rewrite was started by another user's program (the system's),
// whose rights leave this user out already; one that has ended is gone.
DWORD close_running_threads() {
  if (const DWORD refused = close_with(GetCurrentThread(), thread_dacl);
      refused != ERROR_SUCCESS) {
    return refused;
  }
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return GetLastError();
  }
  DWORD refused = ERROR_SUCCESS;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL found = Thread32First(snapshot, &entry);
       found != 0 && refused == ERROR_SUCCESS;
       found = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId() ||
        entry.th32ThreadID == GetCurrentThreadId()) {
      continue;
    }
    const HANDLE thread = OpenThread(WRITE_DAC, FALSE, entry.th32ThreadID);
    if (thread == nullptr) {
      const DWORD code = GetLastError();
      if (code != ERROR_ACCESS_DENIED && code != ERROR_INVALID_PARAMETER) {
        refused = code;
      }
      continue;
    }
    refused = close_with(thread, thread_dacl);
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return refused;
}

// Closes the process and every thread of it to other programs of the same
// user: the threads that run now, and, through close_starting_thread,
// each thread that starts later, whoever starts it (the console's Ctrl-C
// handler, a debugger's break-in). Not through the token's default DACL:
// that is the default of every object the process makes, the token of a
// process it starts (--copy's clearer) among them, which the user's ACE of
// a thread's rights would keep from reading its own token; and Wine gives
// new threads no DACL whatever the token says.
DWORD close_to_other_programs() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
    return GetLastError();
  }
  closed_dacl process_dacl{};
  DWORD refused = make_closed_dacl(token, process_rights_left, process_dacl);
  if (refused == ERROR_SUCCESS) {
    refused = make_closed_dacl(token, thread_rights_left, thread_dacl);
  }
  CloseHandle(token);
  if (refused != ERROR_SUCCESS) {
    return refused;
  }
  // From here on a starting thread closes itself; then the ones that run.
  thread_dacl_ready.store(true, std::memory_order_release);
  refused = close_with(GetCurrentProcess(), process_dacl);
  return refused == ERROR_SUCCESS ? close_running_threads() : refused;
}

// Run by the loader on every thread as it starts (a TLS callback), before
// the thread's own code: closes the thread once the DACL is made.
void NTAPI close_starting_thread(PVOID /*module*/, DWORD reason,
                                 PVOID /*reserved*/) {
  if (reason == DLL_THREAD_ATTACH &&
      thread_dacl_ready.load(std::memory_order_acquire)) {
    close_with(GetCurrentThread(), thread_dacl);
  }
}

// Ends a crashed run at once, before Windows Error Reporting can write a
// report or a dump of its memory, or offer to start a debugger.
LONG WINAPI end_without_report(EXCEPTION_POINTERS* exception) {
  TerminateProcess(GetCurrentProcess(),
                   exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// BCryptGenRandom, from bcrypt.dll in the system folder and nowhere else.
// bcrypt.dll is not one of Windows' Known DLLs, so an import of it would be
// looked for beside the program first, where a bcrypt.dll left in the
// same Downloads folder could hand out bytes of its maker's choosing.
using generate_random = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG,
                                          ULONG);

generate_random system_generator(system_error& error) {
  static generate_random generator = nullptr;
  if (generator == nullptr) {
    const HMODULE bcrypt =
        LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const FARPROC function =
        bcrypt != nullptr ? GetProcAddress(bcrypt, "BCryptGenRandom") : nullptr;
    if (function == nullptr) {
      error = GetLastError();
      return nullptr;
    }
    generator = reinterpret_cast<generate_random>(
        reinterpret_cast<void (*)()>(function));
  }
  return generator;
}

}  // namespace

failure prepare_process() {
  // Whatever a library loads later comes from the system folder alone.
  // Then the process and its threads are closed to other programs of the
  // same user, and a crash ends the process without a report or a dump.
  if (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) == 0) {
    return {"cannot limit where libraries are loaded from", GetLastError()};
  }
  // bcrypt.dll is loaded now rather than when the generator is keyed: the
  // loader's worker threads, which a load may start, skip the start that
  // closes a thread, and only the threads that run below are closed so.
  // Should it fail, keying says why.
  system_error later = 0;
  system_generator(later);
  if (const DWORD refused = close_to_other_programs();
      refused != ERROR_SUCCESS) {
    return {"cannot close its memory to other processes", refused};
  }
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
               SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(end_without_report);
  return {};
}

void keep_secret(void* data, std::size_t size) { lock_memory(data, size); }

bool lock_memory(void* data, std::size_t size) {
  return VirtualLock(data, size) != 0;
}

// Windows has no memory that it hides from its own kernel and from
// debuggers: the process's DACL and locked pages are what there is.
void* secret_memory(std::size_t /*size*/) { return nullptr; }

tracer_check is_traced(system_error& /*error*/) {
  return IsDebuggerPresent() != 0 ? tracer_check::traced : tracer_check::none;
}

failure program_arguments(int /*argc*/, char** /*argv*/,
                          std::span<const char* const>& arguments) {
  // The C runtime's own reading of the UTF-16 command line, the one wmain
  // would be given; then each argument as UTF-8, in one block that lives
  // as long as the process.
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  _startupinfo startup{};
  if (__wgetmainargs(&count, &wide, &environment, 0, &startup) < 0 ||
      count < 1) {
    return {"cannot read the command line", ERROR_BAD_ARGUMENTS};
  }
  std::size_t units = 0;
  for (int i = 1; i < count; ++i) {
    units += std::wcslen(wide[i]) + 1;
  }
  const auto list_size = static_cast<std::size_t>(count) * sizeof(char*);
  auto* const block =
      static_cast<char*>(std::malloc(list_size + utf8_bytes_per_unit * units));
  if (block == nullptr) {
    return {"cannot read the command line", ERROR_OUTOFMEMORY};
  }
  auto** const list = reinterpret_cast<const char**>(block);
  char* text = block + list_size;
  for (int i = 1; i < count; ++i) {
    list[i - 1] = text;
    utf16_decoder decoder;
    // wchar_t is a UTF-16 unit on Windows.
    const std::u16string_view argument(
        reinterpret_cast<const char16_t*>(wide[i]), std::wcslen(wide[i]));
    text += decode_utf16(decoder, argument, text);
    text += finish_utf16(decoder, text);
    *text++ = '\0';
  }
  arguments = {list, static_cast<std::size_t>(count - 1)};
  return {};
}

failure route_interrupts_to_reads() {
  interrupt_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE process = GetCurrentProcess();
  InitializeCriticalSection(&cancel_lock);
  if (interrupt_event == nullptr ||
      DuplicateHandle(process, GetCurrentThread(), process, &reading_thread, 0,
                      FALSE, DUPLICATE_SAME_ACCESS) == 0 ||
      SetConsoleCtrlHandler(note_interrupt, TRUE) == 0) {
    return {"cannot catch interrupts", GetLastError()};
  }
  return {};
}

std::string_view console_line_end() { return windows_line_end; }

bool is_terminal(int fd) { return is_console(handle_of(fd)); }

read_status read_input(int fd, char* buffer, std::size_t size,
                       std::size_t& received, system_error& error) {
  const HANDLE handle = handle_of(fd);
  if (is_console(handle)) {
    return read_console(handle, buffer, size, received, error);
  }
  // Windows has no way to wait for input and a control event at once, as
  // ppoll does on POSIX systems: the handler cancels the read instead.
  DWORD read = 0;
  for (;;) {
    if (!start_read_unless_interrupted()) {
      ResetEvent(interrupt_event);
      return read_status::interrupted;
    }
    const BOOL done =
        ReadFile(handle, buffer,
                 static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD)),
                 &read, nullptr);
    const DWORD code = GetLastError();
    end_read();
    if (done != 0) {
      break;
    }
    if (code == ERROR_OPERATION_ABORTED) {
      continue;  // cancelled by the handler: reported at the loop's top
    }
    // A pipe whose writer has gone is the end of its input.
    if (code == ERROR_BROKEN_PIPE) {
      return read_status::ended;
    }
    error = code;
    return read_status::failed;
  }
  if (read == 0) {
    return read_status::ended;
  }
  received = read;
  return read_status::line;
}

bool write_output(int fd, const char* data, std::size_t size,
                  system_error& error) {
  const HANDLE handle = handle_of(fd);
  while (size > 0) {
    DWORD written = 0;
    if (WriteFile(handle, data,
                  static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD)),
                  &written, nullptr) == 0) {
      error = GetLastError();
      return false;
    }
    // No progress is an error: trying again would loop for ever.
    if (written == 0) {
      error = 0;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

bool read_entropy(std::span<unsigned char> bytes, system_error& error) {
  // The system's preferred generator, which Windows keys from its own
  // entropy pool; one call takes at most a ULONG's worth of bytes. Its
  // failure is an NTSTATUS, which report_failure shows by number.
  const generate_random generate = system_generator(error);
  if (generate == nullptr) {
    return false;
  }
  constexpr std::size_t largest_request = 1U << 30U;
  while (!bytes.empty()) {
    const std::size_t size = std::min(bytes.size(), largest_request);
    const NTSTATUS status =
        generate(nullptr, bytes.data(), static_cast<ULONG>(size),
                 BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      error = static_cast<system_error>(status);
      return false;
    }
    bytes = bytes.subspan(size);
  }
  return true;
}

void report_failure(const failure& cause) {
  std::array<char, report_size> line{};
  std::size_t size = 0;
  const auto append = [&](std::string_view text) {
    const std::size_t taken = std::min(text.size(), line.size() - size);
    std::memcpy(line.data() + size, text.data(), taken);
    size += taken;
  };
  append("passmint: ");
  append(cause.what);
  if (cause.error != 0) {
    append(": ");
    std::array<char, report_size> reason{};
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(cause.error),
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reason.data(),
        static_cast<DWORD>(reason.size()), nullptr);
    // The system's texts end with a full stop and a line end.
    while (length > 0 &&
           (reason[length - 1] == '\n' || reason[length - 1] == '\r' ||
            reason[length - 1] == '.')) {
      --length;
    }
    if (length == 0) {
      length = static_cast<DWORD>(
          std::snprintf(reason.data(), reason.size(), "0x%08lX", cause.error));
    }
    append({reason.data(), length});
  }
  append(windows_line_end);
  system_error ignored = 0;
  write_output(standard_error, line.data(), size, ignored);
}

void end_as_interrupted() { ExitProcess(control_c_exit); }

bool reader_has_gone(system_error error) {
  // Windows says "the pipe is being closed"; Wine, "pipe not connected".
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
         error == ERROR_PIPE_NOT_CONNECTED;
}

void end_as_reader_gone(const failure& /*cause*/) { ExitProcess(exit_success); }

}  // namespace passmint

// The loader finds TLS callbacks between the C runtime's markers in the
// .CRT$XL sections, which the linker keeps and orders by name.
extern "C" __attribute__((section(".CRT$XLP"), used))
const PIMAGE_TLS_CALLBACK passmint_close_starting_thread =
    passmint::close_starting_thread;
