/*
 * Builds the page's widgets once from the default table, then keeps their texts and places in line
 * with the live InputManager::ButtonMap through Refresh. A click on a key button calls Listen,
 * which notes the button and slot; Update then polls the engine's keys, hands a pressed one to
 * ControlBindings::Rebind and saves when it is accepted. Widgets are found again by object name,
 * so the names given while building and those looked up in Refresh must change together.
 */
#include "controls/ControlsPage.h"

#include <algorithm>

#include "controls/ControlBindings.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"

namespace {

constexpr float kRowHeight = 34.0f;
constexpr float kKeyWidth = 170.0f;
constexpr float kFirstRowY = 250.0f;

engine::Label* AddLabel(engine::World& world, const std::string& name, engine::Transform* parent,
                        const std::string& text, engine::Vec2 at, float width) {
  engine::GameObject* go = world.CreateObject(name, parent);
  go->transform().SetLocalPosition({at.x, at.y, 0.0f});
  auto* label = go->AddComponent<engine::Label>(text, 22.0f);
  label->SetSize(width, kRowHeight - 4.0f);
  // One above the depth 30 of the button sprites that carry these labels.
  label->SetDepth(31);
  return label;
}

// A key button: a sprite that hears clicks, with its key's name on it.
void AddKeyButton(engine::World& world, ControlsPage* page, engine::Transform* parent, const std::string& button,
                  int slot, engine::Vec2 at) {
  engine::GameObject* go = world.CreateObject("Bind_" + button + "_" + std::to_string(slot), parent);
  go->transform().SetLocalPosition({at.x, at.y, 0.0f});
  auto* sprite = go->AddComponent<engine::Sprite>("button", engine::SpriteType::Sliced);
  sprite->SetSize(kKeyWidth, kRowHeight - 4.0f);
  sprite->interactive = true;
  sprite->SetDepth(30);
  auto* click = go->AddComponent<engine::Button>();
  // Button and slot are captured by value: the parameter refers to a row of a table local to
  // Build, which is gone by the time of a click.
  click->onClick.Add([page, button, slot] { page->Listen(button, slot); });
  // Stays empty until Refresh writes the key's name, which it finds as the label below this
  // button's object.
  AddLabel(world, "Key", &go->transform(), "", {0.0f, 0.0f}, kKeyWidth - 10.0f)->SetAlignment(engine::TextAlignment::Center);
}

const std::vector<ButtonMapping>* Map() { return InputManager::Instance ? &InputManager::Instance->ButtonMap : nullptr; }

}  // namespace

ControlsPage* ControlsPage::Build(engine::World& world, engine::Transform* parent) {
  engine::GameObject* root = world.CreateObject(kRootName, parent);
  auto* page = root->AddComponent<ControlsPage>();
  engine::Transform* t = &root->transform();
  AddLabel(world, "ControlsTitle", t, "[b]Controls[/b]", {0.0f, 300.0f}, 600.0f)->SetAlignment(engine::TextAlignment::Center);
  // One row per logical button any column reads by keys; rows a column does
  // not use are hidden by Refresh.
  const std::vector<ButtonMapping> defaults = ControlBindings::DefaultButtonMap();
  float y = kFirstRowY;
  // Rows exist just for buttons of the default table; Refresh skips a mapping without a row.
  for (const ButtonMapping& m : defaults) {
    engine::GameObject* row = world.CreateObject("Row_" + m.RefName, t);
    row->transform().SetLocalPosition({0.0f, y, 0.0f});
    AddLabel(world, "Action", &row->transform(), ControlBindings::ActionName(m.RefName), {-260.0f, 0.0f}, 260.0f);
    AddKeyButton(world, page, &row->transform(), m.RefName, 0, {20.0f, 0.0f});
    AddKeyButton(world, page, &row->transform(), m.RefName, 1, {200.0f, 0.0f});
    y -= kRowHeight;
  }
  engine::GameObject* reset = world.CreateObject("ResetBindingsButton", t);
  reset->transform().SetLocalPosition({0.0f, y - 20.0f, 0.0f});
  auto* sprite = reset->AddComponent<engine::Sprite>("button", engine::SpriteType::Sliced);
  sprite->SetSize(260.0f, 40.0f);
  sprite->interactive = true;
  sprite->SetDepth(30);
  reset->AddComponent<engine::Button>()->onClick.Add([page] { page->ResetToDefaults(); });
  AddLabel(world, "Text", &reset->transform(), "Reset to defaults", {0.0f, 0.0f}, 240.0f)->SetAlignment(engine::TextAlignment::Center);
  // Null until here, so SetMessage and Refresh both check it before use.
  page->messageLabel_ = AddLabel(world, "BindingsMessage", t, "", {0.0f, y - 70.0f}, 700.0f);
  page->messageLabel_->SetAlignment(engine::TextAlignment::Center);
  return page;
}

InputManager::ButtonMapColumn ControlsPage::Column() const {
  return InputManager::Instance ? InputManager::Instance->ActiveColumn() : InputManager::ButtonMapColumn::Keyboard;
}

// Drops a wait or a pending close left from the last time the page was shown, so a key pressed now
// cannot land in an old slot.
void ControlsPage::OnEnable() {
  shown_ = this;
  closePending_ = false;
  listenButton_.clear();
  SetMessage("");
  Refresh();
}

void ControlsPage::OnDisable() {
  // Another page may have been enabled since and taken the pointer; that one must stay registered.
  if (shown_ == this) shown_ = nullptr;
}

void ControlsPage::OnDestroy() {
  if (shown_ == this) shown_ = nullptr;
}

void ControlsPage::Refresh() {
  const std::vector<ButtonMapping>* map = Map();
  if (!map) return;
  const InputManager::ButtonMapColumn column = Column();
  const std::vector<std::string> rebindable = ControlBindings::RebindableButtons(*map, column);
  float y = kFirstRowY;
  for (const ButtonMapping& m : *map) {
    engine::GameObject* row = nullptr;
    for (engine::Transform* child : transform().Children())
      if (child->gameObject().Name() == "Row_" + m.RefName) row = &child->gameObject();
    if (!row) continue;
    const bool shown = std::find(rebindable.begin(), rebindable.end(), m.RefName) != rebindable.end();
    row->SetActive(shown);
    if (shown) {
      row->transform().SetLocalPosition({0.0f, y, 0.0f});
      // Moves on for shown rows alone, which closes the gaps: with the second of three rows
      // hidden, the first sits at 250 and the third at 216.
      y -= kRowHeight;
    }
    const std::vector<engine::KeyCode>& keys = m.KeysOf(column);
    for (int slot = 0; slot < 2; ++slot) {
      engine::GameObject* key = nullptr;
      for (engine::Transform* child : row->transform().Children())
        if (child->gameObject().Name() == "Bind_" + m.RefName + "_" + std::to_string(slot)) key = &child->gameObject();
      engine::Label* text = key ? key->GetComponentInChildren<engine::Label>(true) : nullptr;
      if (!text) continue;
      const bool waiting = listenButton_ == m.RefName && listenSlot_ == slot;
      // A list with one key shows its name in slot 0 and "-" in slot 1.
      text->SetText(waiting ? "..." : (slot < static_cast<int>(keys.size()) ? ControlBindings::DisplayName(keys[slot]) : "-"));
    }
  }
  // y is now one row below the last shown one. With ten rows it is 250 - 340 = -90, which puts the
  // reset button at -110 and the message at -160.
  for (engine::Transform* child : transform().Children())
    if (child->gameObject().Name() == "ResetBindingsButton") child->SetLocalPosition({0.0f, y - 20.0f, 0.0f});
  if (messageLabel_) messageLabel_->transform().SetLocalPosition({0.0f, y - 70.0f, 0.0f});
}

void ControlsPage::SetMessage(const std::string& text) {
  message_ = text;
  if (messageLabel_) messageLabel_->SetText(text);
}

// Called during a wait, it moves the wait to the new slot, and Refresh gives the earlier one its
// key name back.
void ControlsPage::Listen(const std::string& button, int slot) {
  listenButton_ = button;
  listenSlot_ = slot;
  listenStartFrame_ = world().time().frameCount;
  SetMessage("Press a key or button for " + ControlBindings::ActionName(button) + " (Escape to cancel)");
  Refresh();
}

bool ControlsPage::IsTakingKeys() const {
  return IsListening() || listenEndFrame_ == world().time().frameCount;
}

void ControlsPage::ResetToDefaults() {
  if (!InputManager::Instance) return;
  listenButton_.clear();
  // Replaces the whole table, so the bindings of every column go back, not just those of the
  // column on screen.
  InputManager::Instance->ButtonMap = ControlBindings::DefaultButtonMap();
  ControlBindings::Save(world(), InputManager::Instance->ButtonMap);
  SetMessage("Controls reset to defaults");
  Refresh();
}

void ControlsPage::Update() {
  if (closePending_) {
    closePending_ = false;
    if (OnClose) OnClose();
    // Nothing else runs after the callback, since it may have hidden the page.
    return;
  }
  const engine::InputSystem* input = world().GetSystem<engine::InputSystem>();
  if (!IsListening() || !InputManager::Instance) {
    // Without an OnClose the page leaves Escape alone.
    if (OnClose && input && input->GetKeyDown(engine::KeyCode::Escape)) closePending_ = true;
    return;
  }
  if (!input || !input->AnyKeyDown()) return;
  // The key that started the wait from the menu highlight (Return, a pad's
  // confirm) is not the new binding.
  if (world().time().frameCount == listenStartFrame_) return;
  // Tested ahead of the loop, so Escape ends the wait and never reaches Rebind.
  if (input->GetKeyDown(engine::KeyCode::Escape)) {
    listenButton_.clear();
    listenEndFrame_ = world().time().frameCount;
    SetMessage("");
    Refresh();
    return;
  }
  // Of several keys pressed in one frame, the one with the lowest code is tried and the rest are
  // ignored, even if it is refused.
  for (int k = 1; k < engine::kKeyCodeCount; ++k) {
    const auto key = static_cast<engine::KeyCode>(k);
    // The click that started the wait is not the new binding.
    if (key == engine::KeyCode::Mouse0 || key == engine::KeyCode::Mouse1 || key == engine::KeyCode::Mouse2) continue;
    if (!input->GetKeyDown(key)) continue;
    // The column is read at the key press, not at the click: a pad plugged in during the wait
    // changes which list the key goes to.
    const ControlBindings::Result r =
        ControlBindings::Rebind(InputManager::Instance->ButtonMap, listenButton_, Column(), listenSlot_, key);
    SetMessage(r.message);
    if (!r.ok) return;  // keep waiting for a key that fits
    // Cleared before Refresh, which would otherwise still draw "..." in the slot.
    listenButton_.clear();
    listenEndFrame_ = world().time().frameCount;
    ControlBindings::Save(world(), InputManager::Instance->ButtonMap);
    Refresh();
    return;
  }
}
