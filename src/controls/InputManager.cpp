#include "controls/InputManager.h"

InputManager* InputManager::Instance = nullptr;

void InputManager::Awake() {
  if (!Instance) Instance = this;
}

void InputManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void InputManager::Update() {}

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

float InputManager::GetAxis(const std::string& AxisName) const { return 0.0f; }
float InputManager::GetAxisRaw(const std::string& AxisName) const { return 0.0f; }
bool InputManager::GetButton(const std::string& ButtonName) const { return false; }
bool InputManager::GetButtonDown(const std::string& ButtonName) const { return false; }
bool InputManager::GetKey(engine::KeyCode Key) const { return false; }
bool InputManager::GetKeyDown(engine::KeyCode Key) const { return false; }
std::vector<std::string> InputManager::GetConnectedJoystickNames() const { return {}; }

float InputManager::GetAcceleration() { return 0.0f; }
float InputManager::GetHorizontalTurn() { return 0.0f; }
float InputManager::GetWheelie() { return 0.0f; }
float InputManager::GetHandbrake() { return 0.0f; }
float InputManager::GetNitro() { return 0.0f; }

float InputManager::GetMenuNavigation() { return 0.0f; }
bool InputManager::GetMenuConfirm() { return false; }
bool InputManager::GetBackscreenKey() { return false; }
bool InputManager::GetTopButton() { return false; }
bool InputManager::GetRightButton() { return false; }

float InputManager::GetControllerInputValue(const std::string& ButtonName) { return 0.0f; }
std::vector<engine::KeyCode> InputManager::GetButtonKeyNames(const std::string& ButtonRef) const { return {}; }
std::vector<std::string> InputManager::GetButtonAxisNames(const std::string& ButtonRef) const { return {}; }
InputManager::InputType InputManager::GetButtonInputType(const std::string& ButtonRef) const {
  return InputType::Key;
}
InputManager::ButtonMapType InputManager::GetControllerType(const std::string& ControllerRef) {
  return ButtonMapType::Default;
}
bool InputManager::IsControllerDS3(const std::string& ControllerRef) { return false; }

void InputManager::RefreshControllers() {}
bool InputManager::IsControllerInUse() { return false; }
void InputManager::SetControllerActiveState(bool IsActive) { IsControllerActive = IsActive; }
void InputManager::ShowKeyboardControlHelpPopup() {}
