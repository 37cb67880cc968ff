// PageKit: the look every screen of the game shares, as small builders — a
// screen root that fades in when it appears, dark rounded cards, titles in
// the game's yellow, light buttons with dark bold captions and an atlas icon,
// each carrying the ButtonHandler of its action. Sizes are in UI units of
// the 720-unit screen; cards stay within 900 units so that they fit a 4:3
// screen (960 wide), and corner items are anchored to the screen's edges so
// that 21:9 spreads them out instead of stretching the cards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/ButtonHandler.h"
#include "game/ScreenOptionHighlightHandler.h"

namespace engine {
class Button;
class GameObject;
class Label;
class Sprite;
class Transform;
class TweenAlpha;
class Widget;
class World;
}  // namespace engine

namespace content::pages {

// The palette and type sizes of every page.
inline const engine::Color kCard{0.06f, 0.07f, 0.11f, 0.88f};
inline const engine::Color kDim{0.0f, 0.0f, 0.0f, 0.6f};
inline const engine::Color kBackdrop{0.07f, 0.09f, 0.15f, 1.0f};
inline const engine::Color kAccent{1.0f, 0.64f, 0.0f, 1.0f};  // police orange
inline const engine::Color kGo{0.47f, 0.88f, 0.47f, 1.0f};
inline const engine::Color kBlue{0.52f, 0.78f, 1.0f, 1.0f};
inline const engine::Color kStop{1.0f, 0.52f, 0.47f, 1.0f};
inline const engine::Color kPlain{0.92f, 0.93f, 0.96f, 1.0f};
inline const engine::Color kCaption{0.09f, 0.09f, 0.12f, 1.0f};
inline constexpr float kTitleSize = 40.0f;
inline constexpr float kBodySize = 24.0f;
inline constexpr float kButtonTextSize = 26.0f;

// Replays a screen's fade-in each time the screen is switched on.
class ScreenTransition : public engine::Component {
 public:
  engine::TweenAlpha* Fade = nullptr;
  void OnEnable() override;
  unsigned Phases() const override { return 0; }
};

// What the builders of one page share: the world, the screen's root and its
// controller highlight, which collects every button made on the page.
struct Page {
  engine::World* world = nullptr;
  engine::GameObject* root = nullptr;
  ScreenOptionHighlightHandler* highlight = nullptr;
};

engine::GameObject* Child(engine::World& w, engine::Transform& parent, const std::string& name);
// A full-screen widget that fades its children in when switched on.
engine::GameObject* ScreenRoot(engine::World& w, engine::Transform& parent, const std::string& name, int depth);
// A full-screen sprite (a dimmer or a backdrop) that also swallows touches.
engine::Sprite* FullScreen(engine::World& w, engine::Transform& parent, const std::string& name,
                           const engine::Color& color);
engine::Sprite* AddSprite(engine::World& w, engine::Transform& parent, const std::string& name,
                          const std::string& picture, engine::Vec2 size, engine::Vec2 at, const engine::Color& color,
                          int depth, bool sliced = false);
engine::Label* AddLabel(engine::World& w, engine::Transform& parent, const std::string& name, const std::string& text,
                        float fontSize, engine::Vec2 size, engine::Vec2 at, int depth, bool centred = true);
// A centred card of `size` with a title along its top.
engine::Sprite* Card(engine::World& w, engine::Transform& parent, const std::string& name, engine::Vec2 size,
                     engine::Vec2 at, const std::string& title);
// A button with a caption (and an icon when `icon` is not empty) performing `action`.
ButtonHandler* AddButton(Page& page, engine::Transform& parent, const std::string& name, const std::string& caption,
                         ButtonHandler::ButtonType action, engine::Vec2 size, engine::Vec2 at,
                         const engine::Color& color, const std::string& icon = "",
                         ButtonHandler::EventType event = ButtonHandler::EventType::OnClick);
// A button of the same look that calls `onClick` instead of a game action
// (a panel opening or closing within its page); AddToHighlight puts it in a highlight.
engine::Button* AddPlainButton(engine::World& w, engine::Transform& parent, const std::string& name,
                               const std::string& caption, engine::Vec2 size, engine::Vec2 at,
                               const engine::Color& color, std::function<void()> onClick,
                               const std::string& icon = "");
// Appends a plain button to a highlight's options (after those it has).
void AddToHighlight(ScreenOptionHighlightHandler& highlight, engine::Button* button);
// A page: a screen root with a highlight handler for `screen`.
Page MakePage(engine::World& w, engine::Transform& parent, const std::string& name, ScreenType screen, int depth);

}  // namespace content::pages
