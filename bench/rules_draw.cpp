// SPDX-License-Identifier: ISC
// Draws COUNT passwords of LENGTH fitted to RULES, or made by the default
// composer where RULES is "-", with a generator of a fixed key, and prints
// only the last one: for instruction counts under callgrind, whose
// difference between two counts is the cost of the passwords in between.
//
//   passmint_rules_draw RULES LENGTH COUNT

#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "composition/keystream_generator.h"
#include "composition/password.h"
#include "composition/rule_draw.h"
#include "composition/rule_text.h"

namespace {

passmint::rule_drawer drawer;  // too large for the stack

}  // namespace

int main(int argc, char** argv) {
  char* length_end = nullptr;
  char* count_end = nullptr;
  const long length = argc == 4 ? std::strtol(argv[2], &length_end, 10) : 0;
  const long count = argc == 4 ? std::strtol(argv[3], &count_end, 10) : 0;
  if (argc != 4 || *length_end != '\0' || *count_end != '\0' || length < 4 ||
      length > static_cast<long>(passmint::most_pool_characters) || count < 0 ||
      sodium_init() < 0) {
    std::fputs("usage: passmint_rules_draw RULES LENGTH COUNT\n", stderr);
    return 2;
  }
  const std::string_view rules = argv[1];
  passmint::keystream_generator generator{
      std::array<unsigned char, passmint::generator_key_size>{}};
  std::array<char, passmint::most_pool_characters> line{};
  if (rules == "-") {
    if (length < passmint::min_length || length > passmint::max_length) {
      std::fputs("passmint_rules_draw: the composer makes 6 to 50\n", stderr);
      return 2;
    }
    passmint::password_pools pools(static_cast<int>(length));
    for (long i = 0; i < count; ++i) {
      passmint::compose_into(pools, line.data(), generator);
    }
  } else {
    passmint::parsed_rule rule;
    passmint::rule_problem problem = passmint::parse_rule(rules, rule);
    if (problem.empty()) {
      problem =
          passmint::prepare_drawer(drawer, rule, static_cast<int>(length));
    }
    if (!problem.empty()) {
      std::fprintf(stderr, "passmint_rules_draw: %.*s\n",
                   static_cast<int>(problem.length), problem.text.data());
      return 1;
    }
    passmint::rule_draw_state state(drawer);
    for (long i = 0; i < count; ++i) {
      passmint::draw_fitting(drawer, state, line.data(), generator);
    }
  }
  std::printf("%.*s\n", static_cast<int>(length), line.data());
  return 0;
}
