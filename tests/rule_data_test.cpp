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
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "composition/keystream_generator.h"
#include "composition/rule_draw.h"
#include "composition/rule_text.h"
#include "rule_reference.h"
#include "test_support.h"

namespace passmint {
namespace {

// Reads the list's JSON: an object whose members are objects of strings
// (and of true and false). Returns each member's name and the string of
// its "password-rules", or nothing if the text is not of that shape.
struct json_reader {
  std::string_view text;
  std::size_t at = 0;

  void skip_space() {
    while (at < text.size() && std::string_view(" \t\r\n").find(text[at]) !=
                                   std::string_view::npos) {
      ++at;
    }
  }
  bool take(char c) {
    skip_space();
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  std::optional<std::string> string() {
    if (!take('"')) {
      return std::nullopt;
    }
    std::string value;
    while (at < text.size() && text[at] != '"') {
      char c = text[at++];
      if (c == '\\' && at < text.size()) {
        const char escaped = text[at++];
        if (escaped == 'u') {
          // The list writes only ASCII this way.
          c = static_cast<char>(
              std::stoi(std::string(text.substr(at, 4)), nullptr, 16));
          at += 4;
        } else {
          c = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        }
      }
      value += c;
    }
    ++at;
    return value;
  }
};

std::optional<std::vector<std::pair<std::string, std::string>>> read_list(
    std::string_view text) {
  json_reader reader{text};
  std::vector<std::pair<std::string, std::string>> entries;
  if (!reader.take('{')) {
    return std::nullopt;
  }
  do {
    const std::optional<std::string> site = reader.string();
    if (!site || !reader.take(':') || !reader.take('{')) {
      return std::nullopt;
    }
    std::string rules;
    do {
      const std::optional<std::string> key = reader.string();
      if (!key || !reader.take(':')) {
        return std::nullopt;
      }
      reader.skip_space();
      if (text.substr(reader.at, 4) == "true") {
        reader.at += 4;
      } else if (text.substr(reader.at, 5) == "false") {
        reader.at += 5;
      } else if (const std::optional<std::string> value = reader.string()) {
        rules = *key == "password-rules" ? *value : rules;
      } else {
        return std::nullopt;
      }
    } while (reader.take(','));
    if (!reader.take('}')) {
      return std::nullopt;
    }
    entries.emplace_back(*site, rules);
  } while (reader.take(','));
  return reader.take('}') ? std::optional(entries) : std::nullopt;
}

TEST(SiteRulesData, EveryEntryParsesAndItsPasswordsFit) {
  const std::string path =
      std::string(PASSMINT_SHARED_DATA_DIR) + "/password-rules.json";
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    GTEST_SKIP() << "no list of sites' rules at " << path;
  }
  std::stringstream text;
  text << file.rdbuf();
  const auto entries = read_list(text.str());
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
        for (int i = 0; i < 10; ++i) {
          draw_fitting(*drawer, password.data(), generator);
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
