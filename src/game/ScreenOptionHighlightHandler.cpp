/*
 * Keeps one selected index per handler and shows it by tinting that option's sprite. Update first
 * checks whether this handler may react, then whether a controller or the keyboard drives the
 * menus, and only then moves the selection or confirms it. ChangeSelection does all the tinting
 * for a new index, and IsSetup records that a selection has been applied. The default colours must
 * be stored before the first tint, which Awake does ahead of OnEnable.
 */
#include "game/ScreenOptionHighlightHandler.h"

#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Sprite.h"
#include "game/ButtonHandler.h"
#include "game/GameManager.h"
#include "game/MessagePopupManager.h"
#include "missions/LevelButtonHandler.h"

namespace {
const engine::Color kHighlight{0.53f, 0.25f, 0.0f, 0.59f};

// An option without a sprite counts as hidden, as there is nothing to tint; so does one faded out
// completely while its object is still active.
bool IsHidden(const ScreenButtons& option) {
  const engine::Sprite* sprite = option.ButtonSprite;
  return !sprite || !sprite->gameObject().ActiveInHierarchy() || sprite->FinalAlpha() <= 0.0f;
}
}  // namespace

bool ScreenOptionHighlightHandler::KeyboardNavigation = false;

bool ScreenOptionHighlightHandler::HighlightAvailable(const InputManager& input) const {
  if (input.IsControllerAvailable) return true;
  // Without a controller the keyboard moves the highlight too: a menu key
  // turns the highlight on, a touch turns it off again.
  const auto* keys = world().GetSystem<engine::InputSystem>();
  if (!keys) return KeyboardNavigation;
  // Touches are looked at before keys, so a menu key pressed in the same frame as a touch leaves
  // the highlight on.
  if (keys->TouchCount() > 0) KeyboardNavigation = false;
  using K = engine::KeyCode;
  for (K key : {K::UpArrow, K::DownArrow, K::LeftArrow, K::RightArrow, K::Return, K::KeypadEnter, K::Tab})
    if (keys->GetKeyDown(key)) KeyboardNavigation = true;
  return KeyboardNavigation;
}

void ScreenOptionHighlightHandler::Awake() { StoreButtonColours(); }

// Call this only while no option is tinted, or the highlight colour would be stored as that
// option's default.
void ScreenOptionHighlightHandler::StoreButtonColours() {
  for (ScreenButtons& option : Buttons)
    if (option.ButtonSprite) option.DefaultColor = option.ButtonSprite->GetColor();
}

void ScreenOptionHighlightHandler::OnEnable() { RunSetup(); }

void ScreenOptionHighlightHandler::RunSetup() {
  IsSetup = false;
  SelectedID = StartingSelection;
  if (InputManager::Instance && (InputManager::Instance->IsControllerAvailable || KeyboardNavigation)) {
    ChangeSelection(false);
  } else {
    SelectedID = -1;
    ChangeSelection(false);
    // ChangeSelection has just set this to true. Cleared again, it lets Update apply
    // StartingSelection as soon as a controller or menu key turns up.
    IsSetup = false;
  }
}

void ScreenOptionHighlightHandler::ChangeSelection(bool leftMovement) {
  const int count = static_cast<int>(Buttons.size());
  if (SelectedID >= 0 && count > 0) {
    if (SelectedID >= count) SelectedID = 0;
    for (int step = 0; step < count; ++step) {
      // Indices are walked in the direction of movement, so a run of hidden options is passed in
      // one sweep. With four options, 1 and 2 hidden and 1 selected, moving right: index 1 pushes
      // the selection to 2, index 2 pushes it to 3, and 3 is visible and stays.
      const int index = leftMovement ? count - 1 - step : step;
      if (index != SelectedID || !IsHidden(Buttons[static_cast<size_t>(index)])) continue;
      SelectedID += leftMovement ? -1 : 1;
      if (SelectedID >= count) SelectedID = 0;
      if (SelectedID < 0) SelectedID = count - 1;
    }
  }
  for (int i = 0; i < count; ++i) {
    ScreenButtons& option = Buttons[static_cast<size_t>(i)];
    // Every sprite is painted, not just the two that changed, so a SelectedID of -1 matches none
    // and restores all defaults.
    if (option.ButtonSprite) option.ButtonSprite->SetColor(i == SelectedID ? kHighlight : option.DefaultColor);
  }
  IsSetup = true;
}

void ScreenOptionHighlightHandler::ForceDefaultColours() {
  for (ScreenButtons& option : Buttons)
    if (option.ButtonSprite) option.ButtonSprite->SetColor(option.DefaultColor);
}

void ScreenOptionHighlightHandler::Update() {
  GameManager* game = GameManager::Instance;
  // While the back screen is open, only its own handler goes on, whatever the stack says.
  if (game && game->IsBackscreenOpen && ScreenType != ::ScreenType::Backscreen) return;
  MessagePopupManager* popup = MessagePopupManager::Instance;
  if (IsPopupMessage) {
    if (!popup || !popup->Container || !popup->Container->ActiveInHierarchy()) return;
  } else {
    if (popup && popup->isBlockingControllerInputs) return;
    if (!ScreenManager::Instance || !ScreenManager::Instance->IsScreenTopmost(ScreenType)) return;
    if (PanelOver && PanelOver->IsActiveAndEnabled()) return;
  }
  InputManager* input = InputManager::Instance;
  if (!input || !HighlightAvailable(*input)) {
    // IsSetup makes this a one-time reset: the colours are restored in the first frame without
    // menu input, and later frames skip the work.
    if (IsSetup) {
      SelectedID = -1;
      ChangeSelection(false);
    }
    IsSetup = false;
    return;
  }
  // No options (the HUD, whose keys and pad buttons ride the bike): the
  // menu input is left alone.
  const int count = static_cast<int>(Buttons.size());
  if (count == 0) return;
  if (!IsSetup) {
    SelectedID = StartingSelection;
    ChangeSelection(false);
  }
  const float navigation = input->GetMenuNavigation();
  const bool confirm = input->GetMenuConfirm();
  if (InputTaken && InputTaken()) return;
  if (navigation > 0.0f) {
    // Wraps at the end: with three options, 2 goes to 0, and below, 0 goes back to 2. The
    // direction passed on decides which way hidden options are skipped.
    SelectedID = SelectedID + 1 >= count ? 0 : SelectedID + 1;
    ChangeSelection(false);
    return;
  }
  if (navigation < 0.0f) {
    SelectedID = SelectedID - 1 < 0 ? count - 1 : SelectedID - 1;
    ChangeSelection(true);
    return;
  }
  // Reached only without navigation, so a confirm in the same frame as a move is not acted on. The
  // first target set wins, in the order below.
  if (confirm && SelectedID >= 0 && SelectedID < count) {
    ScreenButtons& option = Buttons[static_cast<size_t>(SelectedID)];
    if (option.ButtonEvent)
      option.ButtonEvent->OnControllerSelect();
    else if (option.LevelButtonEvent)
      option.LevelButtonEvent->OnControllerSelect();
    else if (option.PlainButton)
      option.PlainButton->OnClick();
  }
}
