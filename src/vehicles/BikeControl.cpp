#include "vehicles/BikeControl.h"

void BikeControl::Awake() {}
void BikeControl::Update() {}
void BikeControl::FixedUpdate() {}
void BikeControl::ShiftUp() {}
void BikeControl::ShiftDown() {}

float BikeControl::FixDegrees(float Input) {
  while (Input < 0.0f) Input += 360.0f;
  while (Input > 360.0f) Input -= 360.0f;
  if (Input > 180.0f) Input -= 360.0f;
  return Input;
}

BikeControl::WheelComponent BikeControl::SetWheelComponent(engine::Transform* Wheel, engine::Transform* Axle,
                                                           bool Drive, float MaxSteer, float PosY) {
  WheelComponent wheel;
  wheel.Wheel = Wheel;
  wheel.Axle = Axle;
  wheel.Drive = Drive;
  wheel.MaxSteer = MaxSteer;
  return wheel;
}
