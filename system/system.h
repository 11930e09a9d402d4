// SPDX-License-Identifier: ISC
#ifndef PASSMINT_SYSTEM_SYSTEM_H_
#define PASSMINT_SYSTEM_SYSTEM_H_

// What passmint needs from the operating system: the standard streams, the
// entropy source, interrupts and the end of the process. One implementation
// per platform (system-posix.cpp, system-win32.cpp), chosen by the build.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "system/outcome.h"

namespace passmint {

// What a read of input brought: bytes, the end of input, an interrupt of
// the wait, or a failure.
enum class read_status { line, ended, interrupted, failed };

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Makes the process ready for a run. First its memory is closed to other
// eyes as far as the system allows: no core dump, no debugger or
// /proc/PID/mem for other processes of the same user. Then a closed
// standard descriptor is held open so that nothing the run opens can take
// its place, and a closed pipe or an exceeded file-size limit becomes a
// write error instead of a silent death. Returns what could not be done.
failure prepare_process();

// The size of a page of memory, x86-64's on Linux and Windows alike.
inline constexpr std::size_t page_size = 4096;

// Keeps the pages of [data, data + size), which hold secrets for the whole
// run, out of swap and out of core dumps where the system allows it. Best
// effort: a refusal (a small RLIMIT_MEMLOCK) leaves them as they were.
void keep_secret(void* data, std::size_t size);

// Keeps the pages of [data, data + size) in memory, out of swap. Returns
// whether the system agreed.
bool lock_memory(void* data, std::size_t size);

// `size` bytes (whole pages) of memory that the kernel maps into this
// process alone and takes out of its own map of memory (memfd_secret(2)):
// no other process can read them, not through a descriptor to this
// process's memory opened before prepare_process() closed it, not as root
// through /proc/PID/mem, and they never reach swap or a core dump. They
// count toward RLIMIT_MEMLOCK. nullptr where the system has no such memory
// or refuses it.
void* secret_memory(std::size_t size);

// Whether another process traces this one (a debugger, strace): one that
// attached before prepare_process() closed the process, or one with the
// privilege to attach at any time. `cannot_tell` where the system does not
// say (no /proc, or something else mounted there), with `error` the reason
// when there is one: a caller about to hold a secret takes it as traced.
enum class tracer_check : std::uint8_t { none, traced, cannot_tell };
tracer_check is_traced(system_error& error);

// The arguments after the program's name, in UTF-8: `argv` itself on POSIX
// systems; on Windows, read again from the UTF-16 command line, so that
// they arrive as typed whatever the code page.
failure program_arguments(int argc, char** argv,
                          std::span<const char* const>& arguments);

// From here on an interrupt (Ctrl-C) reaches the program only while it
// waits for input, where read_input reports it; elsewhere it waits. For the
// dialogue, which answers an interrupt at some prompts and not at others.
failure route_interrupts_to_reads();

// The line end of the platform's text convention.
std::string_view console_line_end();

// Whether descriptor `fd` is a terminal (a console on Windows), where the
// cursor sits after a prompt until the user's line end moves it.
bool is_terminal(int fd);

// Waits for input on descriptor `fd` and reads up to `size` bytes of UTF-8
// into `buffer`. On line, `received` is at least 1; on failed, `error` says
// why. An interrupt during the wait is reported once as interrupted.
read_status read_input(int fd, char* buffer, std::size_t size,
                       std::size_t& received, system_error& error);

// Writes all `size` bytes to descriptor `fd`, or returns false with `error`
// set once a write fails, or 0 when a write made no progress.
bool write_output(int fd, const char* data, std::size_t size,
                  system_error& error);

// Fills `bytes` from the kernel's entropy source, waiting until the source
// is ready. Returns false, with `error` set, when any part cannot be read;
// there is no weaker source to fall back on.
bool read_entropy(std::span<unsigned char> bytes, system_error& error);

// Writes "passmint: <what>: <why>" as one line to standard error, or
// "passmint: <what>" when `cause.error` is 0.
void report_failure(const failure& cause);

// Ends the process the way an interrupted console program ends, so that
// the parent sees the interrupt.
[[noreturn]] void end_as_interrupted();

// Whether a write failed because the reader of a pipe has gone.
bool reader_has_gone(system_error error);

// Ends the process quietly, the way a filter ends when its reader stops
// early (`passmint -n 1000 16 | head -n 3`): by SIGPIPE on POSIX systems,
// with status 0 on Windows, which has no such convention. Where SIGPIPE
// cannot end it, `cause` is reported and the status is exit_failure.
[[noreturn]] void end_as_reader_gone(const failure& cause);

// Files and the environment, for the lists a user keeps (files-posix.cpp,
// files-win32.cpp).

// The `what` of a failed read_regular_file, to follow the file's name.
inline constexpr std::string_view file_cannot_be_opened = "cannot be opened";
inline constexpr std::string_view file_not_regular = "is not a regular file";
inline constexpr std::string_view file_too_large = "is too large";
inline constexpr std::string_view file_cannot_be_read = "cannot be read";

// Reads the whole regular file at `path` (UTF-8 on Windows) into `buffer`
// and sets `size`. Fails, with the system's error where it gave one, when
// the file cannot be opened, is not a regular file (a folder, a FIFO, a
// device: never waited on), holds more than buffer.size() bytes, or cannot
// be read.
failure read_regular_file(const char* path, std::span<char> buffer,
                          std::size_t& size);

// Whether a file could not be opened because it, or a folder on its path,
// does not exist.
bool is_missing_file(system_error error);

// The value of the environment variable `name` (ASCII) in UTF-8, or
// nothing when it is not set. It lasts until the next call.
std::optional<std::string_view> environment_value(const char* name);

// Windows only: the folder that holds the program's file, in UTF-8 and
// without a final separator, or nothing when the system cannot tell.
std::optional<std::string_view> program_folder();

}  // namespace passmint

#endif  // PASSMINT_SYSTEM_SYSTEM_H_
