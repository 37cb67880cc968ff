// The stored form end to end: EncryptData / DecryptString with their log
// lines, the key and iteration settings, the empty-text default and the
// stored buffer's padding.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "persistence/NrbfReader.h"
#include "persistence/SaveCodec.h"
#include "persistence/StoredText.h"
#include "support/LogCapture.h"

namespace {

using Types = SaveDataManager::SaveDataTypes;

// Each test gets a new fixture and so a codec with default settings; changes to the key, iteration
// limit or size limit don't carry over.
class SaveCodecTest : public ::testing::Test {
 protected:
  testing_support::LogCapture log_;
  // Filters the recent log entries down to the error level, so lines of other levels don't affect
  // the counts.
  static std::vector<std::string> Errors() {
    std::vector<std::string> lines;
    for (const engine::LogEntry& e : engine::Log::Recent()) {
      if (e.level == engine::LogLevel::Error) lines.push_back(e.text);
    }
    return lines;
  }
  // Two modes with 24 missions each make a block large enough to outgrow the first buffer and the
  // reduced limit used further down.
  static std::vector<ModeStore> FullModes() {
    std::vector<ModeStore> modes(2);
    for (int m = 0; m < 2; ++m) {
      modes[m].LastViewedPage = m;
      for (int i = 0; i < 24; ++i) modes[m].Missions.emplace_back(false, i, m, i + m, i % 4);
    }
    return modes;
  }
  SaveCodec codec_;
};

TEST_F(SaveCodecTest, EveryBlockRoundTripsThroughItsStoredText) {
  AnalyticsStore analytics;
  analytics.TotalPlayTime = 3600.25f;
  analytics.HasBeenToldAboutSkipping = true;
  const SaveRoot roots[] = {FullModes(), SettingsStore(false, false, GameManager::ControlMethods::Tilt), analytics,
                            std::vector<VehicleStore>{VehicleStore(12.5f), VehicleStore(0.0f)}};
  for (const SaveRoot& root : roots) {
    SCOPED_TRACE(BlockKey(BlockOf(root)));
    const std::string stored = codec_.EncryptData(root);
    ASSERT_FALSE(stored.empty());
    for (char c : stored) {
      // Space and DEL are excluded too. Bytes from 0x80 up fail whether char is signed or not:
      // they are negative in one case and too large in the other.
      ASSERT_TRUE(c > 0x20 && c < 0x7F) << "stored text must be printable ASCII";
      // The percent sign is missing from this list because the stored text uses it to start an
      // escape.
      ASSERT_EQ(std::string("@&;:<>=?'/\\!#$,{}|^[]\"`").find(c), std::string::npos) << c;
    }
    EXPECT_EQ(codec_.DecryptString(stored, DefaultRoot(BlockOf(root))), root);
  }
  // DecryptString returns the fallback when it fails, so the log is checked as well to show that
  // nothing did.
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SaveCodecTest, StoredTextHoldsTheWholeZeroPaddedBuffer) {
  SaveCodec plain;
  ASSERT_TRUE(plain.SetIterationLimit(1));  // one position only: index 0
  const std::string stored = plain.EncryptData(SettingsStore(true, true, GameManager::ControlMethods::Joystick));
  std::u16string text;
  std::string error;
  // The stored text is undone in order: unescape, then scramble, then Base64. Changing the order
  // would hand a step input it can't read.
  ASSERT_TRUE(StoredText::UrlUnescape(stored, &text, &error));
  // Scrambling again with the same key and limit restores the Base64 text, so there is no separate
  // inverse to call.
  StoredText::Scramble(text, plain.EncryptionKey(), 1);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(StoredText::Base64Decode(std::string(text.begin(), text.end()), &bytes, &error)) << error;
  ASSERT_EQ(bytes.size(), 256u) << "a small block fills the first 256-byte buffer";
  EXPECT_EQ(bytes[0], 0) << "stream header";
  EXPECT_EQ(bytes.back(), 0);
  // A 2 x 24 block takes just over 2 KiB: the buffer doubled up to 4 KiB.
  const std::string big = codec_.EncryptData(FullModes());
  ASSERT_TRUE(StoredText::UrlUnescape(big, &text, &error));
  StoredText::Scramble(text, codec_.EncryptionKey(), codec_.IterationLimit());
  ASSERT_TRUE(StoredText::Base64Decode(std::string(text.begin(), text.end()), &bytes, &error)) << error;
  // From 256 bytes the buffer doubles through 512, 1024 and 2048. A block just over 2048 therefore
  // occupies 4096.
  EXPECT_EQ(bytes.size(), 4096u);
  auto decoded = NrbfReader::Read(bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(std::get<0>(*decoded), FullModes());
}

TEST_F(SaveCodecTest, EmptyTextYieldsTheCallersDefaultUntouched) {
  const SettingsStore custom(false, true, GameManager::ControlMethods::Tilt);
  EXPECT_EQ(std::get<SettingsStore>(codec_.DecryptString("", custom)), custom);
  std::vector<ModeStore> defaultModes(1);
  defaultModes[0].LastViewedPage = 9;
  EXPECT_EQ(std::get<0>(codec_.DecryptString("", defaultModes)), defaultModes);
  // Decode reports empty text with a status of its own, which is how a block never saved differs
  // from one that can't be read.
  EXPECT_EQ(codec_.Decode("").status, SaveCodec::DecodeStatus::Empty);
  EXPECT_TRUE(engine::Log::Recent().empty()) << "nothing was decoded, nothing was logged";
}

TEST_F(SaveCodecTest, UndecodableTextLogsAndYieldsTheDefault) {
  const std::string settings = codec_.EncryptData(SettingsStore(false, false, GameManager::ControlMethods::Tilt));
  std::string wrongKeyText = settings;
  SaveCodec otherKey;
  ASSERT_TRUE(otherKey.SetEncryptionKey(u"another key"));
  const std::pair<const char*, std::string> cases[] = {
      {"not Base64", "plain words"},
      {"bad escape", "%zz"},
      {"another block", settings},  // read as Analytics
      {"truncated", settings.substr(0, settings.size() / 2)},
      {"encrypted with another key", otherKey.EncryptData(AnalyticsStore{})},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // The table above has already run the encoder, and earlier cases leave their error behind, so
    // the log is cleared to make the count of one belong to this case.
    engine::Log::ClearRecent();
    std::string failure;
    SaveRoot root = codec_.DecryptString(text, DefaultRoot(Types::SavedData_Analytics), &failure);
    EXPECT_EQ(std::get<AnalyticsStore>(root), AnalyticsStore{});
    EXPECT_FALSE(failure.empty());
    ASSERT_EQ(Errors().size(), 1u);
    // The reason handed to the caller and the one in the log must be the same text.
    EXPECT_EQ(Errors()[0], "Load data serialization failed! Reason: " + failure);
  }
}

TEST_F(SaveCodecTest, TooLargeBlockIsNotEncodedAndSaysWhy) {
  // The full modes need over 2048 bytes, so they can't fit in 600, while two vehicles can.
  codec_.SetMaxStreamBytes(600);
  EXPECT_EQ(codec_.EncryptData(FullModes()), "");
  ASSERT_EQ(Errors().size(), 1u);
  // Searching with rfind from position 0 tests only the start of the line, leaving the reason
  // itself open.
  EXPECT_EQ(Errors()[0].rfind("Save data serialization failed! Reason: ", 0), 0u) << Errors()[0];
  EXPECT_FALSE(codec_.EncryptData(std::vector<VehicleStore>(2)).empty()) << "small blocks still encode";
}

TEST_F(SaveCodecTest, KeyAndIterationLimitAreCheckedSettings) {
  EXPECT_EQ(SaveCodec::DefaultEncryptionKey(), u"Zp#8\u00a7Wd!3Kx@Fv");
  // The size counts UTF-16 units, so the section sign counts once although it takes two bytes in
  // UTF-8.
  EXPECT_EQ(SaveCodec::DefaultEncryptionKey().size(), 14u);
  EXPECT_EQ(codec_.IterationLimit(), 500);
  EXPECT_FALSE(codec_.SetEncryptionKey(u""));
  // A high surrogate without its partner is not valid text, so the key is refused.
  EXPECT_FALSE(codec_.SetEncryptionKey(u"ab\xd800"));
  EXPECT_FALSE(codec_.SetEncryptionKeyUtf8("\xf0\x9f\x9a\x93")) << "outside the BMP: two surrogate units";
  // The byte 0xFF never occurs in UTF-8.
  EXPECT_FALSE(codec_.SetEncryptionKeyUtf8("\xff"));
  EXPECT_FALSE(codec_.SetIterationLimit(0));
  EXPECT_EQ(codec_.EncryptionKey(), SaveCodec::DefaultEncryptionKey()) << "refused settings change nothing";
  EXPECT_EQ(codec_.IterationLimit(), 500);

  // The key holds a two-byte and a three-byte character, but each becomes one UTF-16 unit, so it
  // is accepted where the four-byte one above was not.
  ASSERT_TRUE(codec_.SetEncryptionKeyUtf8("Schl\xc3\xbcssel \xe2\x82\xac"));
  ASSERT_TRUE(codec_.SetIterationLimit(7));
  const SaveRoot root = std::vector<VehicleStore>{VehicleStore(5.0f)};
  const std::string stored = codec_.EncryptData(root);
  EXPECT_EQ(codec_.DecryptString(stored, DefaultRoot(Types::SavedData_VehicleData)), root);
  // The default codec must give different text for the same block, which shows that the new
  // settings reached the encoder.
  EXPECT_NE(stored, SaveCodec().EncryptData(root));
}

}  // namespace
