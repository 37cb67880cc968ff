// The player's bindings: rebinding, refusals, the stored text across a
// restart (a real store on disk), damaged values, and the help text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "ControlsFixture.h"
#include "engine/input/Gamepad.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/UiRoot.h"
#include "controls/ControlsPage.h"

namespace {

namespace fs = std::filesystem;
using controls_test::ControlsFixture;
using engine::KeyCode;
using Column = InputManager::ButtonMapColumn;

// The result points into `map`, so it holds only while that vector lives and is not resized. An
// unknown name throws, which fails the test with the name in the message.
const ButtonMapping& Row(const std::vector<ButtonMapping>& map, const std::string& ref) {
  for (const ButtonMapping& m : map)
    if (m.RefName == ref) return m;
  throw std::runtime_error("no row " + ref);
}

// Gives each test a store of its own on disk. The directory name joins the process id and the test
// name, so tests that run side by side do not share saved bindings. The store is registered with
// the world, which is how Save() and Load() reach it when they are handed only the world.
class BindingsTest : public ControlsFixture {
 protected:
  BindingsTest() {
    dir_ = fs::temp_directory_path() / ("sr-bindings-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids get used again, so a directory left by an earlier run is cleared before the
    // store opens.
    fs::remove_all(dir_);
    OpenStore();
    world().AliasSystem<engine::PreferenceStore>(store_.get());
  }
  ~BindingsTest() override {
    // The store is closed before its directory is deleted.
    store_.reset();
    fs::remove_all(dir_);
  }
  // Call store_.reset() before using this a second time: the assignment opens the new store before
  // it lets go of the old one, so both would be open on one directory.
  void OpenStore() { store_ = engine::PreferenceStore::Open(dir_.string()); }
  engine::PreferenceStore& store() { return *store_; }

  fs::path dir_;
  std::unique_ptr<engine::PreferenceStore> store_;
};

TEST(ControlBindingsText, TheDefaultHelpIsTheGamesOwnText) {
  // The whole string is compared, so the commas, the line break and the space before the Shift
  // part count too.
  EXPECT_EQ(ControlBindings::HelpText(ControlBindings::DefaultButtonMap(), Column::Keyboard),
            "[FFFF00]W[-],[FFFF00]A[-],[FFFF00]S[-],[FFFF00]D[-] or [FFFF00]arrow keys[-] to accelerate and turn\n"
            "[FFFF00]Q[-] and [FFFF00]C[-] to switch sirens and camera angles\n [FFFF00]Shift[-] for handbrake");
  // The keyboard keys of the Default column give the same text.
  EXPECT_EQ(ControlBindings::HelpText(ControlBindings::DefaultButtonMap(), Column::Default),
            ControlBindings::HelpText(ControlBindings::DefaultButtonMap(), Column::Keyboard));
}

TEST(ControlBindingsText, ClashesReservedKeysAndForeignKeysAreRefusedAndLeaveTheMapAlone) {
  std::vector<ButtonMapping> map = ControlBindings::DefaultButtonMap();
  const std::vector<ButtonMapping> before = map;
  struct Case {
    const char* button;
    Column column;
    KeyCode key;
    const char* message;
  };
  // The key is built with joystick number -1 instead of the slot number of a plugged-in pad, as a
  // binding is not made for one slot.
  const KeyCode padA = engine::JoystickKey(-1, int(engine::GamepadButton::South));
  // The rows cover four reasons to refuse: a key that another button has in the same column, a
  // reserved key, a key from the wrong kind of device for the column, and a row that cannot be
  // rebound at all.
  const Case refused[] = {
      {"right_bumper", Column::Keyboard, KeyCode::W, "W is already used for Accelerate / Up"},
      {"right_bumper", Column::Xbox, padA, "Pad A is already used for Accelerate / Confirm"},
      {"right_bumper", Column::Keyboard, KeyCode::Escape, "Escape is reserved and cannot be bound"},
      {"right_bumper", Column::Keyboard, KeyCode::H, "H is reserved and cannot be bound"},
      {"right_bumper", Column::Keyboard, padA, "Pad A cannot be used for the Keyboard controls"},
      {"right_bumper", Column::Sony, KeyCode::N, "N cannot be used for the Sony controls"},
      {"left_analog_horizontal", Column::Keyboard, KeyCode::N, "Steer (stick) cannot be rebound here"},
  };
  for (const Case& c : refused) {
    const ControlBindings::Result r = ControlBindings::Rebind(map, c.button, c.column, 0, c.key);
    EXPECT_FALSE(r.ok) << c.message;
    EXPECT_EQ(r.message, c.message);
  }
  // All the refusals ran on the same map, so comparing the full text once shows that none of them
  // left even a partial change behind.
  EXPECT_EQ(ControlBindings::Serialize(map), ControlBindings::Serialize(before));
  // Moving a button's key to its other place swaps them instead of clashing.
  ASSERT_TRUE(ControlBindings::Rebind(map, "dpad_up", Column::Keyboard, 0, KeyCode::UpArrow).ok);
  // The button ends up with UpArrow in its list once, not twice.
  EXPECT_EQ(Row(map, "dpad_up").KeyboardKeyName, (std::vector<KeyCode>{KeyCode::UpArrow}));
}

// Rebinds two buttons, saves, and then starts again from the files alone. The test never calls
// Load() for the new world, so the saved keys can only arrive through the new input manager
// itself.
TEST_F(BindingsTest, ARebindingSurvivesARestart) {
  BuildManagers();
  ASSERT_TRUE(ControlBindings::Rebind(inputManager->ButtonMap, "right_bumper", Column::Keyboard, 0, KeyCode::N).ok);
  ASSERT_TRUE(ControlBindings::Rebind(inputManager->ButtonMap, "btn_right", Column::Keyboard, 0, KeyCode::E).ok);
  ASSERT_TRUE(ControlBindings::Save(world(), inputManager->ButtonMap));

  // A new run: the store reopened from disk, a new world and input manager with the defaults.
  store_.reset();
  // The first store is already closed, so what this one returns was read from disk and not from
  // the memory of the old object.
  OpenStore();
  engine::World next;
  engine::InputSystem* input = &engine::InputSystem::Install(next);
  // The store is registered before the manager is created, so it is there when the manager looks
  // for saved bindings.
  next.AliasSystem<engine::PreferenceStore>(store_.get());
  InputManager* manager = nullptr;
  next.Batch([&] {
    manager = next.CreateObject("InputManager")->AddComponent<InputManager>();
    // The defaults are assigned inside the batch, and the checks below still find N. The saved
    // bindings must therefore be applied after this assignment, or it would wipe them out.
    manager->ButtonMap = ControlBindings::DefaultButtonMap();
  });
  // The key goes down before the tick, so that one frame is enough for the boost to read it.
  input->PressKey(KeyCode::N);
  next.Tick(1.0 / 60.0);
  EXPECT_FLOAT_EQ(manager->GetNitro(), 1.0f);
  EXPECT_EQ(Row(manager->ButtonMap, "right_bumper").KeyboardKeyName, (std::vector<KeyCode>{KeyCode::N}));
  // The siren moved from Q to E while the camera stayed on C, so the help has to mix a saved key
  // with a default one.
  EXPECT_NE(manager->KeyboardHelpText().find("[FFFF00]E[-] and [FFFF00]C[-]"), std::string::npos)
      << "the help names the keys in force";
}

TEST_F(BindingsTest, ADamagedValueLeavesTheDefaultsWithOneLogLineAndIsKept) {
  // A value is a `bindings 1` line followed by lines of button, column and key. The rows break
  // this one part at a time: no header, unknown key, unknown button, unknown column, a clash, and
  // a reserved key.
  const char* const damaged[] = {
      "not bindings at all",
      "bindings 1\nright_bumper Keyboard NoSuchKey",
      "bindings 1\nno_such_button Keyboard N",
      "bindings 1\nright_bumper Nowhere N",
      "bindings 1\nright_bumper Keyboard W",  // W would press two buttons
      "bindings 1\nright_bumper Keyboard Escape",
  };
  for (const char* text : damaged) {
    (void)store().SetString(ControlBindings::kPreferenceKey, text);
    std::vector<ButtonMapping> map = ControlBindings::DefaultButtonMap();
    // The count is taken anew for each text, so the check asks for exactly one more warning per
    // load, however many came before.
    const size_t warnings = engine::Log::Count(engine::LogLevel::Warning);
    ControlBindings::Load(world(), map);
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Warning), warnings + 1) << text;
    EXPECT_EQ(ControlBindings::Serialize(map), ControlBindings::Serialize(ControlBindings::DefaultButtonMap()))
        << text;
    // Load() must not write the defaults back over a value it could not use.
    EXPECT_EQ(store().GetString(ControlBindings::kPreferenceKey), text) << "nothing saved is lost";
  }
}

}  // namespace

namespace {

// Walks the page through a whole rebinding: a click on a key's button starts listening, a refused
// key leaves it listening, and a key that fits is stored and ends it.
TEST_F(BindingsTest, TheControlsPageRebindsByKeyPressRefusesAClashAndResets) {
  engine::UiRoot* ui = nullptr;
  ControlsPage* page = nullptr;
  BuildManagers([&](engine::World& w) {
    ui = w.CreateObject("Options")->AddComponent<engine::UiRoot>();
    page = ControlsPage::Build(w, &ui->transform());
  });
  Step();
  // The widget is named after the button and the place in its key list, so this is the first key
  // of right_bumper.
  ASSERT_TRUE(ui->ClickWidget("Bind_right_bumper_0"));
  EXPECT_TRUE(page->IsListening());
  TapKey(KeyCode::W);
  EXPECT_EQ(page->Message(), "W is already used for Accelerate / Up");
  EXPECT_TRUE(page->IsListening()) << "still waiting for a key that fits";
  TapKey(KeyCode::N);
  EXPECT_FALSE(page->IsListening());
  EXPECT_EQ(Row(inputManager->ButtonMap, "right_bumper").KeyboardKeyName, (std::vector<KeyCode>{KeyCode::N}));
  // The test does not call Save() here, so the page has to store the new key as soon as it accepts
  // it.
  EXPECT_NE(store().GetString(ControlBindings::kPreferenceKey).find("right_bumper Keyboard N"), std::string::npos);
  ASSERT_TRUE(ui->ClickWidget("ResetBindingsButton"));
  // Space is the default boost key, so the reset has undone the N from above.
  EXPECT_EQ(Row(inputManager->ButtonMap, "right_bumper").KeyboardKeyName, (std::vector<KeyCode>{KeyCode::Space}));
  EXPECT_EQ(page->Message(), "Controls reset to defaults");
}

}  // namespace
