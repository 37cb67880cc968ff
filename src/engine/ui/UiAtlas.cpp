/*
 * Holds the shared texture's texels on the CPU and hands out room in them. Sprites are painted
 * once per process and copied into each atlas; glyphs go below them on shelves, left to right, by
 * AllocateGlyph and then WriteCoverage. WriteCoverage and ResetGlyphs set dirty_, which Upload
 * clears once the sink has the texels.
 */
#include "engine/ui/UiAtlas.h"

#include <cstring>

#include "engine/render/Overlay.h"

namespace engine {

UiAtlas::UiAtlas() : pixels_(static_cast<size_t>(kSize) * kSize * 4, 0) {
  // Painting takes a while; every atlas of the process copies the first one.
  static const UiAtlas* const painted = [] {
    // The Blank constructor paints nothing; the public one would re-enter this static's
    // initialisation.
    auto* first = new UiAtlas(Blank{});
    PaintBuiltInSprites(*first);
    // Only its sprite band is ever copied: the rest would be held for nothing.
    first->pixels_.resize(static_cast<size_t>(kSpriteBand) * kSize * 4);
    first->pixels_.shrink_to_fit();
    return first;
  }();
  std::memcpy(pixels_.data(), painted->pixels_.data(), static_cast<size_t>(kSpriteBand) * kSize * 4);
  sprites_ = painted->sprites_;
  FindSprite("white", white_);
}

UiAtlas::UiAtlas(Blank) : pixels_(static_cast<size_t>(kSize) * kSize * 4, 0) {}

bool UiAtlas::FindSprite(const std::string& name, AtlasRegion& out) const {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) return false;
  out = it->second;
  return true;
}

std::vector<std::string> UiAtlas::SpriteNames() const {
  std::vector<std::string> names;
  for (const auto& [name, region] : sprites_) names.push_back(name);
  return names;
}

// Room is taken from the current shelf, which is as tall as its tallest glyph so far. A 20-texel
// glyph at shelfX_ 1010 needs 21 with padding, 1031 in all, so it opens a new shelf below.
bool UiAtlas::AllocateGlyph(int w, int h, int& x, int& y) {
  const int pad = 1;
  w += pad;
  h += pad;
  if (w > kSize) return false;
  if (shelfX_ + w > kSize) {
    shelfY_ += shelfHeight_;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h > kSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w;
  shelfHeight_ = std::max(shelfHeight_, h);
  return true;
}

void UiAtlas::WriteCoverage(int x, int y, int w, int h, const uint8_t* coverage, int pitch) {
  for (int row = 0; row < h; ++row) {
    uint8_t* dst = &pixels_[(static_cast<size_t>(y + row) * kSize + x) * 4];
    for (int col = 0; col < w; ++col) {
      dst[col * 4 + 0] = 255;
      dst[col * 4 + 1] = 255;
      dst[col * 4 + 2] = 255;
      dst[col * 4 + 3] = coverage[row * pitch + col];
    }
  }
  dirty_ = true;
}

// Glyph positions handed out earlier are void after this; the new generation number is how their
// holders find out.
void UiAtlas::ResetGlyphs() {
  std::memset(&pixels_[static_cast<size_t>(kSpriteBand) * kSize * 4], 0,
              static_cast<size_t>(kSize - kSpriteBand) * kSize * 4);
  shelfX_ = 0;
  shelfY_ = kSpriteBand;
  shelfHeight_ = 0;
  ++generation_;
  dirty_ = true;
}

TextureId UiAtlas::Upload(OverlaySink* sink) {
  if (!sink) return 0;
  if (texture_ == 0) {
    texture_ = sink->CreateTexture(kSize, kSize, pixels_.data(), true);
    dirty_ = false;
  } else if (dirty_) {
    sink->UpdateTexture(texture_, kSize, kSize, pixels_.data());
    dirty_ = false;
  }
  return texture_;
}

}  // namespace engine
