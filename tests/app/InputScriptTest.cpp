// The input-script reader: every verb, the comments and the order of events,
// and bad lines refused with their line number and what is wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app/InputScript.h"

namespace {

using app::InputScriptEvent;
using app::ParseInputScript;
using Verb = InputScriptEvent::Verb;

// The script is out of time order on purpose: its first event is at 2.5 s and the one at 0 s comes
// after it, so reading the lines in file order would fail here.
TEST(InputScript, ReadsEveryVerbInTimeOrder) {
  const auto p = ParseInputScript(
      "# a comment line\n"
      "\n"
      "2.5 key Return tap   # a comment after an event\n"
      "0   hold W 1.5\r\n"
      "1   button StartGameMap2\n"
      "3   touch -100 200.5 down\n"
      "3   touch -100 200.5 up\n"
      "4   pad 1 South down\n"
      "4.5 pad 1 DpadUp up\n"
      "5   axis Horizontal -0.5\n"
      "6   key Escape down\n"
      "6.1 key Escape up\n"
      "20  quit");
  ASSERT_TRUE(p.ok()) << p.error;
  // Thirteen lines less the comment and the blank one leave 11 events. The assert stops the test
  // before the fixed indexes below, and the 11 entries of the order table, could be overrun.
  ASSERT_EQ(p.events.size(), 11u);
  // Both touches are at 3 s, so the down before the up also checks that events with equal times
  // keep their script order.
  const Verb order[] = {Verb::Hold,   Verb::Button, Verb::KeyTap, Verb::TouchDown, Verb::TouchUp, Verb::PadDown,
                        Verb::PadUp,  Verb::Axis,   Verb::KeyDown, Verb::KeyUp,  Verb::Quit};
  for (size_t i = 0; i < p.events.size(); ++i) EXPECT_EQ(p.events[i].verb, order[i]) << i;
  EXPECT_EQ(p.events[0].key, engine::KeyCode::W);
  EXPECT_DOUBLE_EQ(p.events[0].seconds, 1.5);
  EXPECT_EQ(p.events[0].line, 4);
  EXPECT_EQ(p.events[1].button, ButtonHandler::ButtonType::StartGameMap2);
  EXPECT_EQ(p.events[2].key, engine::KeyCode::Return);
  EXPECT_FLOAT_EQ(p.events[3].x, -100.0f);
  EXPECT_FLOAT_EQ(p.events[3].y, 200.5f);
  EXPECT_EQ(p.events[5].slot, 1);
  EXPECT_EQ(p.events[5].padButton, engine::GamepadButton::South);
  EXPECT_EQ(p.events[6].padButton, engine::GamepadButton::DpadUp);
  EXPECT_EQ(p.events[7].axis, "Horizontal");
  EXPECT_FLOAT_EQ(p.events[7].value, -0.5f);
  EXPECT_DOUBLE_EQ(p.events[10].time, 20.0);
  // A script without events is valid, not an error.
  EXPECT_TRUE(ParseInputScript("").ok());
  EXPECT_TRUE(ParseInputScript("# nothing but a comment\n\n").ok());
}

TEST(InputScript, BadLinesAreRefusedWithTheirLineNumber) {
  const struct {
    const char* text;
    // A fragment the message must contain, so a row may leave out the line number or the quoted
    // word.
    const char* error;
  } cases[] = {
      {"1 key Return tap\nsoon quit", "line 2: the time must be seconds from 0, not \"soon\""},
      {"-1 quit", "line 1: the time must be seconds"},
      {"nan quit", "line 1: the time must be seconds"},
      {"1e99 quit", "line 1: the time must be seconds"},
      {"1", "line 1: a verb must follow the time"},
      {"1 jump", "line 1: unknown verb \"jump\""},
      {"1 key Return", "line 1: key takes a key name and down, up or tap"},
      {"1 key NoSuchKey tap", "line 1: no key named \"NoSuchKey\""},
      {"1 key Return press", "line 1: expected down, up or tap, not \"press\""},
      {"1 hold W", "line 1: hold takes a key name and seconds"},
      {"1 hold W 0", "line 1: hold needs seconds above 0"},
      {"1 button", "line 1: button takes a button action name"},
      {"1 button Fly", "line 1: no button action named \"Fly\""},
      {"1 touch 1 2", "line 1: touch takes X, Y and down or up"},
      {"1 touch x 2 down", "line 1: touch needs a number for X"},
      {"1 touch 1 2 tap", "line 1: expected down or up, not \"tap\""},
      {"1 pad 9 South down", "line 1: pad needs a slot from 0 to 7"},
      {"1 pad 0 Z down", "line 1: no pad button named \"Z\""},
      {"1 axis Horizontal 2", "line 1: axis needs a value from -1 to 1"},
      {"1 quit now", "line 1: quit takes nothing after it"},
      {"1 key \x01\x02 tap", "no key named \"??\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto p = ParseInputScript(c.text);
    ASSERT_FALSE(p.ok());
    EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    // The message stays on one line even when the script has several.
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
    EXPECT_TRUE(p.events.empty());
  }
}

TEST(InputScript, AFileNamesItselfInItsErrors) {
  const std::string path = testing::TempDir() + "/input-script-test.txt";
  {
    // The inner scope closes the stream, so the text is on disk before it is loaded.
    std::ofstream out(path);
    out << "0.5 key Return tap\n1 key Return bounce\n";
  }
  const auto p = app::LoadInputScript(path);
  // Exact equality here: the path, a colon, then the parser's own message.
  EXPECT_EQ(p.error, path + ": line 2: expected down, up or tap, not \"bounce\"");
  EXPECT_EQ(app::LoadInputScript(path + ".missing").error, path + ".missing: cannot be read");
  // A directory exists but holds no script text, so it must fail like a missing file.
  EXPECT_EQ(app::LoadInputScript(testing::TempDir()).error, testing::TempDir() + ": cannot be read");
  // The checks above are EXPECTs, so a failed one still reaches this clean-up.
  std::remove(path.c_str());
}

}  // namespace
