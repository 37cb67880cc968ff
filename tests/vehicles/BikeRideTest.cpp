#include <gtest/gtest.h>

#include <cmath>

#include "content/vehicles/RideCourse.h"
#include "content/vehicles/VehicleCatalogue.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "vehicles/BikeControl.h"

namespace {

using content::RideCourse;

TEST(BikeRide, ProbeAccel) {
  RideCourse c(0);
  c.Throttle(1);
  for (int i = 0; i < 30; ++i) {
    c.Seconds(0.5);
    engine::WheelHit h;
    c.bike().Wheels[1].Collider->GetGroundHit(h);
    std::printf("t %.1f mph %.1f gear %d motorRpm %.0f wheelRpm %.0f torque %.0f slipF %.2f Slip %.2f load %.0f\n", (i+1)*0.5, c.Mph(), c.bike().CurrentGear,
                c.bike().MotorRPM, c.bike().Wheels[1].Collider->Rpm(), c.bike().Wheels[1].Collider->MotorTorque(), h.forwardSlip, c.bike().Slip, h.force);
  }
}

TEST(BikeRide, Probe) {
  RideCourse c(0);
  c.Cruise(20, 6);
  std::printf("cruise %.1f gear %d crashed %d roll %.1f\n", c.Mph(), c.bike().CurrentGear, c.bike().Crashed,
              c.bike().RollDegrees());
  for (int i = 0; i < 10; ++i) {
    c.Cruise(20, 0.3, 1);
    const auto f = c.rig().root->transform().Forward();
    std::printf("t %d mph %.1f steer %.2f angle %.1f heading %.1f roll %.1f crashed %d pos %.1f %.1f\n", i, c.Mph(),
                c.bike().Steer, c.bike().Wheels[0].Collider->SteerAngle(), std::atan2(f.x, f.z) * 57.3f,
                c.bike().RollDegrees(), c.bike().Crashed, c.Position().x, c.Position().z);
  }
}

}  // namespace
