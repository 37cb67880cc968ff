// AccelerometerManager: reads the device's tilt, smooths it, applies a
// calibration (the attitude at level entry becomes neutral) and writes the
// steering axis while the tilt control method is selected. On the desktop
// the reading is the input system's acceleration vector, which --tilt tilts;
// that tilt is the player's steering, so calibration keeps the flat desk as
// the neutral hold instead of calibrating the tilt away.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class AccelerometerManager : public engine::Component {
 public:
  // The newest accelerometer manager wins.
  static AccelerometerManager* Instance;

  float LerpSpeed = 20.0f;
  // The smoothed gravity reading; it starts at the flat, screen-up rest.
  engine::Vec3 RawSmoothedAngle{0.0f, 0.0f, -1.0f};
  engine::Mat4 CalibrationMatrix;

  void SetCalibrationAngle();
  engine::Vec3 GetAngle(bool DoInstant);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate; }
};
