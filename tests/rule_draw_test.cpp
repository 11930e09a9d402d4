// SPDX-License-Identifier: ISC
#include "composition/rule_draw.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "composition/keystream_generator.h"
#include "composition/rule_text.h"
#include "rule_reference.h"
#include "test_support.h"

namespace passmint {
namespace {

// Left out is draw_method::fastest, which leaves the choice to prepare_drawer. The loop over this
// array expects a drawer to keep the very method it was asked for, so a rule small enough for that
// loop must not trigger a fallback.
constexpr std::array<draw_method, 3> every_method = {
    draw_method::rejection, draw_method::composition,
    draw_method::class_by_class};

// Text for failure messages and comparisons; a value outside the three named cases is reported as
// "fastest".
const char* name_of(draw_method method) {
  switch (method) {
    case draw_method::rejection:
      return "rejection";
    case draw_method::composition:
      return "composition";
    case draw_method::class_by_class:
      return "class by class";
    default:
      return "fastest";
  }
}

// A drawer off the stack, as the program keeps it in static storage.
std::unique_ptr<rule_drawer> drawer_for(std::string_view text, int n,
                                        bool letter_first, draw_method method,
                                        std::string* problem = nullptr) {
  auto drawer = std::make_unique<rule_drawer>();
  parsed_rule rule;
  EXPECT_EQ(parse_rule(text, rule).view(), "") << text;
  rule.letter_first = letter_first;
  const rule_problem found = prepare_drawer(*drawer, rule, n, method);
  // Without `problem` a refusal fails the test here. With it the text is handed back, empty when
  // the rule was accepted, and the caller judges it; the drawer is returned either way.
  if (problem != nullptr) {
    *problem = found.view();
  } else {
    EXPECT_EQ(found.view(), "") << text;
  }
  return drawer;
}

// Pool and length stay small because the tests list every arrangement: the largest row takes 5 of
// 8 characters, 8 * 7 * 6 * 5 * 4 = 6720 strings.
struct small_rule {
  std::string rule;
  int length;
  bool letter_first;
};

// The rows vary what the methods must handle: separate required sets, sets that overlap (both hold
// `a` in the third row), sequence limits, and a letter first.
const std::vector<small_rule> small_rules = {
    {"allowed: [ab12xy]; required: [ab]; required: [12]", 4, false},
    {"allowed: [abcdef123]; max-sequential: 1", 4, false},
    {"allowed: [abcdXYZ01]; required: [aX]; required: [abcd0]; "
     "max-sequential: 1",
     4, true},
    {"allowed: [abc123!#]; required: [1]; required: [!2]", 4, true},
    {"allowed: [-abcdeAB]; required: [-]; max-sequential: 2", 5, true},
};

// Each way draws only passwords that fit, and, in many draws from a small
// rule, every one of them.
TEST(DrawFitting, DrawsEveryPasswordThatFitsAndNoOther) {
  keystream_generator generator{numbered_key(27)};
  for (const small_rule& row : small_rules) {
    const std::optional<reference_rule> reference =
        read_reference_rule(row.rule);
    ASSERT_TRUE(reference);
    // The expected count comes from the reference reading alone, by trying every arrangement, so
    // it shares no arithmetic with the drawer.
    std::size_t fitting = 0;
    for_each_arrangement(
        reference->allowed, static_cast<std::size_t>(row.length),
        [&](const std::string& password) {
          fitting +=
              reference_flaw(*reference, password, row.letter_first).empty()
                  ? 1U
                  : 0U;
        });
    for (const draw_method method : every_method) {
      const auto drawer =
          drawer_for(row.rule, row.length, row.letter_first, method);
      EXPECT_EQ(drawer->method, method);
      // The lowest limb holds the whole count, which is at most 6720 for these rows.
      EXPECT_EQ(drawer->fitting.limbs[0], fitting) << row.rule;
      std::set<std::string> seen;
      std::array<char, most_pool_characters> password{};
      // One state serves the whole run, so each draw starts from a pool that earlier draws have
      // shuffled; the checks below also show that this loses no password.
      rule_draw_state state(*drawer);
      // With even draws, a given password is missed 40 * N times in a row with a chance of about
      // e^-40, or 4 in 10^18. A missing password therefore points to one the method cannot reach,
      // not to bad luck.
      for (std::size_t i = 0; i < 40 * fitting; ++i) {
        draw_fitting(*drawer, state, password.data(), generator);
        const std::string text(password.data(), drawer->length);
        ASSERT_EQ(reference_flaw(*reference, text, row.letter_first), "")
            << row.rule << ", " << name_of(method) << ": " << text;
        seen.insert(text);
      }
      // Equal sizes are enough: each draw was already checked to fit, so the set can hold nothing
      // else.
      EXPECT_EQ(seen.size(), fitting) << row.rule << ", " << name_of(method);
    }
  }
}

// The classes a drawer cut the pool into, as a string of class numbers,
// one per character of `password`, sorted.
std::string class_counts_of(const rule_drawer& drawer,
                            const std::string& password) {
  // Byte k counts the characters of `password` in class k, so the result has class_count bytes
  // whatever the password's length. With classes ab, 12 and xy, "a1xy" gives the bytes 1, 1, 2.
  // Rows of drawer.counts have the same layout, which lets the two be compared as map keys.
  std::string counts(drawer.class_count, '\0');
  for (const char c : password) {
    for (std::uint32_t k = 0; k < drawer.class_count; ++k) {
      const std::string_view members(
          drawer.characters.data() + drawer.class_start[k],
          drawer.class_size[k]);
      counts[k] = static_cast<char>(
          counts[k] + (members.find(c) != std::string_view::npos ? 1 : 0));
    }
  }
  return counts;
}

// A count vector is drawn in proportion to the passwords that have it:
// its weight times the orders of its characters (n!, or with a letter
// first (n - 1)! and the letter), and the class-by-class completions add
// up to the same total.
TEST(DrawFitting, WeighsEachCountVectorByThePasswordsWithIt) {
  for (const small_rule& row : small_rules) {
    const auto drawer = drawer_for(row.rule, row.length, row.letter_first,
                                   draw_method::composition);
    ASSERT_EQ(drawer->method, draw_method::composition);
    std::optional<reference_rule> reference = read_reference_rule(row.rule);
    // At 0 reference_flaw skips its sequence check. With the limit left on, the tally would miss
    // passwords that the weights still count.
    reference->max_sequential = 0;  // which the composition leaves to rejection
    std::map<std::string, std::uint64_t> passwords_with;
    for_each_arrangement(
        reference->allowed, static_cast<std::size_t>(row.length),
        [&](const std::string& password) {
          if (reference_flaw(*reference, password, row.letter_first).empty()) {
            ++passwords_with[class_counts_of(*drawer, password)];
          }
        });
    // The loop gives (n - 1)!, which the line after it turns into n! when any character may come
    // first. Length 4 gives 6, then 24; length 5 with a letter first stays at 24.
    std::uint64_t orders = 1;
    for (int i = 2; i < row.length; ++i) {
      orders *= static_cast<std::uint64_t>(i);
    }
    orders *= row.letter_first ? 1U : static_cast<std::uint64_t>(row.length);
    // A row of the table that no password has would be looked up below as 0 passwords.
    ASSERT_EQ(drawer->vector_count, passwords_with.size()) << row.rule;
    uint128 before = 0;
    for (std::uint32_t v = 0; v < drawer->vector_count; ++v) {
      // Built with an explicit length, since a class that gives no character is a zero byte and
      // would end a terminated string early.
      const std::string counts(
          reinterpret_cast<const char*>(drawer->counts.data()) +
              std::size_t{v} * drawer->class_count,
          drawer->class_count);
      // weights_so_far is a running sum, so a vector's own weight is the step from the one before.
      // In the first rule, with classes ab, 12 and xy, the counts 1, 1, 2 weigh 2 * 2 * 1 = 4 and
      // stand for 4 * 24 = 96 passwords; the four vectors weigh 4, 4, 4 and 1, for 312 passwords
      // in all.
      const uint128 weight = drawer->weights_so_far[v] - before;
      before = drawer->weights_so_far[v];
      EXPECT_EQ(static_cast<std::uint64_t>(weight) * orders,
                passwords_with[counts])
          << row.rule << ", vector " << v;
    }
    // The mask sets one bit for each required set, 3 for two sets, and the count starts at class 0
    // with the full length.
    const rule_drawing::completions all = rule_drawing::completions_of(
        *drawer, 0, drawer->length, (1U << drawer->shape.required_count) - 1U);
    EXPECT_TRUE((row.letter_first ? all.letters : all.ways) ==
                drawer->weight_total)
        << row.rule;
  }
}

TEST(PrepareDrawer, ChoosesTheCheaperWayAndFallsBackWhereTheTableWouldNotFit) {
  const struct {
    std::string rule;
    int length;
    draw_method asked;
    draw_method chosen;
  } table[] = {
      // The list's hardest entry: rejection keeps 18 % of its draws.
      {"minlength: 8; maxlength: 16; required: lower; required: upper; "
       "required: digit; required: [-]; required: [!@#$%^&*()+];",
       16, draw_method::fastest, draw_method::composition},
      {std::string(no_symbols_rules), 20, draw_method::fastest,
       draw_method::rejection},
      // Rejection would keep one draw in 10^9 or so.
      {"required: [a]; required: [b]; required: [c]; required: [d]; "
       "required: [e]; required: [f]; allowed: ascii-printable",
       6, draw_method::fastest, draw_method::composition},
      // Eight classes of up to 13 give too many vectors for the table.
      {"required: [abcdefghijklm]; required: [nopqrstuvwxyz]; "
       "required: [ABCDEFGHIJKLM]; required: [NOPQRSTUVWXYZ]; "
       "required: [01234]; required: [56789]; required: [!\"#$%&'()*+,./]; "
       "required: [:;<=>?@]",
       50, draw_method::composition, draw_method::class_by_class},
  };
  keystream_generator generator{numbered_key(16)};
  for (const auto& row : table) {
    const auto drawer = drawer_for(row.rule, row.length, false, row.asked);
    // One side is a std::string, so the names are compared by content and a failure prints them.
    EXPECT_EQ(name_of(drawer->method), std::string(name_of(row.chosen)))
        << row.rule;
    const std::optional<reference_rule> reference =
        read_reference_rule(row.rule);
    std::array<char, most_pool_characters> password{};
    rule_draw_state state(*drawer);
    for (int i = 0; i < 100; ++i) {
      draw_fitting(*drawer, state, password.data(), generator);
      ASSERT_EQ(reference_flaw(*reference,
                               std::string(password.data(), drawer->length)),
                "")
          << row.rule;
    }
  }
  // Five classes must each give at least one, and `-` gives exactly one, so the other four share
  // 15: C(14, 3) = 364 ways. Four of these need more than 10 digits and one needs more than the 11
  // symbols, which leaves 359.
  EXPECT_EQ(drawer_for("minlength: 8; maxlength: 16; required: lower; "
                       "required: upper; required: digit; required: [-]; "
                       "required: [!@#$%^&*()+];",
                       16, false, draw_method::fastest)
                ->vector_count,
            359U);
}

TEST(PrepareDrawer, RefusesARuleNoPasswordFits) {
  std::string problem;
  drawer_for(pin_rules, 6, true, draw_method::fastest, &problem);
  EXPECT_EQ(problem,
            "no password of 6 characters fits the rules with a letter first");
  // All six orders of abc put b beside a or c, and such a pair is already a sequence of 2.
  drawer_for("allowed: [abc]; max-sequential: 1", 3, false,
             draw_method::fastest, &problem);
  EXPECT_EQ(problem, "no password of 3 characters fits the rules");
  // The pool has only nine characters, too few for 20, yet the message expected is the one about
  // the sets, so that check must come before the count.
  drawer_for(
      "required: [a]; required: [b]; required: [c]; required: [d]; "
      "required: [e]; required: [f]; required: [g]; required: [h]; "
      "required: [i]",
      20, false, draw_method::fastest, &problem);
  EXPECT_EQ(problem,
            "the rules require 9 sets of characters that hold no other, and "
            "passmint fits at most 8");
}

// Prepared once for a stream, as the command draws millions; the pool a
// run of draws shuffled is wiped when its state goes away.
TEST(PrepareDrawer, ServesAStreamAndWipesItsPool) {
  const auto drawer = std::make_unique<rule_drawer>();
  parsed_rule rule;
  ASSERT_EQ(parse_rule(no_symbols_rules, rule).view(), "");
  ASSERT_EQ(prepare_drawer(*drawer, rule, 62).view(), "");
  keystream_generator generator{numbered_key(62)};
  std::set<std::string> seen;
  std::array<char, most_pool_characters> password{};
  // Raw storage outlives the object built in it, so its bytes can still be read after the
  // destructor has run; alignas makes it fit for the placement new.
  alignas(rule_draw_state) std::array<unsigned char, sizeof(rule_draw_state)>
      storage{};
  auto* state = new (storage.data()) rule_draw_state(*drawer);
  for (int i = 0; i < 1000; ++i) {
    draw_fitting(*drawer, *state, password.data(), generator);
    seen.emplace(password.data(), 62);
  }
  // A repeat among 1000 even draws from 62! orders is practically impossible, so one would mean
  // that the stream or the state had stood still.
  EXPECT_EQ(seen.size(), 1000U);
  EXPECT_NEAR(fitting_bits(*drawer), 284.02, 0.005);  // 62!: every one of them
  // An object made by placement new is destroyed only by an explicit call, and the wipe happens
  // there.
  state->~rule_draw_state();
  // The whole object must read zero, not just its pool, so a member added to the state has to be
  // wiped as well.
  for (const unsigned char byte : storage) {
    EXPECT_EQ(byte, 0U);
  }
}

}  // namespace
}  // namespace passmint
