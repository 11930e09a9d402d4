// SPDX-License-Identifier: ISC
// Every entry of Apple's list of sites' password rules, where the tree
// finds the list (in ../shared/data beside the project, or where
// PASSMINT_SHARED_DATA_DIR says; skipped otherwise): each rule parses, and
// passwords drawn at its shortest, default and longest lengths fit it, as
// the tests' own reading of the rule has it.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "composition/keystream_generator.h"
#include "composition/rule_draw.h"
#include "composition/rule_text.h"
#include "password_rules_json.h"
#include "rule_reference.h"
#include "test_support.h"

namespace passmint {
namespace {

TEST(SiteRulesData, EveryEntryParsesAndItsPasswordsFit) {
  const std::string path = shared_site_list_path();
  if (!std::ifstream(path)) {
    GTEST_SKIP() << "no list of sites' rules at " << path;
  }
  const auto entries = read_list_file(path);
  ASSERT_TRUE(entries) << "not the list's JSON";
  auto drawer = std::make_unique<rule_drawer>();
  keystream_generator generator{numbered_key(434)};
  std::array<char, most_pool_characters> password{};
  std::size_t lengths_drawn = 0;
  for (const auto& [site, text_of_rules] : *entries) {
    parsed_rule rule;
    const rule_problem problem = parse_rule(text_of_rules, rule);
    EXPECT_EQ(problem.view(), "") << site << ": " << text_of_rules;
    rule_lengths lengths;
    if (!problem.empty() || !lengths_of(rule, lengths).empty()) {
      ADD_FAILURE() << site << " serves no length";
      continue;
    }
    const std::optional<reference_rule> reference =
        read_reference_rule(text_of_rules);
    ASSERT_TRUE(reference) << site;
    EXPECT_EQ(lengths.shortest,
              static_cast<int>(reference_shortest(*reference)))
        << site;
    EXPECT_EQ(lengths.longest, static_cast<int>(reference_longest(*reference)))
        << site;
    for (const int n :
         {lengths.shortest, default_length_in(lengths), lengths.longest}) {
      for (const bool letter_first : {false, true}) {
        rule.letter_first = letter_first;
        const rule_problem unfit = prepare_drawer(*drawer, rule, n);
        if (letter_first && !unfit.empty() &&
            reference->allowed.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEF"
                                             "GHIJKLMNOPQRSTUVWXYZ") ==
                std::string::npos) {
          continue;  // no letter to put first
        }
        ASSERT_EQ(unfit.view(), "") << site << ", " << n << " characters";
        ++lengths_drawn;
        rule_draw_state state(*drawer);
        for (int i = 0; i < 10; ++i) {
          draw_fitting(*drawer, state, password.data(), generator);
          const std::string drawn(password.data(), drawer->length);
          ASSERT_EQ(reference_flaw(*reference, drawn, letter_first), "")
              << site << ": " << drawn;
        }
      }
    }
  }
  std::printf("%zu sites, passwords of %zu lengths and ways to start\n",
              entries->size(), lengths_drawn);
}

}  // namespace
}  // namespace passmint
