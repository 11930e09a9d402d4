// SPDX-License-Identifier: ISC
#ifndef PASSMINT_COMPOSITION_RULE_DRAW_H_
#define PASSMINT_COMPOSITION_RULE_DRAW_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>

#include "composition/rule.h"
#include "composition/rule_count.h"
#include "composition/uniform_index.h"
#include "composition/wide_count.h"

namespace passmint {

// How passwords are drawn to fit a rule; each way makes every password of
// the length that fits it, with no character twice, equally likely.
enum class draw_method : std::uint8_t {
  // Whichever of the others costs least for the rule and the length.
  fastest,
  // n distinct characters of the pool (a letter first if asked), drawn
  // again until they hit every required set and keep the sequence limit.
  rejection,
  // How many characters each class of the pool gives (the characters
  // that belong to the same required sets, and are letters or not), drawn
  // from a table of every such count vector in proportion to the passwords
  // it makes; then the characters, and their order.
  composition,
  // The same, with each class's count drawn in turn from the number of
  // ways to complete it, where the table would not fit.
  class_by_class,
};

// The most characters a pool holds: printable ASCII without the space.
inline constexpr std::size_t most_pool_characters = 94;
// A composition's table holds up to this many count vectors, in up to this
// many bytes of counts.
inline constexpr std::size_t most_count_vectors = 8192;
inline constexpr std::size_t count_vector_bytes = 65536;
// The plans of the vectors' draws, where they fit in this many bytes, and
// the largest plan (see rule_drawer).
inline constexpr std::size_t plan_bytes = 262144;
inline constexpr std::size_t largest_plan = 2 + 7 * most_pool_characters;

// What drawing passwords of one length to a rule needs, worked out once for
// any number of them. It is large (about 570 KiB, of which a draw touches
// little): keep it in static storage, not on the stack. Nothing in it tells
// what was drawn (a rule_draw_state holds that), and every member starts as
// zero, so that a drawer in static storage takes no room in the program's
// file and no page of memory until a run prepares it.
struct rule_drawer {
  rule_drawer() = default;
  rule_drawer(const rule_drawer&) = delete;
  rule_drawer& operator=(const rule_drawer&) = delete;

  // The result: the passwords that fit, their length, the way they are
  // drawn, and what share of the draws that way are kept (set by
  // prepare_drawer).
  wide_count fitting{};
  std::uint32_t length = 0;
  draw_method method{};
  double acceptance = 0.0;

  rule_shape shape;
  // The pool by class, the letter classes first, each in code order.
  std::array<char, most_pool_characters> characters{};
  std::uint32_t pool_size = 0;
  std::uint32_t letters = 0;  // the pool's letters
  std::uint32_t class_count = 0;
  std::array<std::uint8_t, most_pool_characters + 1> class_start{};
  std::array<std::uint8_t, most_pool_characters> class_size{};
  std::array<std::uint8_t, most_pool_characters> class_sets{};  // hit
  std::array<bool, most_pool_characters> class_of_letters{};

  // Rejection: the indices of the picks from the pool, in batches.
  struct batch {
    index_batch indices;
    std::uint32_t picks;
  };
  std::array<batch, most_pool_characters> batches{};
  std::size_t batch_count = 0;

  // Composition: each count vector's weight added to those before it, and
  // its counts, class_count bytes each; a draw below their sum picks one,
  // looked up from the first vector of its range of draws, of
  // 2^guide_shift each.
  std::uint32_t vector_count = 0;
  uint128 weight_total = 0;
  std::uint32_t total_bits = 0;  // the bit length of weight_total
  std::array<uint128, most_count_vectors> weights_so_far{};
  std::array<std::uint8_t, count_vector_bytes> counts{};
  std::array<std::uint16_t, 2 * most_count_vectors> guide{};
  std::uint32_t guide_shift = 0;

  // Class by class: for the classes from j on, the characters of those
  // classes that hit none of the required sets of T, and the letters of
  // them, as rest_size[j][T] and rest_letters[j][T].
  std::array<std::array<std::uint8_t, 1U << most_requirements>,
             most_pool_characters + 1>
      rest_size{}, rest_letters{};

  // The plan of a composition's indices for a count vector: how many of
  // the first characters are letters (all of them without a letter
  // first), how many batches; for each character where what is left of its
  // class starts in `characters`, then how many are left there; then the
  // batches of characters whose indices one word gives, each its number
  // of characters and its bounds' product, four bytes from the lowest.
  // Made once for every vector of the table where they all fit in
  // `plans`, each from plan_start[v]; otherwise for each password, in its
  // rule_draw_state.
  bool planned = false;
  std::array<std::uint8_t, plan_bytes> plans{};
  std::array<std::uint32_t, most_count_vectors> plan_start{};
};

// What drawing changes as it goes, and so tells what was drawn: the pool
// in the order the draws leave it (each pick is uniform over what is left
// of it whatever its order, so draws go on from where the last one left
// it), and what a password drew while it is drawn: where each pick of a
// rejection came from, the counts drawn class by class, the plan of a
// password's indices. Small (under 1 KiB): made from a drawer on the stack
// of whatever draws a run of passwords, where secrets are kept, and wiped
// when it goes away.
struct rule_draw_state {
  explicit rule_draw_state(const rule_drawer& drawer);
  rule_draw_state(const rule_draw_state&) = delete;
  rule_draw_state& operator=(const rule_draw_state&) = delete;
  ~rule_draw_state();

  std::array<char, most_pool_characters> characters;
  std::array<std::uint8_t, most_pool_characters> pick_from{};
  std::array<std::uint8_t, most_pool_characters> class_counts{};
  std::array<std::uint8_t, largest_plan> plan{};
};

// Why no password of length n, within lengths_of(rule), of `rule` can be
// drawn: more required sets that matter than most_requirements, or no
// password of that length that fits; empty when they can. prepare_drawer
// finds the same problems first.
rule_problem fitting_problem(const parsed_rule& rule, int n);

// Prepares `drawer` for passwords of length n, within lengths_of(rule), of
// `rule` drawn by `method`, or returns why none can be drawn: a
// fitting_problem, or a rule that leaves too few of the draws to find one
// in good time (then `drawer` is not to be used). A method that cannot
// serve the rule (composition where the table would not fit) gives way to
// one that can.
rule_problem prepare_drawer(rule_drawer& drawer, const parsed_rule& rule, int n,
                            draw_method method = draw_method::fastest);

// Writes a password that fits the rule of `drawer`, drawer.length
// characters, drawn with `generator`, whose words are 32 bits, to
// `destination`; `state`, made from the same drawer, goes on from the last
// draw's.
template <std::uniform_random_bit_generator G>
void draw_fitting(const rule_drawer& drawer, rule_draw_state& state,
                  char* destination, G& generator);

// Sets the totals and the guide of the vector table from its running
// weights, as prepare_drawer does.
void guide_vectors(rule_drawer& drawer);

// Writes the plan of a composition of drawer's length with `counts` of
// each class to `plan`, which has room for largest_plan bytes; returns its
// size.
std::size_t write_plan(const rule_drawer& drawer, const std::uint8_t* counts,
                       std::uint8_t* plan);

// log2 of drawer.fitting: the strength of each of the passwords in bits.
double fitting_bits(const rule_drawer& drawer);

// Whether `password` keeps `shape`'s sequence limit, and hits its sets.
bool keeps_sequence_limit(const rule_shape& shape, const char* password,
                          std::size_t length);
bool hits_every_set(const rule_shape& shape, const char* password,
                    std::size_t length);

// --- implementation ---

// The number of bits of `value` up to its highest one.
constexpr std::uint32_t bit_width_of(uint128 value) {
  const auto high = static_cast<std::uint64_t>(value >> 64U);
  return high != 0 ? 128U - static_cast<std::uint32_t>(std::countl_zero(high))
                   : static_cast<std::uint32_t>(
                         std::bit_width(static_cast<std::uint64_t>(value)));
}

// A uniform number below `total`, which has `bits` bits. Up to 64 bits,
// from two words by Lemire's multiply-and-shift, as uniform_index draws an
// index; beyond, that many random bits, drawn again while they reach it
// (fewer than two draws on average).
template <std::uniform_random_bit_generator G>
uint128 uniform_below(G& generator, uint128 total, std::uint32_t bits) {
  static_assert(word_bits<G>() == 32, "numbers are made of 32-bit words");
  constexpr std::uint32_t word_size = 32;
  const auto word = [&generator] {
    return static_cast<std::uint32_t>(generator() - G::min());
  };
  if (total <= 1) {
    return 0;
  }
  if (bits <= 2 * word_size) {
    const auto upper = static_cast<std::uint64_t>(total);
    const auto draw = [&word, upper] {
      const std::uint64_t wide = std::uint64_t{word()} << word_size | word();
      return static_cast<uint128>(wide) * upper;
    };
    uint128 product = draw();
    if (static_cast<std::uint64_t>(product) < upper) {
      const std::uint64_t threshold = (std::uint64_t{0} - upper) % upper;
      while (static_cast<std::uint64_t>(product) < threshold) {
        product = draw();
      }
    }
    return product >> 2 * word_size;
  }
  const uint128 mask = bits >= 128 ? ~uint128{0} : (uint128{1} << bits) - 1U;
  for (;;) {
    uint128 value = 0;
    for (std::uint32_t made = 0; made < bits; made += word_size) {
      value = value << word_size | word();
    }
    value &= mask;
    if (value < total) {
      return value;
    }
  }
}

namespace rule_drawing {

// A word for indices whose bounds multiply to `product`, below 2^32,
// rejected by draw_batch's rule, whose threshold, 2^32 mod product, is
// below the product: so the division that finds it is needed only when the
// low part of word * product falls below the product, once in thousands of
// words.
template <std::uniform_random_bit_generator G>
std::uint64_t draw_word_for(G& generator, std::uint64_t product) {
  constexpr std::uint64_t word_mask = 0xFFFFFFFFU;
  for (;;) {
    const auto word = static_cast<std::uint64_t>(generator() - G::min());
    const std::uint64_t low = (word * product) & word_mask;
    if (low >= product || low >= (std::uint64_t{1} << 32U) % product) {
      return word;
    }
  }
}

template <std::uniform_random_bit_generator G>
void draw_rejected(const rule_drawer& d, rule_draw_state& s, char* destination,
                   G& generator) {
  const bool letter_first = d.shape.letter_first;
  do {
    // A partial Fisher-Yates shuffle of the pool: pick i is the character
    // at place i after it. With a letter first the first pick is among
    // the letters, at the pool's start, and the swaps are undone after
    // each draw, so that they stay there.
    std::uint32_t i = 0;
    for (std::size_t b = 0; b < d.batch_count; ++b) {
      // In the high half, as draw_composed takes it.
      std::uint64_t word = draw_batch(generator, d.batches[b].indices) << 32U;
      for (const std::uint32_t end = i + d.batches[b].picks; i < end; ++i) {
        const std::uint32_t upper =
            letter_first && i == 0 ? d.letters : d.pool_size - i;
        const auto pick =
            i + static_cast<std::uint32_t>(take_index<64>(word, upper));
        const char picked = s.characters[pick];
        s.characters[pick] = s.characters[i];
        s.characters[i] = picked;
        destination[i] = picked;
        s.pick_from[i] = static_cast<std::uint8_t>(pick);
      }
    }
    if (letter_first) {
      for (std::uint32_t k = d.length; k-- > 0;) {
        const std::uint8_t from = s.pick_from[k];
        s.characters[k] = s.characters[from];
        s.characters[from] = destination[k];
      }
    }
  } while (!hits_every_set(d.shape, destination, d.length) ||
           !keeps_sequence_limit(d.shape, destination, d.length));
}

// Draws how many characters each class gives, and returns the plan of
// their draw: a count vector of the table's, or class by class.
template <std::uniform_random_bit_generator G>
const std::uint8_t* draw_plan(const rule_drawer& d, rule_draw_state& s,
                              G& generator);

template <std::uniform_random_bit_generator G>
void draw_composed(const rule_drawer& d, rule_draw_state& s, char* destination,
                   G& generator) {
  // In locals: a store of a character may alias any field of the drawer.
  const std::uint32_t n = d.length;
  char* const pool = s.characters.data();
  do {
    // Each character takes two indices: a step of a Fisher-Yates shuffle
    // of its class, stopped after the characters the class gives, picks
    // it, and a step of an inside-out shuffle of the password puts it
    // among the places so far. With a letter first the letter classes come
    // first, and the characters after them take any place but the first,
    // so that a uniform letter of those picked stays there (as
    // compose_into does it).
    const std::uint8_t* const plan = draw_plan(d, s, generator);
    const std::uint32_t letters = plan[0];
    const std::uint8_t* const pick_from = plan + 2;
    const std::uint8_t* const pick_bound = pick_from + n;
    const std::uint8_t* batch = pick_bound + n;
    for (std::uint32_t k = 0, b = plan[1]; b > 0; --b, batch += 5) {
      const std::uint64_t product =
          std::uint64_t{batch[1]} | std::uint64_t{batch[2]} << 8U |
          std::uint64_t{batch[3]} << 16U | std::uint64_t{batch[4]} << 24U;
      // The word in the high half, as compose_into takes its indices: one
      // multiplication each, the index in its high part and the rest in
      // its low part.
      std::uint64_t word = draw_word_for(generator, product) << 32U;
      for (const std::uint32_t end = k + batch[0]; k < end; ++k) {
        char* const from = pool + pick_from[k];
        const auto pick =
            static_cast<std::uint32_t>(take_index<64>(word, pick_bound[k]));
        const std::uint32_t places = k < letters ? k + 1 : k;
        const std::uint32_t place =
            k + 1 - places +
            static_cast<std::uint32_t>(take_index<64>(word, places));
        const char picked = from[pick];
        from[pick] = from[0];
        from[0] = picked;
        destination[k] = destination[place];
        destination[place] = picked;
      }
    }
  } while (!keeps_sequence_limit(d.shape, destination, n));
}

// The completions of a class-by-class draw: how many ways the classes
// from j on give m characters that hit the required sets of `unmet`, and
// those ways weighed by their letters.
struct completions {
  uint128 ways;
  uint128 letters;
};
completions completions_of(const rule_drawer& d, std::uint32_t j,
                           std::uint32_t m, std::uint32_t unmet);

template <std::uniform_random_bit_generator G>
const std::uint8_t* draw_plan(const rule_drawer& d, rule_draw_state& s,
                              G& generator) {
  if (d.method == draw_method::composition) {
    const uint128 drawn =
        uniform_below(generator, d.weight_total, d.total_bits);
    // The first vector whose running total passes the draw, from the first
    // one that passes the start of the draw's range.
    std::uint32_t low =
        d.guide[static_cast<std::size_t>(drawn >> d.guide_shift)];
    while (d.weights_so_far[low] <= drawn) {
      ++low;
    }
    if (d.planned) {
      return d.plans.data() + d.plan_start[low];
    }
    write_plan(d, d.counts.data() + std::size_t{low} * d.class_count,
               s.plan.data());
    return s.plan.data();
  }
  // Each class's count in proportion to C(size, count) times the ways the
  // later classes complete it (and with a letter first, the letters of
  // the whole, of which one goes first).
  std::uint32_t m = d.length;
  std::uint32_t unmet = (1U << d.shape.required_count) - 1U;
  std::uint32_t letters = 0;
  for (std::uint32_t c = 0; c < d.class_count; ++c) {
    std::array<uint128, most_pool_characters + 1> weight{};
    uint128 total = 0;
    const std::uint32_t size = d.class_size[c];
    for (std::uint32_t taken = 0; taken <= size && taken <= m; ++taken) {
      const std::uint32_t left =
          taken > 0 ? unmet & ~std::uint32_t{d.class_sets[c]} : unmet;
      const completions rest = completions_of(d, c + 1, m - taken, left);
      uint128 ways = rest.ways;
      if (d.shape.letter_first) {
        const std::uint32_t so_far =
            letters + (d.class_of_letters[c] ? taken : 0);
        ways = rest.ways * so_far + rest.letters;
      }
      weight[taken] = binomial(size, taken) * ways;
      total += weight[taken];
    }
    uint128 drawn = uniform_below(generator, total, bit_width_of(total));
    std::uint32_t taken = 0;
    while (drawn >= weight[taken]) {
      drawn -= weight[taken];
      ++taken;
    }
    s.class_counts[c] = static_cast<std::uint8_t>(taken);
    unmet = taken > 0 ? unmet & ~std::uint32_t{d.class_sets[c]} : unmet;
    letters += d.class_of_letters[c] ? taken : 0;
    m -= taken;
  }
  write_plan(d, s.class_counts.data(), s.plan.data());
  return s.plan.data();
}

}  // namespace rule_drawing

template <std::uniform_random_bit_generator G>
void draw_fitting(const rule_drawer& drawer, rule_draw_state& state,
                  char* destination, G& generator) {
  if (drawer.method == draw_method::rejection) {
    rule_drawing::draw_rejected(drawer, state, destination, generator);
  } else {
    rule_drawing::draw_composed(drawer, state, destination, generator);
  }
}

}  // namespace passmint

#endif  // PASSMINT_COMPOSITION_RULE_DRAW_H_
