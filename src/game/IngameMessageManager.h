// IngameMessageManager: a short, non-modal message over the HUD while
// playing. It fades in, stays for a given time and fades out; messages that
// arrive meanwhile queue behind it, unless one forces itself in front.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Label;
class Panel;
}  // namespace engine

// One waiting in-game message.
struct QueuedIngameMessageStorage {
  QueuedIngameMessageStorage(std::string InMessage, float InTimeUntilFade, float InTimeOfFadeInOut)
      : Message(std::move(InMessage)), TimeUntilFade(InTimeUntilFade), TimeOfFadeInOut(InTimeOfFadeInOut) {}
  std::string Message;
  float TimeUntilFade = 5.0f;
  float TimeOfFadeInOut = 1.0f;
};

class IngameMessageManager : public engine::Component {
 public:
  static IngameMessageManager* Instance;

  engine::Panel* MessageContainer = nullptr;
  engine::Label* MessageLabel = nullptr;
  float ActiveMessageDisplayTime = 0.0f;
  float ActiveMessageFadeTime = 0.0f;
  float FadeInOutTime = 0.0f;
  bool IsMessageVisible = false;
  std::vector<QueuedIngameMessageStorage> MessageQueue;

  void ShowMessage(const std::string& Message, float TimeUntilFade, float TimeOfFadeInOut, bool ForceShow);
  void ShowNextQueuedMessage();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate; }
};
