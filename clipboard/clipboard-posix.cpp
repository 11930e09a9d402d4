// SPDX-License-Identifier: ISC
// The clipboard on X11, natively through libxcb, and on Wayland, through
// wl-copy and wl-paste. Either way the work is done by a detached passmint
// process (the helper), started afresh from /proc/self/exe so that it
// holds nothing of its parent's memory: not the generator, not other
// passwords. It gets the password through a pipe and answers through
// another whether the clipboard holds it; it then waits for the deadline
// in a session of its own, its standard streams on /dev/null, its memory
// locked and, like every passmint process, closed to core dumps and
// debuggers.
//
// What the helper holds while it waits: a random key and the password's
// hash under that key, to tell the password when it sees it again; on X11
// also the password itself for as long as it owns the clipboard, since an
// X11 owner hands the text to every program that pastes it. On Wayland
// wl-copy holds the password instead, in a process of its own (see
// start_wl_copy).

#include <X11/X.h>
#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_common.h"
#include "system/secret_memory.h"
#include "text/views.h"

namespace passmint {
namespace {

// What the helper answers its parent: the problem, then the error.
struct helper_answer {
  std::uint32_t problem = 0;
  std::uint32_t reserved = 0;
  std::uint64_t error = 0;
};

constexpr int helper_input = 0;   // the password, from the parent
constexpr int helper_output = 1;  // the answer, to the parent
// How long the parent waits for the helper's answer, and the helper for
// the programs it asks (X server, wl-copy, wl-paste), before giving up.
constexpr int answer_patience_ms = 10000;
constexpr int tool_patience_ms = 2000;
constexpr int milliseconds_per_second = 1000;
constexpr long nanoseconds_per_millisecond = 1000000;

// What the helper keeps. In pages of their own, locked and left out of
// core dumps.
struct alignas(page_size) secret_state {
  std::array<char, clipboard_max_text + 1> text{};
  std::size_t length = 0;
  std::array<unsigned char, crypto_generichash_KEYBYTES> key{};
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
};
constinit secret_state secret;

void forget_text() { wipe_memory(secret.text.data(), secret.text.size()); }

// The keyed hash of `text`.
void digest_of(std::string_view text,
               std::array<unsigned char, crypto_generichash_BYTES>& digest) {
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), secret.key.data(), secret.key.size());
}

// Whether `text` is the password the helper was given.
bool is_the_password(std::string_view text) {
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
  digest_of(text, digest);
  return sodium_memcmp(digest.data(), secret.digest.data(), digest.size()) == 0;
}

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

int milliseconds_until(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const long long left =
      (deadline.tv_sec - now.tv_sec) * milliseconds_per_second +
      (deadline.tv_nsec - now.tv_nsec) / nanoseconds_per_millisecond;
  return left < 0 ? 0 : static_cast<int>(left);
}

// `milliseconds` from now, on the clock that goes on while the machine
// sleeps: a laptop woken after the deadline clears at once.
timespec deadline_in(long long milliseconds) {
  timespec deadline{};
  clock_gettime(CLOCK_BOOTTIME, &deadline);
  deadline.tv_sec += milliseconds / milliseconds_per_second;
  deadline.tv_nsec +=
      (milliseconds % milliseconds_per_second) * nanoseconds_per_millisecond;
  constexpr long nanoseconds_per_second = 1000000000;
  if (deadline.tv_nsec >= nanoseconds_per_second) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= nanoseconds_per_second;
  }
  return deadline;
}

void sleep_until(const timespec& deadline) {
  while (clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &deadline, nullptr) ==
         EINTR) {
  }
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, const timespec& deadline) {
  for (;;) {
    pollfd ready{fd, events, 0};
    const int count = poll(&ready, 1, milliseconds_until(deadline));
    if (count > 0) {
      return true;
    }
    if (count == 0 || errno != EINTR) {
      return false;
    }
  }
}

// Reads up to `size` bytes from `fd` until its end, a failure or the
// deadline; returns how many arrived, or -1 on failure or timeout.
long read_until_end(int fd, char* buffer, std::size_t size,
                    const timespec& deadline) {
  std::size_t received = 0;
  for (;;) {
    if (!wait_ready(fd, POLLIN, deadline)) {
      return -1;
    }
    const ssize_t count = read(fd, buffer + received, size - received);
    if (count == 0) {
      return static_cast<long>(received);
    }
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    received += static_cast<std::size_t>(count);
    if (received == size) {
      return static_cast<long>(received);
    }
  }
}

// A program started with posix_spawn: standard input and output through
// pipes or /dev/null, standard error on /dev/null, no other descriptor,
// signals as at a fresh start.
struct spawned {
  pid_t pid = -1;
  int input = -1;   // writes reach its standard input
  int output = -1;  // its standard output
};

struct spawn_plan {
  const char* path = nullptr;
  char* const* arguments = nullptr;
  bool feed_input = false;
  bool take_output = false;
  bool new_session = false;
};

bool spawn_program(const spawn_plan& plan, spawned& child,
                   system_error& error) {
  std::array<int, 2> input{-1, -1};
  std::array<int, 2> output{-1, -1};
  if ((plan.feed_input && pipe2(input.data(), O_CLOEXEC) != 0) ||
      (plan.take_output && pipe2(output.data(), O_CLOEXEC) != 0)) {
    error = static_cast<system_error>(errno);
    for (const int fd : {input[0], input[1], output[0], output[1]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (plan.feed_input) {
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                     O_RDONLY, 0);
  }
  if (plan.take_output) {
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                     O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  for (const int reset : {SIGPIPE, SIGINT, SIGXFSZ}) {
    sigaddset(&signals, reset);
  }
  posix_spawnattr_setsigdefault(&attributes, &signals);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (plan.new_session) {
    flags |= POSIX_SPAWN_SETSID;
  }
  posix_spawnattr_setflags(&attributes, flags);

  const int failed = posix_spawn(&child.pid, plan.path, &actions, &attributes,
                                 plan.arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  for (const int fd : {input[0], output[1]}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  child.input = input[1];
  child.output = output[0];
  if (failed != 0) {
    error = static_cast<system_error>(failed);
    for (const int fd : {child.input, child.output}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    return false;
  }
  return true;
}

// Writes all of `text` to `fd` and closes it.
bool feed(int fd, std::string_view text, system_error& error) {
  bool fed = write_output(fd, text.data(), text.size(), error);
  if (close(fd) != 0 && fed) {
    error = static_cast<system_error>(errno);
    fed = false;
  }
  return fed;
}

// Waits for `pid` to end, killing it at the deadline; returns its wait
// status.
int reap(pid_t pid, const timespec& deadline) {
  constexpr int poll_pause_ms = 5;
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) {
      return status;
    }
    if (milliseconds_until(deadline) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return status;
    }
    const timespec pause{0, poll_pause_ms * nanoseconds_per_millisecond};
    nanosleep(&pause, nullptr);
  }
}

bool succeeded(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- The helper's side ----------------------------------------------------

// Answers the parent, once, and lets go of its pipes: standard input and
// output then lead to /dev/null, so that a caller that reads passmint's
// output to its end (`$(passmint --copy 16)`) is not kept waiting.
void answer_parent(clipboard_status failure) {
  static bool answered = false;
  if (answered) {
    return;
  }
  answered = true;
  helper_answer answer;
  answer.problem = static_cast<std::uint32_t>(failure.problem);
  answer.error = failure.error;
  system_error ignored = 0;
  write_output(helper_output, reinterpret_cast<const char*>(&answer),
               sizeof answer, ignored);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, helper_input);
    dup2(null, helper_output);
    close(null);
  }
}

// ---- X11 --------------------------------------------------------------------

// The atoms the helper uses, in the order of atom_names.
enum atom_index : std::size_t {
  clipboard_atom,
  targets_atom,
  timestamp_atom,
  utf8_string_atom,
  text_atom,
  plain_text_atom,
  plain_utf8_text_atom,
  secret_hint_atom,
  incr_atom,
  property_atom,  // where the helper has a conversion put what it reads
  atom_count,
};
constexpr std::array<std::string_view, atom_count> atom_names = {
    "CLIPBOARD",
    "TARGETS",
    "TIMESTAMP",
    "UTF8_STRING",
    "TEXT",
    "text/plain",
    "text/plain;charset=utf-8",
    // KDE's Klipper and others that honour it keep no copy of a clipboard
    // that offers this target with the content "secret".
    "x-kde-passwordManagerHint",
    "INCR",
    "PASSMINT_CLIPBOARD",
};
constexpr std::string_view secret_hint = "secret";

struct x11_state {
  xcb_connection_t* connection = nullptr;
  xcb_window_t window = XCB_NONE;
  std::array<xcb_atom_t, atom_count> atoms{};
  xcb_timestamp_t acquired = XCB_CURRENT_TIME;
  bool owned = false;
  bool ascii = true;  // the text can be handed out as STRING
};

xcb_atom_t atom(const x11_state& x, atom_index index) { return x.atoms[index]; }

bool intern_atoms(x11_state& x) {
  std::array<xcb_intern_atom_cookie_t, atom_count> cookies{};
  for (std::size_t i = 0; i < atom_count; ++i) {
    cookies[i] = xcb_intern_atom(
        x.connection, 0, static_cast<std::uint16_t>(atom_names[i].size()),
        atom_names[i].data());
  }
  bool interned = true;
  for (std::size_t i = 0; i < atom_count; ++i) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x.connection, cookies[i], nullptr);
    interned = interned && reply != nullptr;
    x.atoms[i] = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
  }
  return interned;
}

// The targets offered; TARGETS lists them.
std::size_t offered_targets(const x11_state& x,
                            std::array<xcb_atom_t, atom_count>& targets) {
  std::size_t count = 0;
  for (const atom_index index : {targets_atom, timestamp_atom, utf8_string_atom,
                                 plain_utf8_text_atom, secret_hint_atom}) {
    targets[count++] = atom(x, index);
  }
  if (x.ascii) {
    targets[count++] = XCB_ATOM_STRING;
    targets[count++] = atom(x, text_atom);
    targets[count++] = atom(x, plain_text_atom);
  }
  return count;
}

// Puts what `target` asks for into `property` of `requestor`; false when
// the target is not offered.
bool convert(const x11_state& x, xcb_window_t requestor, xcb_atom_t property,
             xcb_atom_t target) {
  constexpr std::uint8_t bytes = 8;
  constexpr std::uint8_t words = 32;
  const auto put = [&](xcb_atom_t type, std::uint8_t format, std::size_t count,
                       const void* data) {
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, requestor,
                        property, type, format,
                        static_cast<std::uint32_t>(count), data);
  };
  if (target == atom(x, targets_atom)) {
    std::array<xcb_atom_t, atom_count> targets{};
    put(XCB_ATOM_ATOM, words, offered_targets(x, targets), targets.data());
  } else if (target == atom(x, timestamp_atom)) {
    put(XCB_ATOM_INTEGER, words, 1, &x.acquired);
  } else if (target == atom(x, secret_hint_atom)) {
    put(target, bytes, secret_hint.size(), secret_hint.data());
  } else if (target == atom(x, utf8_string_atom) ||
             target == atom(x, plain_utf8_text_atom) ||
             (x.ascii && target == atom(x, plain_text_atom))) {
    put(target, bytes, secret.length, secret.text.data());
  } else if (x.ascii &&
             (target == XCB_ATOM_STRING || target == atom(x, text_atom))) {
    put(XCB_ATOM_STRING, bytes, secret.length, secret.text.data());
  } else {
    return false;
  }
  return true;
}

// Answers a program that pastes, as the ICCCM asks: the data in the
// property it named (or in one named after the target, for old clients),
// then a SelectionNotify naming that property, or none for a refusal.
void answer_request(const x11_state& x,
                    const xcb_selection_request_event_t& request) {
  const xcb_atom_t property =
      request.property != XCB_NONE ? request.property : request.target;
  const bool ours =
      x.owned && request.owner == x.window &&
      request.selection == atom(x, clipboard_atom) &&
      (request.time == XCB_CURRENT_TIME || request.time >= x.acquired);
  const bool converted =
      ours && convert(x, request.requestor, property, request.target);
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = converted ? property : XCB_NONE;
  xcb_send_event(x.connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&notify));
  xcb_flush(x.connection);
}

// Answers what concerns the clipboard's owner; hands back events the
// caller waits for. Returns false when the connection is gone.
bool handle_event(x11_state& x, xcb_generic_event_t* event) {
  switch (event->response_type & ~0x80U) {
    case XCB_SELECTION_REQUEST:
      answer_request(x,
                     *reinterpret_cast<xcb_selection_request_event_t*>(event));
      return true;
    case XCB_SELECTION_CLEAR:
      if (reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection ==
          atom(x, clipboard_atom)) {
        // Another program took the clipboard: the password is no longer
        // needed, only its hash.
        x.owned = false;
        forget_text();
      }
      return true;
    default:
      return true;
  }
}

// Serves the clipboard until an event of `type` for the helper's window
// arrives (returned, for the caller to free) or the deadline passes (null).
xcb_generic_event_t* wait_for(x11_state& x, std::uint8_t type,
                              const timespec& deadline) {
  for (;;) {
    xcb_generic_event_t* event = xcb_poll_for_event(x.connection);
    if (event == nullptr) {
      if (xcb_connection_has_error(x.connection) != 0 ||
          xcb_flush(x.connection) <= 0) {
        return nullptr;
      }
      if (type == 0 && milliseconds_until(deadline) == 0) {
        return nullptr;
      }
      if (!wait_ready(xcb_get_file_descriptor(x.connection), POLLIN,
                      deadline)) {
        if (milliseconds_until(deadline) == 0) {
          return nullptr;
        }
      }
      continue;
    }
    if (type != 0 && (event->response_type & ~0x80U) == type) {
      return event;
    }
    handle_event(x, event);
    std::free(event);
  }
}

// A timestamp of the server's: the time of a property change the helper
// makes on its own window (the ICCCM's way; CurrentTime would let a late
// request undo a later owner's).
bool server_time(x11_state& x, xcb_timestamp_t& time) {
  xcb_change_property(x.connection, XCB_PROP_MODE_APPEND, x.window,
                      atom(x, property_atom), XCB_ATOM_STRING, 8, 0, nullptr);
  xcb_flush(x.connection);
  const timespec deadline = deadline_in(tool_patience_ms);
  for (;;) {
    xcb_generic_event_t* event = wait_for(x, XCB_PROPERTY_NOTIFY, deadline);
    if (event == nullptr) {
      return false;
    }
    const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
    const bool ours = change->window == x.window;
    time = change->time;
    std::free(event);
    if (ours) {
      return true;
    }
  }
}

// Where DISPLAY leads: [HOST]:NUMBER[.SCREEN], HOST empty or "unix" for
// the local server's socket, "localhost" or an address for one reached
// over TCP (as ssh -X sets it).
struct display_address {
  bool local = true;  // a local socket, or TCP to this machine
  sockaddr_storage tcp{};
  socklen_t tcp_size = 0;
  std::string_view number;
  unsigned long screen = 0;
};

bool read_display(std::string_view display, display_address& where) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) {
    return false;
  }
  std::string_view host = part_of(display, 0, colon);
  std::string_view rest = part_of(display, colon + 1);
  const std::size_t dot = rest.find('.');
  where.number = part_of(rest, 0, dot);
  std::uint64_t number = 0;
  std::uint64_t screen = 0;
  constexpr std::uint64_t largest_display = 59535;  // port 6000 + N < 65536
  if (!read_decimal(where.number, largest_display, number) ||
      (dot != std::string_view::npos &&
       !read_decimal(part_of(rest, dot + 1), UINT16_MAX, screen))) {
    return false;
  }
  where.screen = screen;
  if (host.empty() || host == "unix") {
    return true;
  }
  // An address, not a name: names would need the resolver, which a
  // static program would have to load at run time.
  if (host == "localhost") {
    host = "127.0.0.1";
  }
  if (begins_with(host, "[") && host.size() > 2) {
    host = part_of(host, 1, host.size() - 2);
  }
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (host.size() >= text.size()) {
    return false;
  }
  std::memcpy(text.data(), host.data(), host.size());
  constexpr std::uint64_t x11_port = 6000;
  const auto port = htons(static_cast<std::uint16_t>(x11_port + number));
  auto* v4 = reinterpret_cast<sockaddr_in*>(&where.tcp);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&where.tcp);
  if (inet_pton(AF_INET, text.data(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = port;
    where.tcp_size = sizeof *v4;
    constexpr std::uint32_t loopback_net = 0x7F000000U;
    constexpr std::uint32_t net_mask = 0xFF000000U;
    where.local = (ntohl(v4->sin_addr.s_addr) & net_mask) == loopback_net;
    return true;
  }
  if (inet_pton(AF_INET6, text.data(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = port;
    where.tcp_size = sizeof *v6;
    where.local = IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    return true;
  }
  return false;
}

// A socket connected to the X server, or -1 with `error` set. The local
// server listens on an abstract socket and on one in /tmp/.X11-unix.
int connect_display(const display_address& where, system_error& error) {
  if (where.tcp_size != 0) {
    const int fd = socket(where.tcp.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&where.tcp),
                           where.tcp_size) == 0) {
      return fd;
    }
    error = static_cast<system_error>(errno);
    if (fd >= 0) {
      close(fd);
    }
    return -1;
  }
  constexpr std::string_view socket_folder = "/tmp/.X11-unix/X";
  for (const bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t start = abstract ? 1 : 0;  // abstract: a NUL first
    std::memcpy(address.sun_path + start, socket_folder.data(),
                socket_folder.size());
    std::memcpy(address.sun_path + start + socket_folder.size(),
                where.number.data(), where.number.size());
    const auto size = static_cast<socklen_t>(
        offsetof(sockaddr_un, sun_path) + start + socket_folder.size() +
        where.number.size() + (abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
      return fd;
    }
    error = static_cast<system_error>(errno);
    if (fd >= 0) {
      close(fd);
    }
  }
  return -1;
}

// The server's cookie for the display (MIT-MAGIC-COOKIE-1), from the file
// XAUTHORITY or ~/.Xauthority names, as the X libraries find it; null when
// there is none, and the server may let the helper in without one. To be
// freed with XauDisposeAuth.
Xauth* display_cookie(const display_address& where) {
  static std::array<char, HOST_NAME_MAX + 1> host{};
  std::array<char*, 1> names{const_cast<char*>("MIT-MAGIC-COOKIE-1")};
  std::array<int, 1> name_sizes{static_cast<int>(std::strlen(names[0]))};
  const auto lookup = [&](unsigned family, const void* address,
                          std::size_t size) {
    return XauGetBestAuthByAddr(
        static_cast<unsigned short>(family), static_cast<unsigned short>(size),
        static_cast<const char*>(address),
        static_cast<unsigned short>(where.number.size()), where.number.data(),
        1, names.data(), name_sizes.data());
  };
  if (where.local) {
    // A local or loopback connection goes by the machine's name.
    gethostname(host.data(), host.size() - 1);
    return lookup(FamilyLocal, host.data(), std::strlen(host.data()));
  }
  if (where.tcp.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&where.tcp);
    return lookup(FamilyInternet, &v4->sin_addr, sizeof v4->sin_addr);
  }
  const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&where.tcp);
  return lookup(FamilyInternet6, &v6->sin6_addr, sizeof v6->sin6_addr);
}

// Connects to the X server that DISPLAY names. Done here rather than by
// xcb_connect, which looks host names up with getaddrinfo: that would
// bring the C library's resolver into the static program (a third of
// its size) and have it load the resolver's shared libraries at run time.
clipboard_status connect_x11(x11_state& x, unsigned long& screen) {
  display_address where;
  if (!read_display(std::getenv("DISPLAY"), where)) {
    return {clipboard_problem::no_display, EINVAL};
  }
  screen = where.screen;
  system_error error = 0;
  const int fd = connect_display(where, error);
  if (fd < 0) {
    return {clipboard_problem::no_display, error};
  }
  Xauth* cookie = display_cookie(where);
  xcb_auth_info_t authorization{};
  if (cookie != nullptr) {
    authorization = {cookie->name_length, cookie->name, cookie->data_length,
                     cookie->data};
  }
  x.connection =
      xcb_connect_to_fd(fd, cookie != nullptr ? &authorization : nullptr);
  if (cookie != nullptr) {
    wipe_memory(cookie->data, cookie->data_length);
    XauDisposeAuth(cookie);
  }
  if (xcb_connection_has_error(x.connection) != 0) {
    return {clipboard_problem::no_display, 0};
  }
  return {};
}

clipboard_status take_clipboard(x11_state& x) {
  unsigned long screen_number = 0;
  const clipboard_status connected = connect_x11(x, screen_number);
  if (connected.problem != clipboard_problem::none) {
    return connected;
  }
  const xcb_setup_t* setup = xcb_get_setup(x.connection);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (unsigned long i = 0; i < screen_number && screens.rem > 0; ++i) {
    xcb_screen_next(&screens);
  }
  if (screens.rem == 0 || !intern_atoms(x)) {
    return {clipboard_problem::no_display, 0};
  }
  x.window = xcb_generate_id(x.connection);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(x.connection, XCB_COPY_FROM_PARENT, x.window,
                    screens.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                    XCB_CW_EVENT_MASK, &events);
  if (!server_time(x, x.acquired)) {
    return {clipboard_problem::no_display, 0};
  }
  xcb_set_selection_owner(x.connection, x.window, atom(x, clipboard_atom),
                          x.acquired);
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
      x.connection,
      xcb_get_selection_owner(x.connection, atom(x, clipboard_atom)), nullptr);
  x.owned = owner != nullptr && owner->owner == x.window;
  std::free(owner);
  if (!x.owned) {
    return {clipboard_problem::not_owner, 0};
  }
  return {};
}

// Whether the clipboard's current owner hands out the password: asked for
// UTF8_STRING, it answers with the same bytes.
bool owner_holds_password(x11_state& x, xcb_timestamp_t time) {
  xcb_convert_selection(x.connection, x.window, atom(x, clipboard_atom),
                        atom(x, utf8_string_atom), atom(x, property_atom),
                        time);
  xcb_flush(x.connection);
  xcb_generic_event_t* event =
      wait_for(x, XCB_SELECTION_NOTIFY, deadline_in(tool_patience_ms));
  if (event == nullptr) {
    return false;
  }
  const bool converted =
      reinterpret_cast<xcb_selection_notify_event_t*>(event)->property !=
      XCB_NONE;
  std::free(event);
  if (!converted) {
    return false;
  }
  constexpr std::uint32_t word = 4;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      x.connection,
      xcb_get_property(x.connection, 1, x.window, atom(x, property_atom),
                       XCB_GET_PROPERTY_TYPE_ANY, 0,
                       clipboard_max_text / word + 1),
      nullptr);
  if (reply == nullptr) {
    return false;
  }
  const int size = xcb_get_property_value_length(reply);
  auto* value = static_cast<char*>(xcb_get_property_value(reply));
  const bool same = reply->type != atom(x, incr_atom) && reply->format == 8 &&
                    reply->bytes_after == 0 && size > 0 &&
                    is_the_password({value, static_cast<std::size_t>(size)});
  wipe_memory(value, static_cast<std::size_t>(size));
  std::free(reply);
  return same;
}

// At the deadline: the clipboard is emptied if the helper still owns it,
// or if its owner now (a clipboard manager that took it over) hands out
// the same password. Made with a timestamp taken before looking, so that
// a program that copies something else meanwhile is left alone.
void clear_if_still_password(x11_state& x) {
  xcb_timestamp_t now = XCB_CURRENT_TIME;
  if (!server_time(x, now)) {
    return;
  }
  bool clear = x.owned;
  if (!clear) {
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        x.connection,
        xcb_get_selection_owner(x.connection, atom(x, clipboard_atom)),
        nullptr);
    const bool someone = owner != nullptr && owner->owner != XCB_NONE;
    std::free(owner);
    clear = someone && owner_holds_password(x, now);
  }
  if (clear) {
    xcb_set_selection_owner(x.connection, XCB_NONE, atom(x, clipboard_atom),
                            now);
    x.owned = false;
    // A round trip, so that the request is made before the helper ends.
    std::free(xcb_get_input_focus_reply(
        x.connection, xcb_get_input_focus(x.connection), nullptr));
  }
  forget_text();
}

clipboard_status serve_x11(unsigned seconds) {
  static x11_state x;
  for (const char c : std::string_view(secret.text.data(), secret.length)) {
    x.ascii = x.ascii && static_cast<unsigned char>(c) < 0x80U;
  }
  const clipboard_status failure = take_clipboard(x);
  answer_parent(failure);
  if (failure.problem == clipboard_problem::none) {
    wait_for(
        x, 0,
        deadline_in(static_cast<long long>(seconds) * milliseconds_per_second));
    if (xcb_connection_has_error(x.connection) == 0) {
      clear_if_still_password(x);
    }
  }
  forget_text();
  xcb_disconnect(x.connection);
  return failure;
}

// ---- Wayland
// ------------------------------------------------------------------

// wl-copy and wl-paste are run from this one folder, never looked up in
// PATH, where a folder the user can write to could put another program in
// their place; and only if they and the folder are root's and nobody
// else's to change.
constexpr const char* wl_copy_path = PASSMINT_WL_CLIPBOARD_DIR "/wl-copy";
constexpr const char* wl_paste_path = PASSMINT_WL_CLIPBOARD_DIR "/wl-paste";
// The PATH wl-copy itself runs cat, rm and xdg-mime from.
constexpr const char* tools_path = "/usr/bin:/bin";

bool trusted_file(const char* path, bool program) {
  struct stat status {};
  if (stat(path, &status) != 0 || status.st_uid != 0 ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return false;
  }
  return !program ||
         (S_ISREG(status.st_mode) && (status.st_mode & S_IXUSR) != 0);
}

bool in_memory(const char* path) {
  struct statfs file_system {};
  return statfs(path, &file_system) == 0 &&
         (file_system.f_type == TMPFS_MAGIC ||
          file_system.f_type == RAMFS_MAGIC);
}

// $XDG_RUNTIME_DIR, where wl-copy is told (TMPDIR) to keep its copy of the
// password: the user's own, closed to others, in memory.
const char* private_runtime_directory() {
  const char* directory = std::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  if (directory == nullptr || *directory != '/' ||
      stat(directory, &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != getuid() ||
      (status.st_mode & (S_IRWXG | S_IRWXO)) != 0 || !in_memory(directory)) {
    return nullptr;
  }
  return directory;
}

struct tool_version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
};

// wl-copy's version, from the first line of `wl-copy --version`:
// "wl-clipboard 2.1.0".
bool wl_copy_version(tool_version& version) {
  std::array<char*, 3> arguments{const_cast<char*>("wl-copy"),
                                 const_cast<char*>("--version"), nullptr};
  spawned child;
  system_error ignored = 0;
  if (!spawn_program({wl_copy_path, arguments.data(), false, true, false},
                     child, ignored)) {
    return false;
  }
  constexpr std::size_t line_size = 128;
  std::array<char, line_size> line{};
  const timespec deadline = deadline_in(tool_patience_ms);
  const long size =
      read_until_end(child.output, line.data(), line.size(), deadline);
  close(child.output);
  if (!succeeded(reap(child.pid, deadline)) || size <= 0) {
    return false;
  }
  std::string_view text(line.data(), static_cast<std::size_t>(size));
  constexpr std::string_view name = "wl-clipboard ";
  if (!begins_with(text, name)) {
    return false;
  }
  text.remove_prefix(name.size());
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  std::string_view minor = text;
  minor.remove_prefix(dot + 1);
  const std::size_t end = minor.find_first_not_of("0123456789");
  if (end != std::string_view::npos) {
    minor.remove_suffix(minor.size() - end);
  }
  constexpr std::uint64_t largest_part = 1000;
  return read_decimal({text.data(), dot}, largest_part, version.major) &&
         read_decimal(minor, largest_part, version.minor);
}

// Whether the clipboard holds the password now, as wl-paste reads it.
bool clipboard_holds_password() {
  std::array<char*, 5> arguments{
      const_cast<char*>("wl-paste"), const_cast<char*>("--no-newline"),
      const_cast<char*>("--type"), const_cast<char*>("text"), nullptr};
  spawned child;
  system_error ignored = 0;
  if (!spawn_program({wl_paste_path, arguments.data(), false, true, false},
                     child, ignored)) {
    return false;
  }
  static std::array<char, clipboard_max_text + 1> pasted{};
  const timespec deadline = deadline_in(tool_patience_ms);
  const long size =
      read_until_end(child.output, pasted.data(), pasted.size(), deadline);
  close(child.output);
  const bool ended_well = succeeded(reap(child.pid, deadline));
  const bool same =
      ended_well && size > 0 &&
      is_the_password({pasted.data(), static_cast<std::size_t>(size)});
  wipe_memory(pasted.data(), pasted.size());
  return same;
}

bool run_wl_copy_clear() {
  std::array<char*, 3> arguments{const_cast<char*>("wl-copy"),
                                 const_cast<char*>("--clear"), nullptr};
  spawned child;
  system_error ignored = 0;
  return spawn_program({wl_copy_path, arguments.data(), false, false, false},
                       child, ignored) &&
         succeeded(reap(child.pid, deadline_in(tool_patience_ms)));
}

// Starts wl-copy in the foreground, as the helper's child, and feeds it the
// password: while it runs, it holds the clipboard; it ends when another
// program takes it. wl-copy before 2.2 copies its input to a file in a
// folder it makes under /tmp whatever TMPDIR says (measured with 2.1.0,
// Debian 12's), later ones under $TMPDIR: it is told to use the user's
// runtime folder, and the older ones are run only where /tmp is in memory.
clipboard_status start_wl_copy(pid_t& wl_copy) {
  if (!trusted_file(PASSMINT_WL_CLIPBOARD_DIR, false) ||
      !trusted_file(wl_copy_path, true) || !trusted_file(wl_paste_path, true)) {
    return {clipboard_problem::no_wl_copy, 0};
  }
  const char* runtime = private_runtime_directory();
  if (runtime == nullptr) {
    return {clipboard_problem::no_runtime_directory, 0};
  }
  tool_version version;
  if (!wl_copy_version(version)) {
    return {clipboard_problem::wl_copy_failed, 0};
  }
  constexpr tool_version honours_tmpdir{2, 2};
  constexpr tool_version marks_sensitive{2, 3};
  const auto at_least = [&](tool_version least) {
    return version.major != least.major ? version.major > least.major
                                        : version.minor >= least.minor;
  };
  if (!at_least(honours_tmpdir) && !in_memory("/tmp")) {
    return {clipboard_problem::wl_copy_on_disk, 0};
  }
  if (setenv("TMPDIR", runtime, 1) != 0 || setenv("PATH", tools_path, 1) != 0) {
    return {clipboard_problem::wl_copy_failed,
            static_cast<system_error>(errno)};
  }
  // --type names the text's kind, so that wl-copy does not ask xdg-mime,
  // which would read the file, to guess it. --sensitive offers the
  // secret hint.
  std::array<char*, 6> arguments{const_cast<char*>("wl-copy"),
                                 const_cast<char*>("--foreground"),
                                 const_cast<char*>("--type"),
                                 const_cast<char*>("text/plain"),
                                 nullptr,
                                 nullptr};
  if (at_least(marks_sensitive)) {
    arguments[4] = const_cast<char*>("--sensitive");
  }
  spawned child;
  system_error error = 0;
  if (!spawn_program({wl_copy_path, arguments.data(), true, false, false},
                     child, error)) {
    return {clipboard_problem::wl_copy_failed, error};
  }
  wl_copy = child.pid;
  if (!feed(child.input, {secret.text.data(), secret.length}, error)) {
    return {clipboard_problem::wl_copy_failed, error};
  }
  // wl-copy says nothing once it holds the clipboard: the helper reads the
  // clipboard until the password shows there.
  constexpr int tries = 40;
  constexpr long pause_ms = 50;
  for (int i = 0; i < tries; ++i) {
    int status = 0;
    if (waitpid(wl_copy, &status, WNOHANG) == wl_copy) {
      wl_copy = -1;
      return {clipboard_problem::wl_copy_failed, 0};
    }
    if (clipboard_holds_password()) {
      return {};
    }
    const timespec pause{0, pause_ms * nanoseconds_per_millisecond};
    nanosleep(&pause, nullptr);
  }
  return {clipboard_problem::not_verified, 0};
}

clipboard_status serve_wayland(unsigned seconds) {
  const timespec deadline =
      deadline_in(static_cast<long long>(seconds) * milliseconds_per_second);
  pid_t wl_copy = -1;
  const clipboard_status failure = start_wl_copy(wl_copy);
  forget_text();
  answer_parent(failure);
  if (failure.problem != clipboard_problem::none) {
    if (wl_copy > 0) {
      kill(wl_copy, SIGTERM);
      reap(wl_copy, deadline_in(tool_patience_ms));
    }
    return failure;
  }
  sleep_until(deadline);
  // wl-copy still running means the clipboard is still the password's;
  // --clear then also makes it remove its copy and end.
  int status = 0;
  const bool still_ours = waitpid(wl_copy, &status, WNOHANG) == 0;
  if (still_ours || clipboard_holds_password()) {
    run_wl_copy_clear();
  }
  if (still_ours) {
    reap(wl_copy, deadline_in(tool_patience_ms));
  }
  return {};
}

// Reads the password from the parent: the whole of standard input.
bool receive_text() {
  const timespec deadline = deadline_in(answer_patience_ms);
  const long size = read_until_end(helper_input, secret.text.data(),
                                   secret.text.size(), deadline);
  if (size <= 0 || static_cast<std::size_t>(size) > clipboard_max_text) {
    return false;
  }
  secret.length = static_cast<std::size_t>(size);
  return true;
}

// The helper's work, once it knows its arguments are its own.
clipboard_status serve_clipboard(std::span<const char* const> arguments) {
  unsigned seconds = 0;
  if (!is_clipboard_helper(arguments) ||
      !read_clipboard_seconds(arguments[1], seconds)) {
    return {clipboard_problem::helper_failed, 0};
  }
  // Locked as it grows, so that neither the password nor what the X
  // library copies of it reaches swap. Best effort, as keep_secret.
  mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT);
  keep_secret(&secret, sizeof secret);
  system_error error = 0;
  if (!receive_text()) {
    forget_text();
    answer_parent({clipboard_problem::helper_silent, 0});
    return {clipboard_problem::helper_silent, 0};
  }
  if (sodium_init() < 0 || !read_entropy(secret.key, error)) {
    forget_text();
    answer_parent({clipboard_problem::helper_failed, error});
    return {clipboard_problem::helper_failed, error};
  }
  digest_of({secret.text.data(), secret.length}, secret.digest);
  if (is_set("WAYLAND_DISPLAY")) {
    return serve_wayland(seconds);
  }
  if (is_set("DISPLAY")) {
    return serve_x11(seconds);
  }
  forget_text();
  answer_parent({clipboard_problem::no_session, 0});
  return {clipboard_problem::no_session, 0};
}

// Starts the helper, hands it the text and waits for its answer.
clipboard_status copy_with_helper(std::string_view text, unsigned seconds) {
  if (!is_set("WAYLAND_DISPLAY") && !is_set("DISPLAY")) {
    return {clipboard_problem::no_session, 0};
  }
  std::array<char, 24> digits{};
  std::array<char*, 4> arguments{
      const_cast<char*>("passmint"),
      const_cast<char*>(clipboard_helper_option.data()),
      const_cast<char*>(write_decimal(seconds, digits).data()), nullptr};
  spawned helper;
  system_error error = 0;
  if (!spawn_program({"/proc/self/exe", arguments.data(), true, true, true},
                     helper, error)) {
    return {clipboard_problem::helper_failed, error};
  }
  const bool fed = feed(helper.input, text, error);
  helper_answer answer;
  const long size =
      read_until_end(helper.output, reinterpret_cast<char*>(&answer),
                     sizeof answer, deadline_in(answer_patience_ms));
  close(helper.output);
  if (size != static_cast<long>(sizeof answer) ||
      answer.problem >
          static_cast<std::uint32_t>(clipboard_problem::helper_silent)) {
    kill(helper.pid, SIGKILL);
    waitpid(helper.pid, nullptr, 0);
    return {fed ? clipboard_problem::helper_silent
                : clipboard_problem::helper_failed,
            fed ? 0 : error};
  }
  const clipboard_status failure{static_cast<clipboard_problem>(answer.problem),
                                 static_cast<system_error>(answer.error)};
  if (failure.problem != clipboard_problem::none) {
    waitpid(helper.pid, nullptr, 0);
  }
  return failure;
}

}  // namespace

bool is_clipboard_helper(std::span<const char* const> arguments) {
  unsigned seconds = 0;
  return arguments.size() == 2 && arguments[0] == clipboard_helper_option &&
         read_clipboard_seconds(arguments[1], seconds);
}

outcome run_clipboard_helper(std::span<const char* const> arguments) {
  const clipboard_status status = serve_clipboard(arguments);
  if (status.problem == clipboard_problem::none) {
    return {};
  }
  return {run_end::failed, as_failure(status)};
}

failure copy_to_clipboard(std::string_view text, unsigned seconds) {
  return as_failure(copy_with_helper(text, seconds));
}

}  // namespace passmint
