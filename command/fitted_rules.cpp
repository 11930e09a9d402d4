// SPDX-License-Identifier: ISC
#include "command/fitted_rules.h"

#include <cstring>

#include "command/given_arguments.h"
#include "composition/classes.h"
#include "composition/rule_text.h"
#include "sites/site_list.h"
#include "system/system.h"

namespace passmint {
namespace {

// Text into one of fitted_rules' buffers, cut short where it is full.
template <std::size_t size>
void put(std::array<char, size>& buffer, std::size_t& length,
         std::string_view text) {
  const std::size_t taken =
      text.size() < size - length ? text.size() : size - length;
  if (taken > 0) {
    std::memcpy(buffer.data() + length, text.data(), taken);
    length += taken;
  }
}

void say(fitted_rules& fitted, std::string_view text) {
  put(fitted.message, fitted.message_length, text);
}

void say_number(fitted_rules& fitted, int number) {
  rule_problem digits;
  append_number(digits, static_cast<std::uint64_t>(number));
  say(fitted, digits.view());
}

failure said(const fitted_rules& fitted) {
  return {{fitted.message.data(), fitted.message_length}, 0};
}

// "the rules of KEY: PROBLEM", or for rules of the command line
// "--rules: PROBLEM", as a usage error would put it.
failure about_rules(const command_request& request, std::string_view domain,
                    fitted_rules& fitted, const rule_problem& problem) {
  fitted.message_length = 0;
  if (request.fit.source == rule_source::site) {
    say(fitted, "the rules of ");
    say(fitted, domain);
  } else {
    say(fitted, request.fit.source == rule_source::given        ? "--rules"
                : request.fit.source == rule_source::no_symbols ? "--no-symbols"
                                                                : "--pin");
  }
  say(fitted, ": ");
  say(fitted, problem.view());
  return said(fitted);
}

// Says on standard error that the list names no rules for the site.
void note_unknown_site(const fitted_rules& fitted) {
  system_error ignored = 0;
  for (const std::string_view part :
       {unknown_site_note(fitted.host), console_line_end()}) {
    write_output(standard_error, part.data(), part.size(), ignored);
  }
}

// The site's rules from the list into fitted.rule, and their length: the
// one given, which they must allow, or their default. `length` is 0 for a
// site the list does not name.
failure read_site_rules(const command_request& request, fitted_rules& fitted,
                        int& length, std::string_view& domain) {
  // A host name, as judged when the command line was read.
  read_host_name(request.fit.site, fitted.host);
  site_rules found;
  if (const failure cause = look_up_site(request.fit.list, fitted.host, found);
      failed(cause)) {
    return cause;
  }
  if (!found.known) {
    note_unknown_site(fitted);
    length = 0;
    if (request.fit.standard_possible) {
      return {};
    }
    fitted.message_length = 0;
    say(fitted, problem_of(without_site(request)));
    return said(fitted);
  }
  // The key matched the host, so it holds only what a host name may.
  domain = found.domain;
  fitted.name_length = 0;
  put(fitted.name, fitted.name_length, "rules of ");
  put(fitted.name, fitted.name_length, domain);
  if (const rule_problem malformed = parse_rule(found.rules, fitted.rule);
      !malformed.empty()) {
    return malformed_site_rules(found, malformed.view());
  }
  rule_lengths lengths;
  if (const rule_problem problem = shape_rule(request, fitted.rule, lengths);
      !problem.empty()) {
    return about_rules(request, domain, fitted, problem);
  }
  length = default_length_in(lengths);
  if (request.fit.length.data() != nullptr) {
    length = request.length;
    if (length < lengths.shortest || length > lengths.longest) {
      fitted.message_length = 0;
      say(fitted, "the rules of ");
      say(fitted, domain);
      say(fitted, " allow passwords of ");
      say_number(fitted, lengths.shortest);
      say(fitted, " to ");
      say_number(fitted, lengths.longest);
      say(fitted, " characters, not ");
      say_number(fitted, length);
      return said(fitted);
    }
  }
  return {};
}

}  // namespace

rule_problem shape_rule(const command_request& request, parsed_rule& rule,
                        rule_lengths& lengths) {
  rule_problem problem = leave_out(rule, request.fit.excluded);
  if (problem.empty() && request.fit.exclude_similar) {
    problem = leave_out(rule, similar_characters);
  }
  rule.letter_first = request.rules.letter_first;
  return problem.empty() ? lengths_of(rule, lengths) : problem;
}

failure fit_asked_rules(const command_request& request, fitted_rules& fitted) {
  fitted.fitted = false;
  int length = request.length;
  std::string_view domain;
  if (request.fit.source == rule_source::site) {
    if (const failure cause = read_site_rules(request, fitted, length, domain);
        failed(cause) || length == 0) {
      return cause;
    }
  } else {
    // Judged when the command line was read: these make passwords.
    rule_lengths lengths;
    parse_rule(request.fit.text, fitted.rule);
    shape_rule(request, fitted.rule, lengths);
    fitted.name_length = 0;
    put(fitted.name, fitted.name_length,
        request.fit.source == rule_source::given        ? "the rules given"
        : request.fit.source == rule_source::no_symbols ? "letters and digits"
                                                        : "digits");
  }
  if (const rule_problem problem =
          prepare_drawer(fitted.drawer, fitted.rule, length);
      !problem.empty()) {
    return about_rules(request, domain, fitted, problem);
  }
  fitted.fitted = true;
  return {};
}

}  // namespace passmint
