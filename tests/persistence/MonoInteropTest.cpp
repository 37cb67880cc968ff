// Interoperability with the framework's own binary formatter, checked with
// mono when it is installed (skipped otherwise): mono reads every block our
// writer writes and writes it back, and our reader reads what mono wrote,
// including a block mono built from scratch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "persistence/NrbfReader.h"
#include "persistence/NrbfWriter.h"
#include "persistence/StreamBuffer.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The answer is the shell's exit status: `command -v` returns 0 only when it finds the tool, and
// its output is thrown away. The name is pasted in unquoted, so pass one plain word.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Standard error is merged into the output, so compiler and mono messages end up in the returned
// text. If the pipe can't be opened the result is empty.
std::string RunCommand(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char chunk[512];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    // The exit status is known only once the pipe is drained and closed. The prefix makes a
    // comparison with expected output fail even if the command printed the right text before it
    // failed.
    if (pclose(pipe) != 0) output = "FAILED: " + output;
  }
  return output;
}

// A file that can't be opened gives an empty vector, which the callers then see as a decoding
// error.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The C# program is compiled once for the suite, and its folder, path and log are shared through
// static members. Tests write their blocks into the same folder, so their file names must differ.
class MonoInteropTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaving early keeps dir_ empty, which is how SetUp knows that it has to skip.
    if (!Have("mono") || !Have("mcs")) return;
    temp_ = std::make_unique<testing_support::TempFolder>("mono");
    dir_ = temp_->path();
    // The assembly's name and version are the library name our writer records.
    compileLog_ = RunCommand("mcs -out:" + (dir_ / "SirenRider.exe").string() + " " SR_SOURCE_DIR
                      "/tests/persistence/mono/SaveInterop.cs");
  }
  static void TearDownTestSuite() {
    // dir_ keeps its path text after this, so nothing may use it once the suite is torn down.
    temp_.reset();
  }
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (dir_.empty()) GTEST_SKIP() << "mono and mcs are not installed";
    // A failed compile is noticed here, by the missing program, and the saved compiler output
    // explains it.
    ASSERT_TRUE(fs::exists(dir_ / "SirenRider.exe")) << compileLog_;
  }
  // Mono reads `in` and writes it back to `out`; returns what it printed.
  std::string MonoRoundTrip(const std::string& in, const fs::path& out) {
    // `in` is a string and not a path because one test passes the word "fresh" instead of a file.
    // Both arguments go in unquoted, so they must not contain spaces.
    return RunCommand("mono " + (dir_ / "SirenRider.exe").string() + " " + in + " " + out.string());
  }

  // gtest builds a new fixture object for each test, so only static members can carry the compiled
  // program from one to the next.
  static std::unique_ptr<testing_support::TempFolder> temp_;
  static fs::path dir_;
  static std::string compileLog_;
};
std::unique_ptr<testing_support::TempFolder> MonoInteropTest::temp_;
fs::path MonoInteropTest::dir_;
std::string MonoInteropTest::compileLog_;

TEST_F(MonoInteropTest, MonoReadsOurBlocksAndWeReadMonos) {
  std::vector<ModeStore> modes(3);
  modes[0].LastViewedPage = 2;
  for (int i = 0; i < 5; ++i) modes[0].Missions.emplace_back(i == 1, i, i + 10, i + 20, i % 4);
  modes[2].LastViewedPage = -4;
  modes[2].Missions.assign(4, MissionStore(false, 1, 0, 1, 3));
  AnalyticsStore analytics;
  analytics.TotalPlays = 1;
  analytics.TotalPlayTime = 1234.5f;
  analytics.TotalIngamePlayTime = 0.1f;
  analytics.TotalRetries = -8;
  analytics.LastSelectedVehicleID = 3;
  analytics.TotalBikeSelectViews = 99;
  analytics.HasSeenIntroTutorial = true;
  analytics.HasBeenNotifiedAboutMissions = true;
  const SaveRoot roots[] = {modes,
                            SettingsStore(false, true, GameManager::ControlMethods::Tilt),
                            analytics,
                            std::vector<VehicleStore>{VehicleStore(0.25f), VehicleStore(-3.0e-38f), VehicleStore(1e30f)},
                            std::vector<VehicleStore>{}};
  // Entries pair with roots by position. In the first, three modes sit in a capacity of 4, and
  // their missions read as count/capacity: 5 in 8, 0 in 0 and 4 in 4.
  const char* expectedType[] = {"List`1 capacity 4 5/8 0/0 4/4", "SettingsStore Tilt", "AnalyticsStore", "List`1",
                                "List`1"};
  int n = 0;
  for (const SaveRoot& root : roots) {
    SCOPED_TRACE("block " + std::to_string(n));
    StreamBuffer buffer;
    NrbfWriter::Write(root, buffer);
    const fs::path ours = dir_ / ("ours" + std::to_string(n) + ".bin");
    const fs::path theirs = dir_ / ("theirs" + std::to_string(n) + ".bin");
    {
      // The whole working buffer, zero tail included, as the stored form keeps it.
      std::ofstream out(ours, std::ios::binary);
      out.write(reinterpret_cast<const char*>(buffer.Buffer().data()), static_cast<std::streamsize>(buffer.Capacity()));
    }
    const std::string printed = MonoRoundTrip(ours.string(), theirs);
    // The exact match, newline included, also catches a failed run, whose text starts with
    // "FAILED: ".
    EXPECT_EQ(printed, std::string(expectedType[n]) + "\n");
    const std::vector<uint8_t> bytes = ReadFile(theirs);
    std::string error;
    auto decoded = NrbfReader::Read(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(decoded) << error;
    // Comparing the variants checks both which record type came back and its values.
    EXPECT_EQ(*decoded, root);
    ++n;
  }
}

TEST_F(MonoInteropTest, WeReadABlockMonoBuiltWithItsOwnLists) {
  const fs::path theirs = dir_ / "fresh.bin";
  // "fresh" stands where an input path would. Mono reports two modes in a capacity of 4, the first
  // without missions and the second with 5 in 8.
  EXPECT_EQ(MonoRoundTrip("fresh", theirs), "List`1 capacity 4 0/0 5/8\n");
  const std::vector<uint8_t> bytes = ReadFile(theirs);
  std::string error;
  auto decoded = NrbfReader::Read(bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(decoded) << error;
  std::vector<ModeStore> expected(2);
  expected[0].LastViewedPage = 1;
  expected[1].LastViewedPage = 2;
  // These values must mirror the ones the C# program builds.
  for (int i = 0; i < 5; ++i) expected[1].Missions.emplace_back(i % 2 == 0, i, i + 1, i + 2, i % 4);
  EXPECT_EQ(std::get<0>(*decoded), expected);
  // Mono lays the block out byte for byte as our writer does.
  StreamBuffer buffer;
  NrbfWriter::Write(expected, buffer);
  // Only the first Size() bytes count here, because the buffer's unused tail is not part of what
  // mono wrote.
  EXPECT_EQ(bytes, std::vector<uint8_t>(buffer.Buffer().begin(), buffer.Buffer().begin() + buffer.Size()));
}

}  // namespace
