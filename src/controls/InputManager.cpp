#include "controls/InputManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

#include "controls/ControlBindings.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/DeviceServices.h"
#include "game/GameManager.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenManager.h"

InputManager* InputManager::Instance = nullptr;

namespace {

using Column = InputManager::ButtonMapColumn;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool NotZero(float v) { return !engine::IsApproximatelyZero(v); }

// The d-pad pair of one axis as the game reads it: both held give their
// common value, else the negative side wins over the positive.
float DpadPair(float negative, float positive) {
  if (negative == positive) return negative;
  if (negative > 0.0f) return -negative;
  if (positive > 0.0f) return positive;
  return 0.0f;
}

constexpr const char* kHelpTitle = "Keyboard Controller Detected";

}  // namespace

const char* InputManager::ColumnName(ButtonMapColumn Column) {
  switch (Column) {
    case Column::Keyboard: return "Keyboard";
    case Column::Xbox: return "Xbox";
    case Column::Sony: return "Sony";
    case Column::Sony_DS3: return "Sony_DS3";
    case Column::Amazon: return "Amazon";
    case Column::Default: return "Default";
    case Column::Count: break;
  }
  return "?";
}

// ---- ButtonMapping columns ----

namespace {

// The three fields of each column, in the order of ButtonMapColumn.
struct ColumnFields {
  InputManager::InputType ButtonMapping::*type;
  std::vector<engine::KeyCode> ButtonMapping::*keys;
  std::vector<std::string> ButtonMapping::*axes;
};
constexpr ColumnFields kColumnFields[] = {
    {&ButtonMapping::KeyboardInputType, &ButtonMapping::KeyboardKeyName, &ButtonMapping::KeyboardAxisName},
    {&ButtonMapping::XboxInputType, &ButtonMapping::XboxKeyName, &ButtonMapping::XboxAxisName},
    {&ButtonMapping::SonyInputType, &ButtonMapping::SonyKeyName, &ButtonMapping::SonyAxisName},
    {&ButtonMapping::Sony_DS3InputType, &ButtonMapping::Sony_DS3KeyName, &ButtonMapping::Sony_DS3AxisName},
    {&ButtonMapping::AmazonInputType, &ButtonMapping::AmazonKeyName, &ButtonMapping::AmazonAxisName},
    {&ButtonMapping::DefaultInputType, &ButtonMapping::DefaultKeyName, &ButtonMapping::DefaultAxisName},
};
static_assert(std::size(kColumnFields) == static_cast<size_t>(Column::Count));

const ColumnFields& FieldsOf(Column c) {
  const auto i = static_cast<size_t>(c);
  return kColumnFields[i < std::size(kColumnFields) ? i : 0];
}

}  // namespace

InputManager::InputType& ButtonMapping::InputTypeOf(Column c) { return this->*FieldsOf(c).type; }
InputManager::InputType ButtonMapping::InputTypeOf(Column c) const { return this->*FieldsOf(c).type; }
std::vector<engine::KeyCode>& ButtonMapping::KeysOf(Column c) { return this->*FieldsOf(c).keys; }
const std::vector<engine::KeyCode>& ButtonMapping::KeysOf(Column c) const { return this->*FieldsOf(c).keys; }
std::vector<std::string>& ButtonMapping::AxesOf(Column c) { return this->*FieldsOf(c).axes; }
const std::vector<std::string>& ButtonMapping::AxesOf(Column c) const { return this->*FieldsOf(c).axes; }

// ---- lifecycle ----

void InputManager::Awake() {
  if (!Instance) Instance = this;
  // The engine axes the table reads, then the player's own bindings over
  // the scene's defaults.
  if (engine::InputSystem* input = Engine()) input->SetAxisTable(ControlBindings::AxisTable());
  ControlBindings::Load(world(), ButtonMap);
}

// After every reader's update: a released input is released for the edge
// too. Without this, a frame nobody reads (the HUD reads no menu input) would
// leave a released confirm marked as held and swallow the next press; a press
// nobody has read yet is left for its first reader.
void InputManager::LateUpdate() {
  if (MenuNavigationValue() == 0.0f) LastMenuNavigation = 0.0f;
  if (!MenuConfirmPressed()) LastMenuConfirm = false;
  if (!BackscreenKeyPressed()) LastBackscreenKey = false;
  if (GetControllerInputValue("btn_top") <= 0.0f) LastTopButton = false;
  if (GetControllerInputValue("btn_right") <= 0.0f) LastRightButton = false;
}

void InputManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

engine::InputSystem* InputManager::Engine() const { return world().GetSystem<engine::InputSystem>(); }

void InputManager::Update() {
  engine::InputSystem* input = Engine();
  // 1. The help popup on demand.
  if (input && input->GetKeyDown(engine::KeyCode::H)) ShowKeyboardControlHelpPopup();
  // 2. Button values are computed afresh each frame.
  ControllerInputCache.clear();
  // 3. A plug or unplug changes the list of names.
  const std::vector<std::string> names = GetConnectedJoystickNames();
  if (names.size() != ConnectedControllers.size()) RefreshControllers();
  IsControllerAvailable = false;
  MainController = nullptr;
  // 4. The first named slot is the main controller.
  if (!names.empty()) {
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string name = Lower(names[i]);
      if (i >= ConnectedControllers.size() || name != ConnectedControllers[i].RefName) {
        RefreshControllers();
        IsControllerAvailable = false;
        MainController = nullptr;
        i = static_cast<size_t>(-1);  // start over on the rebuilt list
        continue;
      }
      if (!name.empty() && !IsControllerAvailable) {
        MainController = &ConnectedControllers[i];
        IsControllerAvailable = true;
      }
    }
  } else {
    // 5. The TV build needs a controller or remote; tell the player once.
    const GameManager* game = GameManager::Instance;
    if (game && game->IsAndroidTVBuild && !HasGaveControllerWarning && MessagePopupManager::Instance) {
      HasGaveControllerWarning = true;
      MessagePopupManager::Instance->ShowMessage(
          "No Input Device Connected!",
          "This is the android TV version of this game!\nPlease connect a controller or android remote to be used "
          "as an input device!");
    }
  }
  // 6. Touch mode and controller mode.
  const bool touching = input && input->TouchCount() > 0;
  if (!IsControllerAvailable) {
    if (IsControllerActive) SetControllerActiveState(false);
  } else if (IsControllerActive) {
    if (touching) SetControllerActiveState(false);
  } else if (!touching && IsControllerInUse()) {
    SetControllerActiveState(true);
  }
}

// ---- virtual axes and the engine's input ----

void InputManager::SetAxis(const std::string& AxisName, float Value) {
  for (InputData& axis : InputExtra)
    if (axis.InputName == AxisName) {
      axis.Value = Value;
      return;
    }
  InputExtra.emplace_back(AxisName, Value);
}

float InputManager::GetExtraAxisVal(const std::string& AxisName) const {
  for (const InputData& axis : InputExtra)
    if (axis.InputName == AxisName) return axis.Value;
  return 0.0f;
}

float InputManager::GetAxis(const std::string& AxisName) const {
  const engine::InputSystem* input = Engine();
  const float engineValue = input && input->HasAxis(AxisName) ? input->GetAxis(AxisName) : 0.0f;
  return engine::Clamp(engineValue + GetExtraAxisVal(AxisName), -1.0f, 1.0f);
}

float InputManager::GetAxisRaw(const std::string& AxisName) const {
  const engine::InputSystem* input = Engine();
  const float engineValue = input && input->HasAxis(AxisName) ? input->GetAxisRaw(AxisName) : 0.0f;
  return engine::Clamp(engineValue + GetExtraAxisVal(AxisName), -1.0f, 1.0f);
}

float InputManager::CombinedAxis(const std::string& AxisName) const { return GetAxis(AxisName); }

bool InputManager::GetButton(const std::string& ButtonName) const {
  const engine::InputSystem* input = Engine();
  return input && input->GetButton(ButtonName);
}
bool InputManager::GetButtonDown(const std::string& ButtonName) const {
  const engine::InputSystem* input = Engine();
  return input && input->GetButtonDown(ButtonName);
}
bool InputManager::GetKey(engine::KeyCode Key) const {
  const engine::InputSystem* input = Engine();
  return input && input->GetKey(Key);
}
bool InputManager::GetKeyDown(engine::KeyCode Key) const {
  const engine::InputSystem* input = Engine();
  return input && input->GetKeyDown(Key);
}
std::vector<std::string> InputManager::GetConnectedJoystickNames() const {
  const engine::InputSystem* input = Engine();
  return input ? input->JoystickNames() : std::vector<std::string>{};
}

// ---- game inputs ----

float InputManager::TouchOr(float Touch, float Controller) { return NotZero(Touch) ? Touch : Controller; }

float InputManager::GetAcceleration() {
  const float forward = engine::Clamp01(std::max({GetControllerInputValue("right_trigger"),
                                                  GetControllerInputValue("btn_bottom"),
                                                  GetControllerInputValue("dpad_up")}));
  const float back = engine::Clamp01(std::max({GetControllerInputValue("left_trigger"),
                                               GetControllerInputValue("btn_left"),
                                               GetControllerInputValue("dpad_down")}));
  return TouchOr(CombinedAxis("Vertical_TouchInput"), forward - back);
}

float InputManager::GetHorizontalTurn() {
  const float dpad = DpadPair(GetControllerInputValue("dpad_left"), GetControllerInputValue("dpad_right"));
  // A stick and a d-pad held the same way never steer past full lock.
  const float controller = engine::Clamp(GetControllerInputValue("left_analog_horizontal") + dpad, -1.0f, 1.0f);
  return TouchOr(CombinedAxis("Horizontal_TouchInput"), controller);
}

float InputManager::GetWheelie() {
  return TouchOr(CombinedAxis("Lean_TouchInput"), GetControllerInputValue("left_analog_vertical"));
}

float InputManager::GetHandbrake() { return GetControllerInputValue("left_bumper"); }
float InputManager::GetNitro() { return GetControllerInputValue("right_bumper"); }

// ---- menu inputs ----

bool InputManager::RisingEdge(bool Pressed, bool& Last) {
  const bool rose = Pressed && !Last;
  Last = Pressed;
  return rose;
}

float InputManager::MenuNavigationValue() {
  float value = DpadPair(GetControllerInputValue("dpad_left"), GetControllerInputValue("dpad_right"));
  value += DpadPair(GetControllerInputValue("dpad_up"), GetControllerInputValue("dpad_down"));
  const float vertical = GetControllerInputValue("left_analog_vertical");
  const float horizontal = GetControllerInputValue("left_analog_horizontal");
  if (NotZero(vertical))
    value += vertical;
  else if (NotZero(horizontal))
    value += horizontal;
  return engine::Clamp(value, -1.0f, 1.0f);
}

bool InputManager::MenuConfirmPressed() {
  return GetControllerInputValue("btn_start") > 0.0f || GetControllerInputValue("btn_bottom") > 0.0f ||
         GetKey(engine::KeyCode::Select);
}

// The device's back key (Escape on the desktop) or a controller's select button.
bool InputManager::BackscreenKeyPressed() {
  return GetControllerInputValue("btn_select") > 0.0f || GetKey(engine::KeyCode::Escape);
}

float InputManager::GetMenuNavigation() {
  const float value = MenuNavigationValue();
  if (value == LastMenuNavigation) return 0.0f;
  LastMenuNavigation = value;
  return value;
}

bool InputManager::GetMenuConfirm() { return RisingEdge(MenuConfirmPressed(), LastMenuConfirm); }

bool InputManager::GetBackscreenKey() { return RisingEdge(BackscreenKeyPressed(), LastBackscreenKey); }
bool InputManager::GetTopButton() { return RisingEdge(GetControllerInputValue("btn_top") > 0.0f, LastTopButton); }
bool InputManager::GetRightButton() {
  return RisingEdge(GetControllerInputValue("btn_right") > 0.0f, LastRightButton);
}

bool InputManager::GetKeyboardButtonDown(const std::string& ButtonRef) const {
  const ButtonMapping* m = FindMapping(ButtonRef);
  if (!m || m->InputTypeOf(Column::Keyboard) != InputType::Key) return false;
  for (engine::KeyCode key : m->KeysOf(Column::Keyboard))
    if (GetKeyDown(key)) return true;
  return false;
}

// ---- the logical button table ----

InputManager::ButtonMapColumn InputManager::ActiveColumn() const {
  if (!IsControllerAvailable || !MainController) return Column::Keyboard;
  switch (MainController->Type) {
    case ButtonMapType::Xbox: return Column::Xbox;
    case ButtonMapType::Sony: return MainController->IsDS3 ? Column::Sony_DS3 : Column::Sony;
    case ButtonMapType::Amazon: return Column::Amazon;
    case ButtonMapType::Default: return Column::Default;
  }
  return Column::Default;
}

const ButtonMapping* InputManager::FindMapping(const std::string& ButtonRef) const {
  for (const ButtonMapping& m : ButtonMap)
    if (m.RefName == ButtonRef) return &m;
  return nullptr;
}

std::vector<engine::KeyCode> InputManager::GetButtonKeyNames(const std::string& ButtonRef) const {
  const ButtonMapping* m = FindMapping(ButtonRef);
  return m ? m->KeysOf(ActiveColumn()) : std::vector<engine::KeyCode>{};
}

std::vector<std::string> InputManager::GetButtonAxisNames(const std::string& ButtonRef) const {
  const ButtonMapping* m = FindMapping(ButtonRef);
  return m ? m->AxesOf(ActiveColumn()) : std::vector<std::string>{};
}

InputManager::InputType InputManager::GetButtonInputType(const std::string& ButtonRef) const {
  const ButtonMapping* m = FindMapping(ButtonRef);
  if (!m) return InputType::Key;
  // Every Sony pad, a DS3 too, reads its input type from the Sony column.
  const Column column = ActiveColumn() == Column::Sony_DS3 ? Column::Sony : ActiveColumn();
  return m->InputTypeOf(column);
}

float InputManager::ColumnValue(const ButtonMapping& Mapping, ButtonMapColumn Column) const {
  // Every Sony pad, a DS3 too, reads its input type from the Sony column.
  const InputType type = Mapping.InputTypeOf(Column == Column::Sony_DS3 ? Column::Sony : Column);
  float best = 0.0f;
  bool any = false;
  auto take = [&](float v) {
    best = any ? std::max(best, v) : v;
    any = true;
  };
  if (type == InputType::Axis)
    for (const std::string& axis : Mapping.AxesOf(Column)) take(CombinedAxis(axis));
  else
    for (engine::KeyCode key : Mapping.KeysOf(Column)) take(GetKey(key) ? 1.0f : 0.0f);
  return best;
}

float InputManager::GetControllerInputValue(const std::string& ButtonName) {
  if (auto it = ControllerInputCache.find(ButtonName); it != ControllerInputCache.end()) return it->second;
  const ButtonMapping* m = FindMapping(ButtonName);
  float value = 0.0f;
  if (m) {
    const Column column = ActiveColumn();
    value = ColumnValue(*m, column);
    // A desktop player with a pad plugged in still rides and steers the
    // menus with the keyboard: its keys are read beside the pad's column,
    // and whichever of the two is pushed further counts.
    if (column != Column::Keyboard) {
      const float keyboard = ColumnValue(*m, Column::Keyboard);
      if (std::fabs(keyboard) > std::fabs(value)) value = keyboard;
    }
  }
  ControllerInputCache[ButtonName] = value;
  return value;
}

InputManager::ButtonMapType InputManager::GetControllerType(const std::string& ControllerRef) {
  const std::string n = Lower(ControllerRef);
  if (Contains(n, "xbox") || Contains(n, "x-box") || Contains(n, "onlive") || Contains(n, "nvidia") ||
      Contains(n, "madcatz gamepad"))
    return ButtonMapType::Xbox;
  if (Contains(n, "playstation") || Contains(n, "motioninjoy")) return ButtonMapType::Sony;
  if (Contains(n, "amazon")) return ButtonMapType::Amazon;
  return ButtonMapType::Default;
}

bool InputManager::IsControllerDS3(const std::string& ControllerRef) {
  const std::string n = Lower(ControllerRef);
  return Contains(n, "playstation3") || Contains(n, "motioninjoy") || Contains(n, "playstation(r)3");
}

// ---- controllers and modes ----

void InputManager::RefreshControllers() {
  ConnectedControllers.clear();
  MainController = nullptr;
  IsControllerAvailable = false;
  bool keyboard = false;
  for (const std::string& raw : GetConnectedJoystickNames()) {
    const std::string name = Lower(raw);
    ConnectedControllers.emplace_back(GetControllerType(name), name, false, IsControllerDS3(name));
    keyboard = keyboard || Contains(name, "keyboard");
  }
  if (keyboard) ShowKeyboardControlHelpPopup();
}

bool InputManager::IsControllerInUse() {
  if (GameManager::Instance && GameManager::Instance->IsAndroidTVBuild) return true;
  for (const ButtonMapping& m : ButtonMap) {
    // Triggers rest at a value on some pads, and start/select are menu keys.
    if (Contains(m.RefName, "trigger") || m.RefName == "btn_select" || m.RefName == "btn_start") continue;
    // The pad's own column only: the keyboard read beside it is no sign the
    // pad is in use.
    if (NotZero(ColumnValue(m, ActiveColumn()))) return true;
  }
  return false;
}

void InputManager::SetControllerActiveState(bool IsActive) {
  IsControllerActive = IsActive;
  engine::DeviceServices* device = world().GetSystem<engine::DeviceServices>();
  auto toast = [&](const std::string& text) {
    if (device)
      device->ShowToast(text);
    else
      engine::Log::Info(text);
  };
  if (!IsActive) {
    toast(std::string(IsControllerAvailable ? "" : "Controller disconnected! ") + "Now using touch for game input!");
    if (GameManager::Instance) GameManager::Instance->SetTouchUIMode();
    return;
  }
  toast("Now using " + (MainController ? MainController->RefName : std::string()) + " for game input!");
  if (GameManager::Instance) GameManager::Instance->SetControllerUIMode();
  ScreenManager* screens = ScreenManager::Instance;
  if (screens && screens->IsScreenActive(ScreenType::ControlSelect)) {
    screens->SetScreen(ScreenType::Ingame, true, true);
    // The control selection paused the level; the pad's answer is play, as a
    // choice on the selection would be (else the HUD shows over frozen time).
    if (GameManager::Instance) GameManager::Instance->SetPausedState(false);
  }
}

std::string InputManager::KeyboardHelpText() const {
  // A keyboard that reports itself as a joystick reads the Default column.
  const Column column = ActiveColumn() == Column::Default ? Column::Default : Column::Keyboard;
  return ControlBindings::HelpText(ButtonMap, column);
}

void InputManager::ShowKeyboardControlHelpPopup() {
  if (MessagePopupManager::Instance)
    MessagePopupManager::Instance->ShowMessage(kHelpTitle, KeyboardHelpText());
  else
    engine::Log::Info(std::string(kHelpTitle) + ": " + KeyboardHelpText());
}
