// The conversion: one second of input at a time through the block
// converter, the output cut or padded to the length fixed from the start.
#include "sndflcvt.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "block_converter.h"
#include "platform/crtfile.h"
#include "sound_files.h"

namespace sndcvt {

namespace {

// Larger blocks than this (a format of absurd rate or width) are refused
// rather than allocated.
constexpr int64_t kMaxBytesPerSecond = int64_t{1} << 24;

std::mutex& ConversionLock() {
  static std::mutex lock;
  return lock;
}

WaveFormat FillOutputFormat(const SndFlFormat& r) {
  WaveFormat f;
  f.tag = r.formatTag;
  f.channels = 1;
  f.rate = r.sampleRate;
  f.avgBytesPerSecond = r.sampleRate;
  f.blockAlign = 1;
  f.bits = r.bitsPerSample;
  return f;
}

// Stereo input is counted in frames: a block is one second of frames.
int64_t InputBytesPerSecond(const WaveFormat& in) {
  return int64_t{in.bits} * std::max(1, in.channels) * in.rate / 8;
}

class Conversion {
 public:
  Conversion(const SndFlFormat& out) : outRecord_(out), out_(FillOutputFormat(out)) {}

  int Run(const char* inputPath, SndFlFormat& inRecord, const char* outputPath) {
    int rc = OpenInputFile(inputPath, inRecord, input_, data_);
    if (rc != SNDFL_OK) return rc;
    if (inRecord.fileKind == SNDFL_WAVE_READ) {
      inRecord.formatTag = static_cast<int16_t>(data_.format.tag);
      inRecord.channels = static_cast<int16_t>(data_.format.channels);
      inRecord.bitsPerSample = static_cast<uint16_t>(data_.format.bits);
      inRecord.sampleRate = static_cast<int32_t>(data_.format.rate);
      inRecord.fileKind = SNDFL_WAVE_KNOWN;
    }
    inBps_ = InputBytesPerSecond(data_.format);
    const int64_t outBps = int64_t{outRecord_.bitsPerSample} * outRecord_.sampleRate / 8;
    if (inBps_ <= 0 || outBps <= 0 || inBps_ > kMaxBytesPerSecond || outBps > kMaxBytesPerSecond)
      return SNDFL_UNSUPPORTED;
    const int64_t blocks = data_.length > 0 ? data_.length / inBps_ : 0;
    const int64_t remainder = data_.length - blocks * inBps_;
    const double ratio = static_cast<double>(outBps) / static_cast<double>(inBps_);
    expected_ = static_cast<int64_t>(static_cast<double>(data_.length) * ratio + 0.5);
    rc = CreateOutputFile(outputPath, outRecord_, expected_, output_);
    if (rc != SNDFL_OK) return rc;
    return ConvertData(blocks, remainder);
  }

 private:
  int ConvertData(int64_t blocks, int64_t remainder) try {
    std::vector<uint8_t> buffer(inBps_);
    plat::crt::Seek(input_.fd(), static_cast<long>(data_.start), SEEK_SET);
    const int64_t frameBits = int64_t{data_.format.bits} * std::max(1, data_.format.channels);
    for (int64_t b = 0; b < blocks; ++b) {
      int rc = ConvertOne(buffer, inBps_, data_.format.rate);
      if (rc != SNDFL_OK) return rc;
      rc = WriteOutputBytes(output_.fd(), block_.bytes.data(), OutputBytes());
      if (rc != SNDFL_OK) return rc;
      written_ += OutputBytes();
    }
    if (remainder < 0) return SNDFL_NEGATIVE_LENGTH;
    if (remainder == 0) return SNDFL_OK;
    const int rc = ConvertOne(buffer, remainder, remainder * 8 / frameBits);
    if (rc != SNDFL_OK) return rc;
    return WriteTail();
  } catch (const std::bad_alloc&) {
    return SNDFL_NO_MEMORY;
  }

  int ConvertOne(std::vector<uint8_t>& buffer, int64_t bytes, int64_t frames) {
    const int rc = ReadInputBlock(input_.fd(), buffer.data(), bytes);
    if (rc != SNDFL_OK) return rc;
    return converter_.ConvertBlock(buffer.data(), frames, data_.format, out_, block_);
  }

  int64_t OutputBytes() const {
    return std::min<int64_t>(BytesOf(out_.bits, block_.values), static_cast<int64_t>(block_.bytes.size()));
  }

  // The last block, cut or padded to the expected length.
  int WriteTail() {
    const int64_t take = std::max<int64_t>(0, std::min(OutputBytes(), expected_ - written_));
    if (WriteOutputBytes(output_.fd(), block_.bytes.data(), take) != SNDFL_OK) return SNDFL_WRITE;
    written_ += take;
    if (written_ < expected_) {
      const std::vector<uint8_t> zeros(expected_ - written_);
      if (WriteOutputBytes(output_.fd(), zeros.data(), static_cast<int64_t>(zeros.size())) != SNDFL_OK)
        return SNDFL_WRITE;
    }
    return SNDFL_OK;
  }

  const SndFlFormat& outRecord_;
  const WaveFormat out_;
  FileHandle input_, output_;
  InputData data_;
  BlockConverter converter_;
  Block block_;
  int64_t inBps_ = 0;
  int64_t expected_ = 0;
  int64_t written_ = 0;
};

}  // namespace

}  // namespace sndcvt

extern "C" int SndFlCvt(const char* inputPath, SndFlFormat* input, const char* outputPath,
                        const SndFlFormat* output) {
  std::lock_guard hold(sndcvt::ConversionLock());
  if (!input || !output) return SNDFL_UNSUPPORTED;
  if (input->fileKind == SNDFL_WAVE_KNOWN) return SNDFL_INPUT_KIND;
  try {
    return sndcvt::Conversion(*output).Run(inputPath, *input, outputPath);
  } catch (const std::bad_alloc&) {
    return SNDFL_NO_MEMORY;
  }
}
