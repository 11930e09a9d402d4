// SPDX-License-Identifier: ISC
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "command/command.h"
#include "composition/keystream_generator.h"
#include "composition/length.h"
#include "composition/password.h"
#include "composition/rule_draw.h"
#include "composition/rule_text.h"
#include "composition/uniform_index.h"
#include "composition/word_list_reader.h"
#include "dialogue/dialogue.h"
#include "io/buffered_io.h"
#include "tests/test_support.h"

namespace passmint {
namespace {

// Keyed from the system in main(), as the program's own generator is.
std::optional<keystream_generator> system_generator;

// Passes draws through to another generator and counts them, so the cost of
// composing a password can be set against the draws it consumes.
struct counting_generator {
  using result_type = keystream_generator::result_type;

  keystream_generator* inner = nullptr;
  std::uint64_t draws = 0;

  static constexpr result_type min() { return keystream_generator::min(); }
  static constexpr result_type max() { return keystream_generator::max(); }
  result_type operator()() {
    ++draws;
    return (*inner)();
  }
};

void compose_with_system_generator(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const password_text password = compose_password(n, *system_generator);
    benchmark::DoNotOptimize(password.characters.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(compose_with_system_generator)->Arg(6)->Arg(12)->Arg(50);

void compose_with_numbered_key(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  keystream_generator generator{numbered_key(1)};
  for (auto _ : state) {
    const password_text password = compose_password(n, generator);
    benchmark::DoNotOptimize(password.characters.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(compose_with_numbered_key)->Arg(6)->Arg(12)->Arg(50);

// One 32-bit word from the generator, refills included on average.
void generator_draw(benchmark::State& state) {
  keystream_generator& generator = *system_generator;
  for (auto _ : state) {
    benchmark::DoNotOptimize(generator());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(generator_draw);

// One unbiased index below `upper`: a draw plus the multiply and the rare
// rejection.
void uniform_index_draw(benchmark::State& state) {
  const auto upper = static_cast<std::uint32_t>(state.range(0));
  keystream_generator& generator = *system_generator;
  for (auto _ : state) {
    benchmark::DoNotOptimize(uniform_index(generator, upper));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(uniform_index_draw)->Arg(10)->Arg(32)->Arg(50);

using steady = std::chrono::steady_clock;

double nanoseconds_since(steady::time_point start) {
  return std::chrono::duration<double, std::nano>(steady::now() - start)
      .count();
}

// compose_password(n) set against the generator draws it consumes: the
// draws are counted once through a counting generator, then the loop times
// whole compositions and, after it, the same number of bare draws.
// "cost_relative_to_draws" is (time of a composition) / (time of its draws);
// 1 would mean composing costs nothing beyond drawing.
void compose_relative_to_draws(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  keystream_generator& generator = *system_generator;

  constexpr int counted_passwords = 10000;
  counting_generator counter{&generator};
  for (int i = 0; i < counted_passwords; ++i) {
    const password_text password = compose_password(n, counter);
    benchmark::DoNotOptimize(password.characters.data());
  }
  const double draws_per_password =
      static_cast<double>(counter.draws) / counted_passwords;

  const steady::time_point compose_start = steady::now();
  for (auto _ : state) {
    const password_text password = compose_password(n, generator);
    benchmark::DoNotOptimize(password.characters.data());
  }
  const double compose_ns = nanoseconds_since(compose_start);

  // The benchmark's own timer has stopped with the loop.
  const auto draws = static_cast<std::uint64_t>(
      draws_per_password * static_cast<double>(state.iterations()));
  const steady::time_point draw_start = steady::now();
  for (std::uint64_t i = 0; i < draws; ++i) {
    benchmark::DoNotOptimize(generator());
  }
  const double draw_ns = nanoseconds_since(draw_start);

  state.counters["draws_per_password"] = draws_per_password;
  state.counters["ns_per_draw"] = draw_ns / static_cast<double>(draws);
  state.counters["cost_relative_to_draws"] = compose_ns / draw_ns;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(compose_relative_to_draws)->Arg(12);

void classify_short_answer(benchmark::State& state) {
  constexpr std::string_view answer = "12";
  for (auto _ : state) {
    benchmark::DoNotOptimize(classify_length(answer));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(classify_short_answer);

// A 1 MB answer fed in the pieces the line reader hands over (its 32 KiB
// buffer), so every byte goes through the classifier. Each line keeps the
// classifier busy to its end: white space, or digits of one script.
void classify_long_line(benchmark::State& state, std::string_view unit) {
  constexpr std::size_t line_size = 1 << 20;
  std::string line;
  while (line.size() + unit.size() <= line_size) {
    line += unit;
  }
  for (auto _ : state) {
    number_reader reader;
    std::string_view rest = line;
    while (!rest.empty()) {
      const std::string_view piece = rest.substr(0, console_buffer_size);
      read_more(reader, piece);
      rest.remove_prefix(piece.size());
    }
    benchmark::DoNotOptimize(number_so_far(reader));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
}
BENCHMARK_CAPTURE(classify_long_line, ascii_spaces, " ");
BENCHMARK_CAPTURE(classify_long_line, ascii_digits, "7");
// U+0667 ARABIC-INDIC DIGIT SEVEN: two UTF-8 bytes; its run's zero is found
// once and then remembered.
BENCHMARK_CAPTURE(classify_long_line, arabic_indic_digits, "\xd9\xa7");
// U+1D7FF MATHEMATICAL MONOSPACE DIGIT NINE: four UTF-8 bytes, and the
// longest walk back to a run's start (49 code points), once.
BENCHMARK_CAPTURE(classify_long_line, mathematical_digits, "\xf0\x9d\x9f\xbf");
// U+1D7FF and U+1D7CE MATHEMATICAL BOLD DIGIT ZERO by turns: digits of two
// runs of ten, the last and the first of one stretch of fifty.
BENCHMARK_CAPTURE(classify_long_line, alternating_mathematical_digits,
                  "\xf0\x9d\x9f\xbf\xf0\x9d\x9f\x8e");
// U+3000 IDEOGRAPHIC SPACE: three UTF-8 bytes of white space.
BENCHMARK_CAPTURE(classify_long_line, ideographic_spaces, "\xe3\x80\x80");

// The whole dialogue per password, as a piped run does it: the answers
// "12" and "y" from memory, the output written to /dev/null. Set against
// compose_with_system_generator/12, it shows what the prompts, the answer
// parsing and the writes add to composing.
void dialogue_per_password(benchmark::State& state) {
  constexpr int passwords = 1000;
  std::string answers;
  for (int i = 1; i < passwords; ++i) {
    answers += "12\ny\n";
  }
  answers += "12\nn\n";
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  // Each holds a 32 KiB buffer: kept off the benchmark thread's stack.
  const auto in = std::make_unique<line_reader>();
  const auto out = std::make_unique<output_channel>();
  open_writer(*out, null_fd);
  for (auto _ : state) {
    open_reader(*in, answers);
    benchmark::DoNotOptimize(run_dialogue(*in, *out, *system_generator));
  }
  close(null_fd);
  state.SetItemsProcessed(state.iterations() * passwords);
}
BENCHMARK(dialogue_per_password);

// The command's stream per password, as `passmint -n COUNT 12` makes it:
// compose straight into the output buffer, from pools set up once a buffer,
// and write to /dev/null a buffer at a time. Set against
// compose_with_system_generator/12 (fresh pools for each password), it
// shows what the stream saves.
void stream_per_password(benchmark::State& state) {
  constexpr std::uint64_t passwords = 1000;
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  command_request request;
  request.action = command_action::passwords;
  request.length = 12;
  request.count = passwords;
  const auto out = std::make_unique<output_channel>();
  open_writer(*out, null_fd);
  static const fitted_rules no_rules;  // large; the request asks for none
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        write_passwords(request, no_rules, *out, *system_generator));
  }
  close(null_fd);
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(passwords));
}
BENCHMARK(stream_per_password);

// The command's stream of passphrases per passphrase: of six words
// (`passmint -w 6 -n COUNT`) from the built-in list or from a user's list
// of as many words, read as --word-list reads one: Cyrillic words of four
// letters (8 bytes, the built-in ones have 3 to 9), which should cost the
// same; and of four words (`passmint -w 4 -n COUNT`), any or only those of
// at most 20 characters (`--max-length=20`), which are drawn by their
// words' lengths.
void passphrase_stream(benchmark::State& state, int words, bool user_list,
                       std::size_t max_length) {
  constexpr std::uint64_t passphrases = 1000;
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  command_request request;
  request.action = command_action::passphrases;
  request.passphrase = {words};
  request.count = passphrases;
  static word_list_reading reading;
  if (user_list) {
    const std::string_view letters[] = {"а", "б", "в", "г", "д", "е", "ж",
                                        "з", "и", "к", "л", "м", "н", "о",
                                        "п", "р", "с", "т", "у", "ф"};
    std::string text;
    std::uint32_t count = 0;
    for (const std::string_view a : letters) {
      for (const std::string_view b : letters) {
        for (const std::string_view c : letters) {
          for (const std::string_view d : letters) {
            if (count++ < built_in_word_count) {
              text.append(a).append(b).append(c).append(d) += '\n';
            }
          }
        }
      }
    }
    reading = read_word_list(text, request.passphrase);
    if (reading.problem != word_list_problem::none ||
        reading.list.count != built_in_word_count) {
      state.SkipWithError("the user list cannot be read");
      return;
    }
    request.passphrase.list = &reading.list;
  }
  if (max_length != 0) {
    request.max_length = max_length;
    request.passphrase.fitting =
        fit_passphrases(request.passphrase, max_length).table;
  }
  const auto out = std::make_unique<output_channel>();
  open_writer(*out, null_fd);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        write_passphrases(request, *out, *system_generator));
  }
  close(null_fd);
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(passphrases));
}
BENCHMARK_CAPTURE(passphrase_stream, built_in_list, 6, false, 0);
BENCHMARK_CAPTURE(passphrase_stream, user_list, 6, true, 0);
BENCHMARK_CAPTURE(passphrase_stream, four_words, 4, false, 0);
BENCHMARK_CAPTURE(passphrase_stream, four_words_within_20, 4, false, 20);

// The default composer's stream at 16 characters, as `passmint -n COUNT
// 16` composes it (pools set up once), without the writes: what a stream
// fitted to a rule is set against.
void compose_into_16(benchmark::State& state) {
  password_pools pools(16);
  std::array<char, max_length> line{};
  for (auto _ : state) {
    compose_into(pools, line.data(), *system_generator);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(compose_into_16);

// The rule of the list's hardest entry, ubisoft.com, whose draws fit only
// 18 % of the time: passwords of 16 characters drawn in a stream from a
// drawer prepared once, as the command would.
constexpr std::string_view hardest_site_rules =
    "minlength: 8; maxlength: 16; required: lower; required: upper; "
    "required: digit; required: [-]; required: [!@#$%^&*()+];";

void rules_stream(benchmark::State& state, std::string_view text, int n,
                  draw_method method) {
  static rule_drawer drawer;  // too large for the stack
  parsed_rule rule;
  if (!parse_rule(text, rule).empty() ||
      !prepare_drawer(drawer, rule, n, method).empty()) {
    state.SkipWithError("the rule does not serve");
    return;
  }
  std::array<char, most_pool_characters> line{};
  rule_draw_state drawn(drawer);
  for (auto _ : state) {
    draw_fitting(drawer, drawn, line.data(), *system_generator);
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["acceptance"] = drawer.acceptance;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(rules_stream, hardest_site_fastest, hardest_site_rules, 16,
                  draw_method::fastest);
BENCHMARK_CAPTURE(rules_stream, hardest_site_rejection, hardest_site_rules, 16,
                  draw_method::rejection);
BENCHMARK_CAPTURE(rules_stream, hardest_site_class_by_class, hardest_site_rules,
                  16, draw_method::class_by_class);
BENCHMARK_CAPTURE(rules_stream, no_symbols_20, no_symbols_rules, 20,
                  draw_method::fastest);

// A user's rule that rejection would fit once in about 10^9 draws: the
// first password of a run, from the rule's text to the password, parsing,
// counting and preparing included.
void rules_first_password(benchmark::State& state, std::string_view text,
                          int n) {
  static rule_drawer drawer;
  std::array<char, most_pool_characters> line{};
  for (auto _ : state) {
    parsed_rule rule;
    if (!parse_rule(text, rule).empty() ||
        !prepare_drawer(drawer, rule, n).empty()) {
      state.SkipWithError("the rule does not serve");
      return;
    }
    rule_draw_state drawn(drawer);
    draw_fitting(drawer, drawn, line.data(), *system_generator);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(rules_first_password, six_single_characters,
                  "required: [a]; required: [b]; required: [c]; "
                  "required: [d]; required: [e]; required: [f]; "
                  "allowed: ascii-printable",
                  6);
BENCHMARK_CAPTURE(rules_first_password, hardest_site, hardest_site_rules, 16);
BENCHMARK_CAPTURE(rules_first_password, sequences_at_64,
                  "max-consecutive: 2; required: lower; required: upper; "
                  "required: digit; required: special",
                  64);

}  // namespace
}  // namespace passmint

int main(int argc, char** argv) {
  if (!passmint::seed_generator(passmint::system_generator).what.empty()) {
    std::fputs("passmint_benchmarks: cannot seed the generator\n", stderr);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  passmint::system_generator.reset();
  return 0;
}
