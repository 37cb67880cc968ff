// Main scene part: the screens' widget pages, the popup, the in-game message
// and the HUD with the touch controls, under one UI root. Every screen is a
// page of PageKit widgets whose buttons carry their ButtonHandler actions and
// are listed, in navigation order, in the page's controller highlight.
//
// Pages other subsystems fill: the bike selection's showroom labels
// ("BikeSelectInfo" card: "BikeName", "BikeDescription", "BikeSpeedStat",
// "BikeAccelerationStat", "BikeHandlingStat", price and bonus labels); the
// missions' part adds the mission HUD to the Ingame page, the level pages
// with their arrows to the mission selection and the stars, message and bar to
// the results cards, above their buttons; the controls' part keeps the touch
// controls built here ("ButtonControlsContainer", "TiltControlsContainer").
#include <string>

#include "content/main/ScenePart.h"
#include "content/screens/PageKit.h"
#include "content/screens/ScreenPages.h"
#include "controls/ControlsPage.h"
#include "controls/TouchJoystick.h"
#include "controls/VehicleAccelButtonHandler.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TweenColor.h"
#include "engine/ui/TweenRotation.h"
#include "engine/ui/TweenScale.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"
#include "game/GameManager.h"
#include "game/IngameLabelManager.h"
#include "game/IngameMessageManager.h"
#include "game/MessagePopupManager.h"
#include "game/OptionsStatisticsLabel.h"
#include "game/ScreenManager.h"
#include "game/TipRandomizer.h"
#include "missions/MissionManager.h"
#include "vehicles/BikeSelectionHandler.h"
#include "vehicles/VehicleManager.h"

namespace content {

using namespace engine;
using namespace pages;
using BT = ButtonHandler::ButtonType;

namespace {

// Depth of each screen's panel: overlays draw above the pages they cover.
constexpr int kDepthPage = 10;
// The HUD lies below the full pages. The in-game message uses this value plus one, so it draws
// over the HUD and still under every page.
constexpr int kDepthHud = 5;
constexpr int kDepthPause = 40;
constexpr int kDepthResults = 30;
constexpr int kDepthBackscreen = 60;
constexpr int kDepthLoading = 70;
// Must stay the highest depth, since a popup can be raised over whichever screen is showing, the
// loading screen included.
constexpr int kDepthPopup = 100;

// Where a widget sits on the screen: a side of the screen (0 = left or
// bottom, 1 = right or top, 0.5 = centred) and the distance of the widget's
// edge from it (inwards positive), so the layout follows any aspect ratio.
void PinTo(Widget* w, float rx, float mx, float ry, float my) {
  // rx picks one of three cases and is not interpolated: 0.3 and 0.7 both mean centred. The
  // right-hand margin is negated so that a positive mx still points inwards. In the centred case
  // the left edge is placed half a width before the middle, so a bar 600 wide starts at -300.
  // Width is read now, so the widget needs its final size before this call.
  if (rx < 0.25f)
    w->SetScreenAnchor(UiSide::Left, 0.0f, mx);
  else if (rx > 0.75f)
    w->SetScreenAnchor(UiSide::Right, 1.0f, -mx);
  else
    w->SetScreenAnchor(UiSide::Left, 0.5f, -w->Width() * 0.5f + mx);
  // The same three cases for height, measured from the bottom or the top. In the centred case my
  // moves the widget up: a card 420 high with my 10 has its bottom edge at -210 + 10 = -200 and so
  // its top at 220.
  if (ry < 0.25f)
    w->SetScreenAnchor(UiSide::Bottom, 0.0f, my);
  else if (ry > 0.75f)
    w->SetScreenAnchor(UiSide::Top, 1.0f, -my);
  else
    w->SetScreenAnchor(UiSide::Bottom, 0.5f, -w->Height() * 0.5f + my);
}

// A column of buttons centred in a card, top to bottom.
struct ColumnItem {
  // The text members are plain pointers to literals, read while the buttons are being built.
  const char* name;
  const char* caption;
  BT action;
  Color color;
  const char* icon;
};

// Places button centres from top downwards in the card's local units. Since AddButton appends to
// the page's highlight, the items' order is both the visual order and the navigation order.
void Column(Page& page, Transform& card, float top, float width, std::initializer_list<ColumnItem> items) {
  float y = top;
  for (const ColumnItem& item : items) {
    AddButton(page, card, item.name, item.caption, item.action, {width, 60}, {0, y}, item.color, item.icon);
    // A step of 74 for buttons 60 high leaves gaps of 14. Five items from 150 land at 150, 76, 2,
    // -72 and -146, so a longer list needs a taller card or a higher top.
    y -= 74;
  }
}

// Uses ScreenRoot rather than MakePage: the screen has no buttons, so it gets no highlight
// handler.
GameObject* BuildLoading(World& w, Transform& ui) {
  GameObject* root = ScreenRoot(w, ui, "LoadingScreen", kDepthLoading);
  FullScreen(w, root->transform(), "LoadingBackdrop", kBackdrop);
  Label* title = AddLabel(w, root->transform(), "LoadingTitle", "[FFEE00][b]Loading...[/b][-]", 56, {600, 80}, {0, 60}, 3);
  title->shadow = true;
  Sprite* spinner = AddSprite(w, root->transform(), "LoadingSpinner", "ring", {90, 90}, {0, -50}, kAccent, 3);
  // A full turn ends at the orientation it began with, so the loop restarts without a visible
  // jump. The dot is made a child of the spinner and is carried round with it.
  spinner->gameObject().AddComponent<TweenRotation>(Vec3{0, 0, 0}, Vec3{0, 0, -360}, 1.2f)->style = TweenStyle::Loop;
  AddSprite(w, spinner->transform(), "LoadingSpinnerDot", "dot", {22, 22}, {0, 40}, kPlain, 4);
  Label* tip = AddLabel(w, root->transform(), "LoadingTip", "", kBodySize, {860, 90}, {0, -190}, 3);
  // Nothing can be tapped while a level loads: its own title over the tip.
  tip->gameObject().AddComponent<TipRandomizer>()->TitleText = "[FFEE00][b]Get ready to ride![/b][-]";
  return root;
}

// Builds the HUD and hands its widgets to the managers that drive them. m.Game must be set,
// because it is dereferenced at once; m.Labels and m.Vehicles may be null, and then the labels are
// still created but not handed over. Widgets that belong to one input layout are gathered at the
// end into the game manager's list, whose positions have fixed meanings.
GameObject* BuildIngame(World& w, Transform& ui, const MainSceneManagers& m) {
  Page page = MakePage(w, ui, "IngameScreen", ScreenType::Ingame, kDepthHud);
  Transform& hud = page.root->transform();
  GameManager& game = *m.Game;
  std::vector<GameObject*> toggles;  // ControllerInputToggleObjects, in order

  // Top left: the ride's numbers.
  Sprite* info = AddSprite(w, hud, "RideInfo", "panel", {300, 124}, {}, kCard, 1, true);
  PinTo(info, 0, 16, 1, 16);
  Label* speed = AddLabel(w, info->transform(), "SpeedLabel", "[b]Speed:[/b] 0 mph", kBodySize, {270, 32}, {0, 38}, 3, false);
  Label* distance = AddLabel(w, info->transform(), "DistanceLabel", "0.00 miles", kBodySize, {270, 32}, {0, 0}, 3, false);
  Label* siren = AddLabel(w, info->transform(), "SirenLabel", "None", kBodySize, {270, 32}, {0, -38}, 3, false);
  AddSprite(w, info->transform(), "DistanceIcon", "icon_distance", {26, 26}, {118, 0}, kAccent, 3);
  AddSprite(w, info->transform(), "SpeedIcon", "icon_speed", {26, 26}, {118, 38}, kAccent, 3);
  if (m.Labels) {
    m.Labels->SpeedLabel = speed;
    m.Labels->SirenLabel = siren;
  }
  if (m.Vehicles) m.Vehicles->IngameTotalDriveDistanceLabel = distance;

  // Bottom left: the speedometer.
  Sprite* dial = AddSprite(w, hud, "Speedometer", "circle", {150, 150}, {}, kCard, 1);
  // The joystick's margin of 40, its width of 170 and a gap of 24 put the dial's left edge at 234.
  // Changing the size or margin of JoystickBase below means changing this sum too.
  PinTo(dial, 0, 40 + 170 + 24, 0, 16);  // beside the joystick, clear of the rider
  // The vehicle manager writes "42 mph" here.
  Label* mph = AddLabel(w, dial->transform(), "SpeedometerLabel", "0 mph", 34, {130, 60}, {}, 3);
  mph->SetBold(true);
  if (m.Vehicles) m.Vehicles->IngameSpeedometerLabel = mph;

  // Top right: the play buttons (touch layout).
  Widget* buttons = Child(w, hud, "HudButtons")->AddComponent<Widget>(6 * 86.0f, 80.0f);
  PinTo(buttons, 1, 16, 1, 16);
  // The order of this table is relied on further down: the first entry must be the pause button,
  // which gets its bars through toggles.front(), and the others are placed in
  // ControllerInputToggleObjects by index. The pause entry has no icon because the bars are drawn
  // separately.
  const struct {
    const char* name;
    BT action;
    const char* icon;
    Color color;
  } kHudButtons[] = {{"PauseButton", BT::PauseGame, "", kPlain},
                     {"CameraButton", BT::NextCameraAngle, "icon_time", kBlue},
                     {"SirenButton", BT::ToggleSirenStinger, "star", kStop},
                     {"BikeSelectButton", BT::ShowBikeSelect, "icon_handling", kAccent},
                     {"FlipButton", BT::FlipVehicle, "arrow", kGo},
                     {"TrafficButton", BT::ToggleArrowRelative, "icon_mission", kPlain}};
  // Centre of the first of six buttons: two and a half pitches left of the middle, -215, so that
  // the last ends up at 215. A different number of buttons changes this start and the container's
  // width.
  float x = -2.5f * 86.0f;
  for (const auto& b : kHudButtons) {
    // With an empty caption the shared button look centres the icon instead of setting it at the
    // left edge.
    ButtonHandler* h = AddButton(page, buttons->transform(), b.name, "", b.action, {76, 76}, {x, 0}, b.color, b.icon);
    toggles.push_back(&h->gameObject());
    if (b.action == BT::ShowBikeSelect) {
      auto* flash = h->gameObject().AddComponent<TweenColor>(kAccent, kPlain, 0.45f);
      flash->style = TweenStyle::PingPong;
      // The tween is created switched off and reaches the game manager through BikeSelectFlash. It
      // starts from kAccent, the colour the button already has, so starting it causes no jump.
      flash->SetEnabled(false);
      game.BikeSelectFlash = flash;
    }
    x += 86.0f;
  }
  // In play the arrows, WASD and a pad's d-pad and A button ride the bike,
  // and the keyboard and pads have keys of their own for pause, camera and
  // siren: the HUD's touch buttons stay out of the highlight (a confirm
  // would pause the ride, a steer would walk the highlight over them).
  page.highlight->Buttons.clear();

  // The pause button shows two bars.
  if (GameObject* pause = toggles.front()) {
    Transform& p = pause->transform();
    // Two bars 10 wide, centred 9 either side of the middle, leave a slot of 8 between them. Depth
    // 6 puts them above the button's own sprite at 4.
    AddSprite(w, p, "PauseBarLeft", "white", {10, 34}, {-9, 0}, kCaption, 6);
    AddSprite(w, p, "PauseBarRight", "white", {10, 34}, {9, 0}, kCaption, 6);
  }

  // The touch controls: joystick and drive buttons, or the tilt layout.
  GameObject* touch = Child(w, hud, "TouchControls");
  touch->AddComponent<Widget>()->SetAnchors(nullptr, 0, 0, 0, 0);
  GameObject* joystickSet = Child(w, touch->transform(), "ButtonControlsContainer");
  joystickSet->AddComponent<Widget>()->SetAnchors(nullptr, 0, 0, 0, 0);
  Sprite* stickBase = AddSprite(w, joystickSet->transform(), "JoystickBase", "ring", {170, 170}, {}, Color(1, 1, 1, 0.5f), 2);
  PinTo(stickBase, 0, 40, 0, 40);
  // The base takes the touches, so a press can begin anywhere on the ring and not just on the
  // knob.
  stickBase->interactive = true;
  Sprite* knob = AddSprite(w, stickBase->transform(), "JoystickKnob", "circle", {80, 80}, {}, Color(1, 1, 1, 0.8f), 3);
  auto* stick = stickBase->gameObject().AddComponent<TouchJoystick>();
  // The knob is a child of the base, so its local position is its offset from the base's centre.
  // The joystick component receives it both as an object and as a sprite.
  stick->JoystickObject = &knob->gameObject();
  stick->JoystickSprite = knob;
  // Makes one held control, always pinned to the bottom of the screen. It does not go through
  // AddButton: the sprite carries a VehicleAccelButtonHandler instead of a ButtonHandler, and
  // nothing is added to the highlight. The angle turns the icon alone, so one picture can serve
  // for opposite directions.
  auto driveButton = [&](Transform& parent, const char* name, VehicleAccelButtonHandler::Type type, const char* icon,
                         float rx, float mx, float my, float angle) {
    Sprite* s = AddSprite(w, parent, name, "button", {110, 110}, {}, Color(1, 1, 1, 0.55f), 2, true);
    PinTo(s, rx, mx, 0, my);
    s->interactive = true;
    Sprite* i = AddSprite(w, s->transform(), std::string(name) + "Icon", icon, {50, 50}, {}, kCaption, 3);
    i->transform().SetLocalEulerAngles({0, 0, angle});
    s->gameObject().AddComponent<VehicleAccelButtonHandler>()->ButtonType = type;
  };
  using VT = VehicleAccelButtonHandler::Type;
  // The upper button's margin is the lower one's 40 plus 124: the lower button is 110 high, which
  // leaves a gap of 14 between them.
  driveButton(joystickSet->transform(), "ThrottleButton", VT::Accelerator, "arrow", 1, 40, 40 + 124, 0);
  driveButton(joystickSet->transform(), "BrakeButton", VT::Break, "arrow", 1, 40, 40, 180);
  GameObject* tiltSet = Child(w, touch->transform(), "TiltControlsContainer");
  tiltSet->AddComponent<Widget>()->SetAnchors(nullptr, 0, 0, 0, 0);
  // The tilt layout has a throttle and brake of its own, at the same places as the joystick
  // layout's, because that whole container is off while tilt is in use.
  driveButton(tiltSet->transform(), "TiltThrottleButton", VT::Accelerator, "arrow", 1, 40, 40 + 124, 0);
  driveButton(tiltSet->transform(), "TiltBrakeButton", VT::Break, "arrow", 1, 40, 40, 180);
  // Quarter turns in opposite directions make the two lean arrows point opposite ways. They take
  // the left side, where the joystick is in the other layout.
  driveButton(tiltSet->transform(), "TiltLeanForwardButton", VT::LeanForward, "arrow_right", 0, 40, 40 + 124, -90);
  driveButton(tiltSet->transform(), "TiltLeanBackButton", VT::LeanBackward, "arrow_right", 0, 40, 40, 90);
  // The joystick layout is the one left on after the build. Both containers go to the game
  // manager, and having both on would stack the two sets of pedals.
  tiltSet->SetActive(false);
  game.ButtonControlsContainer = joystickSet;
  game.TiltControlsContainer = tiltSet;

  // The controller layout's one object: the button hints.
  Sprite* hints = AddSprite(w, hud, "ControllerHints", "panel", {560, 50}, {}, kCard, 1, true);
  // Pinned to the same corner as HudButtons, so the two are alternatives; the hints start hidden
  // and the touch buttons start visible.
  PinTo(hints, 1, 16, 1, 16);
  AddLabel(w, hints->transform(), "ControllerHintsLabel",
           "[FFEE00]Y[-] camera   [FFEE00]B[-] siren   [FFEE00]Back[-] pause", kBodySize, {540, 40}, {}, 3);
  hints->gameObject().SetActive(false);

  // ControllerInputToggleObjects: entry 0 the touch marker, entry 2 the
  // layout marker the game manager reads, entry 9 the controller layout.
  Label* touchHint = AddLabel(w, hud, "TouchHint", "[sup]Tap the bike button to change bike[/sup]", 20, {420, 30}, {}, 3);
  // Below the HUD buttons: their margin of 16, their height of 80 and a gap of 6 give 102 from the
  // top.
  PinTo(touchHint, 1, 16, 1, 16 + 80 + 6);
  // The buttons fill entries 1 to 6 in table order, so entry 2 is the camera button. Entry 7 is
  // their container and entry 8 the hint text. Inserting anything before the end moves the entries
  // that are looked up by number, so such a change must be made together with the game manager's.
  game.ControllerInputToggleObjects = {touch,      toggles[0], toggles[1], toggles[2], toggles[3],
                                       toggles[4], toggles[5], &buttons->gameObject(), &touchHint->gameObject(),
                                       &hints->gameObject()};

  return page.root;
}

// Builds the pause menu as a dimmer, a card and one column. The dimmer is made first and covers
// the whole screen, so touches beside the card do not reach the HUD behind it.
GameObject* BuildPause(World& w, Transform& ui) {
  Page page = MakePage(w, ui, "PauseScreen", ScreenType::Pause, kDepthPause);
  FullScreen(w, page.root->transform(), "PauseDim", kDim);
  Sprite* card = Card(w, page.root->transform(), "PauseCard", {520, 560}, {0, 0}, "Paused");
  Column(page, card->transform(), 150, 400,
         {{"ResumeButton", "Resume", BT::UnPauseGame, kGo, "arrow_right"},
          {"PauseBikesButton", "Change bike", BT::ShowBikeSelect, kAccent, "icon_handling"},
          {"PauseControlsButton", "Change controls", BT::ChangeControls, kBlue, "icon_acceleration"},
          {"PauseOptionsButton", "Options", BT::OptionsScreen, kPlain, "gear"},
          {"MainMenuButton", "Main menu", BT::GoMainMenu, kStop, "arrow_left"}});
  // Added after the column, so it comes last in navigation. The column's last button ends at -176
  // and this one spans -226 to -270, inside the card's lower edge at -280.
  AddButton(page, card->transform(), "PauseMoreButton", "More", BT::MoreGames, {160, 44}, {0, -248}, kPlain);
  return page.root;
}

GameObject* BuildBackscreen(World& w, Transform& ui) {
  Page page = MakePage(w, ui, "BackscreenScreen", ScreenType::Backscreen, kDepthBackscreen);
  FullScreen(w, page.root->transform(), "BackscreenDim", kDim);
  Sprite* card = Card(w, page.root->transform(), "BackscreenCard", {560, 430}, {0, 0}, "Leaving already?");
  // The text takes the band from 122 down to 62, between the title's rule at 137 and the first
  // button, whose top edge is at 16 + 30 = 46.
  AddLabel(w, card->transform(), "BackscreenBody", "Your progress is saved. Come back for the next shift!", kBodySize,
           {500, 60}, {0, 92}, 3);
  Column(page, card->transform(), 16, 420,
         {{"BackscreenResumeButton", "Keep riding", BT::BackscreenResume, kGo, "arrow_right"},
          {"BackscreenRateButton", "Rate the game", BT::BackscreenRate, kAccent, "icon_star"},
          {"BackscreenQuitButton", "Quit", BT::BackscreenQuit, kStop, "arrow_left"}});
  return page.root;
}

GameObject* BuildControlSelect(World& w, Transform& ui) {
  // Shares the pause screen's depth, so nothing here orders the two should both be visible; it
  // does draw above the HUD, the plain pages and the results.
  Page page = MakePage(w, ui, "ControlSelectScreen", ScreenType::ControlSelect, kDepthPause);
  FullScreen(w, page.root->transform(), "ControlSelectDim", kDim);
  Sprite* card = Card(w, page.root->transform(), "ControlSelectCard", {860, 480}, {0, 0}, "How do you want to steer?");
  // Builds one option as a faint box holding a picture, a line of text and the button. It captures
  // page by reference, so the button joins this page's highlight, and the order of the two calls
  // below is the navigation order. The button's position is relative to the box, not to the card.
  auto choice = [&](const char* name, const char* caption, const char* text, BT action, const Color& color, float x,
                    const char* icon) {
    Sprite* box = AddSprite(w, card->transform(), std::string(name) + "Box", "panel", {380, 300}, {x, -50},
                            Color(1, 1, 1, 0.06f), 2, true);
    AddSprite(w, box->transform(), std::string(name) + "Picture", icon, {110, 110}, {0, 70}, color, 3);
    AddLabel(w, box->transform(), std::string(name) + "Text", text, 22, {340, 60}, {0, -20}, 3);
    AddButton(page, box->transform(), name, caption, action, {300, 60}, {0, -100}, color);
  };
  // Boxes 380 wide centred at -205 and 205 leave 30 between them and 35 to either side of the
  // 860-wide card.
  choice("JoystickButton", "Joystick", "An on-screen stick and buttons", BT::SelectJoystickControls, kGo, -205, "ring");
  choice("TiltButton", "Tilt", "Tilt your device to steer", BT::SelectTiltControls, kBlue, 205, "arrow_right");
  return page.root;
}

GameObject* BuildLevelSelect(World& w, Transform& ui) {
  Page page = MakePage(w, ui, "LevelSelectScreen", ScreenType::LevelSelect, kDepthPage);
  // At an opacity of 0.55 the scene behind stays visible, yet the sprite still stops touches from
  // getting through to it.
  FullScreen(w, page.root->transform(), "LevelSelectBackdrop", Color(0.04f, 0.05f, 0.09f, 0.55f));
  Sprite* card = Card(w, page.root->transform(), "LevelSelectCard", {880, 560}, {0, -10}, "Where to ride?");
  Label* tip = AddLabel(w, card->transform(), "LevelSelectTip", "", 22, {820, 60}, {0, 150}, 3);
  tip->gameObject().AddComponent<TipRandomizer>();
  AddLabel(w, card->transform(), "FreeRideHeading", "[b]Free ride[/b]", kBodySize, {380, 34}, {-205, 96}, 3);
  AddLabel(w, card->transform(), "MissionsHeading", "[b]Missions[/b]", kBodySize, {380, 34}, {205, 96}, 3);
  // From here the calls fix the navigation order: the free ride column, the missions column, then
  // the bottom row. The first button is therefore the starting selection. The rows are 84 apart
  // for buttons 70 high, a gap of 14.
  AddButton(page, card->transform(), "FreeRideMap1Button", "Harbour City", BT::StartGameMap1, {380, 70}, {-205, 30}, kGo,
            "icon_distance");
  AddButton(page, card->transform(), "FreeRideMap2Button", "Metro Heights", BT::StartGameMap2, {380, 70}, {-205, -54},
            kGo, "icon_distance");
  AddButton(page, card->transform(), "TrainingGroundButton", "Training Ground", BT::MissionSelectMode1, {380, 70},
            {205, 30}, kPlain, "icon_mission");
  AddButton(page, card->transform(), "PatrolMissionsButton", "Patrol Missions", BT::MissionSelectMode2, {380, 70},
            {205, -54}, kAccent, "icon_mission");
  // Three buttons 250 wide at -270, 0 and 270 run from -395 to 395, which lines the row up with
  // the outer edges of the two columns above.
  AddButton(page, card->transform(), "LevelSelectBikesButton", "Bikes", BT::GoLevelSelect, {250, 58}, {-270, -180},
            kBlue, "icon_handling");
  AddButton(page, card->transform(), "LevelSelectOptionsButton", "Options", BT::OptionsScreen, {250, 58}, {0, -180},
            kPlain, "gear");
  AddButton(page, card->transform(), "LevelSelectMoreButton", "More", BT::MoreGames, {250, 58}, {270, -180}, kPlain,
            "icon_star");
  return page.root;
}

// Builds the bike page without a backdrop, so that the bikes stay in view beside the card. The
// labels go to the bike selection handler if there is one; m.BikeSelection may be null, and the
// page is complete without it.
GameObject* BuildBikeSelect(World& w, Transform& ui, const MainSceneManagers& m) {
  Page page = MakePage(w, ui, "BikeSelectScreen", ScreenType::BikeSelect, kDepthPage);
  Transform& root = page.root->transform();
  Label* title = AddLabel(w, root, "BikeSelectTitle", "[FFEE00][b]Choose your bike[/b][-]", kTitleSize, {600, 56}, {}, 3);
  title->shadow = true;
  PinTo(title, 0.5f, 0, 1, 24);
  // The showroom's information card, down the left side; the bikes turn in the space beside it.
  Sprite* infoCard = AddSprite(w, root, "BikeSelectInfo", "panel", {380, 420}, {}, kCard, 1, true);
  PinTo(infoCard, 0, 24, 0.5f, 10);
  Transform& info = infoCard->transform();
  Label* name = AddLabel(w, info, "BikeName", "[b]Patrol bike[/b]", 32, {350, 44}, {0, 170}, 3);
  Label* description = AddLabel(w, info, "BikeDescription", "", 20, {350, 80}, {0, 105}, 3);
  Label* speed = AddLabel(w, info, "BikeSpeedStat", ":speed: Speed", 22, {330, 32}, {0, 40}, 3, false);
  Label* accel = AddLabel(w, info, "BikeAccelerationStat", ":acceleration: Acceleration", 22, {330, 32}, {0, 0}, 3, false);
  Label* handling = AddLabel(w, info, "BikeHandlingStat", ":handling: Handling", 22, {330, 32}, {0, -40}, 3, false);
  // The price and bonus labels come in pairs at identical positions, one for touch and one for
  // controllers. The controller half is switched off below, as showing both would print one text
  // over the other.
  Label* priceTouch = AddLabel(w, info, "BikePriceTouch", "", 20, {350, 30}, {0, -100}, 3);
  Label* priceController = AddLabel(w, info, "BikePriceController", "", 20, {350, 30}, {0, -100}, 3);
  Label* bonusTouch = AddLabel(w, info, "BikeBonusTouch", "", 20, {350, 30}, {0, -140}, 3);
  Label* bonusController = AddLabel(w, info, "BikeBonusController", "", 20, {350, 30}, {0, -140}, 3);
  priceController->gameObject().SetActive(false);
  bonusController->gameObject().SetActive(false);
  if (BikeSelectionHandler* bikes = m.BikeSelection) {
    // The rider's part may have given the showroom labels of its own.
    if (!bikes->BikeName) bikes->BikeName = name;
    // Each slot is tested by itself, so a handler may keep some labels of its own and take the
    // rest from this card. A label that is not taken stays on the card with its starting text.
    if (!bikes->BikeDescription) bikes->BikeDescription = description;
    if (!bikes->SpeedStatLabel) bikes->SpeedStatLabel = speed;
    if (!bikes->AccelerationStatLabel) bikes->AccelerationStatLabel = accel;
    if (!bikes->HandlingStatLabel) bikes->HandlingStatLabel = handling;
    if (!bikes->BikePriceLabelTouch) bikes->BikePriceLabelTouch = priceTouch;
    if (!bikes->BikePriceLabelController) bikes->BikePriceLabelController = priceController;
    if (!bikes->BikeBonusLabelTouch) bikes->BikeBonusLabelTouch = bonusTouch;
    if (!bikes->BikeBonusLabelController) bikes->BikeBonusLabelController = bonusController;
  }
  // Along the bottom: leave, choose.
  Widget* bar = Child(w, root, "BikeSelectButtons")->AddComponent<Widget>(600.0f, 70.0f);
  PinTo(bar, 0.5f, 0, 0, 24);
  // Made before Back although it stands to its right: the page's starting selection is index 0, so
  // a confirm straight after opening chooses the bike. The two buttons span -70 to 260 and -290 to
  // -110 within the bar.
  AddButton(page, bar->transform(), "SelectBikeButton", "Ride this bike", BT::SelectBike, {330, 70}, {95, 0}, kGo,
            "arrow_right");
  AddButton(page, bar->transform(), "CloseBikeSelectButton", "Back", BT::CloseBikeSelect, {180, 70}, {-200, 0}, kPlain,
            "arrow_left");
  return page.root;
}

// Builds the frame of the mission page: backdrop, title and two corner buttons. No card is made,
// which leaves the middle of the screen free.
GameObject* BuildMissionSelect(World& w, Transform& ui, const MainSceneManagers& m) {
  Page page = MakePage(w, ui, "MissionSelectScreen", ScreenType::MissionSelect, kDepthPage);
  Transform& root = page.root->transform();
  FullScreen(w, root, "MissionSelectBackdrop", Color(0.04f, 0.05f, 0.09f, 0.55f));
  Label* title = AddLabel(w, root, "MissionSelectTitle", "[FFEE00][b]Patrol Missions[/b][-]", kTitleSize, {600, 56}, {}, 3);
  title->shadow = true;
  PinTo(title, 0.5f, 0, 1, 24);
  ButtonHandler* back = AddButton(page, root, "MissionSelectBackButton", "Back", BT::BackLevelSelect, {180, 64}, {},
                                  kPlain, "arrow_left");
  // AddButton is given a zero position because the pin decides the place. The sprite is itself a
  // Widget on the handler's object, so GetComponent finds it there, and its size is already set,
  // as the pin needs.
  PinTo(back->gameObject().GetComponent<Widget>(), 0, 24, 0, 24);
  ButtonHandler* options = AddButton(page, root, "MissionSelectOptionsButton", "Options", BT::OptionsScreen, {180, 64},
                                     {}, kPlain, "gear");
  PinTo(options->gameObject().GetComponent<Widget>(), 1, 24, 0, 24);
  return page.root;
}

// One builder for both outcomes; completed selects the object names, the screen type, the title
// and the set of buttons. Shared changes to the dimmer or the card thus apply to both screens.
GameObject* BuildResult(World& w, Transform& ui, const MainSceneManagers& m, bool completed) {
  const char* name = completed ? "MissionCompleteScreen" : "MissionFailedScreen";
  Page page = MakePage(w, ui, name, completed ? ScreenType::MissionComplete : ScreenType::MissionFailed, kDepthResults);
  FullScreen(w, page.root->transform(), std::string(name) + "Dim", kDim);
  const std::string prefix = completed ? "Complete" : "Failed";
  Sprite* card = Card(w, page.root->transform(), prefix + "Card", {760, 540}, {0, 0},
                      completed ? "Mission complete!" : "Mission failed");
  Transform& c = card->transform();
  // In either branch the button for going on, next mission or try again, is made first and so
  // becomes the starting selection. The buttons keep to the lower half: the highest top edge is
  // -108 when completed and -78 when failed, which leaves the area above free for the results.
  if (completed) {
    AddButton(page, c, "CompleteNextButton", "Next mission", BT::CompleteScreenNextLevel, {300, 64}, {0, -140}, kGo,
              "arrow_right");
    AddButton(page, c, "CompleteRetryButton", "Retry", BT::CompleteScreenRetry, {220, 56}, {-130, -220}, kAccent);
    AddButton(page, c, "CompleteMenuButton", "Missions", BT::CompleteScreenMenu, {220, 56}, {130, -220}, kPlain);
  } else {
    AddButton(page, c, "FailedRetryButton", "Try again", BT::FailScreenRetry, {300, 64}, {0, -110}, kGo, "arrow_right");
    AddButton(page, c, "FailedChangeLevelButton", "Change level", BT::FailScreenChangeLevel, {250, 56}, {-140, -200},
              kAccent);
    AddButton(page, c, "FailedMenuButton", "Menu", BT::FailScreenMenu, {250, 56}, {140, -200}, kPlain);
  }
  return page.root;
}

// The key bindings over the Options card: a dimmer that swallows touches, a
// card holding the ControlsPage and "Done". Escape closes it too, unless the
// page is waiting for a key (then Escape only stops the wait).
// The panel has a highlight of its own over its key buttons, "Reset to
// defaults" and "Done"; while the panel is shown the Options highlight waits.
ScreenOptionHighlightHandler* BuildKeyBindingsPanel(World& w, Transform& options) {
  // A child of the Options page, so it disappears with that page. One step above the page's depth
  // is enough to cover its card while staying under the pause, loading and popup screens.
  GameObject* root = ScreenRoot(w, options, "KeyBindingsPanel", kDepthPage + 1);
  FullScreen(w, root->transform(), "KeyBindingsDim", kDim);
  // The empty title makes Card leave out its own heading and rule; ControlsPage brings a title,
  // restyled below, and the rule is added by hand.
  Sprite* card = Card(w, root->transform(), "KeyBindingsCard", {880, 700}, {0, 0}, "");
  ControlsPage* controls = ControlsPage::Build(w, &card->transform());
  // The title is looked up by object name. If the object or its label is missing the restyling is
  // skipped and the panel still works.
  Transform* titleAt = controls->transform().Find("ControlsTitle");
  if (Label* title = titleAt ? titleAt->gameObject().GetComponent<Label>() : nullptr) {
    title->SetText("[FFEE00][b]Key bindings[/b][-]");
    title->SetFontSize(kTitleSize);
    title->SetSize(800, 54);
    title->shadow = true;
  }
  card->SetColor(Color(kCard.r, kCard.g, kCard.b, 1.0f));  // the Options card must not show through
  // The page kit's captions: dark and bold on the light key buttons.
  for (Button* button : controls->gameObject().GetComponentsInChildren<Button>(true))
    for (Label* caption : button->gameObject().GetComponentsInChildren<Label>(true)) {
      caption->SetColor(kCaption);
      caption->SetBold(true);
    }
  AddSprite(w, card->transform(), "KeyBindingsRule", "white", {800, 3}, {0, 276}, kAccent, 2);
  // The callback holds root by value as a plain pointer. The button lives beneath root, so it is
  // not left behind to use the pointer once root is gone.
  Button* done = AddPlainButton(w, card->transform(), "KeyBindingsDoneButton", "Done", {220, 54}, {0, -305}, kGo,
                                [root] { root->SetActive(false); }, "arrow_left");
  // The controls page's own way of closing does the same as Done: it switches the panel off and
  // keeps it for the next time it is opened.
  controls->OnClose = [root] { root->SetActive(false); };

  auto* highlight = root->AddComponent<ScreenOptionHighlightHandler>();
  highlight->ScreenType = ScreenType::Options;
  highlight->StartingSelection = 0;
  // Rows the column in use does not rebind are switched off, so skipped.
  for (Button* button : controls->gameObject().GetComponentsInChildren<Button>(true)) AddToHighlight(*highlight, button);
  AddToHighlight(*highlight, done);
  // Lets the highlight ask whether the page is waiting for a key, so that the key being bound is
  // not also used to move or confirm the selection.
  highlight->InputTaken = [controls] { return controls->IsTakingKeys(); };
  // Hidden once it is fully built, so Options opens without it; the Key bindings button switches
  // it on.
  root->SetActive(false);
  return highlight;
}

// Builds two columns, settings on the left and statistics on the right. They are laid out by loops
// of their own because Column centres its buttons and uses a fixed height. The order in the
// highlight is the four settings, Key bindings, the five statistics and Back.
GameObject* BuildOptions(World& w, Transform& ui) {
  Page page = MakePage(w, ui, "OptionsScreen", ScreenType::Options, kDepthPage);
  FullScreen(w, page.root->transform(), "OptionsBackdrop", Color(0.04f, 0.05f, 0.09f, 0.7f));
  Sprite* card = Card(w, page.root->transform(), "OptionsCard", {880, 600}, {0, 0}, "Options");
  Transform& c = card->transform();
  AddLabel(w, c, "SettingsHeading", "[b]Settings[/b]", kBodySize, {380, 34}, {-205, 172}, 3);
  AddLabel(w, c, "StatsHeading", "[b]Your statistics[/b]", kBodySize, {380, 34}, {205, 172}, 3);
  float y = 112;
  for (const ColumnItem& item : std::initializer_list<ColumnItem>{
           {"SoundButton", "Sound on / off", BT::ToggleSound, kGo, "icon_time"},
           {"OptionsControlsButton", "Controls", BT::ChangeControls, kBlue, "icon_acceleration"},
           {"CreditsButton", "Credits", BT::DeveloperCredits, kPlain, "icon_star"},
           {"FeedbackButton", "Send feedback", BT::SendFeedback, kPlain, "icon_mission"}}) {
    AddButton(page, c, item.name, item.caption, item.action, {380, 54}, {-205, y}, item.color, item.icon);
    y -= 64;
  }
  // The panel has to exist before the button that opens it, since the button's callback captures
  // the panel's object. The returned highlight sits on the panel's root, which is how that object
  // is reached.
  ScreenOptionHighlightHandler* keys = BuildKeyBindingsPanel(w, page.root->transform());
  GameObject* panel = &keys->gameObject();
  // A plain button is not listed by itself, so it is added by hand, and at this point, to come
  // between the settings and the statistics. The loop above has left y at 112 - 4 * 64 = -144, the
  // next free row.
  AddToHighlight(*page.highlight, AddPlainButton(w, c, "KeyBindingsButton", "Key bindings", {380, 54}, {-205, y}, kBlue,
                                                 [panel] { panel->SetActive(true); }, "icon_acceleration"));
  // Links the two highlights, so the page's own can give way while the panel is shown.
  page.highlight->PanelOver = keys;
  // Back to the top for the right-hand column, whose fifth button then ends level with Key
  // bindings at -144.
  y = 112;
  for (const ColumnItem& item : std::initializer_list<ColumnItem>{
           {"StatMissionsButton", "Missions played", BT::StatInfoMissions, kAccent, "icon_mission"},
           {"StatMilesButton", "Miles driven", BT::StatInfoMilesDriven, kAccent, "icon_distance"},
           {"StatTopSpeedButton", "Top speed", BT::StatInfoTopSpeed, kAccent, "icon_speed"},
           {"StatTimeButton", "Time played", BT::StatInfoTimePlayed, kAccent, "icon_time"},
           {"StatStarsButton", "Stars earned", BT::StatInfoStars, kAccent, "icon_star"}}) {
    AddButton(page, c, item.name, item.caption, item.action, {380, 54}, {205, y}, item.color, item.icon);
    y -= 64;
  }
  Label* counts = AddLabel(w, c, "StatCountsLabel", "", 22, {380, 40}, {205, -220}, 3);
  // The component sits on the label's own object but is given the label explicitly.
  counts->gameObject().AddComponent<OptionsStatisticsLabel>()->SelfLabel = counts;
  AddButton(page, c, "OptionsBackButton", "Back", BT::BackLevelSelect, {220, 58}, {-205, -230}, kPlain, "arrow_left");
  return page.root;
}

// Fills in a Page by hand because MakePage would give the highlight a screen type; a popup belongs
// to no screen and is marked with IsPopupMessage instead. The widgets are stored in the popup
// manager, which can then set the texts and choose the buttons.
void BuildPopup(World& w, Transform& ui, MessagePopupManager& popup) {
  Page page;
  page.world = &w;
  page.root = ScreenRoot(w, ui, "MessagePopup", kDepthPopup);
  page.highlight = page.root->AddComponent<ScreenOptionHighlightHandler>();
  page.highlight->IsPopupMessage = true;
  FullScreen(w, page.root->transform(), "PopupDim", kDim);
  // Made with AddSprite instead of Card for a lighter, nearly opaque colour, and because the title
  // starts empty and must remain reachable as a label of its own.
  Sprite* card = AddSprite(w, page.root->transform(), "PopupCard", "panel", {640, 380}, {}, Color(0.12f, 0.14f, 0.21f, 0.97f), 1, true);
  Transform& c = card->transform();
  AddSprite(w, c, "PopupAccent", "white", {560, 3}, {0, 110}, kAccent, 2);
  popup.TitleLabel = AddLabel(w, c, "PopupTitle", "", 32, {590, 48}, {0, 146}, 3);
  popup.TitleLabel->shadow = true;
  popup.TitleLabel->SetBold(true);
  popup.TitleLabel->SetColor(Color(1.0f, 0.93f, 0.0f, 1.0f));  // the titles' yellow
  popup.BodyLabel = AddLabel(w, c, "PopupBody", "", kBodySize, {590, 180}, {0, 10}, 3);
  // The message can be of any length while the label's box is fixed, so long text is made smaller
  // instead of running over the buttons.
  popup.BodyLabel->SetOverflow(TextOverflow::ShrinkContent);
  popup.BodyLabel->interactive = true;  // the credits carry links
  ButtonHandler* yes = AddButton(page, c, "PopupYesButton", "Yes", BT::PopupMessageYesButton, {270, 62}, {-145, -140}, kGo);
  ButtonHandler* no = AddButton(page, c, "PopupNoButton", "No", BT::PopupMessageNoButton, {270, 62}, {145, -140}, kStop);
  // Sends the same action as Yes, so a message with a single answer is handled as a confirmation.
  // It is centred and overlaps both other buttons, which span -280 to -10 and 10 to 280, so it is
  // an alternative to that pair.
  ButtonHandler* ok = AddButton(page, c, "PopupOkButton", "Ok", BT::PopupMessageYesButton, {270, 62}, {0, -140}, kGo);
  popup.Container = page.root;
  popup.YesContainer = &yes->gameObject();
  popup.NoContainer = &no->gameObject();
  popup.OkContainer = &ok->gameObject();
  // Child 0 is the caption because these buttons have no icon; with an icon, that would be child 0
  // and this lookup would no longer reach the label.
  popup.YesLabel = yes->gameObject().transform().GetChild(0)->gameObject().GetComponent<Label>();
  popup.NoLabel = no->gameObject().transform().GetChild(0)->gameObject().GetComponent<Label>();
  popup.OkLabel = ok->gameObject().transform().GetChild(0)->gameObject().GetComponent<Label>();
  // The popup is not in the list of screens that the tree builder switches off, so it has to hide
  // itself.
  page.root->SetActive(false);
}

// Adds the message strip to the HUD, so it goes away along with the Ingame page. The background
// and the panel share one object and the text is its child, which lets a single alpha fade them
// together.
void BuildIngameMessage(World& w, Transform& hud, IngameMessageManager& messages) {
  GameObject* box = Child(w, hud, "IngameMessage");
  Sprite* back = box->AddComponent<Sprite>("panel", SpriteType::Sliced);
  back->SetColor(kCard);
  back->SetSize(680, 70);
  // Clears the speedometer: its bottom margin of 16, its height of 150 and another 16 put the
  // strip 182 above the screen's lower edge.
  PinTo(back, 0.5f, 0, 0, 16 + 150 + 16);
  auto* panel = box->AddComponent<Panel>();
  panel->depth = kDepthHud + 1;
  // Starts invisible through alpha, not by being switched off: the object stays active and raising
  // the alpha is enough to show it.
  panel->alpha = 0.0f;
  messages.MessageContainer = panel;
  messages.MessageLabel = AddLabel(w, box->transform(), "IngameMessageLabel", "", kBodySize, {650, 60}, {}, 3);
}

}  // namespace

// Creates the UI root, then the pages, then the message and popup, and finally hides the pages and
// registers them. The builders write into the managers as they go, so the managers must exist
// beforehand. Except for Game, which the HUD needs, a null manager just leaves its part
// unconnected or unbuilt.
ScreenPageRoots BuildScreenPageTree(World& world, const MainSceneManagers& m) {
  ScreenPageRoots out;
  GameObject* uiObj = world.CreateObject("UI Root");
  // Set before any page is built, because widgets copy the layer of their parent when they are
  // created. A negative result means there is no layer of that name, and the root keeps the one it
  // has.
  if (const int layer = Layers::NameToLayer("UI"); layer >= 0) uiObj->SetLayer(layer);
  out.root = uiObj->AddComponent<UiRoot>();
  Transform& ui = uiObj->transform();

  // Indexed by ScreenType, so the eleven values have to run from 0 to 10. The closing loop uses
  // every slot without a null test: a new screen type needs both a larger array and an assignment
  // below.
  GameObject* screens[11] = {};
  screens[static_cast<int>(ScreenType::Loading)] = BuildLoading(world, ui);
  screens[static_cast<int>(ScreenType::Ingame)] = BuildIngame(world, ui, m);
  screens[static_cast<int>(ScreenType::Pause)] = BuildPause(world, ui);
  screens[static_cast<int>(ScreenType::Backscreen)] = BuildBackscreen(world, ui);
  screens[static_cast<int>(ScreenType::ControlSelect)] = BuildControlSelect(world, ui);
  screens[static_cast<int>(ScreenType::LevelSelect)] = BuildLevelSelect(world, ui);
  screens[static_cast<int>(ScreenType::BikeSelect)] = BuildBikeSelect(world, ui, m);
  screens[static_cast<int>(ScreenType::MissionSelect)] = BuildMissionSelect(world, ui, m);
  screens[static_cast<int>(ScreenType::MissionComplete)] = BuildResult(world, ui, m, true);
  screens[static_cast<int>(ScreenType::MissionFailed)] = BuildResult(world, ui, m, false);
  screens[static_cast<int>(ScreenType::Options)] = BuildOptions(world, ui);
  // Needs the Ingame page as its parent, so it cannot move above that page's assignment.
  if (m.Messages) BuildIngameMessage(world, screens[static_cast<int>(ScreenType::Ingame)]->transform(), *m.Messages);
  if (m.Popup) BuildPopup(world, ui, *m.Popup);

  // Goes through the array in ScreenType order, so with a list that was empty before, a screen's
  // position in ScreenObj equals its type's value. Every screen is left switched off; showing the
  // first one is up to the caller's side.
  for (GameObject* screen : screens) {
    screen->SetActive(false);
    if (m.Screens) m.Screens->ScreenObj.push_back(screen);
  }
  return out;
}

// The same build for a caller that has no use for the returned roots.
void BuildScreenPages(World& world, const MainSceneManagers& managers) { BuildScreenPageTree(world, managers); }

}  // namespace content
