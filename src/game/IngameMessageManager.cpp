/*
 * Runs one HUD message at a time on a clock that advances only while in game, so a message freezes
 * when play is interrupted. ShowMessage resets the clock or queues the text, Update moves the
 * panel's alpha along it, and at the end the next queued message starts. With 5 s until the fade
 * and a fade of 1 s, alpha rises during the first second, holds, and falls from 5 s to 6 s.
 */
#include "game/IngameMessageManager.h"

#include <algorithm>

#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "game/FlowCalls.h"

IngameMessageManager* IngameMessageManager::Instance = nullptr;

void IngameMessageManager::Awake() {
  if (!Instance) Instance = this;
  // No message at start: the timing is idle and the panel transparent.
  ActiveMessageDisplayTime = ActiveMessageFadeTime = FadeInOutTime = 0.0f;
  IsMessageVisible = false;
  if (MessageContainer) MessageContainer->alpha = 0.0f;
  if (MessageLabel) MessageLabel->SetText("");
}

void IngameMessageManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void IngameMessageManager::ShowMessage(const std::string& Message, float TimeUntilFade, float TimeOfFadeInOut,
                                       bool ForceShow) {
  // A forced message replaces the visible one, which is not put back in the queue; waiting
  // messages stay there.
  if (!IsMessageVisible || ForceShow) {
    flow::PlayNotificationBeep();
    if (MessageContainer) MessageContainer->alpha = 0.0f;
    if (MessageLabel) MessageLabel->SetText(Message);
    ActiveMessageDisplayTime = 0.0f;
    ActiveMessageFadeTime = TimeUntilFade;
    FadeInOutTime = TimeOfFadeInOut;
    IsMessageVisible = true;
    return;
  }
  // Only waiting messages are compared, so a repeat of the visible text is still queued once.
  for (const QueuedIngameMessageStorage& queued : MessageQueue)
    if (queued.Message == Message) return;
  MessageQueue.emplace_back(Message, TimeUntilFade, TimeOfFadeInOut);
}

void IngameMessageManager::ShowNextQueuedMessage() {
  if (MessageQueue.empty()) return;
  // Copied out because erasing the front element destroys it.
  QueuedIngameMessageStorage next = MessageQueue.front();
  MessageQueue.erase(MessageQueue.begin());
  ShowMessage(next.Message, next.TimeUntilFade, next.TimeOfFadeInOut, false);
}

void IngameMessageManager::Update() {
  if (!flow::IsIngame()) return;
  const float end = ActiveMessageFadeTime + FadeInOutTime;
  if (ActiveMessageDisplayTime >= end) return;
  const float step = time().deltaTime;
  ActiveMessageDisplayTime += step;
  if (MessageContainer) {
    float& alpha = MessageContainer->alpha;
    // A fade of no length is a cut: the message appears and goes at once
    // (dividing by it would make the alpha infinite or NaN).
    const float change = FadeInOutTime > 0.0f ? step / FadeInOutTime : 1.0f;
    if (ActiveMessageDisplayTime >= ActiveMessageFadeTime && alpha > 0.0f)
      alpha = std::max(0.0f, alpha - change);
    else if (ActiveMessageDisplayTime <= FadeInOutTime && alpha < 1.0f)
      alpha = std::min(1.0f, alpha + change);
    else if (FadeInOutTime <= 0.0f && ActiveMessageDisplayTime < ActiveMessageFadeTime)
      alpha = 1.0f;
  }
  if (ActiveMessageDisplayTime >= end) {
    // Must be cleared first: otherwise the unforced ShowMessage would put the next message back at
    // the end of the queue.
    IsMessageVisible = false;
    ShowNextQueuedMessage();
  }
}
