/*
 * Builds the mission side of the user interface: the riding HUD, the mission selection and the
 * extras on the two results screens. Build looks up each screen's page and adds widgets to it,
 * then stores pointers to them in MissionManager and ScreenManager, whose fields are the only link
 * between this layout and the code that runs it. Most moving parts start hidden, transparent or
 * with their tweens disabled, and wait for that code to show them. Mission pages and pagination
 * marks are returned as templates, functions that create a new object on each call. The screens
 * and their highlight handlers must exist before Build runs, because it only looks them up.
 */
#include "content/missions/MissionScreens.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TweenColor.h"
#include "engine/ui/TweenScale.h"
#include "engine/ui/Widget.h"
#include "game/ButtonHandler.h"
#include "game/ScreenManager.h"
#include "game/ScreenOptionHighlightHandler.h"
#include "missions/LevelButtonHandler.h"
#include "missions/LevelPageRef.h"
#include "missions/LevelSelectPageHandler.h"
#include "missions/MissionManager.h"
#include "missions/UpdateModeSelectionTitle.h"

namespace content {

using engine::Color;
using engine::GameObject;
using engine::Label;
using engine::Sprite;
using engine::SpriteType;
using engine::UiSide;
using engine::Vec2;
using engine::Widget;

namespace {

// Both the page template and the highlight list of the selection screen count on this number. The
// list reserves this many entries at its front, so the two must change together.
constexpr size_t kMissionButtonsPerPage = 6;  // the page template's buttons

GameObject* Child(engine::World& w, GameObject& parent, const std::string& name, Vec2 at = {0, 0}) {
  GameObject* o = w.CreateObject(name, &parent.transform());
  o->transform().SetLocalPosition({at.x, at.y, 0});
  return o;
}

Sprite* AddSprite(engine::World& w, GameObject& parent, const std::string& name, const char* picture, Vec2 size,
                  Vec2 at, const Color& colour, int depth, SpriteType type = SpriteType::Sliced) {
  GameObject* o = Child(w, parent, name, at);
  auto* s = o->AddComponent<Sprite>(picture, type);
  s->SetSize(size.x, size.y);
  s->SetColor(colour);
  s->SetDepth(depth);
  return s;
}

Label* AddLabel(engine::World& w, GameObject& parent, const std::string& name, const std::string& text, float font,
                Vec2 size, Vec2 at, int depth, engine::TextAlignment align = engine::TextAlignment::Center) {
  GameObject* o = Child(w, parent, name, at);
  auto* l = o->AddComponent<Label>(text, font);
  l->SetSize(size.x, size.y);
  l->SetAlignment(align);
  l->SetDepth(depth);
  l->shadow = true;
  return l;
}

// A widget whose object also carries a panel, so fading it fades its children.
Widget* AddFadingContainer(engine::World& w, GameObject& parent, const std::string& name, Vec2 size) {
  GameObject* o = Child(w, parent, name);
  // The panel is what makes the children follow the container's alpha, so hiding a whole meter
  // takes one call on its widget.
  o->AddComponent<engine::Panel>()->depth = 10;
  auto* widget = o->AddComponent<Widget>(size.x, size.y);
  // Starts fully transparent but active; whoever holds the widget shows it by raising the alpha.
  widget->SetAlpha(0.0f);
  return widget;
}

// The root widget of a screen's page: its own, or a screen-sized one added to it.
Widget* PageArea(engine::World& w, GameObject* screen) {
  // Passing null through lets a game without this screen skip its part of the build.
  if (!screen) return nullptr;
  if (auto* own = screen->GetComponent<Widget>()) return own;
  GameObject* o = Child(w, *screen, "MissionArea");
  auto* area = o->AddComponent<Widget>();
  // An anchor is a fraction of the target's side plus an offset in units. Fractions 0 and 1 with
  // no offsets stretch the area over the whole screen.
  area->SetScreenAnchor(UiSide::Left, 0, 0);
  area->SetScreenAnchor(UiSide::Right, 1, 0);
  area->SetScreenAnchor(UiSide::Bottom, 0, 0);
  area->SetScreenAnchor(UiSide::Top, 1, 0);
  return area;
}

GameObject* Screen(ScreenManager& screens, ScreenType type) {
  const auto index = static_cast<size_t>(type);
  // The list may be shorter than the enum, so an index past its end counts as a missing screen. An
  // entry inside it can still be null, which PageArea handles.
  return index < screens.ScreenObj.size() ? screens.ScreenObj[index] : nullptr;
}

// A meter: dark frame, label over a track, and the inner bar whose right
// edge the mission moves (its left edge 5 units inside the frame).
struct Meter {
  // Plain pointers that carry the parts from AddMeter to BuildHud, which copies them into the
  // mission manager's fields. The struct itself is thrown away after that.
  Widget* container = nullptr;
  Label* label = nullptr;
  Sprite* bar = nullptr;
};

// `top` is measured from the top edge of the area and is negative going down: -150 puts the box
// between -150 and -214. `zones` chooses the look of the spook meter, coloured bands under a thin
// bar, instead of a plain progress bar.
Meter AddMeter(engine::World& w, Widget& area, const std::string& name, float top, bool zones) {
  Meter m;
  m.container = AddFadingContainer(w, area.gameObject(), name, {380, 64});
  // Offsets 24 and 404 from the same edge fix the width at 380 on any screen. That must stay equal
  // to the frame's size, as the frame, label and track are laid out from the container's centre.
  m.container->SetAnchor(UiSide::Left, &area, 0, 24);
  m.container->SetAnchor(UiSide::Right, &area, 0, 404);
  m.container->SetAnchor(UiSide::Top, &area, 1, top);
  m.container->SetAnchor(UiSide::Bottom, &area, 1, top - 64);
  GameObject& c = m.container->gameObject();
  AddSprite(w, c, name + "Frame", "panel", {380, 64}, {0, 0}, Color(0, 0, 0, 0.55f), 0);
  m.label = AddLabel(w, c, name + "Label", "", 18, {360, 26}, {0, 15}, 3, engine::TextAlignment::Left);
  Sprite* track = AddSprite(w, c, name + "Track", "white", {370, 18}, {0, -14}, Color(1, 1, 1, 0.15f), 1,
                            SpriteType::Simple);
  if (zones) {
    // Lost, far, good, close and blown, by the meter's fraction.
    const struct {
      float from, to;
      Color colour;
    } bands[] = {{0.0f, 0.1f, Color(0.9f, 0.15f, 0.1f, 0.7f)},
                 {0.1f, 0.25f, Color(0.95f, 0.6f, 0.1f, 0.7f)},
                 {0.25f, 0.75f, Color(0.2f, 0.85f, 0.3f, 0.7f)},
                 {0.75f, 0.9f, Color(0.95f, 0.6f, 0.1f, 0.7f)},
                 {0.9f, 1.0f, Color(0.9f, 0.15f, 0.1f, 0.7f)}};
    int k = 0;
    // Each band begins where the one before it ends, so the track is covered without gaps. On the
    // 370 unit track the green band runs from 92.5 to 277.5.
    for (const auto& band : bands) {
      Sprite* s = AddSprite(w, c, name + "Zone" + std::to_string(k++), "white", {10, 18}, {0, -14}, band.colour, 1,
                            SpriteType::Simple);
      // The anchors stretch the band over its share of the track, so the width of 10 it was
      // created with does not matter.
      s->SetAnchor(UiSide::Left, track, band.from, 0);
      s->SetAnchor(UiSide::Right, track, band.to, 0);
      s->SetAnchor(UiSide::Bottom, track, 0, 0);
      s->SetAnchor(UiSide::Top, track, 1, 0);
    }
  }
  // Over the bands the bar is half transparent so that their colours show through; on its own it
  // is a solid blue.
  m.bar = AddSprite(w, c, name + "Bar", "white", {370, 12}, {0, -14},
                    zones ? Color(1, 1, 1, 0.55f) : Color(0.25f, 0.8f, 1.0f, 1.0f), 2, SpriteType::Simple);
  m.bar->SetAnchor(UiSide::Left, m.container, 0, 5);
  // The inset of 5 on each side makes a full bar exactly as long as the track, 370 inside a frame
  // of 380. The edges hang on the container rather than the track, so code that moves the right
  // one must count in the container's width.
  m.bar->SetAnchor(UiSide::Right, m.container, 1, -5);
  // The track is 18 high. An inset of 6 leaves a bar 6 high with the bands visible above and below
  // it, and an inset of 3 leaves one 12 high.
  m.bar->SetAnchor(UiSide::Bottom, track, 0, zones ? 6 : 3);
  m.bar->SetAnchor(UiSide::Top, track, 1, zones ? -6 : -3);
  return m;
}

void BuildHud(engine::World& w, MissionManager& missions, Widget& area) {
  // Top right, under the play buttons and their hint and right of the GPS
  // arrow: the top edge between the ride's card and the buttons is too short
  // for it, on a 4:3 screen all but closed.
  Widget* brief = AddFadingContainer(w, area.gameObject(), "MissionBrief", {410, 160});
  // Both sides hang on the right edge of the area, so the box keeps its width of 410 and its
  // margin of 16 however wide the screen is.
  brief->SetAnchor(UiSide::Right, &area, 1, -16);
  brief->SetAnchor(UiSide::Left, &area, 1, -16 - 410);
  brief->SetAnchor(UiSide::Top, &area, 1, -144);
  brief->SetAnchor(UiSide::Bottom, &area, 1, -144 - 160);
  AddSprite(w, brief->gameObject(), "MissionBriefFrame", "panel", {410, 160}, {0, 0}, Color(0, 0, 0, 0.6f), 0);
  Label* briefLabel = AddLabel(w, brief->gameObject(), "MissionBriefLabel", "", 19, {386, 144}, {0, 0}, 3);
  // Without wrapping, a brief of several sentences would run out of the box on one line.
  briefLabel->SetWrap(true);
  missions.MissionBriefContainer = brief;
  missions.MissionBriefLabel = briefLabel;

  const Meter objective = AddMeter(w, area, "ObjectiveMeter", -150, false);
  missions.ObjectiveMeterContainer = objective.container;
  missions.ObjectMeterLabel = objective.label;
  missions.ObjectiveMeterInnerBar = objective.bar;
  // Takes the same place as the objective meter. Both start transparent, and only one of them
  // should be faded in at a time or they would cover each other.
  const Meter spook = AddMeter(w, area, "SpookMeter", -150, true);
  missions.SpookMeterObjectiveMeterContainer = spook.container;
  missions.SpookMeterObjectiveMeterLabel = spook.label;
  missions.SpookMeterObjectiveMeterInnerBar = spook.bar;

  Widget* arrow = AddFadingContainer(w, area.gameObject(), "GpsArrow", {96, 96});
  arrow->SetAnchor(UiSide::Left, &area, 0.5f, -48);
  arrow->SetAnchor(UiSide::Right, &area, 0.5f, 48);
  arrow->SetAnchor(UiSide::Top, &area, 1, -146);
  arrow->SetAnchor(UiSide::Bottom, &area, 1, -242);
  AddSprite(w, arrow->gameObject(), "GpsArrowBack", "circle", {96, 96}, {0, 0}, Color(0, 0, 0, 0.45f), 0,
            SpriteType::Simple);
  // The arrow sits on a child of its own, so turning ArrowTransform leaves the round backing and
  // the anchored container as they are.
  GameObject* pointer = Child(w, arrow->gameObject(), "GpsArrowPointer");
  AddSprite(w, *pointer, "GpsArrowSprite", "arrow", {60, 70}, {0, 0}, Color(1.0f, 0.9f, 0.1f, 1), 2,
            SpriteType::Simple);
  // Shrinks the whole container from 1.4 times its size back to normal, so the backing pulses with
  // the arrow.
  auto* pulse = arrow->gameObject().AddComponent<engine::TweenScale>(engine::Vec3(1.4f, 1.4f, 1), engine::Vec3(1, 1, 1),
                                                                     0.6f);
  pulse->easing = engine::TweenEasing::EaseOut;
  // Adding the tween must not play it; it rests until the mission enables it.
  pulse->SetEnabled(false);
  missions.ArrowContainer = arrow;
  missions.ArrowTransform = &pointer->transform();
  missions.ArrowTween = pulse;

  GameObject* hint = Child(w, area.gameObject(), "MovementTutorial", {0, -150});
  AddSprite(w, *hint, "MovementTutorialFrame", "panel", {560, 90}, {0, 0}, Color(0, 0, 0, 0.55f), 0);
  missions.MovementTutorialLabel = AddLabel(w, *hint, "MovementTutorialLabel", "", 24, {530, 80}, {0, 0}, 3);
  // This object has neither a widget nor a panel of its own to fade, so unlike the meters it is
  // hidden by switching it off.
  hint->SetActive(false);
  missions.MovementTutorialMessage = hint;
}

// The cover over the results screen's buttons for the first seconds, with
// the bar that shows when they can be pressed.
void BuildResultsCover(engine::World& w, MissionManager& missions, Widget& area, const std::string& name) {
  // The blocker, the track and the bar are siblings: a widget anchored inside
  // another anchored widget would move again when its parent is placed.
  GameObject* cover = Child(w, area.gameObject(), name + "Cover");
  // Covers the lowest 30 percent of the page, where the buttons are: on a page 720 units high that
  // is the bottom 216. Its depth of 40 puts it above the page's own widgets, and the countdown
  // track and bar go on 41 and 42.
  auto* block = Child(w, *cover, name + "Blocker")->AddComponent<Widget>();
  block->interactive = true;  // swallows presses until the results have been read
  block->SetDepth(40);
  block->SetColor(Color(0, 0, 0, 0.35f));
  block->SetAnchor(UiSide::Left, &area, 0, 0);
  block->SetAnchor(UiSide::Right, &area, 1, 0);
  block->SetAnchor(UiSide::Bottom, &area, 0, 0);
  block->SetAnchor(UiSide::Top, &area, 0.3f, 0);
  Sprite* track = AddSprite(w, *cover, name + "CountdownTrack", "white", {400, 8}, {0, 0}, Color(1, 1, 1, 0.2f), 41,
                            SpriteType::Simple);
  track->SetAnchor(UiSide::Left, &area, 0.5f, -200);
  track->SetAnchor(UiSide::Right, &area, 0.5f, 200);
  // Both edges are measured from the blocker's top edge at 0.3, which leaves the track 8 units
  // high and 4 above the blocker.
  track->SetAnchor(UiSide::Bottom, &area, 0.3f, 4);
  track->SetAnchor(UiSide::Top, &area, 0.3f, 12);
  Sprite* bar = AddSprite(w, *cover, name + "Countdown", "white", {0, 8}, {0, 0}, Color(1.0f, 0.85f, 0.1f, 1), 42,
                          SpriteType::Simple);
  // Both sides are tied to the left end of the track, so the bar starts with no width. It fills
  // when its right anchor is moved towards the track's other end.
  bar->SetAnchor(UiSide::Left, track, 0, 0);
  bar->SetAnchor(UiSide::Right, track, 0, 0);
  bar->SetAnchor(UiSide::Bottom, track, 0, 0);
  bar->SetAnchor(UiSide::Top, track, 1, 0);
  // The cover must stay off until results are shown: while it is active it blocks presses, and the
  // highlight handler's InputTaken reports the input as taken.
  cover->SetActive(false);
  // Until the results have been read the cover takes a controller's or the
  // keyboard's confirm as well as touches (a throttle tap on a pad's confirm
  // button would skip them).
  if (auto* highlight = area.gameObject().GetComponent<ScreenOptionHighlightHandler>())
    highlight->InputTaken = [cover] { return cover->ActiveSelf(); };
  // The covers and the bars are added in pairs, so the same index in both lists belongs to the
  // same screen. The completed screen comes first; if its page is missing, the failed one takes
  // index 0.
  missions.MissionEndDisableOverlays.push_back(cover);
  missions.MissionEndProgressBar.push_back(bar);
}

// Adds the message and its tween to two lists in step, so an index names the same screen in both.
// `y` is the height on the page: -10 under the stars of the completed screen, 40 on the failed
// one, which has no stars.
Label* BuildEndMessage(engine::World& w, MissionManager& missions, Widget& area, const std::string& name, float y) {
  Label* message = AddLabel(w, area.gameObject(), name + "EndMessage", "", 22, {760, 150}, {0, y}, 5);
  message->SetWrap(true);
  missions.EndMessages.push_back(message);
  auto* pop = message->gameObject().AddComponent<engine::TweenScale>(engine::Vec3(0.85f, 0.85f, 1),
                                                                     engine::Vec3(1, 1, 1), 0.35f);
  pop->easing = engine::TweenEasing::BounceOut;
  // Kept disabled so that the bounce can be started when the text appears, not while the screen is
  // being built.
  pop->SetEnabled(false);
  missions.MessageTweens.push_back(pop);
  return message;
}

// Either page may be null, and its screen then adds nothing to the mission manager's lists.
void BuildResults(engine::World& w, MissionManager& missions, Widget* complete, Widget* failed) {
  if (complete) {
    // Pointers to the three lists let one loop serve all the stars, with each star's tweens going
    // to its own list so that the stars can be lit one by one.
    std::vector<engine::Tween*>* lists[] = {&missions.Star0Tweens, &missions.Star1Tweens, &missions.Star2Tweens};
    for (int k = 0; k < 3; ++k) {
      // The middle star is raised and larger: the three stand at x -120, 0 and 120, at heights
      // 130, 150 and 130.
      const float x = (k - 1) * 120.0f, y = k == 1 ? 150.0f : 130.0f;
      Sprite* star = AddSprite(w, complete->gameObject(), "ResultStar" + std::to_string(k + 1), "star",
                               {k == 1 ? 110.0f : 96.0f, k == 1 ? 110.0f : 96.0f}, {x, y},
                               Color(1.0f, 0.6431f, 0.0f, 0.2f), 5, SpriteType::Simple);
      // The tween starts from the very colour the sprite was given, the dim look of a star not
      // earned, so nothing jumps when it is enabled.
      auto* glow = star->gameObject().AddComponent<engine::TweenColor>(Color(1.0f, 0.6431f, 0.0f, 0.2f),
                                                                      Color(1.0f, 0.6431f, 0.0f, 1.0f), 0.4f);
      // Delays of 0, 0.35 and 0.7 s light the stars in turn when their tweens are enabled
      // together. As each takes 0.4 s, the next begins just before the last one ends, and all are
      // done after 1.1 s.
      glow->delay = 0.35f * static_cast<float>(k);
      glow->SetEnabled(false);
      auto* pop = star->gameObject().AddComponent<engine::TweenScale>(engine::Vec3(1.6f, 1.6f, 1),
                                                                      engine::Vec3(1, 1, 1), 0.4f);
      pop->delay = glow->delay;
      pop->easing = engine::TweenEasing::BounceOut;
      pop->SetEnabled(false);
      lists[k]->push_back(glow);
      lists[k]->push_back(pop);
    }
    BuildEndMessage(w, missions, *complete, "Complete", -10);
    BuildResultsCover(w, missions, *complete, "Complete");
  }
  if (failed) {
    BuildEndMessage(w, missions, *failed, "Failed", 40);
    BuildResultsCover(w, missions, *failed, "Failed");
  }
}

// The mission selection: the clipped, swipeable page area (pages are added
// by the screen manager's build), the dots under it, the paging arrows and
// the title naming the mode.
void BuildMissionSelect(engine::World& w, ScreenManager& screens, Widget& area) {
  GameObject* screen = &area.gameObject();
  auto* frame = AddSprite(w, *screen, "MissionPagesFrame", "frame", {MissionScreens::kPageWidth + 20,
                                                                    MissionScreens::kPageHeight + 20},
                          {0, 0}, Color(1, 1, 1, 0.15f), 0);
  // The frame is 20 larger than a page both ways, a margin of 10 on each side. Vertically the
  // offsets are -30 and -10, so the whole frame sits 20 below the middle and leaves room for the
  // title.
  frame->SetAnchor(UiSide::Left, &area, 0.5f, -MissionScreens::kPageWidth / 2 - 10);
  frame->SetAnchor(UiSide::Right, &area, 0.5f, MissionScreens::kPageWidth / 2 + 10);
  frame->SetAnchor(UiSide::Bottom, &area, 0.5f, -MissionScreens::kPageHeight / 2 - 30);
  frame->SetAnchor(UiSide::Top, &area, 0.5f, MissionScreens::kPageHeight / 2 - 10);
  GameObject* view = Child(w, frame->gameObject(), "MissionPagesView");
  auto* clip = view->AddComponent<engine::Panel>();
  clip->depth = 2;
  // Pages are placed side by side in the scrolled container, and clipping to the size of one page
  // hides the neighbours of the page in view.
  clip->clipping = true;
  clip->clipSize = {MissionScreens::kPageWidth, MissionScreens::kPageHeight};
  view->AddComponent<engine::ScrollView>();
  // Unanchored: it moves with the scroll view, and the pages anchored to it with it.
  GameObject* pages = Child(w, *view, "LevelPageContainer");
  pages->AddComponent<Widget>(MissionScreens::kPageWidth, MissionScreens::kPageHeight);
  screens.LevelPageContainer = pages;

  GameObject* dots = Child(w, *screen, "LevelPaginationContainer");
  auto* dotArea = dots->AddComponent<Widget>(300.0f, 30.0f);
  dotArea->SetAnchor(UiSide::Left, frame, 0.5f, -150);
  dotArea->SetAnchor(UiSide::Right, frame, 0.5f, 150);
  // Fraction 0 is the bottom edge of the frame, so both offsets reach below it: the row of dots
  // lies from 6 to 36 units under the frame.
  dotArea->SetAnchor(UiSide::Top, frame, 0, -6);
  dotArea->SetAnchor(UiSide::Bottom, frame, 0, -36);
  screens.LevelPaginationContainer = dots;

  // These are only stored here. Nothing is created from them until the screen manager builds its
  // pages and dots.
  screens.LevelPageTemplate = MissionScreens::LevelPage();
  screens.LevelPaginationDotTemplate = MissionScreens::PaginationDot();
  screens.LevelPaginationRingTemplate = MissionScreens::PaginationRing();
  auto* pager = screen->AddComponent<LevelSelectPageHandler>();
  screens.LevelSelectHandler = pager;

  const struct {
    const char* name;
    const char* picture;
    float side;
    ButtonHandler::ButtonType action;
  } arrows[] = {{"PrevMissionPage", "arrow_left", 0.0f, ButtonHandler::ButtonType::PrevMissionSelectPage},
                {"NextMissionPage", "arrow_right", 1.0f, ButtonHandler::ButtonType::NextMissionSelectPage}};
  // Index 0 is the previous-page arrow and 1 the next-page one, as in the table above; the
  // highlight order below relies on it.
  ScreenButtons arrowOptions[2];
  for (size_t k = 0; k < 2; ++k) {
    const auto& a = arrows[k];
    Sprite* s = AddSprite(w, *screen, a.name, a.picture, {54, 72}, {0, 0}, Color(1, 1, 1, 0.85f), 6,
                          SpriteType::Simple);
    // Puts each arrow 16 units outside the frame: the left one spans -70 to -16 from the left
    // edge, the right one 16 to 70 from the right edge.
    const float x = a.side == 0.0f ? -70.0f : 16.0f;
    s->SetAnchor(UiSide::Left, frame, a.side, x);
    s->SetAnchor(UiSide::Right, frame, a.side, x + 54);
    s->SetAnchor(UiSide::Bottom, frame, 0.5f, -36);
    s->SetAnchor(UiSide::Top, frame, 0.5f, 36);
    s->interactive = true;
    arrowOptions[k].ButtonSprite = s;
    arrowOptions[k].ButtonEvent = s->gameObject().AddComponent<ButtonHandler>();
    arrowOptions[k].ButtonEvent->ButtonActionType = a.action;
    // Read back after AddSprite has set the colour, so the stored default is the arrow's look at
    // rest.
    arrowOptions[k].DefaultColor = s->GetColor();
  }

  // The controller and keyboard highlight: the six buttons of the page in
  // view first (the page handler puts them in as each page comes into view;
  // until then the entries are empty and skipped), so the highlight starts on
  // the first mission. Moving on past the last mission reaches the next-page
  // arrow, moving back from the first one wraps round to the previous-page
  // arrow; the screen's own buttons lie between.
  if (auto* nav = screen->GetComponent<ScreenOptionHighlightHandler>()) {
    std::vector<ScreenButtons> options(kMissionButtonsPerPage);
    options.push_back(arrowOptions[1]);
    // The screen's own buttons must be copied before the list is replaced below. With two of them
    // the order is missions 0 to 5, the next arrow at 6, own buttons at 7 and 8, and the previous
    // arrow at 9.
    options.insert(options.end(), nav->Buttons.begin(), nav->Buttons.end());
    options.push_back(arrowOptions[0]);
    nav->Buttons = std::move(options);
    nav->StartingSelection = 0;
    // The pager needs this handler to fill the empty entries. On a screen without a highlight
    // handler the pointer is not set here, and paging is left to the arrows and swipes.
    pager->ScreenControllerNavigation = nav;
  }

  Label* title = AddLabel(w, *screen, "MissionSelectTitle",
                          "[FFEE00][b]Tap[/b] a [b]Patrol[/b] mission to play![-]", 30, {900, 50}, {0, 0}, 6);
  title->SetAnchor(UiSide::Left, &area, 0.5f, -450);
  title->SetAnchor(UiSide::Right, &area, 0.5f, 450);
  // Hung on the frame's top edge, from 6 to 56 above it, so the title follows if the frame is
  // moved or resized.
  title->SetAnchor(UiSide::Top, frame, 1, 56);
  title->SetAnchor(UiSide::Bottom, frame, 1, 6);
  // Sits on the label's own object; the text given above is what the title starts with.
  title->gameObject().AddComponent<UpdateModeSelectionTitle>();
}

}  // namespace

engine::Template MissionScreens::LevelPage() {
  // The function captures nothing, so it can be stored and called as often as there are pages, and
  // each call builds a separate page. The root has no parent yet; placing it is left to the
  // caller.
  return [](engine::World& w) {
    GameObject* root = w.CreateObject("LevelPage");
    auto* self = root->AddComponent<Widget>(kPageWidth, kPageHeight);
    auto* page = root->AddComponent<LevelPageRef>();
    page->SelfWidget = self;
    const float cellW = kPageWidth / 3, cellH = kPageHeight / 2;
    for (int k = 0; k < static_cast<int>(kMissionButtonsPerPage); ++k) {
      // Buttons fill the upper row from left to right and then the lower one. Button 0 is centred
      // at (-cellW, cellH / 2); button 4 has column 4 % 3 = 1, so it lands at (0, -cellH / 2).
      const Vec2 at{(static_cast<float>(k % 3) - 1.0f) * cellW, (k < 3 ? 0.5f : -0.5f) * cellH};
      GameObject* button = Child(w, *root, "MissionButton" + std::to_string(k), at);
      // Collects pointers to the parts of one button. It is copied into the page at the end of the
      // loop, so each field has to be set before that.
      LevelButtonData b;
      b.Container = button;
      // A size 24 below the cell's leaves a gap of 24 between neighbouring buttons. The coloured
      // panel is 16 smaller again, which shows 8 units of the background as a border.
      b.ButtonBackground = AddSprite(w, *button, "Background", "button", {cellW - 24, cellH - 24}, {0, 0},
                                     Color(0.16f, 0.18f, 0.24f, 0.95f), 1);
      b.ButtonBackground->interactive = true;
      // The handler goes on the background's object because that is the sprite which takes the
      // press.
      b.ButtonHandler = b.ButtonBackground->gameObject().AddComponent<LevelButtonHandler>();
      b.ColouredBackground = AddSprite(w, *button, "Colour", "panel", {cellW - 40, cellH - 40}, {0, 0},
                                       Color(1, 1, 1, 0.51f), 2);
      b.MissionID = AddLabel(w, *button, "MissionID", "", 20, {cellW - 60, 28}, {0, 58}, 4);
      b.MissionName = AddLabel(w, *button, "MissionName", "", 24, {cellW - 60, 56}, {0, 14}, 4);
      b.MissionName->SetBold(true);
      // Addresses of the three named fields let the loop fill them in order. Steps of 46 between
      // stars 40 wide leave 6 units between them.
      Sprite** stars[] = {&b.Star1, &b.Star2, &b.Star3};
      for (int s = 0; s < 3; ++s)
        *stars[s] = AddSprite(w, *button, "Star" + std::to_string(s + 1), "star", {40, 40},
                              {(static_cast<float>(s) - 1.0f) * 46.0f, -50}, Color(0, 0, 0, 1), 4,
                              SpriteType::Simple);
      page->LevelButtons.push_back(b);
    }
    GameObject* locked = Child(w, *root, "LockedOverlay");
    auto* shade = locked->AddComponent<Sprite>("panel", SpriteType::Sliced);
    shade->SetSize(kPageWidth - 10, kPageHeight - 10);
    shade->SetColor(Color(0, 0, 0, 0.8f));
    // Above the buttons' parts, which use depths 1 to 4, and below its own message on 9.
    shade->SetDepth(8);
    shade->interactive = true;  // the buttons beneath cannot be pressed
    page->LockedOverlay = locked;
    page->LockedMessage = AddLabel(w, *locked, "LockedMessage", "", 26, {kPageWidth - 120, kPageHeight - 60}, {0, 0}, 9);
    page->LockedMessage->SetWrap(true);
    // A new page starts unlocked; the overlay is there to be switched on, with its message, when
    // the page is locked.
    locked->SetActive(false);
    return root;
  };
}

namespace {

// A template of one simple sprite at the root.
engine::Template SpriteTemplate(const char* name, const char* picture, Vec2 size, Color colour, int depth) {
  // Captured by value because the function is called after SpriteTemplate has returned. For `name`
  // and `picture` only the pointers are copied, so the texts must outlive the template; the string
  // literals passed below do.
  return [=](engine::World& w) {
    GameObject* root = w.CreateObject(name);
    auto* sprite = root->AddComponent<Sprite>(picture, SpriteType::Simple);
    sprite->SetSize(size.x, size.y);
    sprite->SetColor(colour);
    sprite->SetDepth(depth);
    return root;
  };
}

}  // namespace

engine::Template MissionScreens::PaginationDot() {
  return SpriteTemplate("PaginationDot", "dot", {12, 12}, Color(1, 1, 1, 0.7f), 3);
}

// At 28 units, the ring leaves 8 around a dot of 12 on each side, and with depth 4 over the dot's
// 3 it can mark the current page by lying on top of its dot.
engine::Template MissionScreens::PaginationRing() {
  return SpriteTemplate("PaginationRing", "ring", {28, 28}, Color(1.0f, 0.92f, 0.02f, 1), 4);
}

// Meant to run once for a set of screens. A second call would add every widget again and lengthen
// the lists of the results screens, while the single fields would point at the newer copies.
void MissionScreens::Build(engine::World& world, MissionManager& missions, ScreenManager& screens) {
  if (Widget* hud = PageArea(world, Screen(screens, ScreenType::Ingame))) BuildHud(world, missions, *hud);
  if (Widget* select = PageArea(world, Screen(screens, ScreenType::MissionSelect)))
    BuildMissionSelect(world, screens, *select);
  // Both results pages go in together, with no check here, because BuildResults tests each one and
  // fixes the order in which they enter the shared lists.
  BuildResults(world, missions, PageArea(world, Screen(screens, ScreenType::MissionComplete)),
               PageArea(world, Screen(screens, ScreenType::MissionFailed)));
}

}  // namespace content
