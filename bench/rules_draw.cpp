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
  if (argc != 4 || sodium_init() < 0) {
    std::fputs("usage: passmint_rules_draw RULES LENGTH COUNT\n", stderr);
    return 2;
  }
  const std::string_view rules = argv[1];
  const int length = std::atoi(argv[2]);
  const long count = std::atol(argv[3]);
  passmint::keystream_generator generator{
      std::array<unsigned char, passmint::generator_key_size>{}};
  std::array<char, passmint::most_pool_characters> line{};
  if (rules == "-") {
    passmint::password_pools pools(length);
    for (long i = 0; i < count; ++i) {
      passmint::compose_into(pools, line.data(), generator);
    }
  } else {
    passmint::parsed_rule rule;
    passmint::rule_problem problem = passmint::parse_rule(rules, rule);
    if (problem.empty()) {
      problem = passmint::prepare_drawer(drawer, rule, length);
    }
    if (!problem.empty()) {
      std::fprintf(stderr, "passmint_rules_draw: %.*s\n",
                   static_cast<int>(problem.length), problem.text.data());
      return 1;
    }
    for (long i = 0; i < count; ++i) {
      passmint::draw_fitting(drawer, line.data(), generator);
    }
  }
  std::printf("%.*s\n", length, line.data());
  return 0;
}
