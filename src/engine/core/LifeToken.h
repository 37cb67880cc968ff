// The engine's one "is it still alive" check. A LifeSource lives inside the
// thing whose life is tracked (a scene object, a system); a LifeToken taken
// from it is a weak handle that expires when the source is destroyed. Code
// that may outlive what it calls back into (a device backend, a handler kept
// by another system, a Ref<T>) holds a token and asks expired() first.
#pragma once

#include <memory>

namespace engine {

class LifeToken {
 public:
  LifeToken() = default;  // expired from the start
  bool expired() const { return life_.expired(); }

 private:
  friend class LifeSource;
  explicit LifeToken(std::weak_ptr<const void> life) : life_(std::move(life)) {}
  std::weak_ptr<const void> life_;
};

class LifeSource {
 public:
  LifeSource() : life_(std::make_shared<char>(0)) {}
  // Each owner has its own life: a copy or a move would let tokens outlive
  // or outrun their owner.
  LifeSource(const LifeSource&) = delete;
  LifeSource& operator=(const LifeSource&) = delete;

  LifeToken token() const { return LifeToken(life_); }

 private:
  std::shared_ptr<const void> life_;
};

}  // namespace engine
