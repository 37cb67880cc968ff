// MessagePopupManager: the one modal popup, with a title, a body and either a
// single confirm button or a pair of answer buttons, each answer bound to a
// callback. Notices, questions and statistics use it. While a popup is shown,
// and for one frame after it closes, it blocks controller input so the press
// that answered it is not seen again by the screen beneath.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine

class MessagePopupManager : public engine::Component {
 public:
  // An answer callback: no arguments, no result, usually bound to a method.
  using CallbackFunction = std::function<void()>;

  static MessagePopupManager* Instance;

  engine::GameObject* Container = nullptr;
  engine::Label* TitleLabel = nullptr;
  engine::Label* BodyLabel = nullptr;
  engine::GameObject* YesContainer = nullptr;
  engine::GameObject* NoContainer = nullptr;
  engine::GameObject* OkContainer = nullptr;
  engine::Label* YesLabel = nullptr;
  engine::Label* NoLabel = nullptr;
  engine::Label* OkLabel = nullptr;
  // Empty functions stand for "no callback".
  CallbackFunction StoredYesFunction;
  CallbackFunction StoredNoFunction;
  bool isBlockingControllerInputs = false;
  bool isActive = false;
  bool isCleanupReady = false;

  void ShowMessage(const std::string& Title, const std::string& Body);
  void ShowMessage(const std::string& Title, const std::string& Body, CallbackFunction Y);
  void ShowMessage(const std::string& Title, const std::string& Body, CallbackFunction Y,
                   const std::string& ConfirmString);
  void ShowMessage(const std::string& Title, const std::string& Body, CallbackFunction Y, CallbackFunction N);
  void ShowMessage(const std::string& Title, const std::string& Body, CallbackFunction Y, CallbackFunction N,
                   const std::string& YesString, const std::string& NoString);
  void ShowStandardMessage(const std::string& Title, const std::string& Body, CallbackFunction Y,
                           const std::string& ConfirmString);
  void ShowQuestionMessage(const std::string& Title, const std::string& Body, CallbackFunction Y,
                           CallbackFunction N, const std::string& YesString, const std::string& NoString);
  void OnYesClick();
  void OnNoClick();
  void CleanupStoredFunctions();
  void UnblockControllerInputs();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  unsigned Phases() const override { return 0; }

 private:
  void Open(const std::string& Title, const std::string& Body);
  void Answer(bool yes);
  long shownCount_ = 0;     // popups shown so far, so an answer can tell if its callback opened one
};
