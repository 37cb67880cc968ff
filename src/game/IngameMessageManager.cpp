#include "game/IngameMessageManager.h"

IngameMessageManager* IngameMessageManager::Instance = nullptr;

void IngameMessageManager::Awake() {
  if (!Instance) Instance = this;
}

void IngameMessageManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void IngameMessageManager::Update() {}
void IngameMessageManager::ShowMessage(const std::string& Message, float TimeUntilFade, float TimeOfFadeInOut,
                                       bool ForceShow) {}
void IngameMessageManager::ShowNextQueuedMessage() {}
