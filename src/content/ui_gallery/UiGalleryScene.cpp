/*
 * Builds the gallery scene in code: a camera, a UI root, and under it cards, buttons, a popup, a
 * HUD and swipeable pages. Build makes the root and passes it to one builder per area, and these
 * create their widgets through the small Child, AddSprite, AddLabel and AddButton helpers. Widgets
 * are placed either by local position or by anchors set after creation. Behaviour comes from click
 * callbacks, tweens and the gallery components, which are handed references to the widgets they
 * move. The root's layer must be set before the builders run, because children copy it.
 */
#include "content/ui_gallery/UiGalleryScene.h"

#include <string>

#include "content/ui_gallery/GalleryWidgets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/TweenColor.h"
#include "engine/ui/TweenRotation.h"
#include "engine/ui/TweenScale.h"
#include "engine/ui/UiRoot.h"

namespace content {

using namespace engine;

namespace {

const Color kCard(0.05f, 0.06f, 0.09f, 0.82f);
const Color kOrange(1.0f, 0.6431f, 0.0f, 1.0f);

// The new object copies its parent's layer at this moment. A later change of the parent's layer is
// not passed on here, so set the layer on a parent before adding children to it.
GameObject* Child(World& w, Transform& parent, const std::string& name) {
  GameObject* go = w.CreateObject(name, &parent);
  go->SetLayer(parent.gameObject().Layer());
  return go;
}

// The position is local to the parent. Callers that anchor the sprite afterwards pass {0, 0} here
// and let the anchors decide where it goes.
Sprite* AddSprite(World& w, Transform& parent, const std::string& name, const std::string& picture, SpriteType type,
                  Vec2 size, Vec2 at, const Color& color, int depth) {
  Sprite* s = Child(w, parent, name)->AddComponent<Sprite>(picture, type);
  s->SetSize(size.x, size.y);
  s->transform().SetLocalPosition({at.x, at.y, 0});
  s->SetColor(color);
  s->SetDepth(depth);
  return s;
}

Label* AddLabel(World& w, Transform& parent, const std::string& name, const std::string& text, float fontSize,
                Vec2 size, Vec2 at, int depth, TextAlignment align = TextAlignment::Left) {
  Label* l = Child(w, parent, name)->AddComponent<Label>(text, fontSize);
  l->SetSize(size.x, size.y);
  l->transform().SetLocalPosition({at.x, at.y, 0});
  l->SetDepth(depth);
  l->SetAlignment(align);
  return l;
}

// The caption is a child of the button's sprite, so it moves with it. It is 16 units narrower and
// 8 lower than the sprite to leave a margin, and sits one depth above it, so depth + 1 should be
// left free by other widgets that overlap the button. The Button component goes on the sprite's
// object, not on the label's.
Button* AddButton(World& w, Transform& parent, const std::string& name, const std::string& caption, Vec2 size, Vec2 at,
                  const Color& color, int depth) {
  Sprite* s = AddSprite(w, parent, name, "button", SpriteType::Sliced, size, at, color, depth);
  Label* l = AddLabel(w, s->transform(), name + "Label", "[b]" + caption + "[/b]", 26.0f, size - Vec2{16, 8}, {0, 0},
                      depth + 1, TextAlignment::Center);
  l->SetColor(Color(0.1f, 0.1f, 0.12f, 1));
  return s->gameObject().AddComponent<Button>();
}

Sprite* Card(World& w, Transform& parent, const std::string& name, Vec2 size, float left, float top) {
  Sprite* card = AddSprite(w, parent, name, "panel", SpriteType::Sliced, size, {0, 0}, kCard, 0);
  // A negative left is the gap to the right edge of the screen, so the card's own width is taken
  // off too. With left -20 and a width of 420 the left side sits at -440 from the right edge,
  // which leaves a gap of 20. A left of zero or more counts from the left edge.
  card->SetScreenAnchor(UiSide::Left, left < 0 ? 1.0f : 0.0f, left < 0 ? left - size.x : left);
  card->SetScreenAnchor(UiSide::Top, 1.0f, top);
  return card;
}

void BuildMarkupCard(World& w, UiRoot& root) {
  Transform& card = Card(w, root.transform(), "MarkupCard", {600, 400}, 20, -80)->transform();
  AddLabel(w, card, "MarkupSample", "[FF0000]red[-] [b]bold[/b] :star:", 40, {560, 50}, {0, 160}, 2);
  AddLabel(w, card, "Emoticons", ":star: :time: :speed: :acceleration: :handling: :mission: :distance:", 34, {560, 44},
           {0, 108}, 2);
  AddLabel(w, card, "Styles", "[b][FFEE00]1,234 missions[-][/b] :mission:  [sup]Tip: superscript[/sup]", 26, {560, 36},
           {0, 62}, 2);
  Label* link = AddLabel(w, card, "Link", "Visit [url=https://example.org][00CCFF]the example site[-][/url] (a link)",
                         26, {560, 36}, {0, 22}, 2);
  link->interactive = true;
  UiRoot* rootPtr = &root;
  // The callback holds a plain pointer to the root, which has to outlive the label; the label sits
  // in the tree below it.
  link->onUrlClick.Add([rootPtr](const std::string& url) { rootPtr->ShowToast("Link: " + url); });
  // Colours nest: the first [-] goes back from orange to green, and the second from green to
  // white.
  Label* para = AddLabel(w, card, "Paragraph",
                         "A long paragraph wraps at the card's width and is centred line by line, "
                         "[88FF88]nested [FF8800]colours[-] return[-] to white.\nAn explicit line break.",
                         22, {560, 110}, {0, -64}, 2, TextAlignment::Center);
  para->SetOverflow(TextOverflow::ClampContent);
  AddSprite(w, card, "ShrinkBox", "frame", SpriteType::Sliced, {240, 44}, {-150, -160}, Color(1, 1, 1, 0.5f), 1)
      ->borderScale = 0.5f;
  // The text box is 220 by 34 inside a 240 by 44 frame, leaving 10 units at the sides and 5 above
  // and below. Wrapping is turned off so that the caption stays on one line and has to shrink
  // instead of breaking.
  Label* shrink = AddLabel(w, card, "Shrink", "This caption is far too long for its little box", 30, {220, 34},
                           {-150, -160}, 2, TextAlignment::Center);
  shrink->SetWrap(false);
  AddLabel(w, card, "ShrinkNote", "[sup]shrunk to fit[/sup]", 22, {300, 30}, {130, -160}, 2);
}

// Hands the popup back through the reference parameter, still active; Build hides it once the
// whole scene is made.
void BuildButtons(World& w, UiRoot& root, GameObject*& popup) {
  Transform& card = Card(w, root.transform(), "ButtonCard", {420, 300}, -20, -80)->transform();
  Label* counter = AddLabel(w, card, "ClickCount", "Clicks: 0", 24, {380, 30}, {0, 110}, 2, TextAlignment::Center);
  Button* play = AddButton(w, card, "PlayButton", "Play", {220, 64}, {0, 50}, Color(0.45f, 0.9f, 0.45f, 1), 2);
  // The count must outlive this function, so the callback owns it through a shared pointer, and
  // copies of the callback share one count. It is raised before it is printed: the first click
  // shows 1.
  auto clicks = std::make_shared<int>(0);
  play->onClick.Add([counter, clicks] { counter->SetText("Clicks: " + std::to_string(++*clicks)); });
  Button* toast = AddButton(w, card, "ToastButton", "Show a toast", {220, 64}, {0, -24}, Color(0.5f, 0.8f, 1, 1), 2);
  UiRoot* rootPtr = &root;
  toast->onClick.Add([rootPtr] { rootPtr->ShowToast("Hello from the gallery!"); });
  Button* open = AddButton(w, card, "PopupButton", "Open popup", {220, 64}, {0, -98}, Color(1, 0.85f, 0.4f, 1), 2);

  // A button pinned to the top-right corner of the screen.
  Sprite* corner = AddSprite(w, root.transform(), "CornerButton", "button", SpriteType::Sliced, {90, 90}, {0, 0},
                             Color(0.95f, 0.3f, 0.3f, 1), 5);
  // Pinning the right and top sides keeps the button 20 units from both edges whatever the
  // screen's width.
  corner->SetScreenAnchor(UiSide::Right, 1.0f, -20);
  corner->SetScreenAnchor(UiSide::Top, 1.0f, -20);
  AddSprite(w, corner->transform(), "CornerIcon", "star", SpriteType::Simple, {50, 50}, {0, 0}, Color::White(), 6);
  corner->gameObject().AddComponent<Button>();

  // The popup: a dimmed screen that takes every touch, a card, two answers.
  popup = Child(w, root.transform(), "Popup");
  // Depth 50 lies well above the message panel at 5 and the pages panel at 2, so the popup is not
  // mixed in with them.
  popup->AddComponent<Panel>()->depth = 50;
  Sprite* dim = AddSprite(w, popup->transform(), "PopupDim", "white", SpriteType::Simple, {10, 10}, {0, 0},
                          Color(0, 0, 0, 0.55f), 0);
  // The 10 by 10 size is only a start; anchors with zero offsets on all four sides stretch the dim
  // over the screen.
  dim->SetAnchors(nullptr, 0, 0, 0, 0);
  dim->interactive = true;
  Transform& box = AddSprite(w, popup->transform(), "PopupCard", "panel", SpriteType::Sliced, {520, 260}, {0, 0},
                             Color(0.15f, 0.17f, 0.24f, 0.97f), 1)
                       ->transform();
  AddLabel(w, box, "PopupTitle", "[FFEE00][b]Ready for a challenge?[/b][-]", 32, {480, 44}, {0, 80}, 2,
           TextAlignment::Center);
  AddLabel(w, box, "PopupBody", "Popups carry a title, a body and one or two answers.", 24, {480, 70}, {0, 18}, 2,
           TextAlignment::Center);
  // popup is a reference to a local variable of Build, which is gone by the time a button is
  // clicked. The callbacks therefore copy the pointer itself.
  GameObject* popupPtr = popup;
  // Both answers only deactivate the popup. It is not destroyed, so the open button can show it
  // again.
  AddButton(w, box, "PopupYes", "Yes", {180, 60}, {-100, -80}, Color(0.45f, 0.9f, 0.45f, 1), 2)
      ->onClick.Add([popupPtr] { popupPtr->SetActive(false); });
  AddButton(w, box, "PopupNo", "No", {180, 60}, {100, -80}, Color(1, 0.5f, 0.45f, 1), 2)->onClick.Add([popupPtr] {
    popupPtr->SetActive(false);
  });
  open->onClick.Add([popupPtr] { popupPtr->SetActive(true); });
}

void BuildHud(World& w, UiRoot& root) {
  // Objective meter: an inner bar anchored inside its container.
  Sprite* meter = AddSprite(w, root.transform(), "ObjectiveMeterContainer", "panel", SpriteType::Sliced, {420, 40},
                            {0, 0}, kCard, 0);
  meter->borderScale = 0.6f;
  // The container is 420 wide and runs from 170 left of the screen's centre to 250 right of it.
  meter->SetScreenAnchor(UiSide::Left, 0.5f, -170);
  meter->SetScreenAnchor(UiSide::Top, 1.0f, -20);
  Sprite* bar = AddSprite(w, meter->transform(), "ObjectiveMeterInnerBar", "panel", SpriteType::Sliced, {10, 10},
                          {0, 0}, kOrange, 1);
  bar->borderScale = 0.4f;
  // Three sides stay 5 units inside the container, while the right side is the one GalleryMeter
  // moves. At the starting fraction of 0.5 it lies at 420 * 0.5 - 5 = 205, which makes the bar 200
  // wide. The -5 here matches the offset GalleryMeter uses, so the bar does not jump when it takes
  // over.
  bar->SetAnchor(UiSide::Left, meter, 0, 5);
  bar->SetAnchor(UiSide::Bottom, meter, 0, 5);
  bar->SetAnchor(UiSide::Top, meter, 1, -5);
  bar->SetAnchor(UiSide::Right, meter, 0.5f, -5);
  Label* caption =
      AddLabel(w, meter->transform(), "ObjectMeterLabel", "", 22, {400, 30}, {0, 0}, 2, TextAlignment::Center);
  caption->shadow = true;
  // The meter component needs these three references; the caption is created empty because its
  // Update writes the text.
  auto* m = meter->gameObject().AddComponent<GalleryMeter>();
  m->container = meter;
  m->innerBar = bar;
  m->caption = caption;

  // The GPS arrow: turning and pulsing.
  Sprite* arrowBack =
      AddSprite(w, root.transform(), "ArrowContainer", "circle", SpriteType::Simple, {110, 110}, {0, 0}, kCard, 0);
  // Half of the 110 width to the left of centre puts the arrow in the middle. Its top at -80
  // leaves 20 units below the meter, which ends at -60.
  arrowBack->SetScreenAnchor(UiSide::Left, 0.5f, -55);
  arrowBack->SetScreenAnchor(UiSide::Top, 1.0f, -80);
  Sprite* arrow = AddSprite(w, arrowBack->transform(), "ArrowTransform", "arrow", SpriteType::Simple, {70, 70}, {0, 0},
                            Color(0.3f, 1, 0.4f, 1), 1);
  // A full turn ends in the orientation it began with, so the loop restarts without a visible
  // jump.
  auto* turn = arrow->gameObject().AddComponent<TweenRotation>(Vec3{0, 0, 0}, Vec3{0, 0, -360}, 6.0f);
  turn->style = TweenStyle::Loop;
  auto* pulse = arrow->gameObject().AddComponent<TweenScale>(Vec3{1, 1, 1}, Vec3{1.15f, 1.15f, 1}, 0.6f);
  pulse->style = TweenStyle::PingPong;
  pulse->easing = TweenEasing::EaseInOut;

  // Three stars that light up and dim.
  for (int i = 0; i < 3; ++i) {
    Sprite* star = AddSprite(w, root.transform(), "Star" + std::to_string(i), "star", SpriteType::Simple, {60, 60},
                             {0, 0}, kOrange, 3);
    // The left sides fall at -100, -30 and 40. With stars 60 wide that leaves gaps of 10 and a row
    // from -100 to 100, centred on the screen.
    star->SetScreenAnchor(UiSide::Left, 0.5f, -100 + 70.0f * i);
    star->SetScreenAnchor(UiSide::Top, 1.0f, -200);
    auto* glow = star->gameObject().AddComponent<TweenColor>(Color(1, 0.6431f, 0, 0.2f), Color(1, 0.6431f, 0, 1), 0.8f);
    glow->style = TweenStyle::PingPong;
    // Delays of 0, 0.25 and 0.5 make the stars glow one after another.
    glow->delay = 0.25f * i;
  }

  // An in-game message fading in and out as one panel.
  GameObject* message = Child(w, root.transform(), "MessageContainer");
  // The message has a panel of its own, on the same object as the alpha tween, so that background
  // and label fade together.
  message->AddComponent<Panel>()->depth = 5;
  Sprite* messageBack = AddSprite(w, message->transform(), "MessageBack", "panel", SpriteType::Sliced, {520, 56},
                                  {0, 0}, Color(0.6f, 0.1f, 0.1f, 0.85f), 0);
  messageBack->SetScreenAnchor(UiSide::Left, 0.5f, -260);
  messageBack->SetScreenAnchor(UiSide::Bottom, 0.0f, 150);
  AddLabel(w, messageBack->transform(), "MessageLabel", "[b]Cover blown![/b] messages fade in and out", 26, {500, 40},
           {0, 0}, 1, TextAlignment::Center);
  auto* fade = message->AddComponent<TweenAlpha>(0.0f, 1.0f, 1.2f);
  fade->style = TweenStyle::PingPong;

  // The thumb stick.
  Sprite* stickBase = AddSprite(w, root.transform(), "JoystickBase", "ring", SpriteType::Simple, {170, 170}, {0, 0},
                                Color(1, 1, 1, 0.45f), 0);
  stickBase->SetScreenAnchor(UiSide::Left, 0.0f, 40);
  stickBase->SetScreenAnchor(UiSide::Bottom, 0.0f, 30);
  // The base takes the drag, and the stick component sits on it. The knob is its child, so the
  // local position zero that OnDragEnd restores is the centre of the ring. At the default
  // moveDistance of 50 the knob's edge reaches 88 units out, 3 past the base's radius of 85.
  stickBase->interactive = true;
  Sprite* knob = AddSprite(w, stickBase->transform(), "JoystickKnob", "circle", SpriteType::Simple, {76, 76}, {0, 0},
                           Color(1, 1, 1, 0.8f), 1);
  stickBase->gameObject().AddComponent<GalleryThumbStick>()->knob = knob;
}

void BuildPages(World& w, UiRoot& root) {
  Sprite* frame = AddSprite(w, root.transform(), "PagesFrame", "frame", SpriteType::Sliced, {500, 190}, {0, 0},
                            Color(1, 1, 1, 0.35f), 0);
  frame->SetScreenAnchor(UiSide::Left, 1.0f, -520);
  frame->SetScreenAnchor(UiSide::Bottom, 0.0f, 70);
  GameObject* viewObj = Child(w, frame->transform(), "PagesView");
  Panel* panel = viewObj->AddComponent<Panel>();
  panel->depth = 2;
  panel->clipping = true;
  // The clip area is 10 units smaller than the frame on each side, which keeps the pages off its
  // border.
  panel->clipSize = {480, 170};
  viewObj->AddComponent<ScrollView>();
  GameObject* pages = Child(w, viewObj->transform(), "Pages");
  // Only pages may be direct children of this object: GalleryPagination finds a page's dot by its
  // place among the children. The dots and ring hang from the frame for that reason, which also
  // keeps them outside the clipped view.
  auto* centre = pages->AddComponent<CenterOnChild>();
  const Color tints[4] = {
      {0.3f, 0.5f, 0.9f, 1}, {0.3f, 0.75f, 0.45f, 1}, {0.85f, 0.55f, 0.25f, 1}, {0.6f, 0.35f, 0.75f, 1}};
  std::vector<Ref<Widget>> dots;
  for (int i = 0; i < 4; ++i) {
    // Pages are 480 apart, the width of the clip area, so a centred page is seen alone; at 460
    // wide, neighbours have a gap of 20.
    Sprite* page = AddSprite(w, pages->transform(), "Page" + std::to_string(i), "panel", SpriteType::Sliced, {460, 160},
                             {480.0f * i, 0}, tints[i], 0);
    page->interactive = true;
    AddLabel(w, page->transform(), "PageLabel",
             "[b]Page " + std::to_string(i + 1) + "[/b]\n[sup]swipe me[/sup] :star:", 30, {420, 120}, {0, 0}, 1,
             TextAlignment::Center);
    // The offsets are -37.5, -12.5, 12.5 and 37.5 before rounding, so the row is centred and its
    // dots lie on whole units.
    const float offset = Round((i - 1.5f) * 25.0f);
    Sprite* dot = AddSprite(w, frame->transform(), "Dot" + std::to_string(i), "dot", SpriteType::Simple, {12, 12},
                            {0, 0}, Color(1, 1, 1, 0.8f), 3);
    dot->SetAnchor(UiSide::Left, frame, 0.5f, offset - 6);
    dot->SetAnchor(UiSide::Right, frame, 0.5f, offset + 6);
    // The dots hang below the frame, from 20 to 8 units under its bottom edge.
    dot->SetAnchor(UiSide::Bottom, frame, 0.0f, -20);
    dot->SetAnchor(UiSide::Top, frame, 0.0f, -8);
    dots.emplace_back(dot);
  }
  // The 30 by 30 size lasts only until Show anchors the ring to a dot.
  Sprite* ring = AddSprite(w, frame->transform(), "PaginationRing", "ring", SpriteType::Simple, {30, 30}, {0, 0},
                           Color(1, 0.9f, 0.3f, 1), 4);
  auto* pagination = frame->gameObject().AddComponent<GalleryPagination>();
  // Start reads the pager and at once shows the first page, so all three references must be set
  // before it runs. The dots must be in page order.
  pagination->pager = centre;
  pagination->dots = dots;
  pagination->ring = ring;
}

void Build(World& w) {
  GameObject* cam = w.CreateObject("Main Camera");
  auto* camera = cam->AddComponent<Camera>();
  camera->clear = CameraClear::SolidColor;
  camera->backgroundColor = Color(0.12f, 0.15f, 0.22f, 1);

  GameObject* rootObj = w.CreateObject("UI Root");
  // Without a layer named UI the lookup gives a negative number and the root keeps the layer it
  // was created with.
  if (const int ui = Layers::NameToLayer("UI"); ui >= 0) rootObj->SetLayer(ui);
  UiRoot* root = rootObj->AddComponent<UiRoot>();
  Label* title = AddLabel(w, root->transform(), "Title", "[FFEE00][b]UI Gallery[/b][-]", 34, {300, 46}, {0, 0}, 1);
  title->SetScreenAnchor(UiSide::Left, 0.0f, 24);
  title->SetScreenAnchor(UiSide::Top, 1.0f, -18);
  title->shadow = true;
  BuildMarkupCard(w, *root);
  GameObject* popup = nullptr;
  BuildButtons(w, *root, popup);
  BuildHud(w, *root);
  BuildPages(w, *root);
  // BuildButtons has filled in the pointer by now. The popup starts hidden until its open button
  // activates it.
  popup->SetActive(false);
}

}  // namespace

void UiGalleryScene::Register() { World::RegisterScene(kName, &UiGalleryScene::Build); }

// The qualified name is needed: a plain Build here would find this method and call itself without
// end.
void UiGalleryScene::Build(World& world) { content::Build(world); }

}  // namespace content
