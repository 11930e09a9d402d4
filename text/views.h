// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TEXT_VIEWS_H_
#define PASSMINT_TEXT_VIEWS_H_

// Parts of text without range checks that throw. string_view's own
// substr, copy, starts_with and ends_with check their range and, when a
// build does not inline them away (a Debug build), call into the C++
// run-time library, which the program is linked without.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace passmint {

// `text` from byte `start` on, for at most `size` bytes; empty when `start`
// is past the end.
constexpr std::string_view part_of(std::string_view text, std::size_t start,
                                   std::size_t size = std::string_view::npos) {
  text.remove_prefix(start < text.size() ? start : text.size());
  return {text.data(), size < text.size() ? size : text.size()};
}

// Whether `text` begins with `prefix`.
inline bool begins_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace passmint

#endif  // PASSMINT_TEXT_VIEWS_H_
