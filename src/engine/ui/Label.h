// Label: a widget that shows text with markup (see Markup.h): nested colours,
// bold, superscript, links and emoticon icons, line breaks, wrapping at the
// widget's width, alignment, and what happens when the text does not fit:
// shrink it, clip it, or resize the widget to the text. Text is drawn with
// DejaVu Sans (regular and bold), rasterised at the size it appears on screen.
// Markup colours replace the label's colour; its alpha still applies.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Markup.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiEvent.h"
#include "engine/ui/Widget.h"

namespace engine {

enum class TextOverflow { ShrinkContent, ClampContent, ResizeFreely, ResizeHeight };
enum class VerticalAlignment { Top, Middle, Bottom };

class Label : public Widget, public PointerHandler {
 public:
  Label() = default;
  explicit Label(std::string text, float fontSize = 24.0f) : text_(std::move(text)) { SetFontSize(fontSize); }

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  float FontSize() const { return fontSize_; }
  void SetFontSize(float units);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);
  TextAlignment Alignment() const { return alignment_; }
  void SetAlignment(TextAlignment a);
  VerticalAlignment VerticalAlign() const { return vertical_; }
  void SetVerticalAlignment(VerticalAlignment v);
  TextOverflow Overflow() const { return overflow_; }
  void SetOverflow(TextOverflow o);
  bool Wrap() const { return wrap_; }
  void SetWrap(bool wrap);
  void SetLineSpacing(float units);
  // A dark copy behind the text, offset down-right, for legibility over the scene.
  bool shadow = false;

  // The text without markup.
  std::string PlainText() const { return Markup::Strip(text_); }
  // The size the text takes (UI units) and its scale after shrinking (1 = as set).
  Vec2 PrintedSize();
  float PrintedScale();
  int LineCount();
  // The link under a point in UI space ("" when none).
  std::string UrlAt(Vec2 uiPoint);
  // Called with the link's target when a link is clicked (the label must be interactive).
  UiEvent<const std::string&> onUrlClick;

  void Fill(UiDrawContext& ctx) override;
  void OnClick() override;

 protected:
  void OnSizeChanged() override { dirty_ = true; }

 private:
  // Lays the text out again if anything it depends on changed.
  void Refresh();

  std::string text_;
  float fontSize_ = 24.0f;
  bool bold_ = false;
  TextAlignment alignment_ = TextAlignment::Left;
  VerticalAlignment vertical_ = VerticalAlignment::Middle;
  TextOverflow overflow_ = TextOverflow::ShrinkContent;
  bool wrap_ = true;
  float lineSpacing_ = 0;

  bool dirty_ = true;
  float layoutScale_ = 0;  // pixels per unit the layout was made for
  long atlasGeneration_ = -1;
  float printedScale_ = 1;
  std::vector<MarkupSpan> spans_;
  TextLayoutResult layout_;
  UiRect block_;  // where the block sits in local space
};

}  // namespace engine
