/*
 * Composes the label text anew on each enable from the title and one randomly drawn tip; with no
 * tips the title stands alone.
 */
#include "game/TipRandomizer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/ui/Label.h"

void TipRandomizer::Awake() { SelfUILabel = gameObject().GetComponent<engine::Label>(); }

void TipRandomizer::OnEnable() {
  if (!SelfUILabel) return;
  std::string text = TitleText;
  if (!Tips.empty()) text += "\n" + Tips[static_cast<size_t>(engine::Random::Shared().Range(0, static_cast<int>(Tips.size())))];
  SelfUILabel->SetText(text);
}
