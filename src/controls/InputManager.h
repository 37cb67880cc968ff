// InputManager: the one place gameplay and menu input is read. It merges the
// virtual axes that on-screen controls write by name, game controllers and TV
// remotes (recognised by joystick name and read through a table of logical
// buttons with one column per controller family) and the keyboard (the same
// table's keyboard column, read beside a pad's column as well, so a desktop
// player can ride with either) into a few game inputs: throttle/brake, steering,
// lean, handbrake, boost, menu navigation and confirm, and three menu
// buttons. It also decides frame by frame whether a controller or touch is
// driving the game and switches the UI layout between the two.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/KeyCode.h"

namespace engine {
class InputSystem;
}

// One named virtual axis written by on-screen controls.
struct InputData {
  InputData(std::string InInputName, float InValue) : InputName(std::move(InInputName)), Value(InValue) {}
  std::string InputName;
  float Value = 0.0f;
};

// Below the class: they use its enumerations.
struct ControllerData;
struct ButtonMapping;

class InputManager : public engine::Component {
 public:
  // Controller family; selects the column of ButtonMap.
  enum class ButtonMapType { Xbox = 0, Sony = 1, Amazon = 2, Default = 3 };
  // How a logical button is read: key codes (held = 1) or engine axes (-1..1).
  enum class InputType { Key = 0, Axis = 1 };
  // The six columns of ButtonMap, in the order they are written down.
  enum class ButtonMapColumn { Keyboard = 0, Xbox, Sony, Sony_DS3, Amazon, Default, Count };
  static const char* ColumnName(ButtonMapColumn Column);

  static InputManager* Instance;

  std::vector<InputData> InputExtra;
  bool IsControllerAvailable = false;
  bool IsControllerActive = false;
  // The entry of ConnectedControllers whose column is used; null with none
  // (cleared whenever the list is rebuilt).
  const ControllerData* MainController = nullptr;
  std::vector<ControllerData> ConnectedControllers;  // one per joystick slot
  std::vector<ButtonMapping> ButtonMap;             // scene data
  bool HasGaveControllerWarning = false;
  std::map<std::string, float> ControllerInputCache;
  float LastMenuNavigation = 0.0f;
  bool LastMenuConfirm = false;
  bool LastBackscreenKey = false;
  bool LastTopButton = false;
  bool LastRightButton = false;

  // ---- virtual axes and the engine's input, passed through ----
  void SetAxis(const std::string& AxisName, float Value);
  float GetExtraAxisVal(const std::string& AxisName) const;
  float GetAxis(const std::string& AxisName) const;
  float GetAxisRaw(const std::string& AxisName) const;
  bool GetButton(const std::string& ButtonName) const;
  bool GetButtonDown(const std::string& ButtonName) const;
  bool GetKey(engine::KeyCode Key) const;
  bool GetKeyDown(engine::KeyCode Key) const;
  std::vector<std::string> GetConnectedJoystickNames() const;

  // ---- game inputs ----
  float GetAcceleration();
  float GetHorizontalTurn();
  float GetWheelie();
  float GetHandbrake();
  float GetNitro();

  // ---- menu inputs (edge-detected) ----
  // The first reader of a press takes it; a press nobody reads stays
  // waiting, and a release is followed after every frame's updates, read or
  // not, so a press after a release that went unread is seen.
  float GetMenuNavigation();
  bool GetMenuConfirm();
  bool GetBackscreenKey();
  bool GetTopButton();
  bool GetRightButton();
  // A key of the keyboard column's list for this logical button went down
  // this frame, whichever column is in force (the desktop keyboard's camera
  // and siren keys while the game is in touch mode).
  bool GetKeyboardButtonDown(const std::string& ButtonRef) const;

  // ---- the logical button table ----
  // One logical button: the active column, and beside a pad's column the
  // keyboard's too (the one pushed further counts); cached per frame.
  float GetControllerInputValue(const std::string& ButtonName);
  std::vector<engine::KeyCode> GetButtonKeyNames(const std::string& ButtonRef) const;
  std::vector<std::string> GetButtonAxisNames(const std::string& ButtonRef) const;
  InputType GetButtonInputType(const std::string& ButtonRef) const;
  static ButtonMapType GetControllerType(const std::string& ControllerRef);
  static bool IsControllerDS3(const std::string& ControllerRef);

  void RefreshControllers();
  bool IsControllerInUse();
  void SetControllerActiveState(bool IsActive);
  void ShowKeyboardControlHelpPopup();
  // The help popup's body, naming the keys of the bindings in force (with
  // the default keyboard bindings it is the game's standard help text).
  std::string KeyboardHelpText() const;

  // The column the key and axis lists are read from now: Keyboard without
  // a controller, else the main controller's family (Sony_DS3 for a DS3).
  ButtonMapColumn ActiveColumn() const;

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate | kLateUpdate; }

 private:
  const ButtonMapping* FindMapping(const std::string& ButtonRef) const;
  // One logical button read from one column of the table (its input type,
  // then the largest of its keys or axes; 0 for empty lists).
  float ColumnValue(const ButtonMapping& Mapping, ButtonMapColumn Column) const;
  // clamp(engine axis + virtual axis), the value a named axis reads here.
  float CombinedAxis(const std::string& AxisName) const;
  // The touch value when it is not approximately zero, else the controller's.
  static float TouchOr(float Touch, float Controller);
  bool RisingEdge(bool Pressed, bool& Last);
  float MenuNavigationValue();
  bool MenuConfirmPressed();
  bool BackscreenKeyPressed();
  engine::InputSystem* Engine() const;
};

// One connected joystick.
struct ControllerData {
  ControllerData(InputManager::ButtonMapType InType, std::string InRefName, bool InIsTriggersFlipped, bool InIsDS3)
      : Type(InType), RefName(std::move(InRefName)), IsDS3(InIsDS3) {}
  InputManager::ButtonMapType Type;
  std::string RefName;  // the joystick name in lower case
  bool IsDS3;
};

// One logical button: for each column an input type, key list and axis list.
struct ButtonMapping {
  std::string RefName;
  InputManager::InputType KeyboardInputType = InputManager::InputType::Key;
  std::vector<engine::KeyCode> KeyboardKeyName;
  std::vector<std::string> KeyboardAxisName;
  InputManager::InputType XboxInputType = InputManager::InputType::Key;
  std::vector<engine::KeyCode> XboxKeyName;
  std::vector<std::string> XboxAxisName;
  InputManager::InputType SonyInputType = InputManager::InputType::Key;
  std::vector<engine::KeyCode> SonyKeyName;
  std::vector<std::string> SonyAxisName;
  InputManager::InputType Sony_DS3InputType = InputManager::InputType::Key;
  std::vector<engine::KeyCode> Sony_DS3KeyName;
  std::vector<std::string> Sony_DS3AxisName;
  InputManager::InputType AmazonInputType = InputManager::InputType::Key;
  std::vector<engine::KeyCode> AmazonKeyName;
  std::vector<std::string> AmazonAxisName;
  InputManager::InputType DefaultInputType = InputManager::InputType::Key;
  std::vector<engine::KeyCode> DefaultKeyName;
  std::vector<std::string> DefaultAxisName;

  // The fields of one column.
  InputManager::InputType& InputTypeOf(InputManager::ButtonMapColumn Column);
  InputManager::InputType InputTypeOf(InputManager::ButtonMapColumn Column) const;
  std::vector<engine::KeyCode>& KeysOf(InputManager::ButtonMapColumn Column);
  const std::vector<engine::KeyCode>& KeysOf(InputManager::ButtonMapColumn Column) const;
  std::vector<std::string>& AxesOf(InputManager::ButtonMapColumn Column);
  const std::vector<std::string>& AxesOf(InputManager::ButtonMapColumn Column) const;
};
