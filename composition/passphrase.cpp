// SPDX-License-Identifier: ISC
#include "composition/passphrase.h"

namespace passmint {

separator_problem check_separator(std::string_view separator) {
  if (separator.size() > max_separator_length) {
    return separator_problem::too_long;
  }
  for (const char c : separator) {
    if (c < ' ' || c > '~') {
      return separator_problem::not_printable;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      return separator_problem::letter;
    }
  }
  return separator_problem::none;
}

}  // namespace passmint
