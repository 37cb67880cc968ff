// The screen manager's mission-selection pages: built across frames from the
// mission catalogue, refreshed when a rating improves, one mode shown at a
// time. Part of ScreenManager (game/ScreenManager.h), kept with the missions.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"
#include "game/ScreenManager.h"
#include "missions/LevelButtonHandler.h"
#include "missions/LevelPageRef.h"
#include "missions/LevelSelectPageHandler.h"
#include "missions/MissionManager.h"

namespace {

// Sets how many pages a mode gets, while UpdateMissionSelect steps by the buttons each page really
// holds. The page template must carry this many buttons for the two to agree.
constexpr int kButtonsPerPage = 6;
constexpr int kOpenPages = 4;  // pages beyond these carry the "coming soon" overlay
constexpr float kDotSpacing = 25.0f;
constexpr const char* kLockedMessage =
    "[FFFF00]MISSIONS COMING SOON![-]\nThese missions are [FF8800]not yet available[-] but will be added in a future "
    "update!\n\n[FFFF00]HAVE MISSION SUGGESTIONS?[-]\nLeave a Google Play review with your idea and it may be added to "
    "the game!";
const engine::Color kStarLit{1.0f, 0.92156863f, 0.015686275f, 1.0f};
const engine::Color kStarUnlit{0.0f, 0.0f, 0.0f, 1.0f};

engine::Widget* WidgetOf(engine::GameObject* object) {
  return object ? object->GetComponent<engine::Widget>() : nullptr;
}

// Creates an empty object under the parent, or with no parent when that is null. A negative index
// from the layer lookup leaves the object on the layer it was created with.
engine::GameObject* CreateUiChild(engine::World& world, const std::string& name, engine::GameObject* parent) {
  engine::GameObject* object = world.CreateObject(name, parent ? &parent->transform() : nullptr);
  const int ui = engine::Layers::NameToLayer("UI");
  if (ui >= 0) object->SetLayer(ui);
  return object;
}

void SetSprite(engine::Sprite* sprite, const engine::Color& colour) {
  if (sprite) sprite->SetColor(colour);
}

}  // namespace

// Once: a second request while the pages exist (or are being built) would
// build every page twice.
void ScreenManager::GenerateMissionSelect() {
  // The routine adds its first entry before its first wait, so from then on this test turns
  // further requests away.
  if (!GeneratedModeData.empty()) return;
  StartRoutine(GenerateMissionSelectRoutine());
}

// Builds each mode in turn: container, pages, dots, then ring, waiting a frame between steps so
// that the work is spread out. The manager, world and area widgets are fetched once and used
// across those waits, so they must outlive the routine.
engine::Routine ScreenManager::GenerateMissionSelectRoutine() {
  const MissionManager* missions = MissionManager::Instance;
  // Checked before anything is created, so a missing piece leaves the list empty and a later
  // GenerateMissionSelect call can start again.
  if (!missions || !LevelPageContainer || !LevelPageTemplate || !LevelPaginationContainer ||
      !LevelPaginationDotTemplate || !LevelPaginationRingTemplate) {
    engine::Log::Error("The mission selection cannot be built: its catalogue, containers or templates are missing");
    co_return;
  }
  engine::World& w = world();
  engine::Widget* pageArea = WidgetOf(LevelPageContainer);
  engine::Widget* dotArea = WidgetOf(LevelPaginationContainer);
  for (size_t m = 0; m < missions->Modes.size(); ++m) {
    engine::GameObject* container = CreateUiChild(w, "Mode" + std::to_string(m), LevelPageContainer);
    GeneratedModeData.emplace_back(container);
    engine::CenterOnChild* centering = container->AddComponent<engine::CenterOnChild>();
    if (LevelSelectHandler) LevelSelectHandler->PageCentering.push_back(centering);
    co_await engine::NextFrame();

    const int count = static_cast<int>(missions->Modes[m].Missions.size());
    // Rounds up, so a part-filled page still counts: 13 missions give 18 / 6 = 3 pages, 12 give 17
    // / 6 = 2, and none give 5 / 6 = 0.
    const int pages = (count + kButtonsPerPage - 1) / kButtonsPerPage;
    engine::Widget* previous = nullptr;
    for (int p = 0; p < pages; ++p) {
      engine::GameObject* pageObject = w.Instantiate(LevelPageTemplate, &container->transform());
      LevelPageRef* page = pageObject ? pageObject->GetComponentInChildren<LevelPageRef>(true) : nullptr;
      if (!page) {
        engine::Log::Error("The mission page template has no LevelPageRef");
        co_return;
      }
      // Looked up afresh after a wait and not kept past the next one, because adding a later mode
      // may move the stored entries and leave an old reference dangling.
      ModeStorage& mode = GeneratedModeData.back();
      mode.LevelPages.push_back(page);
      if (engine::Widget* self = page->SelfWidget) {
        // Each page sits exactly one page-width right of the one before.
        engine::Widget* target = previous ? previous : pageArea;
        // The first page spans 0 to 1 of the page area and so fills it. Every later one spans 1 to
        // 2 of its predecessor, which gives it the same width, directly alongside.
        const float left = previous ? 1.0f : 0.0f;
        self->SetAnchor(engine::UiSide::Left, target, left, 0.0f);
        self->SetAnchor(engine::UiSide::Right, target, left + 1.0f, 0.0f);
        self->SetAnchor(engine::UiSide::Bottom, target, 0.0f, 0.0f);
        self->SetAnchor(engine::UiSide::Top, target, 1.0f, 0.0f);
        previous = self;
      }
      co_await engine::NextFrame();
    }

    engine::GameObject* pagination = CreateUiChild(w, "Pagination" + std::to_string(m), LevelPaginationContainer);
    GeneratedModeData.back().PaginationContainer = pagination;
    co_await engine::NextFrame();

    for (int b = 0; b < pages; ++b) {
      engine::GameObject* dotObject = w.Instantiate(LevelPaginationDotTemplate, &pagination->transform());
      auto* dot = dotObject ? dotObject->GetComponentInChildren<engine::Sprite>(true) : nullptr;
      if (!dot) {
        engine::Log::Error("The pagination dot template has no sprite");
        co_return;
      }
      GeneratedModeData.back().PaginationDots.push_back(dot);
      // Halves to even: 4 dots sit at -38, -12, 12 and 38.
      const float offset = std::nearbyint((static_cast<float>(b) - static_cast<float>(pages - 1) / 2.0f) * kDotSpacing);
      // Both edges on the same point would leave the dot no width: they keep
      // the template's width around that point.
      const float half = dot->Width() * 0.5f;
      dot->SetAnchor(engine::UiSide::Left, dotArea, 0.5f, offset - half);
      dot->SetAnchor(engine::UiSide::Right, dotArea, 0.5f, offset + half);
      // The vertical edges are fractions of the pagination area, so a dot takes the middle 28% of
      // its height, from 0.36 to 0.64, whatever the template's own height.
      dot->SetAnchor(engine::UiSide::Bottom, dotArea, 0.3599997f, 0.0f);
      dot->SetAnchor(engine::UiSide::Top, dotArea, 0.6399994f, 0.0f);
      co_await engine::NextFrame();
    }

    engine::GameObject* ringObject = w.Instantiate(LevelPaginationRingTemplate, &pagination->transform());
    auto* ring = ringObject ? ringObject->GetComponentInChildren<engine::Sprite>(true) : nullptr;
    ModeStorage& mode = GeneratedModeData.back();
    mode.PaginationIndicator = ring;
    // A mode without missions has no dots, so no ring either.
    if (ring) ring->gameObject().SetActive(!mode.PaginationDots.empty());
    if (ring && !mode.PaginationDots.empty()) {
      engine::Sprite* first = mode.PaginationDots.front();
      // Reaches 0.571 of the dot's size beyond each edge, so the ring is centred on the first dot
      // and 2.142 times as large: about 43 across for a dot of 20.
      ring->SetAnchor(engine::UiSide::Left, first, -0.571f, 0.0f);
      ring->SetAnchor(engine::UiSide::Right, first, 1.571f, 0.0f);
      ring->SetAnchor(engine::UiSide::Bottom, first, -0.571f, 0.0f);
      ring->SetAnchor(engine::UiSide::Top, first, 1.571f, 0.0f);
    }
    co_await engine::NextFrame();
  }
  // Both calls walk the finished list, so they come after the last mode is built: the first fills
  // in the buttons, the second leaves just the active mode showing.
  UpdateMissionSelect(true);
  SetMissionMode(missions->ActiveModeId);
}

// Brings the buttons in line with the mission manager. With InitSetup it also writes what stays
// fixed, namely names, numbers, colours and ids; without it only locks, visibility and stars are
// refreshed. The loop stops at the shorter of the two mode lists, so a call while pages are still
// being built touches just the modes that exist.
void ScreenManager::UpdateMissionSelect(bool InitSetup) {
  MissionManager* missions = MissionManager::Instance;
  if (!missions) return;
  for (size_t m = 0; m < GeneratedModeData.size() && m < missions->Modes.size(); ++m) {
    const int mode = static_cast<int>(m);
    const int count = static_cast<int>(missions->Modes[m].Missions.size());
    int running = 0;
    const auto& pages = GeneratedModeData[m].LevelPages;
    for (size_t p = 0; p < pages.size(); ++p) {
      LevelPageRef* page = pages[p];
      if (!page) continue;
      // Page indices 0 to 3 are open and 4 onwards are locked. With six buttons a page, the first
      // mission under an overlay is index 24, shown as Mission 25.
      const bool locked = static_cast<int>(p) >= kOpenPages;
      if (page->LockedOverlay) page->LockedOverlay->SetActive(locked);
      if (locked && page->LockedMessage) page->LockedMessage->SetText(kLockedMessage);
      for (size_t k = 0; k < page->LevelButtons.size(); ++k) {
        LevelButtonData& button = page->LevelButtons[k];
        // The mission's index within its mode: button 2 on the second page of six is 6 + 2 = 8,
        // labelled Mission 9.
        const int i = running + static_cast<int>(k);
        // Hides the spare buttons of the last page. With 13 missions the third page keeps one
        // button and hides five, so the loop must go on rather than stop at the first spare.
        if (i >= count) {
          if (button.Container) button.Container->SetActive(false);
          continue;
        }
        if (button.Container) button.Container->SetActive(true);
        if (InitSetup) {
          const MissionData* mission = missions->GetMissionData(mode, i);
          if (button.MissionName && mission) button.MissionName->SetText(mission->MissionName);
          if (button.MissionID) button.MissionID->SetText("[b]Mission " + std::to_string(i + 1) + "[/b]");
          SetSprite(button.ColouredBackground, missions->GetMissionColour(mode, i));
          // The handler receives the same zero-based pair that is used for the rating lookup; only
          // the visible label counts from one.
          if (button.ButtonHandler) {
            button.ButtonHandler->ModeId = mode;
            button.ButtonHandler->MissionId = i;
          }
        }
        const int r = missions->GetStarRating(mode, i);
        // Unlit stars are written as well as lit ones, so the result does not depend on the
        // earlier colours. A rating of 2 lights the first two and turns the third black.
        SetSprite(button.Star1, r >= 1 ? kStarLit : kStarUnlit);
        SetSprite(button.Star2, r >= 2 ? kStarLit : kStarUnlit);
        SetSprite(button.Star3, r == 3 ? kStarLit : kStarUnlit);
      }
      running += static_cast<int>(page->LevelButtons.size());
    }
  }
}

// Records the mode with the manager, then shows its pages and dots together and hides those of the
// others. An id that matches no built mode hides them all. The null checks cover a mode whose
// pagination has not been created yet.
void ScreenManager::SetMissionMode(int ModeID) {
  if (MissionManager::Instance) MissionManager::Instance->SetActiveMode(ModeID);
  for (size_t m = 0; m < GeneratedModeData.size(); ++m) {
    const bool shown = static_cast<int>(m) == ModeID;
    if (GeneratedModeData[m].ModeContainer) GeneratedModeData[m].ModeContainer->SetActive(shown);
    if (GeneratedModeData[m].PaginationContainer) GeneratedModeData[m].PaginationContainer->SetActive(shown);
  }
}
