/*
 * Streams float samples into a 16-bit PCM WAV file and parses PCM WAV files back into floats. The
 * writer goes from Open through repeated Append calls to Close; samplesWritten_ is the running
 * count from which Flush rebuilds the sizes in the header. A failed write sets failed_, after
 * which Append does nothing, and the flag outlives Close so a caller can ask afterwards. The
 * reader walks the file chunk by chunk, and both directions go through byte-wise helpers that fix
 * the little-endian order.
 */
#include "engine/audio/WavFile.h"

#include <cmath>
#include <cstring>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// A WAV the engine reads back is a capture: minutes of 48 kHz stereo floats.
constexpr size_t kMaxWavFileBytes = size_t{1} << 30;

void Put16(unsigned char* p, uint16_t v) {
  p[0] = v & 0xff;
  p[1] = v >> 8;
}
// Lowest byte first whatever the host's order: 48000 (0xBB80) becomes 80 BB 00 00.
void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xff;
}
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const unsigned char* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void MakeHeader(unsigned char* h, int channels, int rate, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8 leading bytes: 44 header bytes - 8 = 36, plus the data.
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, static_cast<uint16_t>(channels));
  Put32(h + 24, static_cast<uint32_t>(rate));
  // Bytes per second, then bytes per frame: 48 kHz stereo gives 192000 and 4.
  Put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
  Put16(h + 32, static_cast<uint16_t>(channels * 2));
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

int16_t ToInt16(float v) {
  // NaN fails both comparisons of the clamp below and would reach lround, whose result is then
  // unspecified.
  if (!(v == v)) v = 0.0f;  // NaN
  v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
  return static_cast<int16_t>(std::lround(v * 32767.0f));
}

}  // namespace

bool WavWriter::Open(const std::string& path, int channels, int sampleRate) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    Log::Error("Audio capture: cannot create \"" + path + "\"");
    return false;
  }
  path_ = path;
  channels_ = channels;
  sampleRate_ = sampleRate;
  samplesWritten_ = 0;
  failed_ = false;
  unsigned char header[44];
  // Sizes start at zero; writing the header now reserves its 44 bytes so that samples land behind
  // it.
  MakeHeader(header, channels, sampleRate, 0);
  std::fwrite(header, 1, sizeof header, file_);
  return true;
}

void WavWriter::Append(const float* samples, size_t count) {
  if (!file_ || failed_) return;
  // Converts through a fixed stack buffer, so a long mix needs no allocation: 10000 samples go out
  // as 4096, 4096 and 1808. The count is in samples, not frames.
  int16_t chunk[4096];
  while (count > 0) {
    size_t n = count < 4096 ? count : 4096;
    for (size_t i = 0; i < n; ++i) chunk[i] = ToInt16(samples[i]);
    if (std::fwrite(chunk, sizeof(int16_t), n, file_) != n) {
      Fail();
      return;
    }
    samplesWritten_ += static_cast<int64_t>(n);
    samples += n;
    count -= n;
  }
}

void WavWriter::Flush() {
  if (!file_) return;
  unsigned char header[44];
  MakeHeader(header, channels_, sampleRate_, static_cast<uint32_t>(samplesWritten_ * 2));
  // The append position is restored after the header is rewritten; otherwise the next Append would
  // overwrite the samples from byte 44 on.
  long end = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof header, file_);
  std::fseek(file_, end, SEEK_SET);
  // Buffered writes fail here (a full disk), not in fwrite.
  if (std::fflush(file_) != 0 || std::ferror(file_)) Fail();
}

void WavWriter::Fail() {
  if (failed_) return;
  Log::Error("Audio capture: writing \"" + path_ + "\" failed; the rest is not recorded");
  failed_ = true;
}

void WavWriter::Close() {
  if (!file_) return;
  // The final sizes must go in while the file is still open.
  Flush();
  if (std::fclose(file_) != 0) Fail();
  file_ = nullptr;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples, int channels, int sampleRate) {
  WavWriter w;
  if (!w.Open(path, channels, sampleRate)) return false;
  w.Append(samples.data(), samples.size());
  // Closed by hand rather than by the destructor, because flushing and closing can still fail and
  // Failed() must see that.
  w.Close();
  return !w.Failed();
}

std::optional<WavData> ReadWav(const std::string& path) {
  FileBytes file = ReadRegularFile(path, kMaxWavFileBytes);
  if (!file) {
    Log::Error("WAV \"" + path + "\": cannot read (it " + file.why + ")");
    return std::nullopt;
  }
  const std::vector<uint8_t>& bytes = file.bytes;
  auto fail = [&](const char* why) -> std::optional<WavData> {
    Log::Error("WAV \"" + path + "\": " + why);
    return std::nullopt;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a RIFF/WAVE file");
  int format = 0, channels = 0, rate = 0, bits = 0;
  const unsigned char* data = nullptr;
  size_t dataBytes = 0;
  for (size_t pos = 12; pos + 8 <= bytes.size();) {
    const unsigned char* chunk = bytes.data() + pos;
    size_t size = Get32(chunk + 4);
    size_t avail = bytes.size() - pos - 8;
    if (size > avail) size = avail;  // a capture cut short: take what is there
    // Tested after the size was cut to what is there, so 16 bytes guarantee that the reads up to
    // chunk + 23 stay inside the file.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      format = Get16(chunk + 8);
      channels = Get16(chunk + 10);
      rate = static_cast<int>(Get32(chunk + 12));
      bits = Get16(chunk + 22);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataBytes = size;
    }
    // Chunks are padded to even length: a 5-byte chunk advances by 8 + 5 + 1 = 14. Unknown chunks
    // are stepped over the same way.
    pos += 8 + size + (size & 1);
  }
  if (!data || channels < 1 || channels > 8 || rate <= 0) return fail("missing fmt or data chunk");
  WavData out;
  out.channels = channels;
  out.sampleRate = rate;
  if (format == 1 && bits == 16) {
    out.samples.resize(dataBytes / 2);
    for (size_t i = 0; i < out.samples.size(); ++i)
      out.samples[i] = static_cast<int16_t>(Get16(data + 2 * i)) / 32768.0f;
  } else if (format == 3 && bits == 32) {
    out.samples.resize(dataBytes / 4);
    for (size_t i = 0; i < out.samples.size(); ++i) {
      // Assembled byte by byte, then copied as bits, so neither the data's alignment nor the
      // host's byte order matters.
      uint32_t u = Get32(data + 4 * i);
      std::memcpy(&out.samples[i], &u, 4);
    }
  } else {
    return fail("only 16-bit integer and 32-bit float PCM are supported");
  }
  // Drops a partial last frame: 7 stereo samples become 6. The check above has already ruled out
  // zero channels.
  out.samples.resize(out.samples.size() - out.samples.size() % channels);
  return out;
}

}  // namespace engine
