/*
 * Assembles UI objects from components in layers of small functions. Child creates the object,
 * AddSprite and AddLabel put one widget on it, and Card and ButtonLook combine those; AddButton
 * and AddPlainButton then attach a game action or a callback to the finished look. MakePage starts
 * a page and returns the Page that AddButton appends to, so the order of the calls becomes the
 * order of the highlight's list. Positions are local to the parent passed in.
 */
#include "content/screens/PageKit.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/Widget.h"

namespace content::pages {

using namespace engine;

void ScreenTransition::OnEnable() {
  // ScreenRoot assigns Fade after the component has been added, so an enable that comes before
  // that finds null and has nothing to replay.
  if (!Fade) return;
  Fade->ResetToBeginning();
  Fade->Sample(0.0f);
  Fade->PlayForward();
}

GameObject* Child(World& w, Transform& parent, const std::string& name) {
  GameObject* go = w.CreateObject(name, &parent);
  // The layer is copied once, at creation, so a parent must have its own layer before children are
  // built under it.
  go->SetLayer(parent.gameObject().Layer());
  return go;
}

GameObject* ScreenRoot(World& w, Transform& parent, const std::string& name, int depth) {
  GameObject* root = Child(w, parent, name);
  root->AddComponent<Widget>()->SetAnchors(nullptr, 0, 0, 0, 0);
  root->AddComponent<Panel>()->depth = depth;
  // The fade starts part-way in: a screen that has just appeared already
  // takes its touches (a fully transparent one would let them through).
  auto* fade = root->AddComponent<TweenAlpha>(0.3f, 1.0f, 0.2f);
  fade->easing = TweenEasing::EaseOut;
  root->AddComponent<ScreenTransition>()->Fade = fade;
  return root;
}

Sprite* FullScreen(World& w, Transform& parent, const std::string& name, const Color& color) {
  Sprite* s = Child(w, parent, name)->AddComponent<Sprite>("white");
  s->SetColor(color);
  s->SetAnchors(nullptr, 0, 0, 0, 0);
  s->interactive = true;  // touches on the dimmed area do not reach what lies beneath
  return s;
}

Sprite* AddSprite(World& w, Transform& parent, const std::string& name, const std::string& picture, Vec2 size, Vec2 at,
                  const Color& color, int depth, bool sliced) {
  Sprite* s = Child(w, parent, name)->AddComponent<Sprite>(picture, sliced ? SpriteType::Sliced : SpriteType::Simple);
  s->SetSize(size.x, size.y);
  s->transform().SetLocalPosition({at.x, at.y, 0});
  s->SetColor(color);
  s->SetDepth(depth);
  return s;
}

Label* AddLabel(World& w, Transform& parent, const std::string& name, const std::string& text, float fontSize,
                Vec2 size, Vec2 at, int depth, bool centred) {
  Label* l = Child(w, parent, name)->AddComponent<Label>(text, fontSize);
  l->SetSize(size.x, size.y);
  l->transform().SetLocalPosition({at.x, at.y, 0});
  l->SetDepth(depth);
  l->SetAlignment(centred ? TextAlignment::Center : TextAlignment::Left);
  return l;
}

Sprite* Card(World& w, Transform& parent, const std::string& name, Vec2 size, Vec2 at, const std::string& title) {
  Sprite* card = AddSprite(w, parent, name, "panel", size, at, kCard, 1, true);
  // Without a title neither the label nor the rule is made. With one, both hang from the top edge:
  // on a card 560 high the title sits at 280 - 44 = 236 and the rule at 280 - 78 = 202.
  if (!title.empty()) {
    Label* t = AddLabel(w, card->transform(), name + "Title", "[FFEE00][b]" + title + "[/b][-]", kTitleSize,
                        {size.x - 40, 54}, {0, size.y * 0.5f - 44}, 3);
    t->shadow = true;
    AddSprite(w, card->transform(), name + "Rule", "white", {size.x - 80, 3}, {0, size.y * 0.5f - 78}, kAccent, 2);
  }
  return card;
}

namespace {

// The look every button shares: a light sliced sprite, an icon, a bold caption.
Sprite* ButtonLook(World& w, Transform& parent, const std::string& name, const std::string& caption, Vec2 size,
                   Vec2 at, const Color& color, const std::string& icon) {
  Sprite* s = AddSprite(w, parent, name, "button", size, at, color, 4, true);
  float textLeft = 0;
  if (!icon.empty()) {
    // The icon leaves 8 units above and below but stops growing at 44: a button 54 high gets 38,
    // one 60 high gets 44. The height must be more than 16.
    const float side = std::min(size.y - 16, 44.0f);
    const bool iconOnly = caption.empty();
    AddSprite(w, s->transform(), name + "Icon", icon, {side, side},
              {iconOnly ? 0.0f : -size.x * 0.5f + side * 0.5f + 14, 0}, kCaption, 5);
    // Shifts the caption right to clear the icon. On a 400 by 60 button the icon spans -186 to
    // -142 and the caption, moved by 30 and 316 wide, spans -128 to 188.
    textLeft = iconOnly ? 0 : side * 0.5f + 8;
  }
  // The caption is created after the icon, so it is child 0 just when there is no icon. The popup
  // builder fetches its labels by that index.
  if (!caption.empty()) {
    // Bold by the label, not by markup, so a caption written later (the popup's answers) stays bold.
    Label* l = AddLabel(w, s->transform(), name + "Label", caption, kButtonTextSize,
                        {size.x - 24 - textLeft * 2, size.y - 10}, {textLeft, 0}, 5);
    l->SetBold(true);
    l->SetColor(kCaption);
    l->SetWrap(false);
  }
  s->gameObject().AddComponent<Button>();
  return s;
}

}  // namespace

ButtonHandler* AddButton(Page& page, Transform& parent, const std::string& name, const std::string& caption,
                         ButtonHandler::ButtonType action, Vec2 size, Vec2 at, const Color& color,
                         const std::string& icon, ButtonHandler::EventType event) {
  Sprite* s = ButtonLook(*page.world, parent, name, caption, size, at, color, icon);
  auto* handler = s->gameObject().AddComponent<ButtonHandler>();
  handler->ButtonActionType = action;
  handler->ButtonEventType = event;
  // A page without a highlight still gets a working button; it is merely not listed for controller
  // navigation.
  if (page.highlight) {
    ScreenButtons option;
    option.ButtonSprite = s;
    option.ButtonEvent = handler;
    page.highlight->Buttons.push_back(option);
  }
  return handler;
}

Button* AddPlainButton(World& w, Transform& parent, const std::string& name, const std::string& caption, Vec2 size,
                       Vec2 at, const Color& color, std::function<void()> onClick, const std::string& icon) {
  auto* button = ButtonLook(w, parent, name, caption, size, at, color, icon)->gameObject().GetComponent<Button>();
  button->onClick.Add(std::move(onClick));
  return button;
}

void AddToHighlight(ScreenOptionHighlightHandler& highlight, Button* button) {
  if (!button) return;
  ScreenButtons option;
  option.ButtonSprite = button->gameObject().GetComponent<Sprite>();
  option.PlainButton = button;
  // The colour is read at this moment, so tint the sprite before adding it.
  if (option.ButtonSprite) option.DefaultColor = option.ButtonSprite->GetColor();
  highlight.Buttons.push_back(option);
}

Page MakePage(World& w, Transform& parent, const std::string& name, ScreenType screen, int depth) {
  Page page;
  page.world = &w;
  page.root = ScreenRoot(w, parent, name, depth);
  page.highlight = page.root->AddComponent<ScreenOptionHighlightHandler>();
  page.highlight->ScreenType = screen;
  // Index into the list in creation order: the first button made on the page is the one selected
  // at the start.
  page.highlight->StartingSelection = 0;
  return page;
}

}  // namespace content::pages
