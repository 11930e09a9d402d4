// SPDX-License-Identifier: ISC
#ifndef PASSMINT_SYSTEM_SYSTEM_H_
#define PASSMINT_SYSTEM_SYSTEM_H_

// What the console dialogue needs from the operating system: the standard
// streams, interrupts and the end of the process. One implementation per
// platform (system-posix.cpp, system-win32.cpp), chosen by the build.

#include <cstddef>
#include <string_view>

namespace passmint {

// What a read of input brought: bytes (of a line, in the line reader), the
// end of input, an interrupt of the wait, or a failure.
enum class read_status { line, ended, interrupted, failed };

// An operating-system error: errno, or GetLastError() on Windows. Zero
// stands for a write that made no progress.
using system_error = unsigned long;

// Makes the standard streams and interrupts ready for a run: a closed
// standard descriptor is held open so that nothing the run opens can take
// its place, a closed pipe or an exceeded file-size limit becomes a write
// error instead of a silent death, and an interrupt can reach the program
// only while it waits for input. Returns false after reporting on standard
// error when that cannot be done.
bool prepare_console();

// The line end of the platform's text convention.
std::string_view console_line_end();

// Whether standard output is a terminal, where the cursor sits after a
// prompt until the user's line end moves it.
bool output_is_terminal();

// Waits for input on descriptor `fd` and reads up to `size` bytes of UTF-8
// into `buffer`. On line, `received` is at least 1; on failed, `error` says
// why. An interrupt during the wait is reported once as interrupted.
read_status read_input(int fd, char* buffer, std::size_t size,
                       std::size_t& received, system_error& error);

// Writes all `size` bytes to descriptor `fd`, or returns false with `error`
// set once a write fails or makes no progress.
bool write_output(int fd, const char* data, std::size_t size,
                  system_error& error);

// Writes "passmint: <what>: <why>" as one line to standard error, or
// "passmint: <what>" when `error` is 0.
void report_failure(std::string_view what, system_error error);

// Ends the process the way an interrupted console program ends, so that
// the parent sees the interrupt.
[[noreturn]] void end_as_interrupted();

}  // namespace passmint

#endif  // PASSMINT_SYSTEM_SYSTEM_H_
