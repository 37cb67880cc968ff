// libFuzzer target: raw binary object stream bytes straight into the reader,
// which the stored-text target reaches only through valid Base64. A decoded
// block must write and read back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "persistence/NrbfReader.h"
#include "persistence/NrbfWriter.h"
#include "persistence/StreamBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  std::optional<SaveRoot> root = NrbfReader::Read(data, size, &error);
  if (!root) return 0;
  StreamBuffer first;
  NrbfWriter::Write(*root, first);
  std::optional<SaveRoot> again = NrbfReader::Read(first.Buffer().data(), first.Size(), &error);
  if (!again) std::abort();
  StreamBuffer second;
  NrbfWriter::Write(*again, second);
  if (first.Buffer() != second.Buffer()) std::abort();
  return 0;
}
