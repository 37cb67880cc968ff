/*
 * Rasterises characters with FreeType on first use and keeps their measurements in glyphs_ and
 * their coverage in the shared atlas. Load() must run before real faces are available; until then,
 * or when it fails, metrics and glyphs come from simple proportions of the pixel size. When the
 * atlas is full, Glyph() sets resetPending_ and the next BeginFrame() empties the map and the
 * atlas together. Metrics(), Kerning() and Glyph() clamp sizes to 1..256, so their results agree
 * for one requested size.
 */
#include "engine/ui/FontCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/ui/UiAtlas.h"

namespace engine {

namespace {
// Desktop fonts are a few MB; a CJK collection tens.
constexpr size_t kMaxFontFileBytes = size_t{64} << 20;
}  // namespace

// Owns the FreeType objects. The faces are released before their library, and the destructor body
// runs before files is destroyed, so the bytes outlive the faces that read them.
struct FontCache::Impl {
  FT_Library library = nullptr;
  FT_Face faces[2] = {nullptr, nullptr};  // regular, bold
  std::vector<uint8_t> files[2];          // the faces' bytes, which FreeType reads in place
  int currentSize[2] = {0, 0};
  bool synthBold = false;  // bold drawn from the regular face

  ~Impl() {
    for (FT_Face f : faces)
      if (f) FT_Done_Face(f);
    if (library) FT_Done_FreeType(library);
  }
  // The face to use for a style, sized; null when only box glyphs exist.
  FT_Face Face(bool bold, int px) {
    // Bold falls back to the regular slot, and the size is remembered per slot, so switching
    // between styles does not set the size again.
    int slot = bold && faces[1] ? 1 : 0;
    FT_Face f = faces[slot];
    if (!f) return nullptr;
    if (currentSize[slot] != px) {
      FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px));
      currentSize[slot] = px;
    }
    return f;
  }
};

FontCache::FontCache(UiAtlas& atlas) : impl_(std::make_unique<Impl>()), atlas_(atlas) {}
FontCache::~FontCache() = default;

// Starts from a fresh Impl, so loading again releases the old faces and forgets their glyphs;
// references returned by Glyph() before this call become invalid.
bool FontCache::Load(const std::string& regularPath, const std::string& boldPath) {
  impl_ = std::make_unique<Impl>();
  glyphs_.clear();
  if (FT_Init_FreeType(&impl_->library) != 0) {
    Log::Error("UI text: FreeType could not start; drawing text as boxes");
    impl_->library = nullptr;
    return false;
  }
  const std::string paths[2] = {regularPath.empty() ? kRegularPath : regularPath,
                                boldPath.empty() ? kBoldPath : boldPath};
  bool ok = true;
  for (int i = 0; i < 2; ++i) {
    FileBytes file = ReadRegularFile(paths[i], kMaxFontFileBytes);
    const bool opened = file && FT_New_Memory_Face(impl_->library, file.bytes.data(),
                                                   static_cast<FT_Long>(file.bytes.size()), 0, &impl_->faces[i]) == 0;
    if (!opened) {
      impl_->faces[i] = nullptr;
      // A missing bold face alone also makes the result false, although text is still drawn from
      // the regular face.
      ok = false;
      Log::Error("UI text: cannot load font " + paths[i] + (file ? "" : " (it " + file.why + ")") +
                 (i == 0 ? "; drawing text as boxes" : "; making bold from the regular face"));
      continue;
    }
    // Moving the vector hands over its heap buffer without relocating it, so the pointer given to
    // FreeType above stays valid.
    impl_->files[i] = std::move(file.bytes);
  }
  if (!impl_->faces[1] && impl_->faces[0]) impl_->synthBold = true;
  return ok;
}

bool FontCache::HasRegularFace() const { return impl_->faces[0] != nullptr; }
bool FontCache::HasBoldFace() const { return impl_->faces[1] != nullptr; }

// The map and the atlas must be emptied together, or cached glyphs would point at places now
// holding other glyphs. Doing it between frames spares the glyphs already used in the current one.
void FontCache::BeginFrame() {
  if (!resetPending_) return;
  resetPending_ = false;
  glyphs_.clear();
  atlas_.ResetGlyphs();
}

FontMetrics FontCache::Metrics(bool bold, int px) {
  px = std::clamp(px, 1, 256);
  FontMetrics m;
  FT_Face f = impl_->Face(bold, px);
  if (!f) {
    m.ascender = 0.8f * px;
    m.descender = -0.2f * px;
    m.lineHeight = 1.2f * px;
    return m;
  }
  // FreeType gives these in 64ths of a pixel: 1216 becomes 19 pixels.
  m.ascender = f->size->metrics.ascender / 64.0f;
  m.descender = f->size->metrics.descender / 64.0f;
  m.lineHeight = f->size->metrics.height / 64.0f;
  return m;
}

float FontCache::Kerning(bool bold, int px, char32_t left, char32_t right) {
  px = std::clamp(px, 1, 256);
  FT_Face f = impl_->Face(bold, px);
  if (!f || !FT_HAS_KERNING(f)) return 0.0f;
  FT_Vector k{};
  if (FT_Get_Kerning(f, FT_Get_Char_Index(f, left), FT_Get_Char_Index(f, right), FT_KERNING_DEFAULT, &k) != 0) return 0;
  return k.x / 64.0f;
}

// Returns a reference into the map, which later insertions leave valid; it lasts until
// BeginFrame() or Load() clears the map. The size is clamped before the key is made, so 300 and
// 256 share one entry.
const GlyphInfo& FontCache::Glyph(bool bold, int px, char32_t cp) {
  px = std::clamp(px, 1, 256);
  const auto key = std::make_tuple(bold, px, cp);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;

  GlyphInfo g;
  std::vector<uint8_t> coverage;
  int pitch = 0;
  FT_Face f = impl_->Face(bold, px);
  bool rendered = false;
  if (f) {
    FT_UInt index = FT_Get_Char_Index(f, cp);
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      // Emboldening works on the outline, so it must come before rendering; it also changes the
      // advance, which is read afterwards.
      if (bold && impl_->synthBold) FT_GlyphSlot_Embolden(f->glyph);
      if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = f->glyph->bitmap;
        g.advance = f->glyph->advance.x / 64.0f;
        g.left = f->glyph->bitmap_left;
        g.top = f->glyph->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        pitch = g.width;
        // Copied row by row because FreeType's rows may be padded, while the atlas is given rows
        // exactly g.width bytes apart. The slot's bitmap is also replaced by the next glyph
        // loaded.
        coverage.resize(static_cast<size_t>(g.width) * g.height);
        for (int row = 0; row < g.height; ++row)
          for (int col = 0; col < g.width; ++col) coverage[row * pitch + col] = bm.buffer[row * bm.pitch + col];
        rendered = true;
      }
    }
  }
  if (!rendered) {
    // Box glyph: an outlined rectangle, so missing text is visible but plain.
    g.advance = std::round(0.6f * px);
    if (cp != U' ' && cp != U'\t') {
      g.width = std::max(2, static_cast<int>(0.45f * px));
      g.height = std::max(2, static_cast<int>(0.7f * px));
      g.left = std::max(1, static_cast<int>(0.07f * px));
      g.top = g.height;
      pitch = g.width;
      const int t = std::max(1, px / (bold ? 7 : 12));
      coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
      for (int row = 0; row < g.height; ++row)
        for (int col = 0; col < g.width; ++col)
          if (row < t || col < t || row >= g.height - t || col >= g.width - t) coverage[row * pitch + col] = 255;
    }
  }
  // A glyph without pixels takes no atlas room and is cached with inAtlas false.
  if (g.width > 0 && g.height > 0) {
    if (atlas_.AllocateGlyph(g.width, g.height, g.atlasX, g.atlasY)) {
      atlas_.WriteCoverage(g.atlasX, g.atlasY, g.width, g.height, coverage.data(), pitch);
      g.inAtlas = true;
    } else {
      // Full: this frame draws without the glyph; the next starts a fresh atlas.
      if (!resetPending_) Log::Warning("UI text: glyph atlas full; rebuilding it");
      // The negative size cannot match a lookup, since real sizes are at least 1: a 24 px glyph is
      // filed under -24. The caller gets a lasting reference, yet the next request tries the atlas
      // again.
      resetPending_ = true;
      atlasOverflowed = true;
      return glyphs_.emplace(std::make_tuple(bold, -px, cp), g).first->second;  // not cached under the real key
    }
  }
  return glyphs_.emplace(key, g).first->second;
}

}  // namespace engine
