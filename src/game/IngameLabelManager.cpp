#include "game/IngameLabelManager.h"

IngameLabelManager* IngameLabelManager::Instance = nullptr;

void IngameLabelManager::Awake() {
  if (!Instance) Instance = this;
}

void IngameLabelManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void IngameLabelManager::Update() {}
void IngameLabelManager::UpdateLabel(LabelType Label, const std::string& ForceLabel) {}
