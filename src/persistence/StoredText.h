// The text steps of a stored save block, after serialization: standard
// Base64, the keyed scramble over UTF-16 code units, and the URL escape that
// makes the result plain ASCII. Each step has its inverse for reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class StoredText {
 public:
  // RFC 4648 alphabet with '=' padding and no line breaks.
  static std::string Base64Encode(const std::vector<uint8_t>& bytes);
  // Strict: only the alphabet, a length that is a multiple of 4, padding only
  // at the end. False (and *error) on anything else.
  static bool Base64Decode(std::string_view text, std::vector<uint8_t>* bytes, std::string* error);

  // XORs the chosen positions with the key (its own inverse). Below
  // `iterationLimit` characters every position is scrambled; longer texts use
  // the step length / limit and length / step positions from index 0.
  // Preconditions (checked by the codec's settings): key not empty, limit >= 1.
  static void Scramble(std::u16string& text, std::u16string_view key, int32_t iterationLimit);
  // The positions Scramble touches, as (step, count).
  static void ScrambleSpan(size_t length, int32_t iterationLimit, size_t* step, size_t* count);

  // UTF-8 encode, then: space -> '+'; bytes below 0x20, above 0x7E and the
  // reserved characters -> "%xx" (lower-case hex); every other byte as is.
  // False on a lone surrogate (it has no UTF-8 form).
  static bool UrlEscape(std::u16string_view text, std::string* escaped, std::string* error);
  // '+' -> space, "%xx" -> that byte, then strict UTF-8 decode.
  static bool UrlUnescape(std::string_view escaped, std::u16string* text, std::string* error);

  // Strict UTF-8 <-> UTF-16 (no lone surrogates, no overlong forms).
  static bool Utf8ToUtf16(std::string_view utf8, std::u16string* out, std::string* error);
  static bool Utf16ToUtf8(std::u16string_view utf16, std::string* out, std::string* error);
};
