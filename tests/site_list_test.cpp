// SPDX-License-Identifier: ISC
// Reading --site's host and the list of sites' password rules: the
// look-up table, host names refused, and every way a list can be bad.

#include "sites/site_list.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <string>
#include <string_view>
#include <vector>

#include "sites/host_name.h"
#include "tests/site_list_support.h"

namespace passmint {
namespace {

constexpr std::string_view nested_list = R"({
  "ea.com": {"password-rules": "rules of ea.com"},
  "signin.ea.com": {"password-rules": "rules of signin.ea.com"},
  "exact.example": {"password-rules": "exact", "exact-domain-match-only": true},
  "loose.example": {"password-rules": "loose", "exact-domain-match-only": false},
  "Upper.Example": {"password-rules": "upper", "note": ["other", "fields"]},
  "2.1": {"password-rules": "a domain of numbers"},
  "192.0.2.1": {"password-rules": "an address"},
  "[2001:db8::1]": {"password-rules": "an IPv6 address"},
  "escaped.example": {"password-rules": "minlength: 8; \"\u00e9\" [[]]"}
})";

TEST(SiteList, FindsTheLongestKeyThatMatchesAsBrowsersDo) {
  const scratch_folder folder;
  const std::string list = folder.write_file("rules.json", nested_list);
  struct lookup_case {
    const char* given;
    const char* domain;  // nullptr: no rules known
  };
  const lookup_case cases[] = {
      {"ea.com", "ea.com"},
      {"EA.Com", "ea.com"},
      {"www.ea.com", "ea.com"},
      {"ea.com.", "ea.com"},
      {"signin.ea.com", "signin.ea.com"},
      {"a.b.signin.ea.com", "signin.ea.com"},
      {"https://www.ea.com", "ea.com"},
      {"https://user:secret@Signin.EA.com:443/login/über?next=/a#top",
       "signin.ea.com"},
      {"http://ea.com:8080", "ea.com"},
      {"ea.com:", "ea.com"},
      {"//signin.ea.com/", "signin.ea.com"},
      {"ea.com?q=a.b", "ea.com"},
      {"ea.com#signin.ea.com", "ea.com"},
      {"someone@ea.com", "ea.com"},
      {"notea.com", nullptr},
      {"com", nullptr},
      {"ea.co", nullptr},
      {"exact.example", "exact.example"},
      {"www.exact.example", nullptr},
      {"www.loose.example", "loose.example"},
      {"www.upper.example", "Upper.Example"},
      // An address is matched only by itself, never as a domain below.
      {"192.0.2.1", "192.0.2.1"},
      {"http://192.0.2.1:8080/", "192.0.2.1"},
      {"10.2.1", nullptr},
      {"https://[2001:DB8::1]:443/", "[2001:db8::1]"},
      {"[::1]", nullptr},
      {"example.org", nullptr},
  };
  for (const lookup_case& c : cases) {
    const looked_up found = look_up(list.c_str(), c.given);
    EXPECT_EQ(found.failure, "") << c.given;
    EXPECT_EQ(found.list, list) << c.given;
    EXPECT_EQ(found.known, c.domain != nullptr) << c.given;
    EXPECT_EQ(found.domain, c.domain != nullptr ? c.domain : "") << c.given;
  }
  // The rules arrive decoded, as the list's JSON writes them.
  EXPECT_EQ(look_up(list.c_str(), "escaped.example").rules,
            "minlength: 8; \"\u00e9\" [[]]");
  EXPECT_EQ(look_up(list.c_str(), "x.signin.ea.com").rules,
            "rules of signin.ea.com");
}

TEST(SiteList, NotesAHostItDoesNotName) {
  host_name host;
  ASSERT_EQ(read_host_name("https://www.Example.org/", host), "");
  EXPECT_EQ(unknown_site_note(host),
            "no password rules are known for www.example.org (the list names "
            "only sites with unusual rules)");
}

TEST(HostName, RefusesWhatNamesNoHostAndSaysWhy) {
  const std::string long_label(64, 'a');
  const std::string longest_label(63, 'a');
  // 4 parts of 63 and 3 dots: 255 characters; one part less long: 253.
  const std::string long_name = longest_label + "." + longest_label + "." +
                                longest_label + "." + longest_label;
  const std::string longest_name = longest_label + "." + longest_label + "." +
                                   longest_label + "." + std::string(61, 'a');
  struct refusal_case {
    std::string given;
    std::string_view problem;
  };
  const std::string_view no_host = "it names no host";
  const std::string_view space = "a host name holds no spaces";
  const std::string_view not_ascii =
      "give the host name in ASCII, an international one as its punycode "
      "(xn--...)";
  const std::string_view character =
      "a host name holds only letters, digits, hyphens, underscores and dots";
  const std::string_view empty_part =
      "a host name has no empty part between dots";
  const std::string_view address =
      "an IPv6 address in brackets holds only hexadecimal digits, colons and "
      "dots";
  const refusal_case cases[] = {
      {"", no_host},
      {".", no_host},
      {"https://", no_host},
      {"https:///login", no_host},
      {"user@", no_host},
      {":443", no_host},
      {"exa mple.com", space},
      {" ea.com", space},
      {"ea.com\t", space},
      {"https://ea.com /login", space},
      {"bücher.de", not_ascii},
      {"https://bücher.de/", not_ascii},
      {"ex%41mple.com", character},
      {"a!b.com", character},
      {"ea.com\x1b[2J", character},
      {"*.ea.com", character},
      {"a..b", empty_part},
      {".ea.com", empty_part},
      {"ea.com..", empty_part},
      {long_label + ".com",
       "a part of a host name between dots is at most 63 characters long"},
      {long_name, "a host name is at most 253 characters long"},
      {"ea.com:https", "the port must be a number"},
      {"ea.com:80x", "the port must be a number"},
      {"[::1]x", "the port must be a number"},
      {"[zz::1]", address},
      {"[::1", address},
      {"[1234]", address},
  };
  for (const refusal_case& c : cases) {
    host_name host;
    EXPECT_EQ(read_host_name(c.given, host), c.problem) << c.given;
  }
  host_name host;
  EXPECT_EQ(read_host_name(longest_name, host), "");
  EXPECT_EQ(name_of(host), longest_name);
  EXPECT_EQ(read_host_name("a_b-c.Example.", host), "");
  EXPECT_EQ(name_of(host), "a_b-c.example");
}

// What reading `text` as the list comes to, with FILE for its path.
std::string failure_of_list(const scratch_folder& folder, std::string_view text,
                            std::string_view host = "ea.com") {
  const std::string list = folder.write_file("rules.json", text);
  std::string failure = look_up(list.c_str(), host).failure;
  if (const std::size_t at = failure.find(list); at != std::string::npos) {
    failure.replace(at, list.size(), "FILE");
  }
  return failure;
}

// A list whose entry holds `depth` arrays, one in another: 2 + depth
// levels.
std::string nested(std::size_t depth) {
  return "{\"ea.com\": {\"password-rules\": \"\", \"n\": " +
         std::string(depth, '[') + std::string(depth, ']') + "}}";
}

TEST(SiteList, RefusesAListThatIsNotOne) {
  const scratch_folder folder;
  struct bad_list_case {
    std::string text;
    std::string failure;
  };
  const std::string too_deep = nested(31);
  const bad_list_case cases[] = {
      {"{\"ea.com\": {\"password-rules\": \"caf\xe9\"}}",
       "FILE is not UTF-8 at byte 35"},
      {"{\"\xc0\xae\": 1}", "FILE is not UTF-8 at byte 3"},
      {"{\"ea.com\": {\"password-rules\": \"\xed\xa0\x80\"}}",
       "FILE is not UTF-8 at byte 32"},
      {"{\"ea.com\": {\"password-rules\": \"x\"},\n}",
       "FILE is not JSON: at line 2, column 1, byte 37: string or '}' "
       "expected near '}'"},
      {"\xEF\xBB\xBF{,}",
       "FILE is not JSON: at line 1, column 3, byte 5: string or '}' "
       "expected near ','"},
      {"",
       "FILE is not JSON: at line 1, column 0, byte 0: unexpected token "
       "near end of file"},
      {"{\"ea.com\": {\"password-rules\": \"\\u0000\"}}",
       "FILE is not JSON: at line 1, column 38, byte 38: \\u0000 is not "
       "allowed without JSON_ALLOW_NUL near '\"\\u0000\"'"},
      {too_deep,
       "FILE is not a list of sites' password rules: it nests "
       "deeper than 32 levels at byte 70"},
      {"{\"ea.com\": {\"password-rules\": \"a\"}, \"ea.com\": {}}",
       "FILE holds a key twice in one object, at line 1, column 44, byte 44: "
       "duplicate object key near '\"ea.com\"'"},
      {"{\"ea.com\": {\"password-rules\": \"a\", \"password-rules\": \"b\"}}",
       "FILE holds a key twice in one object, at line 1, column 51, byte 51: "
       "duplicate object key near '\"password-rules\"'"},
      {"[]",
       "FILE is not a list of sites' password rules: its top level is "
       "not an object"},
      {"\"ea.com\"",
       "FILE is not a list of sites' password rules: its top "
       "level is not an object"},
      // Every entry is checked, not only the one that is looked up.
      {"{\"ea.com\": {\"password-rules\": \"a\"}, \"x.org\": \"b\"}",
       "FILE: the entry \"x.org\" is not an object"},
      {"{\"x.org\": {}}",
       "FILE: the entry \"x.org\" has no \"password-rules\""},
      {"{\"x.org\": {\"password-rules\": null}}",
       "FILE: the \"password-rules\" of \"x.org\" is not a string"},
      {"{\"x.org\": {\"password-rules\": \"a\", \"exact-domain-match-only\": "
       "\"yes\"}}",
       "FILE: the \"exact-domain-match-only\" of \"x.org\" is neither true "
       "nor false"},
      // Nothing the file holds reaches the terminal as a control.
      {"{\"\\u001b[2J\\u009b1m\\u202e\": 1}",
       "FILE: the entry \"?[2J??1m???\" is not an object"},
      {"{\"" + std::string(100, 'k') + "\": 1}",
       "FILE: the entry \"" + std::string(64, 'k') + "...\" is not an object"},
      {"{\"ea.com\": {\"password-rules\": \"a\"}, \"EA.com\": "
       "{\"password-rules\": \"b\"}}",
       "FILE: \"ea.com\" and \"EA.com\" name the same site"},
  };
  for (const bad_list_case& c : cases) {
    EXPECT_EQ(failure_of_list(folder, c.text), c.failure) << c.text;
  }
}

TEST(SiteList, ReadsWhatIsNoListByMistakeAlone) {
  const scratch_folder folder;
  // Two keys that differ in case trouble only the site they both name;
  // brackets in strings are no nesting; a byte order mark is passed over.
  const std::string case_twins =
      "{\"ea.com\": {\"password-rules\": \"a\"}, \"EA.com\": "
      "{\"password-rules\": \"b\"}}";
  EXPECT_EQ(failure_of_list(folder, case_twins, "x.org"), "");
  const std::string brackets =
      "\xEF\xBB\xBF{\"ea.com\": {\"password-rules\": \"" +
      std::string(40, '[') + "\"}}";
  EXPECT_EQ(failure_of_list(folder, brackets), "");
  EXPECT_EQ(failure_of_list(folder, nested(30)), "");
}

TEST(SiteList, RefusesAFileItCannotUse) {
  const scratch_folder folder;
  const std::string missing = folder.file("missing.json");
  const looked_up not_there = look_up(missing.c_str(), "ea.com");
  EXPECT_EQ(not_there.failure, missing + " cannot be opened");
  EXPECT_TRUE(is_missing_file(not_there.error));
  const std::string path = folder.path();
  EXPECT_EQ(look_up(path.c_str(), "ea.com").failure,
            path + " is not a regular file");
  // The limit, whole, is read; one byte more is too much.
  std::string largest(site_list_limit, ' ');
  largest.front() = '{';
  largest.back() = '}';
  EXPECT_EQ(failure_of_list(folder, largest), "");
  largest.push_back(' ');
  EXPECT_EQ(failure_of_list(folder, largest),
            "FILE is larger than 4 MiB, too large for a list of sites' "
            "password rules");
}

// The rules of one name of the list, as jansson reads them.
struct entry {
  std::string domain;
  std::string rules;
};

// When the list of the test data is there: every site of it is found by
// its name, and by an address a browser shows for it.
TEST(SiteList, FindsEverySiteOfTheRealList) {
  const std::string list = PASSMINT_SHARED_DATA_DIR "/password-rules.json";
  json_error_t error{};
  json_t* sites = json_load_file(list.c_str(), 0, &error);
  if (sites == nullptr) {
    GTEST_SKIP() << list << ": " << error.text;
  }
  std::vector<entry> entries;
  const char* key = nullptr;
  json_t* value = nullptr;
  json_object_foreach(sites, key, value) {
    entries.push_back(
        {key, json_string_value(json_object_get(value, "password-rules"))});
  }
  json_decref(sites);
  ASSERT_FALSE(entries.empty());
  for (const entry& e : entries) {
    for (const std::string& given :
         {e.domain, "https://someone@" + e.domain + ":8443/login?next=/#top"}) {
      const looked_up found = look_up(list.c_str(), given);
      EXPECT_EQ(found.failure, "") << given;
      EXPECT_EQ(found.domain, e.domain) << given;
      EXPECT_EQ(found.rules, e.rules) << given;
    }
  }
}

}  // namespace
}  // namespace passmint
