// The bikes of the catalogue on the flat test street: a ride table per bike
// (0-60 mph, top speed, braking from 60 mph, the tightest turn at 20 mph)
// printed beside its rating bars, and the cost of one bike's physics step.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "content/vehicles/RideCourse.h"
#include "content/vehicles/VehicleCatalogue.h"
#include "engine/core/Log.h"
#include "vehicles/BikeControl.h"

namespace {

void PrintRideTable() {
  std::printf("%-22s %6s %6s %6s  %8s %8s %8s %8s\n", "bike", "speed", "accel", "handl", "0-60 s", "top mph",
              "60-0 m", "turn m");
  for (int i = 0; i < content::VehicleCatalogue::BikeCount(); ++i) {
    const content::BikeEntry& e = content::VehicleCatalogue::Bikes()[static_cast<size_t>(i)];
    content::RideCourse course(i);
    const content::RideCourse::Table t = course.Measure();
    std::printf("%-22s %6d %6d %6d  %8.2f %8.1f %8.1f %8.1f\n", e.name, e.speedBars, e.accelerationBars,
                e.handlingBars, t.zeroTo60, t.topSpeed, t.brakeFrom60, t.turnRadius20);
  }
  std::fflush(stdout);
}

// One physics step of a bike riding at full throttle (the bike's own step
// and the wheel and body simulation it drives).
void BM_BikePhysicsStep(benchmark::State& state) {
  content::RideCourse course(0, 0.02);
  course.Throttle(1);
  course.Seconds(3);
  for (auto _ : state) course.Frames(1);
  state.counters["mph"] = course.Mph();
}
BENCHMARK(BM_BikePhysicsStep);

}  // namespace

int main(int argc, char** argv) {
  PrintRideTable();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
