// The stored form of a save block: the root serialized in the binary object
// format, the stream's whole working buffer Base64-encoded, scrambled with
// the encryption key and URL-escaped into one ASCII string for the preference
// store; and the way back. EncryptData and DecryptString are the save
// manager's two operations with their log lines; Encode and Decode are the
// same steps without logging, for tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "persistence/SaveRoot.h"

class SaveCodec {
 public:
  // 14 UTF-16 code units, one of them outside ASCII.
  static const std::u16string& DefaultEncryptionKey();
  static constexpr int32_t kDefaultIterationLimit = 500;
  // A block whose stream would exceed this is not written: longer stored
  // texts than the decoder accepts must never be produced.
  static constexpr size_t kDefaultMaxStreamBytes = size_t{1} << 20;
  static constexpr size_t kMaxStoredTextBytes = size_t{12} << 20;

  SaveCodec() = default;

  // The key may not be empty, and may not hold a surrogate code unit: a
  // scrambled character must stay one character through the UTF-8 step.
  // A refused key leaves the current one (returns false).
  bool SetEncryptionKey(const std::u16string& key);
  bool SetEncryptionKeyUtf8(const std::string& key);
  const std::u16string& EncryptionKey() const { return key_; }
  // At least 1 (it divides the text length).
  bool SetIterationLimit(int32_t limit);
  int32_t IterationLimit() const { return iterationLimit_; }
  void SetMaxStreamBytes(size_t bytes) { maxStreamBytes_ = bytes; }

  // The stored text of one root, or "" after logging why it failed.
  std::string EncryptData(const SaveRoot& sessionData) const;

  // The root decoded from a stored text, or `defaultReturnVal` when the text
  // is empty (the deserializer is not used then). A text that does not decode
  // or holds another block's root logs one line and also yields the default;
  // *failure then holds the reason, so the caller can keep the text aside.
  SaveRoot DecryptString(const std::string& loadedRawData, const SaveRoot& defaultReturnVal,
                         std::string* failure = nullptr) const;

  // Without logging. Encode: false and *error on failure; *base64Failed tells
  // the step (serialization or the text conversion).
  bool Encode(const SaveRoot& root, std::string* storedText, std::string* error, bool* base64Failed = nullptr) const;

  enum class DecodeStatus { Decoded, Empty, Failed };
  struct Decoded {
    DecodeStatus status = DecodeStatus::Failed;
    SaveRoot root;
    std::string error;
  };
  // `expected` set: a root of another block is a failure.
  Decoded Decode(const std::string& storedText) const;
  Decoded Decode(const std::string& storedText, SaveDataManager::SaveDataTypes expected) const;

 private:
  std::u16string key_ = DefaultEncryptionKey();
  int32_t iterationLimit_ = kDefaultIterationLimit;
  size_t maxStreamBytes_ = kDefaultMaxStreamBytes;
};
