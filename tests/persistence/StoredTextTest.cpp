// The text steps of a stored block: Base64, the scramble positions, the URL
// escape, and the stream buffer's growth.
#include <gtest/gtest.h>

#include "persistence/SaveCodec.h"
#include "persistence/StoredText.h"
#include "persistence/StreamBuffer.h"

namespace {

// Checks which characters are scrambled. The expected step is length / 500 but at least 1, the
// count length / step, both rounded down: 1499 gives step 2, count 749 and last index 748 * 2 =
// 1496.
TEST(StoredTextTest, ScramblePositionsFollowTheLength) {
  struct Case {
    size_t length, step, count, last;
  };
  const Case cases[] = {{499, 1, 499, 498}, {999, 1, 999, 998}, {1000, 2, 500, 998}, {1499, 2, 749, 1496},
                        {1500, 3, 500, 1497}, {1, 1, 1, 0}, {0, 1, 0, 0}};
  const std::u16string& key = SaveCodec::DefaultEncryptionKey();
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    size_t step, count;
    StoredText::ScrambleSpan(c.length, 500, &step, &count);
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(count, c.count);
    // 'A' is not in the key, so every scrambled position changes.
    std::u16string text(c.length, u'A');
    StoredText::Scramble(text, key, 500);
    size_t changed = 0, lastChanged = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // Being a multiple of the step is not enough: at length 1499, index 1498 stays plain because
      // 1498 / 2 = 749 is not below the count. The key is indexed by text position.
      const bool scrambled = i % c.step == 0 && i / c.step < c.count;
      EXPECT_EQ(text[i], scrambled ? char16_t(u'A' ^ key[i % key.size()]) : u'A') << "at " << i;
      if (text[i] != u'A') {
        ++changed;
        lastChanged = i;
      }
    }
    EXPECT_EQ(changed, c.count);
    if (c.count) {
      EXPECT_EQ(lastChanged, c.last);
    }
    StoredText::Scramble(text, key, 500);
    EXPECT_EQ(text, std::u16string(c.length, u'A')) << "the scramble is its own inverse";
  }
}

TEST(StoredTextTest, Base64MatchesTheStandardAndRefusesAnythingElse) {
  const std::pair<std::string, std::string> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},  {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& [plain, encoded] : vectors) {
    std::vector<uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(StoredText::Base64Encode(bytes), encoded);
    std::vector<uint8_t> back;
    std::string error;
    ASSERT_TRUE(StoredText::Base64Decode(encoded, &back, &error)) << error;
    EXPECT_EQ(back, bytes);
  }
  // Refused in turn: a length that is no multiple of four, a line break, misplaced or excess
  // padding, a space, text after the padding, and the URL-safe digits '-' and '_'.
  for (const char* bad : {"Zm9", "Zm9v\n", "Zm=v", "Z===", "=m9v", "Zm9v Zg==", "Zg==Zg==", "Zm9-", "Zm9_"}) {
    std::vector<uint8_t> back;
    std::string error;
    EXPECT_FALSE(StoredText::Base64Decode(bad, &back, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(StoredTextTest, UrlEscapeKeepsTheResultAscii) {
  std::string escaped, error;
  ASSERT_TRUE(StoredText::UrlEscape(u"a b~-_.*()", &escaped, &error));
  EXPECT_EQ(escaped, "a+b~-_.*()");
  ASSERT_TRUE(StoredText::UrlEscape(u"@&;:<>=?'/\\!#%+$,{}|^[]\"`", &escaped, &error));
  EXPECT_EQ(escaped, "%40%26%3b%3a%3c%3e%3d%3f%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%22%60");
  // The explicit length of 5 is needed because the text starts with a NUL, which would end it at
  // once.
  ASSERT_TRUE(StoredText::UrlEscape(std::u16string(u"\0\x1f\x7f\u00a7\u20ac", 5), &escaped, &error));
  EXPECT_EQ(escaped, "%00%1f%7f%c2%a7%e2%82%ac");
  EXPECT_FALSE(StoredText::UrlEscape(u"\xd800", &escaped, &error)) << "a lone surrogate has no UTF-8 form";

  std::u16string text;
  // Upper-case hex must be accepted too, although UrlEscape writes lower case; the bytes c3 a6
  // join into one character, U+00E6.
  ASSERT_TRUE(StoredText::UrlUnescape("%1B+by%c3%a6x", &text, &error)) << error;
  EXPECT_EQ(text, u"\x1b by\u00e6x");
  // Cut-off escapes and non-hex digits, then bytes that are not valid UTF-8: a lead byte alone,
  // 0xFF, an encoded surrogate and an overlong NUL.
  for (const char* bad : {"%", "%4", "%zz", "%c3", "%ff", "%ed%a0%80", "%c0%80"}) {
    EXPECT_FALSE(StoredText::UrlUnescape(bad, &text, &error)) << bad;
  }
}

// A scrambled character that becomes a space is stored as "+", one above
// U+007F as two escaped UTF-8 bytes; both come back.
TEST(StoredTextTest, ScrambledSpaceAndNonAsciiSurviveTheEscape) {
  const std::u16string base64 = u"APAAAAAA";  // 'P' ^ 'p' is a space; 'A' ^ U+00A7 is U+00E6
  std::u16string text = base64;
  StoredText::Scramble(text, SaveCodec::DefaultEncryptionKey(), 500);
  EXPECT_EQ(text[1], u' ');
  EXPECT_EQ(text[4], u'\u00e6');
  std::string stored, error;
  ASSERT_TRUE(StoredText::UrlEscape(text, &stored, &error));
  // The %25 is a scrambled character that came out as '%'; left bare, it would read as the start
  // of an escape on the way back.
  EXPECT_EQ(stored, "%1b+by%c3%a6%16%25%60");
  std::u16string back;
  // Unescape comes before the second Scramble, which works by character position, and escapes
  // shift the positions.
  ASSERT_TRUE(StoredText::UrlUnescape(stored, &back, &error));
  EXPECT_EQ(back, text);
  StoredText::Scramble(back, SaveCodec::DefaultEncryptionKey(), 500);
  EXPECT_EQ(back, base64);
}

// Capacity becomes the largest of 256, twice the old capacity and the size needed: 257 bytes take
// 512, but 257 + 2000 = 2257 exceeds 1024 and is taken exactly.
TEST(StoredTextTest, StreamBufferGrowsLikeTheMemoryStream) {
  StreamBuffer buffer;
  EXPECT_EQ(buffer.Capacity(), 0u);
  buffer.WriteByte(1);
  EXPECT_EQ(buffer.Capacity(), 256u) << "at least 256";
  buffer.Write(std::vector<uint8_t>(255, 2).data(), 255);
  EXPECT_EQ(buffer.Capacity(), 256u);
  buffer.WriteByte(3);
  EXPECT_EQ(buffer.Capacity(), 512u) << "twice the capacity";
  buffer.Write(std::vector<uint8_t>(2000, 4).data(), 2000);
  EXPECT_EQ(buffer.Capacity(), 2257u) << "the size the write needs";
  EXPECT_EQ(buffer.Size(), 2257u);
  EXPECT_EQ(buffer.Buffer().size(), buffer.Capacity());
  StreamBuffer tail;
  // -2 is stored low byte first, as FE FF FF FF.
  tail.WriteInt32(-2);
  EXPECT_EQ(tail.Buffer()[0], 0xFE);
  EXPECT_EQ(tail.Buffer()[3], 0xFF);
  for (size_t i = 4; i < tail.Capacity(); ++i) ASSERT_EQ(tail.Buffer()[i], 0) << "zero tail";
}

}  // namespace
