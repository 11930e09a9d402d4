// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMMAND_FITTED_RULES_H_
#define PASSMINT_COMMAND_FITTED_RULES_H_

// Passwords fitted to rules (--rules, --site, --no-symbols, --pin): the
// rules a run's passwords fit, read once and made ready to draw from.

#include <array>
#include <cstddef>
#include <string_view>

#include "command/command_line.h"
#include "composition/rule.h"
#include "composition/rule_draw.h"
#include "sites/host_name.h"
#include "system/outcome.h"

namespace passmint {

// Leaves the characters of -x and -B out of `rule`, read from the rules of
// the request, and puts a letter first if asked; its lengths into
// `lengths`. Returns the problem that keeps it from making passwords.
rule_problem shape_rule(const command_request& request, parsed_rule& rule,
                        rule_lengths& lengths);

// The rules a run's passwords fit, ready to draw from; nothing of it is a
// secret (a run of draws keeps what it changes in a rule_draw_state).
// Large: keep it in static storage, where a run that asks for no rules
// never touches its pages.
struct fitted_rules {
  bool fitted = false;  // false: the standard password, for an unknown site
  host_name host;       // --site's
  parsed_rule rule;
  rule_drawer drawer;
  // What -v calls the rules ("rules of bankofamerica.com"), and a
  // failure's text.
  std::array<char, 320> name{};
  std::size_t name_length = 0;
  std::array<char, 512> message{};
  std::size_t message_length = 0;
};

// Readies `fitted` for the request's passwords when it asks for rules: for
// --site, the rules the list has for the site, which it reads (for a site
// the list does not name, the standard password, and a line on standard
// error that says so); then what the rules and the request's options make
// of them, ready to draw. Fails, saying why, when the list fails to read,
// when its rules of the site are malformed or make no password as asked
// (a length beyond theirs, exclusions that empty a set they require), and
// for a site the list does not name when the standard password cannot be
// made as asked.
failure fit_asked_rules(const command_request& request, fitted_rules& fitted);

// These are inline, so that a run without rules runs none of the code of
// fitting them, whose pages it would have to fault in.

// fit_asked_rules, for a request that asks for rules; nothing otherwise,
// nor a touch of `fitted`.
inline failure fit_rules(const command_request& request, fitted_rules& fitted) {
  return request.fit.source == rule_source::none
             ? failure{}
             : fit_asked_rules(request, fitted);
}

// Whether the request's passwords are fitted to `fitted`, which fit_rules
// readied for it; false for the standard password.
inline bool fits_rules(const command_request& request,
                       const fitted_rules& fitted) {
  return request.fit.source != rule_source::none && fitted.fitted;
}

// The length of the request's passwords, once fit_rules has run.
inline int password_length(const command_request& request,
                           const fitted_rules& fitted) {
  return fits_rules(request, fitted) ? static_cast<int>(fitted.drawer.length)
                                     : request.length;
}

}  // namespace passmint

#endif  // PASSMINT_COMMAND_FITTED_RULES_H_
