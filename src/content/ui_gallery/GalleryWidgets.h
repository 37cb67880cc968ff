// Small behaviours of the UI gallery: a thumb stick, a meter that fills and
// empties, and pagination dots that follow the centred page.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/PointerHandler.h"

namespace engine {
class Sprite;
class Label;
class Widget;
class CenterOnChild;
}  // namespace engine

namespace content {

// Drags its knob within a circle and springs it back on release.
class GalleryThumbStick : public engine::Component, public engine::PointerHandler {
 public:
  engine::Ref<engine::Widget> knob;
  float moveDistance = 50.0f;  // UI units
  bool HandlesDrag() const override { return true; }
  void OnDrag(engine::Vec2 deltaPixels) override;
  void OnDragEnd() override;
  unsigned Phases() const override { return 0; }

 private:
  engine::Vec2 position_;
};

// Moves the right edge of an inner bar to a fraction of its container (5 units
// inside), re-applying its anchors, the way a mission meter does.
class GalleryMeter : public engine::Component {
 public:
  engine::Ref<engine::Widget> container;
  engine::Ref<engine::Widget> innerBar;
  engine::Ref<engine::Label> caption;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  float t_ = 0;
};

// Puts a ring around the dot of the page the pager centred on.
class GalleryPagination : public engine::Component {
 public:
  engine::Ref<engine::CenterOnChild> pager;
  std::vector<engine::Ref<engine::Widget>> dots;
  engine::Ref<engine::Widget> ring;
  void Start() override;
  unsigned Phases() const override { return 0; }
  void Show(engine::GameObject* page);
};

}  // namespace content
