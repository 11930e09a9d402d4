// SPDX-License-Identifier: ISC
#include "composition/rule_draw.h"

#include "system/secret_memory.h"

namespace passmint {
namespace {

// Characters go into a batch of indices while its product stays within
// 1/16 of the words' range, so that fewer than one word in 16 is drawn
// again.
constexpr std::uint64_t fullest_product = (std::uint64_t{1} << 32U) / 16U;

// Enumerating the count vectors gives up after visiting this many partial
// ones, so that preparing stays quick where the table would not fit.
constexpr std::uint64_t most_visits = std::uint64_t{1} << 20U;

// A draw that keeps fewer than one in this many of what it draws would take
// too long. No rule is known to come near it (max-sequential: 1 keeps 2
// of the 24 orders of abcd, and more of larger pools), but the bound keeps
// every draw's time bounded whatever the rule.
constexpr double least_acceptance = 1.0 / 4096.0;

// Which of the required sets of `shape` hold c, as bits.
std::uint32_t sets_holding(const rule_shape& shape, char c) {
  std::uint32_t sets = 0;
  for (std::size_t i = 0; i < shape.required_count; ++i) {
    sets |= contains(shape.required[i], c) ? 1U << i : 0U;
  }
  return sets;
}

// Cuts the pool into classes: characters that hit the same required sets
// and, with a letter first, are letters or not alike; the letter classes
// first.
void split_into_classes(rule_drawer& d) {
  const rule_shape& shape = d.shape;
  // Each character's class as a number, the letter classes' the lowest.
  constexpr std::uint32_t not_a_letter = 1U << most_requirements;
  constexpr std::uint32_t no_class = 2U << most_requirements;
  std::array<std::uint32_t, 128> class_key{};
  class_key.fill(no_class);
  for (char c = '!'; c <= '~'; ++c) {
    if (contains(shape.pool, c)) {
      class_key[static_cast<unsigned char>(c)] =
          sets_holding(shape, c) |
          (shape.letter_first && !contains(letter_characters, c) ? not_a_letter
                                                                 : 0U);
    }
  }
  d.pool_size = 0;
  d.class_count = 0;
  d.letters = static_cast<std::uint32_t>(
      size_of(common(shape.pool, letter_characters)));
  for (std::uint32_t key = 0;;) {
    // The next class: the smallest key from `key` on.
    std::uint32_t next = no_class;
    for (const std::uint32_t each : class_key) {
      next = each >= key && each < next ? each : next;
    }
    if (next == no_class) {
      break;
    }
    d.class_start[d.class_count] = static_cast<std::uint8_t>(d.pool_size);
    for (std::size_t c = 0; c < class_key.size(); ++c) {
      if (class_key[c] == next) {
        d.characters[d.pool_size++] = static_cast<char>(c);
      }
    }
    d.class_size[d.class_count] =
        static_cast<std::uint8_t>(d.pool_size - d.class_start[d.class_count]);
    d.class_sets[d.class_count] = static_cast<std::uint8_t>(next);
    d.class_of_letters[d.class_count] =
        shape.letter_first && (next & not_a_letter) == 0;
    ++d.class_count;
    key = next + 1;
  }
  d.class_start[d.class_count] = static_cast<std::uint8_t>(d.pool_size);
}

// The batches of a rejection draw's picks: below the letters, then below
// the pool's size less the picks before, with a letter first; otherwise
// all below the latter.
void batch_picks(rule_drawer& d) {
  d.batches = {};
  d.batch_count = 0;
  std::uint64_t product = 1;
  for (std::uint32_t i = 0; i < d.length; ++i) {
    const std::uint64_t upper =
        d.shape.letter_first && i == 0 ? d.letters : d.pool_size - i;
    if (product * upper > fullest_product) {
      d.batches[d.batch_count++].indices = batch_of<32>(product);
      product = 1;
    }
    product *= upper;
    ++d.batches[d.batch_count].picks;
  }
  d.batches[d.batch_count++].indices = batch_of<32>(product);
}

// The rest tables of the class-by-class draw.
void count_rests(rule_drawer& d) {
  const std::uint32_t set_combinations = 1U << d.shape.required_count;
  d.rest_size[d.class_count] = {};
  d.rest_letters[d.class_count] = {};
  for (std::uint32_t c = d.class_count; c-- > 0;) {
    for (std::uint32_t sets = 0; sets < set_combinations; ++sets) {
      const bool counted = (d.class_sets[c] & sets) == 0;
      d.rest_size[c][sets] = static_cast<std::uint8_t>(
          d.rest_size[c + 1][sets] + (counted ? d.class_size[c] : 0));
      d.rest_letters[c][sets] = static_cast<std::uint8_t>(
          d.rest_letters[c + 1][sets] +
          (counted && d.class_of_letters[c] ? d.class_size[c] : 0));
    }
  }
}

// Adds a count vector, weighed by `weight`, to the table; false when the
// table is full.
bool add_vector(rule_drawer& d, const std::uint8_t* counts, uint128 weight) {
  if (d.vector_count == most_count_vectors ||
      (std::size_t{d.vector_count} + 1) * d.class_count > d.counts.size()) {
    return false;
  }
  d.weight_total += weight;
  d.weights_so_far[d.vector_count] = d.weight_total;
  for (std::uint32_t c = 0; c < d.class_count; ++c) {
    d.counts[std::size_t{d.vector_count} * d.class_count + c] = counts[c];
  }
  ++d.vector_count;
  return true;
}

// Fills the table with every count vector that gives the password's
// length and hits every required set, each weighed by its binomials (and
// with a letter first by its letters); false when it would not fit. Depth
// first, class by class, without recursion: the classes may be as many as
// the characters, and the program runs within a small stack.
bool tabulate_vectors(rule_drawer& d) {
  // What the counts of the classes before c leave: characters to give,
  // sets to hit, letters given, and the weight so far.
  struct partial {
    std::uint32_t left;
    std::uint32_t unmet;
    std::uint32_t letters;
    uint128 weight;
  };
  std::array<partial, most_pool_characters + 1> before{};
  std::array<std::uint8_t, most_pool_characters> counts{};
  std::array<std::uint32_t, most_pool_characters + 1> sets_from{};
  for (std::uint32_t c = d.class_count; c-- > 0;) {
    sets_from[c] = sets_from[c + 1] | d.class_sets[c];
  }
  d.vector_count = 0;
  d.weight_total = 0;
  before[0] = {d.length, (1U << d.shape.required_count) - 1U, 0, 1};
  std::uint64_t visits = 0;
  // At class c, having come down to it (`entering`) or back up to try its
  // next count.
  std::uint32_t c = 0;
  bool entering = true;
  for (;;) {
    if (++visits > most_visits) {
      return false;
    }
    const partial& at = before[c];
    bool descend = false;
    if (entering) {
      // Enough characters left in the later classes, and every set still
      // to hit among them.
      const bool possible =
          d.rest_size[c][0] >= at.left && (at.unmet & ~sets_from[c]) == 0;
      if (possible && c == d.class_count) {
        const uint128 weight =
            d.shape.letter_first ? at.weight * at.letters : at.weight;
        if (weight != 0 && !add_vector(d, counts.data(), weight)) {
          return false;
        }
      } else if (possible) {
        counts[c] = 0;
        descend = true;
      }
    } else {
      ++counts[c];
      descend = counts[c] <= d.class_size[c] && counts[c] <= at.left;
    }
    if (descend) {
      const std::uint32_t taken = counts[c];
      before[c + 1] = {
          at.left - taken,
          taken > 0 ? at.unmet & ~std::uint32_t{d.class_sets[c]} : at.unmet,
          at.letters + (d.class_of_letters[c] ? taken : 0),
          at.weight * binomial(d.class_size[c], taken)};
      ++c;
      entering = true;
    } else if (c == 0) {
      return true;
    } else {
      --c;  // back to the class before, to try its next count
      entering = false;
    }
  }
}

// Makes the plans of every vector of the table, where they fit.
void plan_vectors(rule_drawer& d) {
  std::uint32_t start = 0;
  d.planned = false;
  for (std::uint32_t v = 0; v < d.vector_count; ++v) {
    if (start + largest_plan > d.plans.size()) {
      return;
    }
    d.plan_start[v] = start;
    start += static_cast<std::uint32_t>(
        write_plan(d, d.counts.data() + std::size_t{v} * d.class_count,
                   d.plans.data() + start));
  }
  d.planned = true;
}

// Words and steps a password costs each way, roughly, for the choice.
double cost_of(const rule_drawer& d, draw_method method, double acceptance) {
  const double n = d.length;
  switch (method) {
    case draw_method::rejection:
      return n / acceptance;
    case draw_method::composition:
      return (2.0 * n + 32.0) / acceptance;
    default:
      break;
  }
  double steps = 0.0;
  for (std::uint32_t c = 0; c < d.class_count; ++c) {
    steps += (d.class_size[c] < d.length ? d.class_size[c] : d.length) + 1.0;
  }
  return (2.0 * n + steps * static_cast<double>(1U << d.shape.required_count)) /
         acceptance;
}

// The problem of a rule of `shape` at length n, whose passwords that fit
// number `fitting`: none fit.
rule_problem none_fitting(const rule_shape& shape, int n,
                          const wide_count& fitting) {
  rule_problem problem;
  if (!(fitting == wide_count{})) {
    return problem;
  }
  append(problem, "no password of ");
  append_number(problem, static_cast<std::uint64_t>(n));
  append(problem, " characters fits the rules");
  rule_shape any_first = shape;
  any_first.letter_first = false;
  if (shape.letter_first && !(count_fitting(any_first, n) == wide_count{})) {
    append(problem, " with a letter first");
  }
  return problem;
}

}  // namespace

rule_draw_state::rule_draw_state(const rule_drawer& drawer)
    : characters(drawer.characters) {}

rule_draw_state::~rule_draw_state() {
  wipe_memory(characters.data(), characters.size());
  wipe_memory(pick_from.data(), pick_from.size());
  wipe_memory(class_counts.data(), class_counts.size());
  wipe_memory(plan.data(), plan.size());
}

rule_problem fitting_problem(const parsed_rule& rule, int n) {
  rule_shape shape;
  const rule_problem problem = shape_of(rule, shape);
  return problem.empty() ? none_fitting(shape, n, count_fitting(shape, n))
                         : problem;
}

rule_problem prepare_drawer(rule_drawer& d, const parsed_rule& rule, int n,
                            draw_method method) {
  rule_problem problem = shape_of(rule, d.shape);
  if (!problem.empty()) {
    return problem;
  }
  d.length = static_cast<std::uint32_t>(n);
  d.fitting = count_fitting(d.shape, n);
  problem = none_fitting(d.shape, n, d.fitting);
  if (!problem.empty()) {
    return problem;
  }
  split_into_classes(d);
  batch_picks(d);
  count_rests(d);
  // What each way draws from: any n distinct characters of the pool (a
  // letter first if asked), or the passwords that fit but for the
  // sequence limit.
  const double rejection_acceptance = ratio_of(
      d.fitting, count_strings(d.shape.pool, d.shape.letter_first, 0, n));
  rule_shape unlimited = d.shape;
  unlimited.max_sequential = 0;
  const double composition_acceptance =
      ratio_of(d.fitting, count_fitting(unlimited, n));
  d.vector_count = 0;
  d.weight_total = 0;
  d.planned = false;
  const bool tabulated = method != draw_method::rejection &&
                         method != draw_method::class_by_class &&
                         tabulate_vectors(d);
  if (method == draw_method::fastest) {
    method = draw_method::rejection;
    const double least = cost_of(d, method, rejection_acceptance);
    const draw_method composed =
        tabulated ? draw_method::composition : draw_method::class_by_class;
    if (cost_of(d, composed, composition_acceptance) < least) {
      method = composed;
    }
  } else if (method == draw_method::composition && !tabulated) {
    method = draw_method::class_by_class;
  }
  d.method = method;
  guide_vectors(d);
  if (method == draw_method::composition) {
    plan_vectors(d);
  }
  d.acceptance = method == draw_method::rejection ? rejection_acceptance
                                                  : composition_acceptance;
  if (d.acceptance < least_acceptance) {
    if (d.shape.max_sequential != 0) {
      append(problem, "max-sequential ");
      append_number(problem, d.shape.max_sequential);
      append(problem, " leaves");
    } else {
      append(problem, "the rules leave");
    }
    append(problem, " too few of the passwords drawn to find one in good time");
  }
  return problem;
}

namespace rule_drawing {

completions completions_of(const rule_drawer& d, std::uint32_t j,
                           std::uint32_t m, std::uint32_t unmet) {
  // Inclusion-exclusion over the sets still to hit: the ways to choose m
  // of the later classes' characters that miss all of T, with the sign of
  // (-1)^|T|; of a choice's letters, L C(A - 1, m - 1) in all for A
  // characters of which L are letters.
  completions total{0, 0};
  std::uint32_t sets = unmet;
  for (;;) {
    const std::uint32_t size = d.rest_size[j][sets];
    uint128 ways = binomial(size, m);
    uint128 letters = m > 0 && size > 0
                          ? d.rest_letters[j][sets] * binomial(size - 1, m - 1)
                          : 0;
    const bool odd = (std::popcount(sets) & 1) != 0;
    total.ways += odd ? uint128{0} - ways : ways;
    total.letters += odd ? uint128{0} - letters : letters;
    if (sets == 0) {
      break;
    }
    sets = (sets - 1) & unmet;
  }
  return total;
}

}  // namespace rule_drawing

void guide_vectors(rule_drawer& d) {
  d.weight_total =
      d.vector_count > 0 ? d.weights_so_far[d.vector_count - 1] : 0;
  d.total_bits = bit_width_of(d.weight_total);
  // At least as many ranges of draws as vectors, and at most twice
  // most_count_vectors: a draw's range starts within one vector of its own,
  // on average.
  const std::uint32_t guide_bits =
      d.vector_count > 0 ? bit_width_of(d.vector_count - 1) + 1 : 0;
  d.guide_shift = d.total_bits > guide_bits ? d.total_bits - guide_bits : 0;
  std::uint32_t vector = 0;
  for (std::size_t range = 0; d.vector_count > 0 && range < d.guide.size();
       ++range) {
    const uint128 start = static_cast<uint128>(range) << d.guide_shift;
    if (start >= d.weight_total) {
      break;
    }
    while (d.weights_so_far[vector] <= start) {
      ++vector;
    }
    d.guide[range] = static_cast<std::uint16_t>(vector);
  }
}

std::size_t write_plan(const rule_drawer& d, const std::uint8_t* counts,
                       std::uint8_t* plan) {
  const std::uint32_t n = d.length;
  std::uint8_t* const pick_from = plan + 2;
  std::uint8_t* const pick_bound = pick_from + n;
  std::uint32_t letters = n;
  for (std::uint32_t c = 0, k = 0; c < d.class_count; ++c) {
    if (d.shape.letter_first && !d.class_of_letters[c] && k < letters) {
      letters = k;
    }
    for (std::uint32_t t = 0; t < counts[c]; ++t, ++k) {
      pick_from[k] = static_cast<std::uint8_t>(d.class_start[c] + t);
      pick_bound[k] = static_cast<std::uint8_t>(d.class_size[c] - t);
    }
  }
  plan[0] = static_cast<std::uint8_t>(letters);
  std::uint8_t* batch = pick_bound + n;
  std::uint32_t batches = 0;
  for (std::uint32_t first = 0; first < n; ++batches, batch += 5) {
    std::uint64_t product = 1;
    std::uint32_t end = first;
    for (; end < n; ++end) {
      const std::uint64_t bounds =
          std::uint64_t{pick_bound[end]} * (end < letters ? end + 1 : end);
      if (product * bounds > fullest_product) {
        break;
      }
      product *= bounds;
    }
    batch[0] = static_cast<std::uint8_t>(end - first);
    for (std::size_t byte = 0; byte < 4; ++byte) {
      batch[1 + byte] = static_cast<std::uint8_t>(product >> (8 * byte));
    }
    first = end;
  }
  plan[1] = static_cast<std::uint8_t>(batches);
  return static_cast<std::size_t>(batch - plan);
}

double fitting_bits(const rule_drawer& drawer) {
  return log2_of_count(drawer.fitting);
}

bool hits_every_set(const rule_shape& shape, const char* password,
                    std::size_t length) {
  char_set used;
  for (std::size_t i = 0; i < length; ++i) {
    insert(used, password[i]);
  }
  for (std::size_t i = 0; i < shape.required_count; ++i) {
    if (is_empty(common(used, shape.required[i]))) {
      return false;
    }
  }
  return true;
}

bool keeps_sequence_limit(const rule_shape& shape, const char* password,
                          std::size_t length) {
  if (shape.max_sequential == 0) {
    return true;
  }
  // With no character twice, a run that steps by one cannot turn back.
  const auto chain_of = [](char c) {
    if (c >= 'a' && c <= 'z') {
      return 1;
    }
    if (c >= 'A' && c <= 'Z') {
      return 2;
    }
    return c >= '0' && c <= '9' ? 3 : 0;
  };
  std::uint32_t run = 1;
  for (std::size_t i = 1; i < length; ++i) {
    const int step = password[i] - password[i - 1];
    const bool chained = (step == 1 || step == -1) &&
                         chain_of(password[i]) != 0 &&
                         chain_of(password[i]) == chain_of(password[i - 1]);
    run = chained ? run + 1 : 1;
    if (run > shape.max_sequential) {
      return false;
    }
  }
  return true;
}

}  // namespace passmint
