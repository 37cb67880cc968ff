// UiGalleryScene: the "ui-gallery" scene, a showcase and check of the UI
// toolkit — markup labels with emoticons and a link, buttons (one pinned to a
// corner), a popup, a meter with an anchored inner bar, a turning GPS arrow,
// pulsing stars, a fading message, swipeable pages with pagination dots, a
// thumb stick and toasts, over a plain camera background.
#pragma once

namespace engine {
class World;
}

namespace content {

class UiGalleryScene {
 public:
  static constexpr const char* kName = "ui-gallery";
  static void Register();
  static void Build(engine::World& world);
};

}  // namespace content
