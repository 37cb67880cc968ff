/*
 * Splits marked-up UTF-8 text into spans that each carry their complete style, so a reader of the
 * spans needs no memory of earlier tags. Parse() scans once, gathering plain bytes in pending and
 * writing them out before a tag changes the style, a line breaks or an emoticon appears.
 * Unrecognised tags and codes stay in the text as typed, and broken UTF-8 becomes replacement
 * characters, so bad input still yields spans. Strip() rebuilds plain text from the same spans and
 * therefore follows the same rules.
 */
#include "engine/ui/Markup.h"

#include <cctype>

namespace engine {

namespace {

// An empty string is not hex. The cast matters because isxdigit is undefined for negative char
// values.
bool IsHex(std::string_view s) {
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return !s.empty();
}

// The styles open at the current position. Colours and links are stacks, so closing one brings
// back the one around it; bold is a depth. Script is signed: above 0 is superscript, below 0
// subscript.
struct State {
  std::vector<Color> colors;
  int bold = 0;
  int script = 0;
  std::vector<std::string> urls;
};

}  // namespace

const std::vector<std::string>& Markup::Emoticons() {
  static const std::vector<std::string> codes = {"star",     "time",    "speed",   "acceleration",
                                                 "handling", "mission", "distance"};
  return codes;
}

bool Markup::IsEmoticon(std::string_view code) {
  for (const std::string& c : Emoticons())
    if (c == code) return true;
  return false;
}

std::u32string Markup::DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits tell how many bytes follow: 0xC3 >> 5 is 6, so one. A stray
    // continuation byte matches nothing and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Rejects a sequence cut off by the end of the text. For a single byte the sum is below the
    // size already, so the added 1 changes nothing for it.
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(U'\uFFFD');  // a broken byte shows as the replacement character
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      // Skips just the lead byte, so what follows is still read: C3 41 becomes the replacement
      // character and then A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// The reverse of DecodeUtf8: each further byte carries six bits, so U+00E9 becomes C3 A9.
std::string Markup::EncodeUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Tags left open last to the end of the text, and a closing tag with nothing open is removed
// without effect.
std::vector<MarkupSpan> Markup::Parse(std::string_view text) {
  std::vector<MarkupSpan> spans;
  State st;
  std::string pending;  // UTF-8 text of the current run

  auto style = [&](MarkupSpan& s) {
    s.hasColor = !st.colors.empty();
    if (s.hasColor) s.color = st.colors.back();
    s.bold = st.bold > 0;
    s.script = st.script > 0 ? 1 : (st.script < 0 ? -1 : 0);
    s.url = st.urls.empty() ? std::string() : st.urls.back();
  };
  // Must run before the style changes, since the run takes the style in force now. An empty run
  // adds no span, so [b][/b] yields nothing. Runs end at ASCII characters, so a valid multi-byte
  // character is not split.
  auto flush = [&] {
    if (pending.empty()) return;
    MarkupSpan s;
    s.text = DecodeUtf8(pending);
    style(s);
    pending.clear();
    spans.push_back(std::move(s));
  };

  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    // A typed backslash followed by n breaks the line just like a real newline.
    if (c == '\n' || (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n')) {
      flush();
      MarkupSpan s;
      s.kind = MarkupSpan::Kind::LineBreak;
      style(s);
      spans.push_back(std::move(s));
      i += c == '\n' ? 1 : 2;
      continue;
    }
    if (c == '[') {
      const size_t close = text.find(']', i + 1);
      if (close != std::string_view::npos) {
        // The code ends at the first closing bracket. If it is unknown, only the opening bracket
        // becomes text and scanning goes on behind it, so in "[x [b]" the [b] still works.
        const std::string_view code = text.substr(i + 1, close - i - 1);
        bool handled = true;
        if ((code.size() == 6 || code.size() == 8) && IsHex(code)) {
          flush();
          Color col;
          Color::FromHex(std::string(code), col);
          st.colors.push_back(col);
        } else if (code == "-") {
          flush();
          if (!st.colors.empty()) st.colors.pop_back();
        } else if (code == "b") {
          flush();
          ++st.bold;
        } else if (code == "/b") {
          flush();
          if (st.bold > 0) --st.bold;
        } else if (code == "sup") {
          flush();
          ++st.script;
        } else if (code == "/sup") {
          flush();
          if (st.script > 0) --st.script;
        } else if (code == "sub") {
          flush();
          // Shares the counter with sup, so a sub directly inside a sup returns to normal script.
          --st.script;
        } else if (code == "/sub") {
          flush();
          if (st.script < 0) ++st.script;
        } else if (code.size() > 4 && code.substr(0, 4) == "url=") {
          // An empty "[url=]" does not get here and stays visible as text.
          flush();
          st.urls.emplace_back(code.substr(4));
        } else if (code == "/url") {
          flush();
          if (!st.urls.empty()) st.urls.pop_back();
        } else {
          handled = false;
        }
        if (handled) {
          i = close + 1;
          continue;
        }
      }
    }
    if (c == ':') {
      const size_t close = text.find(':', i + 1);
      // A failed match consumes just the first colon, so the second can still open a code: in
      // "10:30:star:" the star is found.
      if (close != std::string_view::npos && IsEmoticon(text.substr(i + 1, close - i - 1))) {
        flush();
        MarkupSpan s;
        s.kind = MarkupSpan::Kind::Emoticon;
        s.emoticon = std::string(text.substr(i + 1, close - i - 1));
        style(s);
        spans.push_back(std::move(s));
        i = close + 1;
        continue;
      }
    }
    pending.push_back(c);
    ++i;
  }
  flush();
  return spans;
}

// Emoticons keep their typed form and line breaks become real newlines: "[b]Go[/b] :star:" gives
// "Go :star:".
std::string Markup::Strip(std::string_view text) {
  std::string out;
  for (const MarkupSpan& s : Parse(text)) {
    if (s.kind == MarkupSpan::Kind::Text)
      out += EncodeUtf8(s.text);
    else if (s.kind == MarkupSpan::Kind::Emoticon)
      out += ":" + s.emoticon + ":";
    else
      out += "\n";
  }
  return out;
}

}  // namespace engine
