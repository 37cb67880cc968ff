/*
 * Chains the serializer and the text conversions into one stored string, and runs the same steps
 * backwards to load. Encode goes root, byte stream, Base64, scramble, URL escape; Decode undoes
 * these in reverse order and gives up at the first step that fails. Both directions read the same
 * key and iteration limit, so a text decodes only with the settings it was encoded with.
 * EncryptData and DecryptString wrap the two and turn a failure into a log line plus an empty text
 * or the default root.
 */
#include "persistence/SaveCodec.h"

#include <new>
#include <stdexcept>

#include "engine/core/Log.h"
#include "persistence/NrbfReader.h"
#include "persistence/NrbfWriter.h"
#include "persistence/StoredText.h"
#include "persistence/StreamBuffer.h"

const std::u16string& SaveCodec::DefaultEncryptionKey() {
  // Built on first use, so a codec constructed while another file's statics are being initialized
  // still gets a complete key.
  static const std::u16string key = u"Zp#8\u00A7Wd!3Kx@Fv";
  return key;
}

bool SaveCodec::SetEncryptionKey(const std::u16string& key) {
  if (key.empty()) return false;
  for (char16_t unit : key) {
    // Scrambling XORs the key with ASCII, which changes only the low 7 bits, so a unit outside
    // D800-DFFF stays outside it. A surrogate in the key would give lone surrogates, which
    // UrlEscape refuses.
    if (unit >= 0xD800 && unit <= 0xDFFF) return false;
  }
  key_ = key;
  return true;
}

bool SaveCodec::SetEncryptionKeyUtf8(const std::string& key) {
  std::u16string units;
  std::string error;
  return StoredText::Utf8ToUtf16(key, &units, &error) && SetEncryptionKey(units);
}

bool SaveCodec::SetIterationLimit(int32_t limit) {
  if (limit < 1) return false;
  iterationLimit_ = limit;
  return true;
}

bool SaveCodec::Encode(const SaveRoot& root, std::string* storedText, std::string* error, bool* base64Failed) const {
  storedText->clear();
  if (base64Failed) *base64Failed = false;
  StreamBuffer stream;
  try {
    NrbfWriter::Write(root, stream);
    // A failure up to here leaves *base64Failed false, which is how EncryptData picks its log
    // message.
    if (stream.Size() > maxStreamBytes_) {
      *error = "the block takes " + std::to_string(stream.Size()) + " bytes, more than the limit of " +
               std::to_string(maxStreamBytes_);
      return false;
    }
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  try {
    std::string base64 = StoredText::Base64Encode(stream.Buffer());
    std::u16string text(base64.begin(), base64.end());
    StoredText::Scramble(text, key_, iterationLimit_);
    if (!StoredText::UrlEscape(text, storedText, error)) {
      if (base64Failed) *base64Failed = true;
      return false;
    }
  } catch (const std::exception& e) {
    *error = e.what();
    if (base64Failed) *base64Failed = true;
    storedText->clear();
    return false;
  }
  return true;
}

std::string SaveCodec::EncryptData(const SaveRoot& sessionData) const {
  std::string text, error;
  bool base64Failed = false;
  if (Encode(sessionData, &text, &error, &base64Failed)) return text;
  if (base64Failed) {
    engine::Log::Error(
        "Current inventory is corrupted! It was not possible to convert the inventory to Base64 format! " + error);
  } else {
    engine::Log::Error("Save data serialization failed! Reason: " + error);
  }
  return "";
}

SaveCodec::Decoded SaveCodec::Decode(const std::string& storedText) const {
  Decoded result;
  // Checked before anything is allocated for the text. The status starts as Failed, so each early
  // return below only has to fill in the error.
  if (storedText.size() > kMaxStoredTextBytes) {
    result.error = "the stored text is " + std::to_string(storedText.size()) + " bytes long";
    return result;
  }
  std::u16string text;
  if (!StoredText::UrlUnescape(storedText, &text, &result.error)) return result;
  // XOR is its own inverse, and the length is the same as when encoding, so the same positions
  // meet the same key units again.
  StoredText::Scramble(text, key_, iterationLimit_);
  if (text.empty()) {
    result.status = DecodeStatus::Empty;
    return result;
  }
  std::string base64(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    // Must come before the narrowing cast: U+0141 would otherwise be cut to 0x41 and pass as the
    // valid character 'A'.
    if (text[i] > 0x7F) {
      result.error = "invalid Base64 character at " + std::to_string(i);
      return result;
    }
    base64[i] = static_cast<char>(text[i]);
  }
  std::vector<uint8_t> bytes;
  if (!StoredText::Base64Decode(base64, &bytes, &result.error)) return result;
  std::optional<SaveRoot> root = NrbfReader::Read(bytes.data(), bytes.size(), &result.error);
  if (!root) return result;
  result.root = std::move(*root);
  result.status = DecodeStatus::Decoded;
  return result;
}

SaveCodec::Decoded SaveCodec::Decode(const std::string& storedText, SaveDataManager::SaveDataTypes expected) const {
  Decoded result = Decode(storedText);
  if (result.status == DecodeStatus::Decoded && BlockOf(result.root) != expected) {
    // The foreign root stays in the result, so callers must look at the status before using it.
    result.status = DecodeStatus::Failed;
    result.error = std::string("the text holds the ") + BlockKey(BlockOf(result.root)) + " block, not " +
                   BlockKey(expected);
  }
  return result;
}

SaveRoot SaveCodec::DecryptString(const std::string& loadedRawData, const SaveRoot& defaultReturnVal,
                                  std::string* failure) const {
  if (failure) failure->clear();
  if (loadedRawData.empty()) return defaultReturnVal;
  Decoded decoded = Decode(loadedRawData, BlockOf(defaultReturnVal));
  switch (decoded.status) {
    case DecodeStatus::Decoded: return std::move(decoded.root);
    case DecodeStatus::Empty: return defaultReturnVal;
    case DecodeStatus::Failed: break;
  }
  engine::Log::Error("Load data serialization failed! Reason: " + decoded.error);
  if (failure) *failure = decoded.error;
  return defaultReturnVal;
}
