// The bikes of the catalogue on the flat test street: a ride table per bike
// (0-60 mph, top speed, braking from 60 mph, the tightest turn at 20 mph)
// printed beside its rating bars, and the cost of one bike's physics step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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

// SR_TUNE=1 (a tuning aid): for each bike, by turns, the engine power that
// gives its target 0-60 time and the body drag that gives its target top
// speed, found by bisection and printed; the catalogue takes them by hand.
void Tune() {
  const float times[6] = {4.0f, 3.1f, 3.6f, 4.9f, 5.4f, 4.4f};
  const float tops[6] = {140, 150, 108, 122, 102, 132};
  for (int i = 0; i < content::VehicleCatalogue::BikeCount(); ++i) {
    content::BikeTuning t = content::VehicleCatalogue::Bikes()[static_cast<size_t>(i)].tuning;
    for (int round = 0; round < 8; ++round) {
      float lo = 1, hi = 200;
      for (int k = 0; k < 12; ++k) {
        t.bikePower = 0.5f * (lo + hi);
        content::RideCourse course(i, 1.0 / 60.0, true, {0, 0, -2000}, &t);
        (course.ZeroToSixty() > times[i] ? lo : hi) = t.bikePower;
      }
      float dlo = 0.0f, dhi = 0.2f;
      for (int k = 0; k < 10; ++k) {
        t.drag = 0.5f * (dlo + dhi);
        content::RideCourse course(i, 1.0 / 60.0, true, {0, 0, -2000}, &t);
        (course.TopSpeed() > tops[i] ? dlo : dhi) = t.drag;
      }
    }
    content::RideCourse course(i, 1.0 / 60.0, true, {0, 0, -2000}, &t);
    const float z = course.ZeroToSixty(), top = course.TopSpeed();
    std::printf("%d power %.2f drag %.4f 0-60 %.2f top %.1f\n", i, t.bikePower, t.drag, z, top);
  }
}

int main(int argc, char** argv) {
  if (std::getenv("SR_TUNE")) {
    Tune();
    return 0;
  }
  PrintRideTable();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
