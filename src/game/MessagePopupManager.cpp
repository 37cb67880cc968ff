#include "game/MessagePopupManager.h"

#include <utility>

MessagePopupManager* MessagePopupManager::Instance = nullptr;

void MessagePopupManager::Awake() {
  if (!Instance) Instance = this;
}

void MessagePopupManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void MessagePopupManager::Update() {}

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

void MessagePopupManager::ShowStandardMessage(const std::string& Title, const std::string& Body, CallbackFunction Y,
                                              const std::string& ConfirmString) {}
void MessagePopupManager::ShowQuestionMessage(const std::string& Title, const std::string& Body, CallbackFunction Y,
                                              CallbackFunction N, const std::string& YesString,
                                              const std::string& NoString) {}
void MessagePopupManager::OnYesClick() {}
void MessagePopupManager::OnNoClick() {}
void MessagePopupManager::CleanupStoredFunctions() {}
void MessagePopupManager::UnblockControllerInputs() {}
