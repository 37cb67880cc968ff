/*
 * Holds the text conversions between a byte stream and a printable ASCII string. Base64 turns
 * bytes into characters, Scramble XORs some of them with a key, and UrlEscape converts the result
 * to UTF-8 and escapes what is not plain ASCII; the decoding functions are the inverses. The
 * functions keep no state, so a round trip depends only on passing the same key and iteration
 * limit. Malformed input to a fallible conversion gives false and an error, in most cases with the
 * position.
 */
#include "persistence/StoredText.h"

#include <cstring>

namespace {

// A character's position is its 6-bit value; Base64Value computes the same mapping backwards, so
// the two must agree.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// For example 'a' gives 26 and '0' gives 52. '=' gives -1 like any foreign character, so the
// decoder has to handle padding before calling this.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsReserved(uint8_t byte) {
  static constexpr char kReserved[] = "@&;:<>=?'/\\!#%+$,{}|^[]\"`";
  // strchr also finds the terminating zero, so without the first test a zero byte would count as
  // reserved.
  return byte != 0 && std::strchr(kReserved, byte) != nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string StoredText::Base64Encode(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Three bytes become four 6-bit values: 4D 61 6E splits into 19, 22, 5, 46 and gives "TWFu". One
  // or two left-over bytes are padded with zero bits and '=', so 4D alone gives "TQ==".
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (bytes.size() - i == 1) {
    const uint32_t v = uint32_t{bytes[i]} << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (bytes.size() - i == 2) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

bool StoredText::Base64Decode(std::string_view text, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  if (text.size() % 4 != 0) {
    *error = "Base64 text length " + std::to_string(text.size()) + " is not a multiple of 4";
    return false;
  }
  bytes->reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only as the third or fourth character of the last group; anywhere else '='
      // falls through and is rejected as invalid.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      v[k] = Base64Value(c);
      // The padding test refuses a character after '=', as in "TQ=A".
      if (v[k] < 0 || padding > 0) {
        *error = "invalid Base64 character at " + std::to_string(i + k);
        return false;
      }
    }
    const uint32_t bits = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    bytes->push_back(static_cast<uint8_t>(bits >> 16));
    // Each '=' stands for one byte fewer: "TQ==" has padding 2 and yields just 4D.
    if (padding < 2) bytes->push_back(static_cast<uint8_t>(bits >> 8));
    if (padding < 1) bytes->push_back(static_cast<uint8_t>(bits));
  }
  return true;
}

// Spreads the changes over the whole text. Length 1203 with limit 500 gives step 2 and count 601;
// length 999 gives step 1 and count 999, so the count can exceed the limit. An empty text gives
// count 0.
void StoredText::ScrambleSpan(size_t length, int32_t iterationLimit, size_t* step, size_t* count) {
  const size_t limit = iterationLimit < 1 ? 1 : static_cast<size_t>(iterationLimit);
  *step = length < limit ? 1 : length / limit;
  *count = length / *step;
}

void StoredText::Scramble(std::u16string& text, std::u16string_view key, int32_t iterationLimit) {
  if (key.empty()) return;
  size_t step, count;
  ScrambleSpan(text.size(), iterationLimit, &step, &count);
  // Count times step never exceeds the length, so the last index stays inside the text. The key
  // unit follows the text position, not the round: with step 2 and a key of 3 units, the units
  // used are 0, 2, 1.
  for (size_t n = 0, i = 0; n < count; ++n, i += step) {
    text[i] = static_cast<char16_t>(text[i] ^ key[i % key.size()]);
  }
}

bool StoredText::UrlEscape(std::u16string_view text, std::string* escaped, std::string* error) {
  std::string utf8;
  // A failed conversion returns before *escaped is touched.
  if (!Utf16ToUtf8(text, &utf8, error)) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  escaped->clear();
  escaped->reserve(utf8.size() + utf8.size() / 4);
  for (char c : utf8) {
    const uint8_t byte = static_cast<uint8_t>(c);
    // A space becomes '+', while a real '+' is reserved and becomes "%2b", so UrlUnescape can tell
    // them apart.
    if (byte == ' ') {
      *escaped += '+';
    } else if (byte < 0x20 || byte > 0x7E || IsReserved(byte)) {
      *escaped += '%';
      *escaped += kHex[byte >> 4];
      *escaped += kHex[byte & 15];
    } else {
      *escaped += c;
    }
  }
  return true;
}

bool StoredText::UrlUnescape(std::string_view escaped, std::u16string* text, std::string* error) {
  std::string bytes;
  bytes.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%') {
      // Both digits must exist before they are read: "%4" at the end of the text is malformed,
      // while "%41" gives 'A'. Digits of either case are accepted.
      const int hi = i + 2 < escaped.size() ? HexValue(escaped[i + 1]) : -1;
      const int lo = hi >= 0 ? HexValue(escaped[i + 2]) : -1;
      if (lo < 0) {
        *error = "malformed percent escape at " + std::to_string(i);
        return false;
      }
      bytes += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      bytes += c;
    }
  }
  return Utf8ToUtf16(bytes, text, error);
}

// Strict decoder: one bad sequence fails the whole text, and *out then holds only what came before
// it.
bool StoredText::Utf8ToUtf16(std::string_view utf8, std::u16string* out, std::string* error) {
  out->clear();
  out->reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t b0 = static_cast<uint8_t>(utf8[i]);
    uint32_t cp;
    size_t len;
    if (b0 < 0x80) {
      cp = b0;
      len = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      cp = b0 & 0x1F;
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      cp = b0 & 0x0F;
      len = 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      cp = b0 & 0x07;
      len = 4;
    } else {
      *error = "invalid UTF-8 at byte " + std::to_string(i);
      return false;
    }
    // Checked before the continuation bytes are read, so the loop below cannot run past the end.
    if (i + len > utf8.size()) {
      *error = "truncated UTF-8 at byte " + std::to_string(i);
      return false;
    }
    for (size_t k = 1; k < len; ++k) {
      const uint8_t b = static_cast<uint8_t>(utf8[i + k]);
      if ((b & 0xC0) != 0x80) {
        *error = "invalid UTF-8 at byte " + std::to_string(i + k);
        return false;
      }
      // Each continuation byte adds 6 bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (b & 0x3F);
    }
    // Two-byte forms need no test here, since lead bytes C0 and C1 were already refused. E0 80 80,
    // which gives 0, is caught by the first condition.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      *error = "invalid UTF-8 at byte " + std::to_string(i);
      return false;
    }
    // Above the 16-bit range a pair is needed: U+1F600 leaves 0xF600, which splits into D83D and
    // DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *out += static_cast<char16_t>(0xD800 + (cp >> 10));
      *out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return true;
}

bool StoredText::Utf16ToUtf8(std::u16string_view utf16, std::string* out, std::string* error) {
  out->clear();
  out->reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32_t cp = utf16[i];
    // A high unit counts only with a low unit right after it, and the pair takes two positions.
    // Any other surrogate fails, because UTF-8 has no valid form for it.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      *error = "lone surrogate at " + std::to_string(i);
      return false;
    }
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (cp >> 18));
      *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return true;
}
