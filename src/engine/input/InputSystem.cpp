/*
 * Turns queued device and script events into one steady picture per frame of keys, touches,
 * joysticks and named axes. Key and touch calls append to queue_, and joystick calls write live
 * state; BeginFrame clears the old edges, applies the queue, copies the joystick state and derives
 * named buttons and axes, in that order, because the last two read keys through GetKey. Mouse
 * position, acceleration and scripted axes skip the queue and change at once. Row numbers tie
 * bindings_, smoothed_ and rowsByName_ together, so SetAxisTable replaces all three.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Code 0 is KeyCode::None. The upper bound is also the size of the key bitsets, so a code that
// passes can index them.
bool ValidKey(int code) { return code > 0 && code < kKeyCodeCount; }
bool IsJoystickCode(int code) { return code >= static_cast<int>(KeyCode::JoystickButton0) && code < kKeyCodeCount; }
}  // namespace

InputSystem& InputSystem::Install(World& world, const Options& options) {
  // The options are read only inside the factory, so they do not change a system that is already
  // installed.
  return world.InstallSystem<InputSystem>(
      [&] { return std::make_unique<InputSystem>(options.axes.empty() ? DefaultAxisBindings() : options.axes); });
}

InputSystem::InputSystem() : InputSystem(DefaultAxisBindings()) {}

InputSystem::InputSystem(std::vector<AxisBinding> axes) { SetAxisTable(std::move(axes)); }

void InputSystem::SetAxisTable(std::vector<AxisBinding> axes) {
  bindings_ = std::move(axes);
  // A row number may now stand for another binding, so no smoothed value carries over.
  smoothed_.assign(bindings_.size(), 0.0f);
  IndexBindings();
}

// Several rows may share a name: if rows 0 and 2 do, the name maps to {0, 2}. Both button maps are
// emptied, so every named button reads as not held until the next BeginFrame fills them.
void InputSystem::IndexBindings() {
  rowsByName_.clear();
  for (size_t i = 0; i < bindings_.size(); ++i) rowsByName_[bindings_[i].name].push_back(static_cast<int>(i));
  buttonHeld_.clear();
  buttonWasHeld_.clear();
}

// ---- the frame ----------------------------------------------------------------

void InputSystem::BeginFrame(World& world) {
  // Edges last one frame, so they go before this frame's events set new ones.
  down_.reset();
  up_.reset();
  // These touches have had their one frame of being seen as over. Dropping them before ApplyEvents
  // lets a waiting touch-down with the same finger id start a new touch.
  touches_.erase(
      std::remove_if(touches_.begin(), touches_.end(),
                     [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
      touches_.end());
  // What is left counts as still until an event of this frame moves it.
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  // The pump must run before ApplyEvents, or the device's events would take effect a frame late.
  if (pump_) pump_();
  ApplyEvents();
  SnapshotJoysticks();
  UpdateButtons();
  UpdateAxes(world.time().unscaledDeltaTime);
}

void InputSystem::ApplyEvents() {
  std::vector<Event> events;
  // The queue is emptied first because the loop pushes deferred events back into it. They end up
  // ahead of anything fed later, which keeps the order.
  events.swap(queue_);
  // Once one event of a key or finger waits for the next frame, the later
  // ones of the same key or finger wait too, so their order holds.
  std::set<std::pair<bool, int>> deferred;
  for (const Event& e : events) {
    const bool isKey = e.kind == EventKind::KeyDown || e.kind == EventKind::KeyUp;
    // The flag keeps key codes and finger ids apart, so a waiting key 1 does not hold back finger
    // 1.
    const std::pair<bool, int> target{isKey, e.code};
    // Two taps of a key queued together (down, up, down, up) take three frames: the first applies
    // the down, the second the up and the next down, the third the last up.
    if (deferred.count(target) || !ApplyEvent(e)) {
      deferred.insert(target);
      queue_.push_back(e);
    }
  }
}

// False means the event must wait for the next frame. Events with nothing to act on, such as the
// release of a key that is not held, are used up and return true.
bool InputSystem::ApplyEvent(const Event& e) {
  auto find = [&](int id) {
    return std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == id; });
  };
  switch (e.kind) {
    case EventKind::KeyDown:
      // A repeated down of a held key raises no second edge.
      if (!held_[e.code]) {
        held_[e.code] = true;
        down_[e.code] = true;
      }
      return true;
    case EventKind::KeyUp:
      if (!held_[e.code]) return true;
      if (down_[e.code]) return false;  // pressed this frame: release in the next
      held_[e.code] = false;
      up_[e.code] = true;
      return true;
    case EventKind::PointerDown: {
      auto it = find(e.code);
      if (it == touches_.end()) {
        touches_.push_back(Touch{e.code, e.position, {}, TouchPhase::Began});
        return true;
      }
      // The finger came back in the frame it left. Waiting until BeginFrame has removed the old
      // touch keeps each finger id in touches_ once.
      if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) return false;
      it->deltaPosition += e.position - it->position;  // a second down is a move
      it->position = e.position;
      // Began outranks Moved, so the game sees the start of a touch even if it moved in the same
      // frame; the movement still counts in deltaPosition.
      if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
      return true;
    }
    case EventKind::PointerMove: {
      auto it = find(e.code);
      // A move without a touch is dropped.
      if (it == touches_.end()) return true;
      if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) return false;
      if (e.position == it->position) return true;
      // Moves within a frame add up: from x 10 to 13 and back to 11 gives a delta of 1.
      it->deltaPosition += e.position - it->position;
      it->position = e.position;
      if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
      return true;
    }
    case EventKind::PointerUp:
    case EventKind::PointerCancel: {
      auto it = find(e.code);
      if (it == touches_.end()) return true;
      if (it->phase == TouchPhase::Began || it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled)
        return false;  // seen as begun for one frame first
      if (e.kind == EventKind::PointerUp) {
        // The last stretch counts too, so the deltas of a touch sum to its whole path from down to
        // up.
        it->deltaPosition += e.position - it->position;
        it->position = e.position;
        it->phase = TouchPhase::Ended;
      } else {
        // A cancel event carries no position, so the touch keeps its last one.
        it->phase = TouchPhase::Canceled;
      }
      return true;
    }
  }
  return true;
}

void InputSystem::SnapshotJoysticks() {
  for (Joystick& j : joysticks_) {
    // The old snapshot must move on before it is overwritten, or no edge could be found. A button
    // pressed and released between two frames leaves no trace here, unlike a key.
    j.lastFrameButtons = j.frameButtons;
    j.frameButtons = j.buttons;
    j.frameAxes = j.axes;
  }
}

void InputSystem::UpdateButtons() {
  // Both maps hold every name of the table (set up again with it), so the
  // values are overwritten in place, without a string allocation per name.
  buttonWasHeld_.swap(buttonHeld_);
  for (const auto& [name, rows] : rowsByName_) {
    bool held = false;
    // Only positive keys count, whatever the source of the row; negative keys never hold a named
    // button.
    for (int row : rows)
      for (KeyCode k : bindings_[row].positiveKeys) held = held || GetKey(k);
    buttonHeld_[name] = held;
  }
}

// Several held keys on one side count once, and opposite sides cancel out: 1 − 1 = 0.
float InputSystem::KeyTarget(const AxisBinding& b) const {
  float target = 0.0f;
  for (KeyCode k : b.positiveKeys)
    if (GetKey(k)) {
      target += 1.0f;
      break;
    }
  for (KeyCode k : b.negativeKeys)
    if (GetKey(k)) {
      target -= 1.0f;
      break;
    }
  return b.invert ? -target : target;
}

// Moves each key row towards its target; joystick rows are skipped because ReadAxis computes them
// on demand. A sensitivity of 3 at dt 0.1 gives a step of 0.3. For an infinite rate the step is 2,
// the full span from −1 to 1, since infinity times a dt of 0 would be NaN.
void InputSystem::UpdateAxes(float dt) {
  for (size_t i = 0; i < bindings_.size(); ++i) {
    const AxisBinding& b = bindings_[i];
    if (b.source != AxisBinding::Source::Keys) continue;
    const float target = KeyTarget(b);
    float& v = smoothed_[i];
    // An infinite rate moves at once, also in a frame that took no time.
    auto step = [dt](float rate) { return std::isinf(rate) ? 2.0f : rate * dt; };
    if (target != 0.0f) {
      // With snap, a reversal starts from the centre: at 0.8 with target −1, the value drops to 0
      // before this frame's step.
      if (b.snap && v != 0.0f && Sign(v) != Sign(target)) v = 0.0f;
      v = MoveTowards(v, target, step(b.sensitivity));
    } else {
      v = MoveTowards(v, 0.0f, step(b.gravity));
    }
  }
}

// ---- keys -----------------------------------------------------------------------

bool InputSystem::JoystickKeyState(int code, bool lastFrame) const {
  // Offsets 0 to 19 mean any joystick, later ones a single slot. Code 373 has offset 43, so i is
  // 23, which gives slot 1, button 3.
  const int offset = code - static_cast<int>(KeyCode::JoystickButton0);
  int slot = -1;
  int button = offset;
  if (offset >= kJoystickButtonsPerSlot) {
    const int i = code - static_cast<int>(KeyCode::Joystick1Button0);
    slot = i / kJoystickButtonsPerSlot;
    button = i % kJoystickButtonsPerSlot;
  }
  // A slot has 20 codes but GamepadButton only 16 buttons, so the spare codes read false instead
  // of indexing past the bitset.
  if (button >= kGamepadButtonCount) return false;
  auto pressed = [&](const Joystick& j) { return lastFrame ? j.lastFrameButtons[button] : j.frameButtons[button]; };
  if (slot >= 0) return slot < static_cast<int>(joysticks_.size()) && pressed(joysticks_[slot]);
  return std::any_of(joysticks_.begin(), joysticks_.end(), pressed);
}

bool InputSystem::GetKey(KeyCode key) const {
  const int code = static_cast<int>(key);
  if (!ValidKey(code)) return false;
  if (IsJoystickCode(code)) return JoystickKeyState(code, false);
  return held_[code];
}

bool InputSystem::GetKeyDown(KeyCode key) const {
  const int code = static_cast<int>(key);
  if (!ValidKey(code)) return false;
  // For an any-joystick code the edge is that of all pads together: if one pad already holds the
  // button, a press on another gives no edge.
  if (IsJoystickCode(code)) return JoystickKeyState(code, false) && !JoystickKeyState(code, true);
  return down_[code];
}

bool InputSystem::GetKeyUp(KeyCode key) const {
  const int code = static_cast<int>(key);
  if (!ValidKey(code)) return false;
  if (IsJoystickCode(code)) return !JoystickKeyState(code, false) && JoystickKeyState(code, true);
  return up_[code];
}

bool InputSystem::AnyKey() const {
  if (held_.any()) return true;
  return std::any_of(joysticks_.begin(), joysticks_.end(), [](const Joystick& j) { return j.frameButtons.any(); });
}

// Edges are found pad by pad, so a press counts even while another pad holds the same button.
bool InputSystem::AnyKeyDown() const {
  if (down_.any()) return true;
  return std::any_of(joysticks_.begin(), joysticks_.end(),
                     [](const Joystick& j) { return (j.frameButtons & ~j.lastFrameButtons).any(); });
}

// ---- named axes -------------------------------------------------------------------

const std::vector<int>* InputSystem::RowsOf(std::string_view name) const {
  auto it = rowsByName_.find(name);
  // The pointer goes into rowsByName_ and holds only until the table is set again.
  if (it != rowsByName_.end()) return &it->second;
  // A scripted name may have no row, so it is not reported. The log map is mutable so that const
  // reads can note what they have reported.
  if (scriptedAxes_.find(name) == scriptedAxes_.end() && unknownLogged_.find(name) == unknownLogged_.end()) {
    unknownLogged_.emplace(std::string(name), true);
    Log::Warning("Input axis \"" + std::string(name) + "\" is not in the axis table; it reads 0");
  }
  return nullptr;
}

bool InputSystem::HasAxis(std::string_view name) const { return rowsByName_.find(name) != rowsByName_.end(); }

// Gives the strongest reading among the connected pads the row accepts; a negative joystickSlot
// accepts all of them.
float InputSystem::JoystickAxisValue(const AxisBinding& b) const {
  const int axis = static_cast<int>(b.axis);
  if (axis < 0 || axis >= kGamepadAxisCount) return 0.0f;
  float best = 0.0f;
  for (int slot = 0; slot < static_cast<int>(joysticks_.size()); ++slot) {
    if (b.joystickSlot >= 0 && slot != b.joystickSlot) continue;
    const Joystick& j = joysticks_[slot];
    if (j.name.empty()) continue;
    float v = Clamp(j.frameAxes[axis], -1.0f, 1.0f);
    // The cap of 0.99 keeps the divisor below above zero.
    const float dead = Clamp(b.deadZone, 0.0f, 0.99f);
    const float mag = std::fabs(v);
    // The range beyond the dead zone is stretched back to 0..1, so there is no jump at its edge:
    // with a dead zone of 0.2, 0.2 gives 0, 0.6 gives 0.5 and 1 gives 1.
    v = mag <= dead ? 0.0f : Sign(v) * (mag - dead) / (1.0f - dead);
    if (b.invert) v = -v;
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  return best;
}

// Smoothed and raw reads differ only in what a key row gives.
float InputSystem::ReadAxis(std::string_view name, bool raw) const {
  // A scripted value wins over the table and is returned as given, without clamping.
  if (auto s = scriptedAxes_.find(name); s != scriptedAxes_.end()) return s->second;
  const std::vector<int>* rows = RowsOf(name);
  if (!rows) return 0.0f;
  float best = 0.0f;
  for (int row : *rows) {
    const AxisBinding& b = bindings_[row];
    const float v = b.source != AxisBinding::Source::Keys ? JoystickAxisValue(b) : raw ? KeyTarget(b) : smoothed_[row];
    // The row furthest from zero wins with its sign, so −0.8 beats 0.5; on a tie the earlier row
    // stays.
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  return best;
}

float InputSystem::GetAxis(std::string_view name) const { return ReadAxis(name, false); }

float InputSystem::GetAxisRaw(std::string_view name) const { return ReadAxis(name, true); }

bool InputSystem::GetButton(std::string_view name) const {
  if (!RowsOf(name)) return false;
  auto it = buttonHeld_.find(name);
  return it != buttonHeld_.end() && it->second;
}

bool InputSystem::GetButtonDown(std::string_view name) const {
  if (!GetButton(name)) return false;
  auto was = buttonWasHeld_.find(name);
  // A name with no entry for the last frame counts as not held, so a key held across a table
  // change gives a down edge in the first frame after it.
  return was == buttonWasHeld_.end() || !was->second;
}

bool InputSystem::GetButtonUp(std::string_view name) const {
  if (!RowsOf(name)) return false;
  auto now = buttonHeld_.find(name);
  auto was = buttonWasHeld_.find(name);
  // An up edge needs a recorded hold in the last frame, so a fresh table gives none.
  return (now == buttonHeld_.end() || !now->second) && was != buttonWasHeld_.end() && was->second;
}

void InputSystem::SetScriptedAxis(const std::string& name, float value) { scriptedAxes_[name] = value; }

// The name then reads from the axis table again, or 0 if it has no row.
void InputSystem::ClearScriptedAxis(const std::string& name) {
  auto it = scriptedAxes_.find(name);
  if (it != scriptedAxes_.end()) scriptedAxes_.erase(it);
}

// ---- touches ----------------------------------------------------------------------

Touch InputSystem::GetTouch(int i) const {
  if (i < 0 || i >= TouchCount()) {
    Log::Error("GetTouch(" + std::to_string(i) + ") with " + std::to_string(TouchCount()) + " touches");
    // Finger −1 in phase Canceled keeps a caller that goes by the phase from taking it for a live
    // touch.
    return Touch{-1, {}, {}, TouchPhase::Canceled};
  }
  return touches_[static_cast<size_t>(i)];
}

// ---- joysticks --------------------------------------------------------------------

std::vector<std::string> InputSystem::JoystickNames() const {
  std::vector<std::string> names;
  names.reserve(joysticks_.size());
  for (const Joystick& j : joysticks_) names.push_back(j.name);
  return names;
}

bool InputSystem::IsJoystickConnected(int slot) const {
  return slot >= 0 && slot < JoystickSlotCount() && !joysticks_[slot].name.empty();
}

float InputSystem::GetJoystickAxis(int slot, GamepadAxis axis) const {
  const int a = static_cast<int>(axis);
  if (!IsJoystickConnected(slot) || a < 0 || a >= kGamepadAxisCount) return 0.0f;
  // This is the plain snapshot: dead zone and inversion belong to the named axes.
  return joysticks_[slot].frameAxes[a];
}

bool InputSystem::GetJoystickButton(int slot, GamepadButton button) const {
  const int b = static_cast<int>(button);
  if (!IsJoystickConnected(slot) || b < 0 || b >= kGamepadButtonCount) return false;
  return joysticks_[slot].frameButtons[b];
}

int InputSystem::ConnectJoystick(const std::string& name) {
  // Filling the lowest empty slot leaves the slot numbers of the other pads as they are.
  int slot = 0;
  while (slot < JoystickSlotCount() && !joysticks_[slot].name.empty()) ++slot;
  if (slot == JoystickSlotCount()) joysticks_.emplace_back();
  Joystick& j = joysticks_[slot];
  j = Joystick{};
  // An empty name would read as an unplugged slot.
  j.name = name.empty() ? "Unnamed joystick" : name;
  return slot;
}

void InputSystem::DisconnectJoystick(int slot) {
  if (slot < 0 || slot >= JoystickSlotCount()) return;
  // Buttons held as the pad went away read as released in the next frame,
  // with their went-up edge, like keys when the focus goes.
  const std::bitset<kGamepadButtonCount> wasPressed = joysticks_[slot].frameButtons;
  joysticks_[slot] = Joystick{};
  // The next snapshot moves these into lastFrameButtons and leaves frameButtons empty, which makes
  // the up edge. Key codes see it because JoystickKeyState does not check the connection;
  // GetJoystickButton reads false at once.
  joysticks_[slot].frameButtons = wasPressed;
}

void InputSystem::SetJoystickAxis(int slot, GamepadAxis axis, float value) {
  const int a = static_cast<int>(axis);
  if (!IsJoystickConnected(slot) || a < 0 || a >= kGamepadAxisCount) return;
  // NaN and infinity become 0, so they never reach the axis arithmetic.
  joysticks_[slot].axes[a] = std::isfinite(value) ? Clamp(value, -1.0f, 1.0f) : 0.0f;
}

void InputSystem::SetJoystickButton(int slot, GamepadButton button, bool down) {
  const int b = static_cast<int>(button);
  if (!IsJoystickConnected(slot) || b < 0 || b >= kGamepadButtonCount) return;
  joysticks_[slot].buttons[b] = down;
}

bool InputSystem::Rumble(float strength, int milliseconds) {
  // Only the first connected pad is tried; if its handler refuses, or none is set, the answer is
  // false.
  for (int slot = 0; slot < JoystickSlotCount(); ++slot)
    if (IsJoystickConnected(slot)) return rumble_ ? rumble_(slot, Clamp01(strength), std::max(0, milliseconds)) : false;
  return false;
}

// ---- feeding ----------------------------------------------------------------------

void InputSystem::PressKey(KeyCode key) {
  const int code = static_cast<int>(key);
  // Joystick codes are refused because their state comes from the snapshots, not from held_.
  if (ValidKey(code) && !IsJoystickCode(code)) queue_.push_back({EventKind::KeyDown, code, {}});
}

void InputSystem::ReleaseKey(KeyCode key) {
  const int code = static_cast<int>(key);
  if (ValidKey(code) && !IsJoystickCode(code)) queue_.push_back({EventKind::KeyUp, code, {}});
}

void InputSystem::TapKey(KeyCode key) {
  PressKey(key);
  ReleaseKey(key);
}

void InputSystem::MouseMove(Vec2 position) {
  // The position changes at once, while touch 0 follows at the next BeginFrame, and only while the
  // left button is down.
  mousePosition_ = position;
  if (mouseTouchActive_) queue_.push_back({EventKind::PointerMove, 0, position});
}

void InputSystem::MouseButton(int button, bool down) {
  if (button < 0 || button > 2) return;
  if (down)
    PressKey(KeyCode::Mouse0 + button);
  else
    ReleaseKey(KeyCode::Mouse0 + button);
  // The flag follows what has been queued, not what has been applied, so a repeated down or up
  // adds no second pointer event.
  if (button != 0 || down == mouseTouchActive_) return;
  mouseTouchActive_ = down;
  // The event takes the last fed position, so a backend should call MouseMove before MouseButton.
  queue_.push_back({down ? EventKind::PointerDown : EventKind::PointerUp, 0, mousePosition_});
}

void InputSystem::TouchDown(int fingerId, Vec2 position) {
  queue_.push_back({EventKind::PointerDown, fingerId, position});
}
void InputSystem::TouchMove(int fingerId, Vec2 position) {
  queue_.push_back({EventKind::PointerMove, fingerId, position});
}
void InputSystem::TouchUp(int fingerId, Vec2 position) { queue_.push_back({EventKind::PointerUp, fingerId, position}); }
void InputSystem::TouchCancel(int fingerId) { queue_.push_back({EventKind::PointerCancel, fingerId, {}}); }

void InputSystem::SetTiltDegrees(float degrees) {
  // The vector keeps length 1: 0 degrees gives (0, 0, −1), 30 gives about (0.5, 0, −0.87).
  // restAcceleration_ stays as it is.
  const float r = degrees * kDeg2Rad;
  acceleration_ = {std::sin(r), 0.0f, -std::cos(r)};
}

void InputSystem::ReleaseAll() {
  // Presses still waiting in the queue count too: the device sends no release
  // for them once the focus has gone.
  std::bitset<kKeyCodeCount> keys = held_;
  // A set, so a finger found both in touches_ and in the queue gets one cancel.
  std::set<int> fingers;
  for (const Touch& t : touches_) fingers.insert(t.fingerId);
  for (const Event& e : queue_) {
    // A key whose release is already queued gets a second one, which ApplyEvent uses up without
    // effect.
    if (e.kind == EventKind::KeyDown) keys[e.code] = true;
    if (e.kind == EventKind::PointerDown) fingers.insert(e.code);
  }
  // Starts past None and stops before the joystick codes, which never enter the queue; pad buttons
  // are left alone.
  for (int code = 1; code < static_cast<int>(KeyCode::JoystickButton0); ++code)
    if (keys[code]) queue_.push_back({EventKind::KeyUp, code, {}});
  for (int finger : fingers) queue_.push_back({EventKind::PointerCancel, finger, {}});
  // The next left press can then begin a new touch, and a late left release queues no PointerUp.
  mouseTouchActive_ = false;
}

}  // namespace engine
