// CarStandardInput: the kit's input — steering, throttle/brake and handbrake
// read from named axes through the input manager (so the keyboard, the
// controllers and the on-screen controls all drive the car); while the
// "Vertical" stick is pulled back past halfway, steering fades out.
#pragma once

#include <string>

#include "engine/core/Component.h"

class CarController;

class CarStandardInput : public engine::Component {
 public:
  std::string SteerAxis = "Horizontal";
  std::string ThrottleAxis = "Vertical";
  std::string HandbrakeAxis = "Handbrake";

  void Awake() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  CarController* controller_ = nullptr;
};
