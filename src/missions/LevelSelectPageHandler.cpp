/*
 * Keeps the page in view, the pagination ring, the controller navigation and the save data in
 * step. A jump only asks the mode's centring component to move and stores the page; the active
 * mode and page change later, when that component reports the centred page and the search through
 * the generated pages finds it. Handlers are attached on enabling and detached on disabling, and
 * the remembered pages are restored one frame after enabling.
 */
#include "missions/LevelSelectPageHandler.h"

#include <algorithm>
#include <limits>

#include "audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Sprite.h"
#include "game/ScreenManager.h"
#include "game/ScreenOptionHighlightHandler.h"
#include "missions/LevelPageRef.h"
#include "persistence/SaveDataManager.h"

void LevelSelectPageHandler::OnEnable() {
  subscriptions_.clear();
  for (engine::CenterOnChild* centering : PageCentering) {
    if (!centering) continue;
    Subscription s;
    s.centering = centering;
    // The returned ids are kept because they are what removes the handlers again. The handlers
    // capture this object, so they must be gone before it is.
    s.centered = centering->onCentered.Add([this](engine::GameObject* page) { OnPageCentering(page); });
    s.finished = centering->onFinished.Add([this] { OnPageCenteringFinished(); });
    subscriptions_.push_back(s);
  }
  StartRoutine(JumpToRememberedPages());
}

void LevelSelectPageHandler::OnDisable() {
  for (const Subscription& s : subscriptions_) {
    s.centering->onCentered.Remove(s.centered);
    s.centering->onFinished.Remove(s.finished);
  }
  subscriptions_.clear();
}

// One frame, not one physics step: the selection may open while the game is
// paused, when no physics step comes.
engine::Routine LevelSelectPageHandler::JumpToRememberedPages() {
  co_await engine::NextFrame();
  const SaveDataManager* saves = SaveDataManager::Instance;
  const ScreenManager* screens = ScreenManager::Instance;
  if (!saves || !screens) co_return;
  // The save may hold more or fewer modes than were generated; only those present in both are
  // restored.
  const size_t modes = std::min(screens->GeneratedModeData.size(), saves->PlayerModes.size());
  for (size_t m = 0; m < modes; ++m) JumpToPage(static_cast<int>(m), saves->PlayerModes[m].LastViewedPage, false);
}

void LevelSelectPageHandler::JumpToPage(int ModeID, int PageID, bool SlideIntoPlace) {
  ScreenManager* screens = ScreenManager::Instance;
  if (!screens || ModeID < 0 || ModeID >= static_cast<int>(screens->GeneratedModeData.size()) ||
      ModeID >= static_cast<int>(PageCentering.size()))
    return;
  const ModeStorage& mode = screens->GeneratedModeData[static_cast<size_t>(ModeID)];
  // A remembered page the mode no longer has (a save from a longer
  // catalogue) shows the nearest one.
  if (mode.LevelPages.empty()) return;
  // With 5 pages, a remembered page 7 becomes 4. The clamped value is also what is saved below, so
  // the stored page is corrected too.
  PageID = std::clamp(PageID, 0, static_cast<int>(mode.LevelPages.size()) - 1);
  if (SoundManager* sound = SoundManager::Instance) {
    // ActivePage still holds the page being left, as it is updated only when the centring reports.
    // Wrapping from the last page to the first therefore plays the left sound, and asking for the
    // current page plays none.
    if (PageID > ActivePage) sound->PlaySound(SoundManager::SoundList::RightMove, 1.0f, 1.0f, false);
    if (PageID < ActivePage) sound->PlaySound(SoundManager::SoundList::LeftMove, 1.0f, 1.0f, false);
  }
  engine::CenterOnChild* centering = PageCentering[static_cast<size_t>(ModeID)];
  LevelPageRef* page = mode.LevelPages[static_cast<size_t>(PageID)];
  if (centering && page) {
    // The strength is set for this one call and put back to 8 straight after, so an instant jump
    // does not make later movements instant as well.
    centering->springStrength = SlideIntoPlace ? 8.0f : engine::CenterOnChild::kInstant;
    centering->CenterOn(&page->transform());
    centering->springStrength = 8.0f;
  }
  if (SaveDataManager* saves = SaveDataManager::Instance) {
    if (ModeID < static_cast<int>(saves->PlayerModes.size())) {
      saves->PlayerModes[static_cast<size_t>(ModeID)].LastViewedPage = PageID;
      saves->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Modes);
    }
  }
}

namespace {

// An unknown mode or an absent screen manager gives 0, which both paging methods take as nothing
// to do.
int PageCount(int mode) {
  const ScreenManager* screens = ScreenManager::Instance;
  if (!screens || mode < 0 || mode >= static_cast<int>(screens->GeneratedModeData.size())) return 0;
  return static_cast<int>(screens->GeneratedModeData[static_cast<size_t>(mode)].LevelPages.size());
}

}  // namespace

void LevelSelectPageHandler::NextPage() {
  const int pages = PageCount(ActiveMode);
  if (pages == 0) return;
  // With 3 pages, page 2 goes on to 0.
  JumpToPage(ActiveMode, ActivePage + 1 >= pages ? 0 : ActivePage + 1, true);
}

void LevelSelectPageHandler::PrevPage() {
  const int pages = PageCount(ActiveMode);
  if (pages == 0) return;
  // With 3 pages, page 0 goes back to 2.
  JumpToPage(ActiveMode, ActivePage - 1 < 0 ? pages - 1 : ActivePage - 1, true);
}

void LevelSelectPageHandler::OnPageCentering(engine::GameObject* CenteredPage) {
  // A repeated report of the same page stops here, so the ring and the navigation are not set up
  // again for nothing.
  if (CenteredPage == LastCenteredPage) return;
  LastCenteredPage = CenteredPage;
  UpdateActivePage();
}

void LevelSelectPageHandler::OnPageCenteringStarted() { UpdateActivePage(); }

void LevelSelectPageHandler::OnPageCenteringFinished() {}

void LevelSelectPageHandler::UpdateActivePage() {
  ScreenManager* screens = ScreenManager::Instance;
  if (!screens || !LastCenteredPage) return;
  bool found = false;
  // The break below leaves only the inner loop; the found flag ends this one. A page that belongs
  // to no mode leaves the active mode and page as they were.
  for (size_t m = 0; m < screens->GeneratedModeData.size() && !found; ++m) {
    const auto& pages = screens->GeneratedModeData[m].LevelPages;
    for (size_t p = 0; p < pages.size(); ++p)
      if (pages[p] && &pages[p]->gameObject() == LastCenteredPage) {
        ActiveMode = static_cast<int>(m);
        ActivePage = static_cast<int>(p);
        found = true;
        break;
      }
  }
  if (!found) return;
  const ModeStorage& mode = screens->GeneratedModeData[static_cast<size_t>(ActiveMode)];
  if (mode.PaginationIndicator && ActivePage < static_cast<int>(mode.PaginationDots.size())) {
    if (engine::Sprite* dot = mode.PaginationDots[static_cast<size_t>(ActivePage)]) {
      engine::Sprite* ring = mode.PaginationIndicator;
      // The ring reaches 0.571 of the dot's size beyond each side, so it is 2.142 times as large
      // and stays centred on it.
      ring->SetAnchor(engine::UiSide::Left, dot, -0.571f, 0.0f);
      ring->SetAnchor(engine::UiSide::Right, dot, 1.571f, 0.0f);
      ring->SetAnchor(engine::UiSide::Bottom, dot, -0.571f, 0.0f);
      ring->SetAnchor(engine::UiSide::Top, dot, 1.571f, 0.0f);
      ring->UpdateAnchors();
    }
  }
  ScreenOptionHighlightHandler* nav = ScreenControllerNavigation;
  if (!nav) return;
  if (nav->Buttons.size() <= 9) {
    engine::Log::Error(
        "The LevelSelect ScreenOptionHandlerHighlighter should be setup with 10 list items ready for the buttons to be "
        "added at runtime!");
    return;
  }
  // This runs while the slots still hold the previous page's buttons, before they are overwritten
  // below.
  nav->ForceDefaultColours();
  // Not null: the search above matched only pages that exist.
  const LevelPageRef* page = mode.LevelPages[static_cast<size_t>(ActivePage)];
  // A page with six buttons fills slots 0 to 5; the later slots keep their entries.
  for (size_t k = 0; k < page->LevelButtons.size() && k < nav->Buttons.size(); ++k) {
    ScreenButtons entry;
    entry.ButtonSprite = page->LevelButtons[k].ButtonBackground;
    entry.LevelButtonEvent = page->LevelButtons[k].ButtonHandler;
    // The sprite's present colour is taken as its default, so it must not be tinted when this
    // runs.
    if (entry.ButtonSprite) entry.DefaultColor = entry.ButtonSprite->GetColor();
    nav->Buttons[k] = entry;
  }
  nav->StoreButtonColours();
  nav->RunSetup();
}
