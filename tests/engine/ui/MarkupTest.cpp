// Markup parsing: the codes the game's texts use, nesting, and what stays literal.
#include <gtest/gtest.h>

#include "engine/ui/Markup.h"

using namespace engine;

namespace {

// Strings go through the static functions of Markup and the results are compared with what a label
// should show. Parse turns a text into a flat list of spans, each carrying the full style in force
// at that point, so nesting shows only in the values of neighbouring spans. Strip reduces the same
// input to plain text. Spans hold UTF-32, so this helper encodes them back to UTF-8 for comparison
// with ordinary literals.
std::string Utf8(const std::u32string& s) { return Markup::EncodeUtf8(s); }

TEST(Markup, ColoursNestAndPopBackToTheOuterOne) {
  // Colours work as a stack: red is pushed, then green, the first [-] uncovers red again and the
  // second leaves no colour. That gives a plain, b red, c green, d red and e plain.
  const auto spans = Markup::Parse("a[FF0000]b[00FF00]c[-]d[-]e");
  ASSERT_EQ(spans.size(), 5u);
  EXPECT_FALSE(spans[0].hasColor);
  EXPECT_EQ(spans[1].color, Color(1, 0, 0, 1));
  EXPECT_EQ(spans[2].color, Color(0, 1, 0, 1));
  EXPECT_EQ(Utf8(spans[3].text), "d");
  EXPECT_EQ(spans[3].color, Color(1, 0, 0, 1));
  EXPECT_FALSE(spans[4].hasColor);
}

TEST(Markup, StylesLinksEmoticonsAndBreaks) {
  const auto spans = Markup::Parse("[b][FFEE00]12 missions[-][/b] :mission:\n[sup]Tip[/sup] [url=store]rate[/url]!");
  // The eight are "12 missions", a space, the emoticon, the break, "Tip", a space, "rate" and "!".
  // Codes that stand next to each other must not leave empty spans between them, or the indices
  // below would shift.
  ASSERT_EQ(spans.size(), 8u);
  EXPECT_TRUE(spans[0].bold);
  EXPECT_TRUE(spans[0].hasColor);
  EXPECT_EQ(Utf8(spans[0].text), "12 missions");
  EXPECT_FALSE(spans[1].bold);
  EXPECT_EQ(Utf8(spans[1].text), " ");
  EXPECT_EQ(spans[2].kind, MarkupSpan::Kind::Emoticon);
  EXPECT_EQ(spans[2].emoticon, "mission");
  EXPECT_EQ(spans[3].kind, MarkupSpan::Kind::LineBreak);
  EXPECT_EQ(spans[4].script, 1);
  EXPECT_EQ(Utf8(spans[4].text), "Tip");
  EXPECT_EQ(spans[5].script, 0);
  EXPECT_EQ(spans[6].url, "store");
  EXPECT_EQ(Utf8(spans[6].text), "rate");
  EXPECT_TRUE(spans[7].url.empty());
}

TEST(Markup, StripKeepsTextAndTreatsUnknownCodesAsText) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"[FF0000]red[-] [b]bold[/b] :star:", "red bold :star:"},
      {"Speed: 30 mph", "Speed: 30 mph"},  // a colon is not a code
      {":notanicon: [note] [GG0000]x", ":notanicon: [note] [GG0000]x"},
      {"line\\nnext", "line\nnext"},                             // the two characters \ n break a line
      {"[/b][-]unbalanced[/sup]", "unbalanced"},                 // stray closers are ignored
      {"[FF000080]half[-]", "half"},                             // eight digits carry alpha
      {"caf\xC3\xA9 \xE2\x98\x85", "caf\xC3\xA9 \xE2\x98\x85"},  // UTF-8 survives
      {"[b]open", "open"},
  };
  // Emoticons keep their :name: form when stripped, although Parse gives them a span of their own;
  // colour and style codes vanish.
  for (const Case& c : cases) EXPECT_EQ(Markup::Strip(c.in), c.out) << c.in;
  const auto half = Markup::Parse("[FF000080]half[-]");
  EXPECT_NEAR(half[0].color.a, 128 / 255.0f, 1e-3f);
}

TEST(Markup, BrokenUtf8BecomesReplacementCharacters) {
  // C3 announces a two-byte character but "(" cannot continue it, so one replacement appears and
  // "(" survives. E2 82 is a three-byte character cut short and yields one replacement for each of
  // its two bytes.
  const auto text = Markup::DecodeUtf8("a\xC3(b\xE2\x82");
  EXPECT_EQ(text, std::u32string(U"a\uFFFD(b\uFFFD\uFFFD"));
}

TEST(Markup, EveryGameEmoticonIsKnown) {
  for (const char* code : {"star", "time", "speed", "acceleration", "handling", "mission", "distance"}) {
    const auto spans = Markup::Parse(std::string(":") + code + ":");
    ASSERT_EQ(spans.size(), 1u) << code;
    // The count alone would not prove much, since an unknown name kept as plain text can also fill
    // a single span.
    EXPECT_EQ(spans[0].kind, MarkupSpan::Kind::Emoticon) << code;
  }
}

TEST(Markup, RandomCodeSoupNeverBreaksTheParser) {
  // Fragments of every code, glued at random: the parser must stay in bounds
  // and stripping must only ever remove text.
  const char* pieces[] = {"[", "]",     "[-]",   "[b]", "[/b]", "[sup]", "[/sup]", "[url=", "[/url]", "[FF00", "FF]",
                          ":", ":star", "star:", "\\",  "n",    "\n",    "\xC3",   "\xA9",  "x",      " "};
  // A fixed seed makes each run try the same 2000 strings, so a failure can be repeated.
  uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int k = 0; k < 12; ++k) {
      seed = seed * 1664525u + 1013904223u;
      // The upper bits choose the piece because the low bits of such a generator repeat after
      // short cycles. The multiplication may wrap, which is well defined for unsigned values.
      text += pieces[(seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    const auto spans = Markup::Parse(text);
    const std::string plain = Markup::Strip(text);
    // U+FFFD takes three bytes in UTF-8, so a lone C3 grows from one byte to three. That is the
    // worst case and sets the factor.
    EXPECT_LE(plain.size(), text.size() * 3) << text;  // replacement characters may grow broken bytes
  }
}

}  // namespace
