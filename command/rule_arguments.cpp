// SPDX-License-Identifier: ISC
// Judges what the arguments ask of passwords fitted to rules: --rules,
// --site, --no-symbols and --pin, and what goes with them.
#include <array>

#include "command/fitted_rules.h"
#include "command/given_arguments.h"
#include "composition/rule_draw.h"
#include "composition/rule_text.h"
#include "sites/host_name.h"
#include "text/number.h"

namespace passmint {
namespace {

// The options that name the rules, of which one at most is given.
constexpr std::array rule_options{option_id::rules, option_id::site,
                                  option_id::no_symbols, option_id::pin};

// A site's rules can allow no length beyond these: a password holds no
// character twice, and the pool is at most printable ASCII but the space.
constexpr int longest_under_rules = static_cast<int>(most_pool_characters);

rule_source source_of(option_id id) {
  switch (id) {
    case option_id::rules:
      return rule_source::given;
    case option_id::site:
      return rule_source::site;
    case option_id::no_symbols:
      return rule_source::no_symbols;
    default:
      return rule_source::pin;
  }
}

// Reads LENGTH, when given, as a length from `shortest` to `longest` of
// the rules of `asking` into the request, or refuses it.
command_request checked_length(command_request request,
                               const given_arguments& given,
                               const option& asking, int shortest,
                               int longest) {
  if (given.length.data() == nullptr) {
    return request;
  }
  const whole_number number = read_number(given.length);
  if (!number.is_number) {
    return refusal(usage_error::length_not_a_number, given.length);
  }
  if (number.negative || number.too_large ||
      number.magnitude < static_cast<std::uint64_t>(shortest) ||
      number.magnitude > static_cast<std::uint64_t>(longest)) {
    return refusal_of_length(asking, shortest, longest, given.length);
  }
  request.length = static_cast<int>(number.magnitude);
  request.fit.length = given.length;
  return request;
}

// --site: the host, the file of the list, and LENGTH as far as it can be
// judged before the list is read; and whether the arguments make the
// standard password, which a site the list does not name gets.
command_request checked_site(command_request request,
                             const given_arguments& given) {
  request.fit.site = given_for(given, option_id::site).value;
  host_name host;
  if (const std::string_view why = read_host_name(request.fit.site, host);
      !why.empty()) {
    return refusal(usage_error::site_not_a_host, request.fit.site, why);
  }
  // A value is the end of its argument, so NUL-terminated.
  const given_option& list = given_for(given, option_id::site_rules);
  if (list.given && list.value.empty()) {
    const option& site_rules = option_of(option_id::site_rules);
    return refusal(usage_error::needs_value, "--site-rules", site_rules.needs);
  }
  request.fit.list = list.given ? list.value.data() : nullptr;
  request = checked_length(request, given, option_of(option_id::site),
                           shortest_rule_length, longest_under_rules);
  if (!problem_of(request).empty()) {
    return request;
  }
  const command_request standard = without_site(request);
  request.fit.standard_possible = problem_of(standard).empty();
  if (request.fit.standard_possible) {
    request.rules = standard.rules;
  }
  return request;
}

// --rules, --no-symbols or --pin, `asking`: the rules, and the length they
// take.
command_request checked_rules(command_request request,
                              const given_arguments& given,
                              const option& asking) {
  request.fit.text = asking.id == option_id::rules
                         ? given_for(given, option_id::rules).value
                     : asking.id == option_id::no_symbols ? no_symbols_rules
                                                          : pin_rules;
  parsed_rule rule;
  rule_lengths lengths;
  rule_problem problem = parse_rule(request.fit.text, rule);
  if (problem.empty()) {
    problem = shape_rule(request, rule, lengths);
  }
  if (!problem.empty()) {
    return refusal_of_rules(asking, problem.view());
  }
  request.length = default_length_in(lengths, asking.id == option_id::pin
                                                  ? pin_default_length
                                                  : rules_default_length);
  request =
      checked_length(request, given, asking, lengths.shortest, lengths.longest);
  if (!problem_of(request).empty()) {
    return request;
  }
  problem = fitting_problem(rule, request.length);
  return problem.empty() ? request : refusal_of_rules(asking, problem.view());
}

}  // namespace

command_request without_site(const command_request& request) {
  given_arguments given;
  given.length = request.fit.length;
  given.by_option[static_cast<std::size_t>(option_id::exclude)] = {
      request.fit.excluded.data() != nullptr, request.fit.excluded};
  given.by_option[static_cast<std::size_t>(option_id::exclude_similar)].given =
      request.fit.exclude_similar;
  command_request standard;
  standard.rules.letter_first = request.rules.letter_first;
  return checked_standard_passwords(standard, given);
}

command_request checked_rule_passwords(command_request request,
                                       const given_arguments& given) {
  const option* asking = nullptr;
  for (const option_id id : rule_options) {
    if (given_for(given, id).given && asking != nullptr) {
      return refusal(usage_error::rules_together);
    }
    asking = given_for(given, id).given ? &option_of(id) : asking;
  }
  if (asking == nullptr || asking->id != option_id::site) {
    if (given_for(given, option_id::site_rules).given) {
      return refusal(usage_error::site_rules_without_site);
    }
  }
  if (given_for(given, option_id::symbols).given) {
    return refusal(usage_error::symbols_with_rules, asking->name);
  }
  request = checked_count_and_copy(request, given);
  if (!problem_of(request).empty()) {
    return request;
  }
  request.fit.source = source_of(asking->id);
  request.fit.excluded = given_for(given, option_id::exclude).value;
  request.fit.exclude_similar =
      given_for(given, option_id::exclude_similar).given;
  request = checked_exclusions(request, request.fit.excluded);
  if (!problem_of(request).empty()) {
    return request;
  }
  request = asking->id == option_id::site
                ? checked_site(request, given)
                : checked_rules(request, given, *asking);
  if (problem_of(request).empty()) {
    request.action = command_action::passwords;
  }
  return request;
}

}  // namespace passmint
