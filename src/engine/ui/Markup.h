// Markup: the inline codes of every text the game shows.
//   [RRGGBB] ... [-]   colour (six hex digits, or eight with alpha); nests,
//                      "[-]" returns to the colour before
//   [b] ... [/b]       bold          [sup] ... [/sup]   superscript
//   [sub] ... [/sub]   subscript     [url=target] ... [/url]   a link
//   :star: :time: :speed: :acceleration: :handling: :mission: :distance:
//                      emoticons, drawn as inline icons
//   a line break, or the two characters \ n, starts a new line.
// Anything else in brackets or between colons is plain text, so "Speed: 30"
// and "[note]" read as written. Unbalanced closing codes are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct MarkupSpan {
  enum class Kind { Text, Emoticon, LineBreak };
  Kind kind = Kind::Text;
  std::u32string text;    // Text: the characters
  std::string emoticon;   // Emoticon: the code without colons ("star")
  bool hasColor = false;  // false: the label's own colour
  Color color = Color::White();
  bool bold = false;
  int script = 0;   // +1 superscript, -1 subscript
  std::string url;  // non-empty inside a link
};

class Markup {
 public:
  static std::vector<MarkupSpan> Parse(std::string_view text);
  // The text without codes (emoticons as their code, line breaks as '\n').
  static std::string Strip(std::string_view text);
  static bool IsEmoticon(std::string_view code);
  static const std::vector<std::string>& Emoticons();
  static std::u32string DecodeUtf8(std::string_view s);
  static std::string EncodeUtf8(std::u32string_view s);
};

}  // namespace engine
