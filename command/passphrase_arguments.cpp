// SPDX-License-Identifier: ISC
// Judges what --word-list and --max-length give passphrases: the file's
// name, the length, and whether any passphrase fits in it.
#include <array>
#include <cstdint>

#include "command/given_arguments.h"
#include "text/number.h"

namespace passmint {

command_request checked_word_choice(command_request request,
                                    const given_arguments& given) {
  const given_option& list = given_for(given, option_id::word_list);
  if (list.given) {
    if (list.value.empty()) {
      return refusal(usage_error::needs_value, "--word-list",
                     option_of(option_id::word_list).needs);
    }
    request.word_list_file = list.value;
  }
  const given_option& limit = given_for(given, option_id::length_limit);
  if (!limit.given) {
    return request;
  }
  const whole_number number = read_number(limit.value);
  if (!number.is_number) {
    return refusal(usage_error::max_length_not_a_number, limit.value);
  }
  if (number.negative || number.magnitude == 0) {
    return refusal(usage_error::max_length_below_one, limit.value);
  }
  // A limit beyond any passphrase's length limits nothing, as the largest
  // one would.
  request.max_length = number.too_large ? SIZE_MAX : number.magnitude;
  // A list of the user's is judged once it is read.
  return list.given ? request : checked_shortest(request);
}

command_request checked_shortest(command_request request) {
  const std::size_t shortest = shortest_passphrase(request.passphrase);
  if (request.max_length >= shortest) {
    return request;
  }
  const std::array<std::size_t, 3> numbers = {
      request.max_length, static_cast<std::size_t>(request.passphrase.words),
      shortest};
  return numbered_refusal(usage_error::max_length_too_short, numbers);
}

}  // namespace passmint
