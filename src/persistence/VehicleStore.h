// The miles ridden on one bike. One per vehicle of the catalogue, same order.
#pragma once

class VehicleStore {
 public:
  VehicleStore() = default;
  explicit VehicleStore(float milesDriven) : MilesDriven(milesDriven) {}

  float MilesDriven = 0.0f;

  bool operator==(const VehicleStore&) const = default;
};
