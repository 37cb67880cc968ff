// Device services headless: toasts reach the log and every subscriber, the
// haptic pulse rumbles a controller only when one is connected, links are
// checked before they go to the opener and a missing opener is reported, and
// the headless screen facts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/DeviceServices.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Runs a test with PATH set to one folder, then puts PATH back.
class PathScope {
 public:
  // The old value is copied into a string before setenv runs, since setenv may invalidate the
  // pointer that getenv returned.
  explicit PathScope(const std::string& path) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", path.c_str(), 1);
  }
  // Runs on any way out of the test body, including the early return of a failed ASSERT, so later
  // tests in the process don't inherit the narrowed PATH.
  ~PathScope() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// Each test gets a new world, log capture and folder. The world takes ownership of the service
// through a unique_ptr, so services_ is a plain pointer that must not be deleted or used once
// world_ is gone.
class DeviceServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = &InputSystem::Install(world_);
    // The input system has to be installed first, because its pointer is handed to the service
    // here.
    services_ = world_.AddSystem(std::make_unique<DeviceServices>(world_, input_, nullptr));
  }
  testing_support::LogCapture log_;
  testing_support::TempFolder temp_{"device"};
  // Initialised from temp_, so it must stay declared after it.
  fs::path dir_ = temp_.path();
  World world_;
  InputSystem* input_ = nullptr;
  DeviceServices* services_ = nullptr;
};

}  // namespace

TEST_F(DeviceServicesTest, ToastsAreLoggedAndReachSubscribers) {
  std::vector<std::string> a, b;
  // Only this id is kept, because b stays subscribed to the end; after the unsubscribe, a must
  // hold one toast and b both.
  const int first = services_->SubscribeToasts([&](const std::string& t) { a.push_back(t); });
  services_->SubscribeToasts([&](const std::string& t) { b.push_back(t); });
  services_->ShowToast("Now using touch for game input!");
  services_->UnsubscribeToasts(first);
  services_->ShowToast("second");
  EXPECT_EQ(a, std::vector<std::string>{"Now using touch for game input!"});
  EXPECT_EQ(b, (std::vector<std::string>{"Now using touch for game input!", "second"}));
  EXPECT_EQ(services_->LastToast(), "second");
  EXPECT_EQ(Log::Recent().back().text, "Toast: second");
}

TEST_F(DeviceServicesTest, HapticPulseRumblesAConnectedControllerOnly) {
  int rumbles = 0;
  input_->SetRumbleHandler([&](int slot, float strength, int ms) {
    ++rumbles;
    EXPECT_EQ(slot, 1);
    EXPECT_GT(strength, 0.0f);
    EXPECT_GT(ms, 0);
    return true;
  });
  services_->HapticPulse();  // no controller: nothing
  EXPECT_EQ(rumbles, 0);
  const int first = input_->ConnectJoystick("a");
  input_->ConnectJoystick("b");
  input_->DisconnectJoystick(first);  // the first connected one is slot 1 now
  services_->HapticPulse();
  EXPECT_EQ(rumbles, 1);
  // Both calls count as requested, but only the one made with a controller connected counts as
  // delivered.
  EXPECT_EQ(services_->HapticPulsesRequested(), 2);
  EXPECT_EQ(services_->HapticPulsesDelivered(), 1);
}

TEST_F(DeviceServicesTest, OnlyWellFormedWebAndMailLinksAreOpenable) {
  struct Case {
    const char* url;
    bool ok;
  };
  for (const Case c :
       {Case{"https://example.org/siren-rider", true}, Case{"http://example.org", true},
        Case{"mailto:support@example.org", true}, Case{"", false}, Case{"https://", false}, Case{"mailto:", false},
        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}, Case{"https://example.org/a b", false},
        Case{"https://example.org/\n--x", false}, Case{"-https://x", false}, Case{"HTTPS://EXAMPLE.ORG", false}}) {
    EXPECT_EQ(DeviceServices::IsOpenableUrl(c.url), c.ok) << c.url;
  }
  // The prefix is 10 characters, so this link is 3010 long, with no space or line break in it.
  EXPECT_FALSE(DeviceServices::IsOpenableUrl("https://x/" + std::string(3000, 'a')));
}

TEST_F(DeviceServicesTest, AMissingOpenerIsReportedNotIgnored) {
  PathScope path(dir_.string());  // a folder with no xdg-open
  // Errors are compared against this starting count: the lookup and the failed open together add
  // one, and the refused file link below adds the second.
  const size_t errors = Log::Count(LogLevel::Error);
  EXPECT_EQ(DeviceServices::FindUrlOpener(), "");
  EXPECT_FALSE(services_->OpenUrl("https://example.org"));
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
  EXPECT_NE(Log::Recent().back().text.find("xdg-open is not installed"), std::string::npos);
  EXPECT_FALSE(services_->OpenUrl("file:///etc/passwd"));
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 2);
}

TEST_F(DeviceServicesTest, ALinkGoesToTheOpenerWhole) {
  const fs::path opener = dir_ / "xdg-open";
  const fs::path out = dir_ / "opened.txt";
  {
    std::ofstream script(opener);
    // The script writes to a .tmp name and then renames it within the same folder, so the wait
    // below can't see a half-written file. printf '%s' adds no newline, which keeps the later
    // comparison exact.
    script << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << out.string() << ".tmp\" && mv \"" << out.string() << ".tmp\" \""
           << out.string() << "\"\n";
  }
  // A file made by ofstream has no execute bit, so it couldn't be run as a program without this.
  fs::permissions(opener, fs::perms::owner_all);
  // The test folder comes first so its script wins over an installed xdg-open; the system folders
  // stay because the script calls mv.
  PathScope path(dir_.string() + ":/usr/bin:/bin");
  EXPECT_EQ(DeviceServices::FindUrlOpener(), opener.string());
  // The ? and & mean something to a shell, so an unquoted pass through one would cut or change the
  // link.
  const std::string url = "https://example.org/rate?game=siren-rider&x=1";
  ASSERT_TRUE(services_->OpenUrl(url));
  // The opener runs in its own process; give it a moment.
  for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait gives up after 500 rounds of 10 ms, about 5 s; stopping here avoids reading a file
  // that never came.
  ASSERT_TRUE(fs::exists(out));
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, url);
}

TEST_F(DeviceServicesTest, HeadlessScreenFactsAndQuit) {
  EXPECT_EQ(services_->ScreenSize(), (PixelSize{1280, 720}));
  EXPECT_FLOAT_EQ(services_->ScreenDpi(), 96.0f);
  services_->SetHeadlessScreen({1920, 1080}, 320.0f);
  EXPECT_EQ(services_->ScreenSize(), (PixelSize{1920, 1080}));
  // 320 dpi gives a density of 2, which is 320 / 160.
  EXPECT_FLOAT_EQ(services_->ScreenDensity(), 2.0f);
  EXPECT_FALSE(world_.QuitRequested());
  services_->Quit();
  EXPECT_TRUE(world_.QuitRequested());
}
