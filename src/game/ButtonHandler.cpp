/*
 * Turns gestures on a button into game actions. Click, press, double click and held press reach
 * CallEvent only when they match ButtonEventType, while a controller's select goes straight there.
 * CallEvent switches on ButtonActionType and works through the singleton managers, checking each
 * for null before use, so an absent manager drops its part of the action and the rest still runs.
 * The action is not fixed: siren buttons rewrite ButtonActionType on each press, which makes it
 * the state that carries their cycle.
 */
#include "game/ButtonHandler.h"

#include <string>

#include "audio/SoundManager.h"
#include "controls/AccelerometerManager.h"
#include "controls/CameraManager.h"
#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/platform/DeviceServices.h"
#include "game/FlowCalls.h"
#include "game/GameManager.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenManager.h"
#include "missions/LevelSelectPageHandler.h"
#include "missions/MissionManager.h"
#include "persistence/SaveDataManager.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/VehicleManager.h"

namespace {

using Sound = SoundManager::SoundList;
using Type = ButtonHandler::ButtonType;

// With no popup manager the message is dropped silently.
void Popup(const std::string& title, const std::string& body) {
  if (MessagePopupManager::Instance) MessagePopupManager::Instance->ShowMessage(title, body);
}

void Pause(bool paused) {
  if (GameManager::Instance) GameManager::Instance->SetPausedState(paused);
}

void Calibrate() {
  if (AccelerometerManager::Instance) AccelerometerManager::Instance->SetCalibrationAngle();
}

void SaveAnalytics() {
  if (SaveDataManager::Instance) SaveDataManager::Instance->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Analytics);
}

// The raised count is saved at once, through the analytics save alone.
void CountBikeSelectView() {
  if (!SaveDataManager::Instance) return;
  ++SaveDataManager::Instance->PlayerAnalytics.TotalBikeSelectViews;
  SaveAnalytics();
}

// The ways the traffic toggle may fill, at most, so a map whose lanes take
// fewer cars never hangs the button.
constexpr int kToggleTrafficTarget = 100;
constexpr int kToggleTrafficMaxAttempts = kToggleTrafficTarget * GameManager::kSpawnAttemptsPerCar;

// Clears the traffic when it is on and fills the lanes when it is off. The flag flips at the very
// end, so the branch taken depends on the state from before the press.
void ToggleTraffic() {
  TrafficLaneManager* traffic = TrafficLaneManager::Instance;
  if (!traffic) return;
  if (traffic->Enabled()) {
    traffic->DespawnAllTraffic();
  } else {
    int attempts = 0, fruitless = 0;
    // Three things end the filling: enough cars, too many attempts in total, or too many failures
    // in a row. The last one gives up early on lanes that are already full.
    while (traffic->TotalAIVehicles < kToggleTrafficTarget && attempts < kToggleTrafficMaxAttempts &&
           fruitless < GameManager::kFruitlessSpawnAttempts) {
      const int before = traffic->TotalAIVehicles;
      traffic->SpawnRandomTrafficVehicle(-1, -1);
      ++attempts;
      // A spawn counts as a success only if the total rose, and a success clears the run: fail,
      // fail, success gives 1, 2, 0.
      fruitless = traffic->TotalAIVehicles > before ? 0 : fruitless + 1;
    }
    // Falling short is only logged; traffic is still switched on with the cars that did fit.
    if (traffic->TotalAIVehicles < kToggleTrafficTarget)
      engine::Log::Warning("traffic toggle stopped at " + std::to_string(traffic->TotalAIVehicles) + " cars after " +
                           std::to_string(attempts) + " attempts");
  }
  traffic->SetEnabled(!traffic->Enabled());
}

// Shared by both control choices. The method goes to the running game and to the saved settings,
// and both saved fields are set before SaveData so that one call covers them. Play then resumes in
// the same order as UnPauseGame: screen, calibration, pause lifted.
void SelectControls(GameManager::ControlMethods method) {
  if (GameManager::Instance) GameManager::Instance->SetControlMethod(method);
  if (SaveDataManager* saves = SaveDataManager::Instance) {
    saves->PlayerAnalytics.HasSelectedControls = true;
    saves->PlayerSettings.ControlMethod = method;
    saves->SaveData();
  }
  flow::SetScreen(ScreenType::Ingame);
  Calibrate();
  Pause(false);
}

std::string Grouped(double n) { return engine::FormatNumber(n, "N0"); }
std::string TwoDecimals(double n) { return engine::FormatNumber(n, "N2"); }

const char* const kCredits =
    "[b]Published by[/b] [url=https://example.org/siren-rider][4FC3F7]Siren Rider Games[-][/url]\n"
    "[b]Created by[/b] the Siren Rider team\n"
    "[b]Music[/b] synthesised for the game\n"
    "[b]Sound effects[/b] synthesised for the game\n"
    "[b]Icons[/b] drawn for the game's atlas";

}  // namespace

const char* ButtonHandler::ButtonTypeName(ButtonType t) {
  // Indexed by the enum's value, so the names must follow the enum's order. If the count grows
  // without a new name here, the last entries are null pointers; a surplus name does not compile.
  static const char* const kNames[kButtonTypeCount] = {
      "GoMainMenu",          "MoreGames",          "NextCameraAngle",       "PauseGame",
      "UnPauseGame",         "PopupMessageYesButton", "PopupMessageNoButton", "FlipVehicle",
      "BackscreenQuit",      "BackscreenResume",   "BackscreenRate",        "ToggleSirenStinger",
      "ToggleSirenWail",     "ToggleSirenYelp",    "ToggleSirenOff",        "SelectJoystickControls",
      "SelectTiltControls",  "ChangeControls",     "StartGameMap1",         "StartGameMap2",
      "GoLevelSelect",       "ShowBikeSelect",     "SelectBike",            "CloseBikeSelect",
      "MissionSelectMode1",  "MissionSelectMode2", "CompleteScreenMenu",    "CompleteScreenRetry",
      "CompleteScreenNextLevel", "FailScreenMenu", "FailScreenChangeLevel", "FailScreenRetry",
      "ToggleArrowRelative", "PrevMissionSelectPage", "NextMissionSelectPage", "ToggleSound",
      "SendFeedback",        "DeveloperCredits",   "OptionsScreen",         "BackLevelSelect",
      "StatInfoMissions",    "StatInfoMilesDriven", "StatInfoTopSpeed",     "StatInfoTimePlayed",
      "StatInfoStars"};
  const int i = static_cast<int>(t);
  // A value outside the enum gives an empty string instead of a read past the table.
  return i >= 0 && i < kButtonTypeCount ? kNames[i] : "";
}

void ButtonHandler::OnClick() {
  if (ButtonEventType == EventType::OnClick) CallEvent();
}

void ButtonHandler::OnPress(bool IsDown) {
  // Recorded whatever the event type, since Update relies on it for held buttons. A release only
  // clears the flag and runs no action.
  IsPressDown = IsDown;
  if (ButtonEventType == EventType::OnPress && IsDown) CallEvent();
}

void ButtonHandler::OnDoubleClick() {
  if (ButtonEventType == EventType::OnDoubleClick) CallEvent();
}

// Skips the ButtonEventType test, so a button set up for double click or holding also acts on a
// single controller select.
void ButtonHandler::OnControllerSelect() { CallEvent(); }

// Repeats the action on every update for as long as the button is held.
void ButtonHandler::Update() {
  if (ButtonEventType == EventType::OnUpdateWhilePressed && IsPressDown) CallEvent();
}

// A button switched off while held might not get its release, and would then go on firing once it
// is switched on again.
void ButtonHandler::OnDisable() { IsPressDown = false; }

// The managers are looked up anew on each press, so none is held here after it goes away. A case
// that ends in break goes on to the haptic pulse at the bottom.
void ButtonHandler::CallEvent() {
  GameManager* game = GameManager::Instance;
  VehicleManager* vehicles = VehicleManager::Instance;
  MissionManager* missions = MissionManager::Instance;
  SoundManager* sound = SoundManager::Instance;
  auto* device = world().GetSystem<engine::DeviceServices>();

  // A siren button steps through the tones by rewriting its own action.
  auto siren = [&](VehicleManager::SirenTypes tone, Type next) {
    // `tone` is what this press sets and `next` is the action stored for the following press, so
    // the stored action names the tone still to come.
    if (vehicles && vehicles->HasActiveVehicleGotSiren()) {
      vehicles->ChangeSirenType(tone);
      ButtonActionType = next;
      return;
    }
    // With no siren to sound, or no vehicle manager, the player gets a popup and the button goes
    // back to the Off step, from where the cycle starts again.
    if (vehicles) vehicles->ChangeSirenType(VehicleManager::SirenTypes::None);
    Popup("Bike does not have a siren attached!", "This bike does not have a siren!");
    ButtonActionType = Type::ToggleSirenOff;
  };

  switch (ButtonActionType) {
    case Type::PauseGame:
      flow::PlayMenuSound(Sound::CancelSelect);
      flow::SetScreen(ScreenType::Pause);
      Pause(true);
      break;
    case Type::UnPauseGame:
      flow::PlayMenuSound(Sound::ConfirmSelect);
      flow::SetScreen(ScreenType::Ingame);
      // Calibration is done before the pause is lifted, so play resumes with the angle already
      // set.
      Calibrate();
      Pause(false);
      break;
    case Type::NextCameraAngle:
      flow::PlayMenuSound(Sound::RightMove);
      if (CameraManager::Instance) CameraManager::Instance->NextCameraAngle();
      break;
    case Type::FlipVehicle:
      flow::PlayMenuSound(Sound::Select);
      if (vehicles) {
        vehicles->FlipVehicle();
        vehicles->RepairVehicle();
      }
      break;
    // Despite its name this action switches the traffic on or off.
    case Type::ToggleArrowRelative:
      ToggleTraffic();
      break;
    // Leads to the bike select screen in spite of its name. The level is cleaned up before the
    // camera and the screen change.
    case Type::GoMainMenu:
      flow::PlayMenuSound(Sound::CancelSelect);
      if (game) game->CleanupLevel();
      if (CameraManager::Instance) CameraManager::Instance->SetCameraMode(CameraManager::CameraMode::Menu);
      flow::SetScreen(ScreenType::BikeSelect);
      break;
    // Both actions open the bike select screen and count as a view of it; only ShowBikeSelect also
    // stops the flashing of the ingame button. The level select screen itself is reached through
    // BackLevelSelect.
    case Type::ShowBikeSelect:
    case Type::GoLevelSelect:
      CountBikeSelectView();
      if (ButtonActionType == Type::ShowBikeSelect && game) game->SetIngameBikeSelectFlashState(false);
      flow::PlayMenuSound(Sound::Select);
      flow::SetScreen(ScreenType::BikeSelect);
      Pause(true);
      if (sound) {
        // Swaps the menu music for the shop music; without a sound manager the screen still opens
        // and the game still pauses.
        sound->FadeOutAudio(Sound::MenuMusic, true);
        sound->FadeInAudio(Sound::ShopMusic, 1.0f, 1.0f, true);
      }
      break;
    // Starting from Off, four presses set None, Stinger, Wail and Yelp, and the fifth sets None
    // again. Each call must name its successor correctly or the cycle breaks.
    case Type::ToggleSirenStinger: siren(VehicleManager::SirenTypes::Stinger, Type::ToggleSirenWail); break;
    case Type::ToggleSirenWail: siren(VehicleManager::SirenTypes::Wail, Type::ToggleSirenYelp); break;
    case Type::ToggleSirenYelp: siren(VehicleManager::SirenTypes::Yelp, Type::ToggleSirenOff); break;
    case Type::ToggleSirenOff: siren(VehicleManager::SirenTypes::None, Type::ToggleSirenStinger); break;
    case Type::SelectJoystickControls:
      flow::PlayMenuSound(Sound::LowSelect);
      SelectControls(GameManager::ControlMethods::Joystick);
      break;
    case Type::SelectTiltControls:
      flow::PlayMenuSound(Sound::HighSelect);
      SelectControls(GameManager::ControlMethods::Tilt);
      break;
    case Type::ChangeControls: {
      InputManager* input = InputManager::Instance;
      // While a controller is active the choice is refused with an error sound and a toast, and
      // the screen stays as it is.
      if (input && input->IsControllerActive) {
        flow::PlayMenuSound(Sound::ErrorSelect);
        if (device) device->ShowToast("You can only change controls while playing in touch mode!");
        // A keyboard counts as a controller here and is told apart by its RefName. The search is
        // case-sensitive, so "Keyboard" with a capital would not match.
        if (input->MainController && input->MainController->RefName.find("keyboard") != std::string::npos)
          input->ShowKeyboardControlHelpPopup();
      } else {
        flow::PlayMenuSound(Sound::Select);
        flow::SetScreen(ScreenType::ControlSelect);
      }
      break;
    }
    case Type::PopupMessageYesButton:
      flow::PlayMenuSound(Sound::ConfirmSelect);
      if (MessagePopupManager::Instance) MessagePopupManager::Instance->OnYesClick();
      break;
    case Type::PopupMessageNoButton:
      flow::PlayMenuSound(Sound::CancelSelect);
      if (MessagePopupManager::Instance) MessagePopupManager::Instance->OnNoClick();
      break;
    // Opens the back screen, the one that BackscreenResume closes again.
    case Type::MoreGames:
      flow::PlayMenuSound(Sound::Select);
      if (game) game->SetBackscreenState(true);
      break;
    case Type::BackscreenResume:
      flow::PlayMenuSound(Sound::CancelSelect);
      if (game) game->SetBackscreenState(false);
      break;
    case Type::BackscreenQuit:
      flow::PlayMenuSound(Sound::CancelSelect);
      // The device service does the quitting when there is one; otherwise the request goes to the
      // world, so the button works without device services too.
      if (device)
        device->Quit();
      else
        world().RequestQuit();
      break;
    case Type::BackscreenRate:
      flow::PlayMenuSound(Sound::ConfirmSelect);
      if (game) game->OpenRateLink();
      break;
    // Level indices start at 0, so map 1 is level 0 and map 2 is level 1.
    case Type::StartGameMap1:
      flow::PlayMenuSound(Sound::Select);
      if (game) game->StartLevel(0);
      break;
    case Type::StartGameMap2:
      flow::PlayMenuSound(Sound::Select);
      if (game) game->StartLevel(1);
      break;
    // Only explains that the mode is closed; neither the mission mode nor the screen changes.
    case Type::MissionSelectMode1:
      flow::PlayMenuSound(Sound::ErrorSelect);
      Popup("Not yet available!",
            "Sorry but the Police Training Ground missions are not yet available! They'll be added in an upcoming "
            "future update!");
      break;
    case Type::MissionSelectMode2:
      flow::PlayMenuSound(Sound::Select);
      // The mode is set before the screen is switched, so it is already in place when the mission
      // screen comes up.
      if (ScreenManager::Instance) ScreenManager::Instance->SetMissionMode(1);
      flow::SetScreen(ScreenType::MissionSelect);
      break;
    // Turning a page needs the screen manager and its level select handler; if either is missing,
    // the press gives no more than the haptic pulse.
    case Type::PrevMissionSelectPage:
      if (ScreenManager::Instance && ScreenManager::Instance->LevelSelectHandler)
        ScreenManager::Instance->LevelSelectHandler->PrevPage();
      break;
    case Type::NextMissionSelectPage:
      if (ScreenManager::Instance && ScreenManager::Instance->LevelSelectHandler)
        ScreenManager::Instance->LevelSelectHandler->NextPage();
      break;
    case Type::BackLevelSelect:
      flow::PlayMenuSound(Sound::CancelSelect);
      flow::SetScreen(ScreenType::LevelSelect);
      break;
    case Type::OptionsScreen:
      flow::PlayMenuSound(Sound::Select);
      flow::SetScreen(ScreenType::Options);
      break;
    case Type::SelectBike:
      if (vehicles) vehicles->SelectActiveBike();
      break;
    case Type::CloseBikeSelect:
      if (game) game->CloseBikeSelectAction();
      break;
    case Type::CompleteScreenMenu:
      flow::PlayMenuSound(Sound::CancelSelect);
      if (game) game->GoMissionSelect();
      break;
    // Retrying is the same after a pass and after a fail, so both screens share one path.
    case Type::CompleteScreenRetry:
    case Type::FailScreenRetry:
      flow::PlayMenuSound(Sound::Select);
      if (missions) missions->RetryLevel();
      break;
    case Type::CompleteScreenNextLevel:
      flow::PlayMenuSound(Sound::Select);
      if (missions) missions->NextLevel();
      break;
    // Goes to the level select, unlike CompleteScreenMenu, which goes to the mission select.
    // FailScreenChangeLevel differs from this case only in its sound.
    case Type::FailScreenMenu:
      flow::PlayMenuSound(Sound::CancelSelect);
      if (game) game->GoLevelSelect();
      break;
    case Type::FailScreenChangeLevel:
      flow::PlayMenuSound(Sound::Select);
      if (game) game->GoLevelSelect();
      break;
    case Type::ToggleSound: {
      // With no save manager the sound counts as on, so the press mutes. The setting is only read
      // here, so the toggle depends on the calls below to change it.
      const bool soundOn = !SaveDataManager::Instance || SaveDataManager::Instance->PlayerSettings.SoundEnabled;
      if (soundOn) {
        if (sound) sound->MuteSound();
        Popup("Sound Muted!", "Sounds have been muted!\nThis setting has been saved, toggle sound again to unmute!");
      } else {
        if (sound) sound->UnmuteSound();
        // Played after unmuting so that it can be heard; the muting branch plays nothing.
        flow::PlayMenuSound(Sound::Select);
        Popup("Sound Unmuted!", "Sounds have been unmuted!\nThis setting has been saved, toggle sound again to mute!");
      }
      break;
    }
    case Type::SendFeedback:
      flow::PlayMenuSound(Sound::Select);
      if (device)
        device->OpenUrl(std::string("mailto:") + kFeedbackAddress + "?subject=" + kPackageIdentifier + " Game Feedback");
      break;
    case Type::DeveloperCredits:
      flow::PlayMenuSound(Sound::Select);
      Popup("Developer Credits", kCredits);
      break;
    // The statistics cases read their figures at the moment of the press and show 0 when the
    // manager behind them is absent.
    case Type::StatInfoMissions:
      Popup("Missions Played",
            "You have entered " + Grouped(missions ? missions->GetMassTotalAttempts() : 0) +
                " missions!\nMission passes: " + Grouped(missions ? missions->GetTotalPasses() : 0) +
                "\nMission fails: " + Grouped(missions ? missions->GetTotalFails() : 0));
      break;
    case Type::StatInfoMilesDriven:
      Popup("Miles Driven",
            "You have drive a total of " + TwoDecimals(vehicles ? vehicles->TotalDriveDistance : 0.0f) + " miles!");
      break;
    case Type::StatInfoTopSpeed:
      Popup("Top Speed",
            "Your highest speed driven was " + TwoDecimals(vehicles ? vehicles->topSpeedRecord : 0.0f) + " mph!");
      break;
    case Type::StatInfoTimePlayed:
      Popup("Time Played", "This is your total playtime!");
      break;
    case Type::StatInfoStars:
      Popup("Stars Earned",
            "You've earned " + Grouped(missions ? missions->GetObtainedStarCount() : 0) + " stars across all modes!");
      break;
    // Catches values that match no case, which are logged and otherwise ignored.
    default:
      engine::Log::Warning("Unknown button action!");
      return;  // no haptic pulse either
  }
  // Reached by refused actions as well, such as the closed mission mode, so the player still feels
  // the press.
  if (DoHapticFeedback) flow::HapticPulse(world());
}
