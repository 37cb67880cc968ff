// Writes seed inputs for the fuzz targets: stored texts of sample blocks into
// DIR/text and their raw streams into DIR/stream.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "persistence/NrbfWriter.h"
#include "persistence/SaveCodec.h"
#include "persistence/StreamBuffer.h"

// Gives each sample block one number that names both of its files, so text/seed0 and stream/seed0
// hold the same block in its two forms. Anything but exactly one argument prints the usage and
// returns 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_seeds DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir / "text");
  std::filesystem::create_directories(dir / "stream");
  std::vector<ModeStore> modes(2);
  modes[0].Missions.assign(5, MissionStore(true, 1, 2, 3, 2));
  AnalyticsStore analytics;
  analytics.TotalPlayTime = 61.5f;
  analytics.HasSelectedControls = true;
  // Five blocks make seed0 to seed4. The second is an empty mode list, so the seeds also cover a
  // list with no elements.
  const SaveRoot roots[] = {modes, std::vector<ModeStore>{}, SettingsStore(true, false, GameManager::ControlMethods::Tilt),
                            analytics, std::vector<VehicleStore>{VehicleStore(2.5f), VehicleStore(0.0f)}};
  SaveCodec codec;
  int n = 0;
  for (const SaveRoot& root : roots) {
    std::ofstream(dir / "text" / ("seed" + std::to_string(n))) << codec.EncryptData(root);
    StreamBuffer stream;
    NrbfWriter::Write(root, stream);
    // Binary mode keeps the platform from translating newline bytes inside the stream.
    std::ofstream(dir / "stream" / ("seed" + std::to_string(n)), std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Buffer().data()), static_cast<std::streamsize>(stream.Size()));
    ++n;
  }
  return 0;
}
