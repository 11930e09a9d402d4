// SPDX-License-Identifier: ISC
#ifndef PASSMINT_DIALOGUE_DIALOGUE_H_
#define PASSMINT_DIALOGUE_DIALOGUE_H_

#include <optional>
#include <string_view>

#include "composition/keystream_generator.h"
#include "text/buffered_io.h"

namespace passmint {

inline constexpr std::string_view length_prompt =
    "how many character's for the password between 6 to 50 ? :  ";
inline constexpr std::string_view below_minimum_refusal =
    "you need at least 6 character's";
inline constexpr std::string_view above_maximum_refusal =
    "you can have at most 50 characters";
inline constexpr std::string_view reentry_prompt =
    "please enter a number again:  ";
inline constexpr std::string_view not_a_number_refusal =
    "please enter numbers only";
inline constexpr std::string_view after_not_a_number_prompt =
    "how many characters for the password? :  ";
inline constexpr std::string_view password_label = "Your password is :  ";
inline constexpr std::string_view repeat_question =
    "-> do you want to perform another password? (y/n)";
inline constexpr std::string_view farewell = "program exited";

// Why a dialogue stopped.
enum class dialogue_end {
  declined,       // the repeat question was answered "n" or "N"
  input_ended,    // standard input ended at a prompt that cannot go on
  interrupted,    // the user interrupted at such a prompt
  input_failed,   // reading the input failed, at any prompt
  output_failed,  // the output could not be written
};

// A length accepted by ask_length, or why none will come.
struct length_answer {
  int length = 0;
  std::optional<dialogue_end> stop;
};

// Asks for a length until an answer from 6 to 50 arrives.
length_answer ask_length(line_reader& in, output_channel& out);

// Runs request cycles until the user declines another password or the
// dialogue cannot go on; passwords are drawn from `generator`.
dialogue_end run_dialogue(line_reader& in, output_channel& out,
                          keystream_generator& generator);

}  // namespace passmint

#endif  // PASSMINT_DIALOGUE_DIALOGUE_H_
