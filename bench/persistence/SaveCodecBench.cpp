// Encode and decode of a full Modes block (2 modes x 24 missions): the stored
// text the game writes at every mission start and end.
#include <benchmark/benchmark.h>

#include "persistence/NrbfReader.h"
#include "persistence/NrbfWriter.h"
#include "persistence/SaveCodec.h"
#include "persistence/StreamBuffer.h"

namespace {

// The values vary with the index so that the missions differ: mission 5 gets false, 35, 5, 41 and
// 1, and every third one from 0 gets true. The page is the mode's own index.
SaveRoot FullModes() {
  std::vector<ModeStore> modes(2);
  for (int m = 0; m < 2; ++m) {
    modes[m].LastViewedPage = m;
    for (int i = 0; i < 24; ++i) modes[m].Missions.emplace_back(i % 3 == 0, i * 7, i, i * 8 + 1, i % 4);
  }
  return modes;
}

void EncodeModes(benchmark::State& state) {
  const SaveCodec codec;
  const SaveRoot root = FullModes();
  // Declared outside the loop so that the size of the last encoding is still there for the
  // counter.
  std::string text;
  for (auto _ : state) {
    text = codec.EncryptData(root);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["stored_chars"] = static_cast<double>(text.size());
}
BENCHMARK(EncodeModes);

void DecodeModes(benchmark::State& state) {
  const SaveCodec codec;
  // Encoded once before timing, so the loop measures decoding only.
  const std::string text = codec.EncryptData(FullModes());
  const SaveRoot fallback = std::vector<ModeStore>{};
  for (auto _ : state) {
    SaveRoot root = codec.DecryptString(text, fallback);
    benchmark::DoNotOptimize(&root);
  }
}
BENCHMARK(DecodeModes);

// The binary stream alone, without the text steps.
void WriteStream(benchmark::State& state) {
  const SaveRoot root = FullModes();
  size_t bytes = 0;
  for (auto _ : state) {
    // A new buffer for each pass keeps the size to one write, and its allocation counts in the
    // time.
    StreamBuffer stream;
    NrbfWriter::Write(root, stream);
    bytes = stream.Size();
    benchmark::DoNotOptimize(stream.Buffer().data());
  }
  state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(WriteStream);

void ReadStream(benchmark::State& state) {
  StreamBuffer stream;
  NrbfWriter::Write(FullModes(), stream);
  std::string error;
  for (auto _ : state) {
    // Reads from the start of the same bytes on each pass, so the stream is written only once,
    // outside the timing.
    auto root = NrbfReader::Read(stream.Buffer().data(), stream.Buffer().size(), &error);
    benchmark::DoNotOptimize(&root);
  }
}
BENCHMARK(ReadStream);

}  // namespace
