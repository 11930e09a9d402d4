// SPDX-License-Identifier: ISC
#ifndef PASSMINT_DIALOGUE_DIALOGUE_H_
#define PASSMINT_DIALOGUE_DIALOGUE_H_

#include <string_view>

#include "composition/keystream_generator.h"
#include "io/buffered_io.h"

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

// A length accepted by ask_length, or 0 and how the last read went.
struct length_answer {
  int length = 0;
  read_status last = read_status::line;
};

// Asks for a length until an answer from 6 to 50 arrives, or until input
// ends, is interrupted or fails at a prompt where the dialogue cannot go
// on, or output fails.
length_answer ask_length(line_reader& in, output_channel& out);

// Runs request cycles until the user declines another password or the
// dialogue cannot go on; passwords are drawn from `generator`. Ends as
// succeeded when the user declined or input ended; as interrupted when the
// user interrupted a wait the dialogue has no answer for; as failed when a
// write failed, or a read failed anywhere, even at the re-entry prompt,
// where the dialogue answers it and goes on (a failed write is named
// first: a read error that may follow it is only its consequence).
outcome run_dialogue(line_reader& in, output_channel& out,
                     keystream_generator& generator);

}  // namespace passmint

#endif  // PASSMINT_DIALOGUE_DIALOGUE_H_
