// SPDX-License-Identifier: ISC
// The clearer's X11 session: it owns the CLIPBOARD selection through
// libxcb and hands the password to every program that pastes it, so it
// holds the password itself for as long as it owns the selection; once
// another program owns it, or at the deadline, the password is wiped.

#include <X11/X.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clipboard/clearer.h"
#include "clipboard/environment.h"
#include "system/secret_memory.h"

namespace passmint {
namespace {

// The atoms the clearer uses, in the order of atom_names.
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
  property_atom,  // where the clearer has a conversion put what it reads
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
  const x11_library& lib;  // what every X11 call goes through
  clearer& c;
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
    cookies[i] = x.lib.xcb_intern_atom(
        x.connection, 0, static_cast<std::uint16_t>(atom_names[i].size()),
        atom_names[i].data());
  }
  bool interned = true;
  for (std::size_t i = 0; i < atom_count; ++i) {
    xcb_intern_atom_reply_t* reply =
        x.lib.xcb_intern_atom_reply(x.connection, cookies[i], nullptr);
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
    x.lib.xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, requestor,
                              property, type, format,
                              static_cast<std::uint32_t>(count), data);
  };
  const std::string_view password = password_of(x.c.secret);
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
    put(target, bytes, password.size(), password.data());
  } else if (x.ascii &&
             (target == XCB_ATOM_STRING || target == atom(x, text_atom))) {
    put(XCB_ATOM_STRING, bytes, password.size(), password.data());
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
  x.lib.xcb_send_event(x.connection, 0, request.requestor,
                       XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
  x.lib.xcb_flush(x.connection);
}

// Answers what concerns the clipboard's owner.
void handle_event(x11_state& x, xcb_generic_event_t* event) {
  switch (event->response_type & ~0x80U) {
    case XCB_SELECTION_REQUEST:
      answer_request(x,
                     *reinterpret_cast<xcb_selection_request_event_t*>(event));
      break;
    case XCB_SELECTION_CLEAR:
      if (reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection ==
          atom(x, clipboard_atom)) {
        // Another program took the clipboard: the password is no longer
        // needed, only its hash.
        x.owned = false;
        forget_text(x.c.secret);
      }
      break;
    default:
      break;
  }
}

// Serves the clipboard until an event of `type` for the clearer's window
// arrives (returned, for the caller to free) or the deadline passes (null).
xcb_generic_event_t* wait_for(x11_state& x, std::uint8_t type,
                              const moment& deadline) {
  for (;;) {
    xcb_generic_event_t* event = x.lib.xcb_poll_for_event(x.connection);
    if (event == nullptr) {
      if (x.lib.xcb_connection_has_error(x.connection) != 0 ||
          x.lib.xcb_flush(x.connection) <= 0 ||
          milliseconds_until(deadline) == 0) {
        return nullptr;
      }
      wait_ready(x.lib.xcb_get_file_descriptor(x.connection), POLLIN, deadline);
      continue;
    }
    if (type != 0 && (event->response_type & ~0x80U) == type) {
      return event;
    }
    handle_event(x, event);
    std::free(event);
  }
}

// A timestamp of the server's: the time of a property change the clearer
// makes on its own window (the ICCCM's way; CurrentTime would let a late
// request undo a later owner's).
bool server_time(x11_state& x, xcb_timestamp_t& time, const moment& deadline) {
  x.lib.xcb_change_property(x.connection, XCB_PROP_MODE_APPEND, x.window,
                            atom(x, property_atom), XCB_ATOM_STRING, 8, 0,
                            nullptr);
  x.lib.xcb_flush(x.connection);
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

int connect_to(const sockaddr* address, socklen_t size, system_error& error) {
  const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, address, size) == 0) {
    return fd;
  }
  error = static_cast<system_error>(errno);
  if (fd >= 0) {
    close(fd);
  }
  return -1;
}

// A socket connected to the X server, or -1 with `error` set. The local
// server listens on a socket file in /tmp/.X11-unix, and on Linux on an
// abstract name that any user may claim when the server leaves it free:
// the file is taken where it exists, so that the cookie reaches the
// server and no one else.
int connect_display(const display_address& where, system_error& error) {
  if (where.tcp_size != 0) {
    return connect_to(reinterpret_cast<const sockaddr*>(&where.tcp),
                      where.tcp_size, error);
  }
  socket_path path{};
  const std::string_view file = x11_socket_path(where.number, path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  struct stat status {};
  const bool abstract = lstat(path.data(), &status) != 0;
  std::memcpy(address.sun_path + (abstract ? 1 : 0), file.data(), file.size());
  const auto size =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + file.size() + 1);
  return connect_to(reinterpret_cast<const sockaddr*>(&address), size, error);
}

// The server's cookie for the display (MIT-MAGIC-COOKIE-1), from the file
// XAUTHORITY or ~/.Xauthority names, as the X libraries find it; null when
// there is none, and the server may let the clearer in without one. To be
// freed with XauDisposeAuth. The file is opened here first, without
// waiting, and must be a regular file: libXau would wait for ever on a
// FIFO. libXau then reads it through that descriptor.
clipboard_status display_cookie(const x11_state& x,
                                const display_address& where, Xauth*& cookie) {
  cookie = nullptr;
  path_buffer path{};
  const authority_path named =
      authority_file(std::getenv("XAUTHORITY"), std::getenv("HOME"), path);
  if (named == authority_path::too_long) {
    return {clipboard_problem::long_authority, 0};
  }
  if (named == authority_path::none) {
    return {};
  }
  const int fd =
      open(path.data(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return {};  // no file, no cookie
  }
  struct stat status {};
  std::array<char, 32> through{};
  std::snprintf(through.data(), through.size(), "/proc/self/fd/%d", fd);
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      setenv("XAUTHORITY", through.data(), 1) != 0) {
    close(fd);
    return {clipboard_problem::authority_not_file, 0};
  }
  static std::array<char, HOST_NAME_MAX + 1> host{};
  std::array<char, 24> display{};
  const std::string_view display_number = write_decimal(where.number, display);
  std::array<char*, 1> names{const_cast<char*>("MIT-MAGIC-COOKIE-1")};
  std::array<int, 1> name_sizes{static_cast<int>(std::strlen(names[0]))};
  const auto lookup = [&](unsigned family, const void* address,
                          std::size_t size) {
    return x.lib.XauGetBestAuthByAddr(
        static_cast<unsigned short>(family), static_cast<unsigned short>(size),
        static_cast<const char*>(address),
        static_cast<unsigned short>(display_number.size()),
        display_number.data(), 1, names.data(), name_sizes.data());
  };
  if (where.local) {
    // A local or loopback connection goes by the machine's name.
    gethostname(host.data(), host.size() - 1);
    cookie = lookup(FamilyLocal, host.data(), std::strlen(host.data()));
  } else if (where.tcp.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&where.tcp);
    cookie = lookup(FamilyInternet, &v4->sin_addr, sizeof v4->sin_addr);
  } else {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&where.tcp);
    cookie = lookup(FamilyInternet6, &v6->sin6_addr, sizeof v6->sin6_addr);
  }
  close(fd);
  return {};
}

// Connects to the X server that DISPLAY names. Done here rather than by
// xcb_connect, which looks host names up with getaddrinfo: that would
// bring the C library's resolver into the static program (a third of
// its size) and have it load the resolver's shared libraries at run time.
clipboard_status connect_x11(x11_state& x, std::uint32_t& screen) {
  display_address where;
  if (!read_display(std::getenv("DISPLAY"), where)) {
    return {clipboard_problem::bad_display, 0};
  }
  screen = where.screen;
  Xauth* cookie = nullptr;
  if (const clipboard_status found = display_cookie(x, where, cookie);
      found.problem != clipboard_problem::none) {
    return found;
  }
  system_error error = 0;
  const int fd = connect_display(where, error);
  if (fd < 0) {
    if (cookie != nullptr) {
      wipe_memory(cookie->data, cookie->data_length);
      x.lib.XauDisposeAuth(cookie);
    }
    return {clipboard_problem::no_display, error};
  }
  xcb_auth_info_t authorization{};
  if (cookie != nullptr) {
    authorization = {cookie->name_length, cookie->name, cookie->data_length,
                     cookie->data};
  }
  x.connection =
      x.lib.xcb_connect_to_fd(fd, cookie != nullptr ? &authorization : nullptr);
  if (cookie != nullptr) {
    wipe_memory(cookie->data, cookie->data_length);
    x.lib.XauDisposeAuth(cookie);
  }
  if (x.lib.xcb_connection_has_error(x.connection) != 0) {
    return {clipboard_problem::no_display, 0};
  }
  return {};
}

clipboard_status take_clipboard(x11_state& x) {
  std::uint32_t screen_number = 0;
  const clipboard_status connected = connect_x11(x, screen_number);
  if (connected.problem != clipboard_problem::none) {
    return connected;
  }
  const xcb_setup_t* setup = x.lib.xcb_get_setup(x.connection);
  xcb_screen_iterator_t screens = x.lib.xcb_setup_roots_iterator(setup);
  for (std::uint32_t i = 0; i < screen_number && screens.rem > 0; ++i) {
    x.lib.xcb_screen_next(&screens);
  }
  if (screens.rem == 0 || !intern_atoms(x)) {
    return {clipboard_problem::no_display, 0};
  }
  x.window = x.lib.xcb_generate_id(x.connection);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  x.lib.xcb_create_window(x.connection, XCB_COPY_FROM_PARENT, x.window,
                          screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &events);
  if (!server_time(x, x.acquired, tool_deadline(x.c))) {
    return {x.lib.xcb_connection_has_error(x.connection) != 0
                ? clipboard_problem::no_display
                : clipboard_problem::timed_out,
            0};
  }
  x.lib.xcb_set_selection_owner(x.connection, x.window, atom(x, clipboard_atom),
                                x.acquired);
  xcb_get_selection_owner_reply_t* owner = x.lib.xcb_get_selection_owner_reply(
      x.connection,
      x.lib.xcb_get_selection_owner(x.connection, atom(x, clipboard_atom)),
      nullptr);
  x.owned = owner != nullptr && owner->owner == x.window;
  std::free(owner);
  if (!x.owned) {
    return {clipboard_problem::not_owner, 0};
  }
  return {};
}

// Whether the clipboard's current owner hands out the password: asked for
// UTF8_STRING, it answers with the same bytes.
bool owner_holds_password(x11_state& x, xcb_timestamp_t time,
                          const moment& deadline) {
  x.lib.xcb_convert_selection(x.connection, x.window, atom(x, clipboard_atom),
                              atom(x, utf8_string_atom), atom(x, property_atom),
                              time);
  x.lib.xcb_flush(x.connection);
  xcb_generic_event_t* event = wait_for(x, XCB_SELECTION_NOTIFY, deadline);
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
  xcb_get_property_reply_t* reply = x.lib.xcb_get_property_reply(
      x.connection,
      x.lib.xcb_get_property(x.connection, 1, x.window, atom(x, property_atom),
                             XCB_GET_PROPERTY_TYPE_ANY, 0,
                             clipboard_max_text / word + 1),
      nullptr);
  if (reply == nullptr) {
    return false;
  }
  const int size = x.lib.xcb_get_property_value_length(reply);
  auto* value = static_cast<char*>(x.lib.xcb_get_property_value(reply));
  const bool same =
      reply->type != atom(x, incr_atom) && reply->format == 8 &&
      reply->bytes_after == 0 && size > 0 &&
      is_the_password(x.c.secret, {value, static_cast<std::size_t>(size)});
  wipe_memory(value, static_cast<std::size_t>(size));
  std::free(reply);
  return same;
}

// At the deadline: the clipboard is emptied if the clearer still owns it,
// or if its owner now (a clipboard manager that took it over) hands out
// the same password. Made with a timestamp taken before looking, so that
// a program that copies something else meanwhile is left alone.
void clear_if_still_password(x11_state& x) {
  const moment deadline = moment_in(clear_patience_ms);
  xcb_timestamp_t now = XCB_CURRENT_TIME;
  if (!server_time(x, now, deadline)) {
    return;
  }
  bool clear = x.owned;
  if (!clear) {
    xcb_get_selection_owner_reply_t* owner =
        x.lib.xcb_get_selection_owner_reply(
            x.connection,
            x.lib.xcb_get_selection_owner(x.connection,
                                          atom(x, clipboard_atom)),
            nullptr);
    const bool someone = owner != nullptr && owner->owner != XCB_NONE;
    std::free(owner);
    clear = someone && owner_holds_password(x, now, deadline);
  }
  if (clear) {
    x.lib.xcb_set_selection_owner(x.connection, XCB_NONE,
                                  atom(x, clipboard_atom), now);
    x.owned = false;
    // A round trip, so that the request is made before the clearer ends.
    std::free(x.lib.xcb_get_input_focus_reply(
        x.connection, x.lib.xcb_get_input_focus(x.connection), nullptr));
  }
}

}  // namespace

clipboard_status serve_x11(clearer& c, const x11_library& library) {
  x11_state x{library, c};
  for (const char byte : password_of(c.secret)) {
    x.ascii = x.ascii && static_cast<unsigned char>(byte) < 0x80U;
  }
  const clipboard_status status = take_clipboard(x);
  // A parent that has not heard of the copy gets none: the clipboard is
  // let go of with the connection.
  if (answer_parent(c, status)) {
    wait_for(x, 0, c.clear_at);
    if (x.lib.xcb_connection_has_error(x.connection) == 0) {
      clear_if_still_password(x);
    }
  }
  forget_text(c.secret);
  if (x.connection != nullptr) {
    x.lib.xcb_disconnect(x.connection);
  }
  return status;
}

}  // namespace passmint
