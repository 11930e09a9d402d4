// SPDX-License-Identifier: ISC
#include "text/code_points.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/unicode_reference.h"

namespace passmint {
namespace {

using reference::code_point_count;
using reference::encode;
using reference::is_scalar_value;
static_assert(reference::not_decoded == no_code_point);

// Every code point's White_Space and decimal digit value, as the program
// derives them from utf8proc's categories, against the Unicode Character
// Database of the same version; the digit value also as the number reader
// asks for it, remembering the stretch of the code point before, upwards
// (so entering each stretch at its start, and leaving it past its end) and
// downwards (entering at its end, leaving below its start).
TEST(CodePoints, FollowTheUnicodeCharacterDatabase) {
  const reference::unicode_data database =
      reference::load_unicode_data(PASSMINT_UNICODE_DATA_DIR);
  ASSERT_TRUE(database.loaded)
      << "cannot read the Unicode data in " << PASSMINT_UNICODE_DATA_DIR;
  ASSERT_EQ(database.version, unicode_version())
      << "the database and the library describe different Unicode versions";
  int mismatches = 0;
  constexpr int shown = 10;
  digit_stretch upwards;
  digit_stretch downwards;
  for (char32_t c = 0; c < code_point_count; ++c) {
    const bool space = is_white_space(c);
    const int digit = decimal_digit_value(c);
    const int going_up = decimal_digit_value(c, upwards);
    const char32_t mirror = code_point_count - 1 - c;
    const int going_down = decimal_digit_value(mirror, downwards);
    if (space != database.white_space[c] || digit != database.decimal[c] ||
        going_up != digit || going_down != database.decimal[mirror]) {
      if (++mismatches <= shown) {
        ADD_FAILURE() << std::hex << "U+" << static_cast<std::uint32_t>(c)
                      << ": white space " << space << ", digit " << std::dec
                      << digit << " (" << going_up << " remembering a stretch)"
                      << "; the database says " << database.white_space[c]
                      << ", " << int{database.decimal[c]} << std::hex << "; U+"
                      << static_cast<std::uint32_t>(mirror)
                      << " remembering downwards: " << std::dec << going_down
                      << ", the database: " << int{database.decimal[mirror]};
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(CodePoints, EncodeAndDecodeEveryScalarValue) {
  for (char32_t c = 0; c < code_point_count; ++c) {
    if (!is_scalar_value(c)) {
      continue;
    }
    const std::string bytes = encode(c);
    ASSERT_EQ(utf8_sequence_size(static_cast<unsigned char>(bytes[0])),
              bytes.size())
        << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(decode_utf8(bytes), c)
        << std::hex << static_cast<std::uint32_t>(c);
    std::array<char, 4> encoded{};
    const std::size_t size = encode_utf8(c, encoded.data());
    ASSERT_EQ(std::string_view(encoded.data(), size), bytes)
        << std::hex << static_cast<std::uint32_t>(c);
  }
}

// Sequences of one to four bytes: any first byte, then bytes from each edge
// of the ranges that well-formed UTF-8 allows after a lead (overlong forms,
// surrogates, the end of Unicode, stray and missing continuation bytes).
TEST(CodePoints, DecodeOnlyWellFormedSequences) {
  constexpr std::array<unsigned char, 14> later_bytes = {
      0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
      0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF4, 0xFF};
  std::string bytes;
  const auto check = [&bytes] {
    ASSERT_EQ(decode_utf8(bytes), reference::decode(bytes))
        << "bytes of size " << bytes.size() << " starting "
        << static_cast<int>(static_cast<unsigned char>(bytes[0]));
  };
  for (int lead = 0; lead < 256; ++lead) {
    bytes.assign(1, static_cast<char>(lead));
    check();
    for (const unsigned char second : later_bytes) {
      bytes.resize(2);
      bytes[1] = static_cast<char>(second);
      check();
      for (const unsigned char third : later_bytes) {
        bytes.resize(3);
        bytes[2] = static_cast<char>(third);
        check();
        for (const unsigned char fourth : later_bytes) {
          bytes.resize(4);
          bytes[3] = static_cast<char>(fourth);
          check();
        }
      }
    }
  }
}

}  // namespace
}  // namespace passmint
