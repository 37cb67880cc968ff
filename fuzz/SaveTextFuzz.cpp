// libFuzzer target: a stored save text in, through the whole decode path
// (unescape, unscramble, Base64, stream reader). Whatever decodes must encode
// again to a text that decodes to the same block.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "persistence/SaveCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEchoToStderr(false), true);
  (void)quiet;
  static const SaveCodec codec;
  const std::string text(reinterpret_cast<const char*>(data), size);
  SaveCodec::Decoded decoded = codec.Decode(text);
  if (decoded.status != SaveCodec::DecodeStatus::Decoded) return 0;
  std::string once, twice, error;
  if (!codec.Encode(decoded.root, &once, &error)) return 0;  // too large to store is allowed
  SaveCodec::Decoded again = codec.Decode(once);
  if (again.status != SaveCodec::DecodeStatus::Decoded) std::abort();
  if (!codec.Encode(again.root, &twice, &error) || once != twice) std::abort();
  return 0;
}
