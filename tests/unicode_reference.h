// SPDX-License-Identifier: ISC
#ifndef PASSMINT_TESTS_UNICODE_REFERENCE_H_
#define PASSMINT_TESTS_UNICODE_REFERENCE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace passmint::reference {

inline constexpr char32_t code_point_count = U'\U0010FFFF' + 1;

// The two character properties passmint reads, taken straight from the
// Unicode Character Database's own text files (Debian's unicode-data), so
// they are an oracle independent of the library the program asks.
struct unicode_data {
  std::string version;               // "15.0.0", from PropList.txt
  std::vector<bool> white_space;     // indexed by code point
  std::vector<std::int8_t> decimal;  // Numeric_Type=Decimal value, or -1
  bool loaded = false;
};

// What decode gives for bytes that encode no code point.
inline constexpr char32_t not_decoded = code_point_count;

// The shortest UTF-8 form of a Unicode scalar value.
inline std::string encode(char32_t c) {
  const auto byte = [](char32_t bits) {
    return static_cast<char>(static_cast<unsigned char>(bits));
  };
  if (c < 0x80) {
    return {byte(c)};
  }
  if (c < 0x800) {
    return {byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F))};
  }
  if (c < 0x10000) {
    return {byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)),
            byte(0x80 | (c & 0x3F))};
  }
  return {byte(0xF0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3F)),
          byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F))};
}

inline bool is_scalar_value(char32_t c) {
  constexpr char32_t first_surrogate = 0xD800;
  constexpr char32_t last_surrogate = 0xDFFF;
  return c < code_point_count && (c < first_surrogate || c > last_surrogate);
}

// How many bytes a sequence led by `lead` has by its bit pattern (0xxxxxxx,
// 110xxxxx, 1110xxxx, 11110xxx), or 0 for any other byte.
inline std::size_t announced_size(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    return 2;
  }
  if ((lead & 0xF0) == 0xE0) {
    return 3;
  }
  if ((lead & 0xF8) == 0xF0) {
    return 4;
  }
  return 0;
}

// What a byte sequence encodes, found the slow way: gather the payload bits
// the lead byte's pattern announces, then accept the result only when it is
// a scalar value whose shortest form is exactly these bytes.
inline char32_t decode(std::string_view bytes) {
  if (bytes.empty()) {
    return not_decoded;
  }
  const std::size_t size = announced_size(static_cast<unsigned char>(bytes[0]));
  if (size == 0 || bytes.size() != size) {
    return not_decoded;
  }
  constexpr std::array<unsigned char, 5> lead_payload = {0, 0x7F, 0x1F, 0x0F,
                                                         0x07};
  char32_t c = static_cast<unsigned char>(bytes[0]) & lead_payload[size];
  for (std::size_t i = 1; i < size; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  return is_scalar_value(c) && encode(c) == bytes ? c : not_decoded;
}

namespace detail {

inline std::string_view trim(std::string_view field) {
  constexpr std::string_view blanks = " \t";
  const auto first = field.find_first_not_of(blanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return field.substr(first, field.find_last_not_of(blanks) - first + 1);
}

inline char32_t hex_code_point(std::string_view digits) {
  return static_cast<char32_t>(std::stoul(std::string(digits), nullptr, 16));
}

// The fields of one data line, without its comment.
inline std::vector<std::string_view> fields(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> result;
  while (!line.empty()) {
    const auto end = line.find(';');
    result.push_back(trim(line.substr(0, end)));
    if (end == std::string_view::npos) {
      break;
    }
    line.remove_prefix(end + 1);
  }
  return result;
}

}  // namespace detail

// Reads PropList.txt (White_Space) and UnicodeData.txt (the decimal digit
// field) from `directory`; `loaded` is false when either cannot be read.
inline unicode_data load_unicode_data(const std::string& directory) {
  unicode_data data;
  data.white_space.assign(code_point_count, false);
  data.decimal.assign(code_point_count, -1);

  std::ifstream properties(directory + "/PropList.txt");
  std::ifstream characters(directory + "/UnicodeData.txt");
  if (!properties || !characters) {
    return data;
  }
  std::string line;
  constexpr std::string_view version_prefix = "# PropList-";
  constexpr std::string_view version_suffix = ".txt";
  if (std::getline(properties, line) && line.starts_with(version_prefix) &&
      line.ends_with(version_suffix)) {
    data.version =
        line.substr(version_prefix.size(), line.size() - version_prefix.size() -
                                               version_suffix.size());
  }
  while (std::getline(properties, line)) {
    const auto row = detail::fields(line);
    if (row.size() < 2 || row[1] != "White_Space") {
      continue;
    }
    const auto dots = row[0].find("..");
    const char32_t first = detail::hex_code_point(row[0].substr(0, dots));
    const char32_t last = dots == std::string_view::npos
                              ? first
                              : detail::hex_code_point(row[0].substr(dots + 2));
    for (char32_t c = first; c <= last; ++c) {
      data.white_space[c] = true;
    }
  }
  constexpr std::size_t decimal_field = 6;
  while (std::getline(characters, line)) {
    const auto row = detail::fields(line);
    if (row.size() > decimal_field && !row[decimal_field].empty()) {
      data.decimal[detail::hex_code_point(row[0])] =
          static_cast<std::int8_t>(std::stoi(std::string(row[decimal_field])));
    }
  }
  data.loaded = true;
  return data;
}

}  // namespace passmint::reference

#endif  // PASSMINT_TESTS_UNICODE_REFERENCE_H_
