/*
 * Shows a single modal popup and runs the callback of the chosen answer. The ShowMessage overloads
 * only fill in defaults and lead to the standard or the question form; both go through Open and
 * then store their callbacks. A click goes to Answer, which runs the callback and closes the
 * popup, unless that callback has opened another one. Closing releases the controller block a
 * frame later.
 */
#include "game/MessagePopupManager.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"
#include "game/FlowCalls.h"

MessagePopupManager* MessagePopupManager::Instance = nullptr;

void MessagePopupManager::Awake() {
  if (!Instance) Instance = this;
}

void MessagePopupManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}


void MessagePopupManager::ShowMessage(const std::string& Title, const std::string& Body) {
  ShowStandardMessage(Title, Body, nullptr, "Ok");
}
void MessagePopupManager::ShowMessage(const std::string& Title, const std::string& Body, CallbackFunction Y) {
  ShowStandardMessage(Title, Body, std::move(Y), "Ok");
}
void MessagePopupManager::ShowMessage(const std::string& Title, const std::string& Body, CallbackFunction Y,
                                      const std::string& ConfirmString) {
  ShowStandardMessage(Title, Body, std::move(Y), ConfirmString);
}
void MessagePopupManager::ShowMessage(const std::string& Title, const std::string& Body, CallbackFunction Y,
                                      CallbackFunction N) {
  ShowQuestionMessage(Title, Body, std::move(Y), std::move(N), "Yes", "No");
}
void MessagePopupManager::ShowMessage(const std::string& Title, const std::string& Body, CallbackFunction Y,
                                      CallbackFunction N, const std::string& YesString,
                                      const std::string& NoString) {
  ShowQuestionMessage(Title, Body, std::move(Y), std::move(N), YesString, NoString);
}

namespace {

// Parts of the popup that are not set are skipped, here and in SetText.
void SetActive(engine::GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

void SetText(engine::Label* label, const std::string& text) {
  if (label) label->SetText(text);
}

}  // namespace

// There is no queue: opening while a popup is shown overwrites its texts. Clearing isCleanupReady
// and raising the count are what tell a running Answer that its callback opened a popup.
void MessagePopupManager::Open(const std::string& Title, const std::string& Body) {
  isCleanupReady = false;
  ++shownCount_;
  flow::PlayNotificationBeep();
  SetActive(Container, true);
  isBlockingControllerInputs = true;
  isActive = true;
  SetText(TitleLabel, Title);
  SetText(BodyLabel, Body);
}

void MessagePopupManager::ShowStandardMessage(const std::string& Title, const std::string& Body, CallbackFunction Y,
                                              const std::string& ConfirmString) {
  Open(Title, Body);
  SetActive(YesContainer, false);
  SetActive(NoContainer, false);
  SetActive(OkContainer, true);
  SetText(OkLabel, ConfirmString);
  // The single button's callback sits in the yes slot, so OnYesClick is what runs it.
  StoredYesFunction = std::move(Y);
}

void MessagePopupManager::ShowQuestionMessage(const std::string& Title, const std::string& Body, CallbackFunction Y,
                                              CallbackFunction N, const std::string& YesString,
                                              const std::string& NoString) {
  Open(Title, Body);
  SetActive(YesContainer, true);
  SetActive(NoContainer, true);
  SetActive(OkContainer, false);
  SetText(YesLabel, YesString);
  SetText(NoLabel, NoString);
  StoredYesFunction = std::move(Y);
  StoredNoFunction = std::move(N);
}

void MessagePopupManager::Answer(bool yes) {
  if (!isActive) return;  // a stale press after the popup closed
  isCleanupReady = true;
  const long shownBefore = shownCount_;
  // Take the callback out first: it may show a new popup, which stores its own.
  CallbackFunction callback = yes ? std::move(StoredYesFunction) : std::move(StoredNoFunction);
  // A moved-from function has an unspecified state, so the slot is emptied explicitly. This has to
  // happen before the call, or it would wipe the callback of a popup opened there.
  if (yes)
    StoredYesFunction = nullptr;
  else
    StoredNoFunction = nullptr;
  if (callback) callback();
  // If the count was 3 and the callback shows a popup, it is now 4 and isCleanupReady is false, so
  // the new popup keeps its callbacks. With the count still 3, the popup closes.
  if (shownCount_ != shownBefore && !isCleanupReady) return;  // the callback opened a new popup: it stays
  CleanupStoredFunctions();
}

void MessagePopupManager::OnYesClick() { Answer(true); }
void MessagePopupManager::OnNoClick() { Answer(false); }

void MessagePopupManager::CleanupStoredFunctions() {
  StoredYesFunction = nullptr;
  StoredNoFunction = nullptr;
  isCleanupReady = false;
  SetActive(Container, false);
  // Cleared before the unblocking, whose routine reads it to decide whether the block may go.
  isActive = false;
  UnblockControllerInputs();
}

void MessagePopupManager::UnblockControllerInputs() {
  // The press that closed the popup must not reach the screen beneath: the
  // block lifts after the next frame's updates.
  if (!IsActiveAndEnabled()) {
    isBlockingControllerInputs = false;
    return;
  }
  // The pointer is passed as a parameter because parameters are copied into the coroutine's frame,
  // while a capture would die with the temporary lambda before the routine resumes.
  StartRoutine([](MessagePopupManager* self) -> engine::Routine {
    co_await engine::NextFrame();
    // A popup opened during the wait has set isActive again and keeps its block.
    if (!self->isActive) self->isBlockingControllerInputs = false;
  }(this));
}

void MessagePopupManager::Update() {}
