// Routines: work that spans frames, written as C++20 coroutines.
//
//   Routine Blink() {
//     for (;;) { light->SetEnabled(!light->Enabled()); co_await WaitSeconds(0.5f); }
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait, then advances at most one step
// per frame at the point of the frame its wait belongs to (fixed-step waits
// after each physics step, every other wait after the per-frame updates). It
// is stopped, and its frame destroyed, when its object is deactivated or
// destroyed. Awaiting a Routine starts it as a child and resumes when it ends
// (in the same step if the child ends without waiting); stopping the parent
// stops the child. Awaiting a RoutineHandle waits for an already started
// routine.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class World;

enum class WaitKind { None, NextFrame, Frames, Seconds, RealSeconds, FixedStep, Until, While, Routine, Child };

class Routine;

// What a suspended routine waits for. Durations are relative; the scheduler
// turns them into deadlines when the routine suspends.
struct WaitRequest {
  static WaitRequest Of(WaitKind kind, double seconds = 0.0, long frames = 0) {
    WaitRequest r;
    r.kind = kind;
    r.seconds = seconds;
    r.frames = frames;
    return r;
  }
  WaitKind kind = WaitKind::None;
  double seconds = 0.0;
  long frames = 0;
  std::function<bool()> condition;
  uint64_t routineId = 0;
  std::coroutine_handle<> child;  // for Child: the coroutine to start
};

class Routine {
 public:
  struct promise_type {
    WaitRequest wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Gives the coroutine to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }
  bool Valid() const { return static_cast<bool>(handle_); }

  // co_await SubRoutine(): start it as a child and wait until it ends.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    void await_suspend(Handle parent) noexcept {
      WaitRequest r = WaitRequest::Of(WaitKind::Child);
      r.child = child;
      parent.promise().wait = std::move(r);
    }
    void await_resume() const noexcept {}
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

 private:
  Handle handle_;
};

// The awaitable every wait function returns.
struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(request); }
  void await_resume() const noexcept {}
};

// A started routine. Cheap to copy; safe to keep after the routine ended.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(World* world, uint64_t id) : world_(world), id_(id) {}
  uint64_t Id() const { return id_; }
  bool IsRunning() const;
  explicit operator bool() const { return id_ != 0; }
  // co_await handle: wait until that routine has ended.
  WaitAwaiter operator co_await() const {
    WaitRequest r = WaitRequest::Of(WaitKind::Routine);
    r.routineId = id_;
    return WaitAwaiter{std::move(r)};
  }

 private:
  World* world_ = nullptr;
  uint64_t id_ = 0;
};

inline WaitAwaiter NextFrame() { return {WaitRequest::Of(WaitKind::NextFrame)}; }
inline WaitAwaiter WaitFrames(long frames) { return {WaitRequest::Of(WaitKind::Frames, 0, frames)}; }
// Seconds of scaled game time: does not advance while the time scale is 0.
inline WaitAwaiter WaitSeconds(double seconds) { return {WaitRequest::Of(WaitKind::Seconds, seconds)}; }
// Seconds of real time: advances while the game is paused.
inline WaitAwaiter WaitRealSeconds(double seconds) { return {WaitRequest::Of(WaitKind::RealSeconds, seconds)}; }
inline WaitAwaiter NextFixedStep() { return {WaitRequest::Of(WaitKind::FixedStep)}; }
// Checked once per frame, starting the frame after the wait began.
inline WaitAwaiter WaitUntil(std::function<bool()> condition) {
  WaitRequest r = WaitRequest::Of(WaitKind::Until);
  r.condition = std::move(condition);
  return {std::move(r)};
}
inline WaitAwaiter WaitWhile(std::function<bool()> condition) {
  WaitRequest r = WaitRequest::Of(WaitKind::While);
  r.condition = std::move(condition);
  return {std::move(r)};
}

}  // namespace engine
