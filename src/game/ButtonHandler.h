// ButtonHandler: the component on almost every on-screen button. The scene
// gives it an action and the input event that triggers it; when the event
// arrives it performs the action (switching screens, pausing, the siren,
// starting levels, answering popups, statistics, ...), plays a short menu
// sound and, if asked, requests a haptic pulse. A controller confirm on the
// highlighted option performs the action whatever the event is.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

class ButtonHandler : public engine::Component, public engine::PointerHandler {
 public:
  enum class EventType {
    OnClick = 0,
    OnPress = 1,
    OnRelease = 2,
    OnDoubleClick = 3,
    OnUpdateWhilePressed = 4,
  };

  enum class ButtonType {
    GoMainMenu,
    MoreGames,
    NextCameraAngle,
    PauseGame,
    UnPauseGame,
    PopupMessageYesButton,
    PopupMessageNoButton,
    FlipVehicle,
    BackscreenQuit,
    BackscreenResume,
    BackscreenRate,
    ToggleSirenStinger,
    ToggleSirenWail,
    ToggleSirenYelp,
    ToggleSirenOff,
    SelectJoystickControls,
    SelectTiltControls,
    ChangeControls,
    StartGameMap1,
    StartGameMap2,
    GoLevelSelect,
    ShowBikeSelect,
    SelectBike,
    CloseBikeSelect,
    MissionSelectMode1,
    MissionSelectMode2,
    CompleteScreenMenu,
    CompleteScreenRetry,
    CompleteScreenNextLevel,
    FailScreenMenu,
    FailScreenChangeLevel,
    FailScreenRetry,
    ToggleArrowRelative,
    PrevMissionSelectPage,
    NextMissionSelectPage,
    ToggleSound,
    SendFeedback,
    DeveloperCredits,
    OptionsScreen,
    BackLevelSelect,
    StatInfoMissions,
    StatInfoMilesDriven,
    StatInfoTopSpeed,
    StatInfoTimePlayed,
    StatInfoStars,
  };

  EventType ButtonEventType = EventType::OnClick;
  ButtonType ButtonActionType = ButtonType::GoMainMenu;
  bool DoHapticFeedback = true;
  bool IsPressDown = false;

  // Notifications from the UI toolkit and from the controller navigation.
  void OnClick() override;
  void OnPress(bool IsDown) override;
  void OnDoubleClick() override;
  void OnControllerSelect();
  // Performs the action of ButtonActionType.
  void CallEvent();

  // The feedback address of SendFeedback and the package name in its subject.
  static constexpr const char* kFeedbackAddress = "feedback@siren-rider.example.org";
  static constexpr const char* kPackageIdentifier = "org.example.sirenrider";
  // The name of an action ("StartGameMap1"); "" for a value outside the enumeration.
  static const char* ButtonTypeName(ButtonType Type);
  static constexpr int kButtonTypeCount = 45;

  void Update() override;
  void OnDisable() override;
  unsigned Phases() const override { return kUpdate; }
};
