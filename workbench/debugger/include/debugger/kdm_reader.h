// The workbench's end of the KDM pipe: a thread that reads whole messages
// and hands each, in the order read, to a sink that carries it to the user
// interface thread. A message the reader cannot take (bad magic, a body
// longer than kdm::kMaxBody, counts, offsets or texts outside the body)
// ends the reading with a text for the user instead of a read out of
// bounds; a pipe that closes, even in the middle of a message, ends it
// quietly. Messages of other types are read whole and dropped.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "debugwire/kdm.h"

struct KdmMessage {
  std::uint32_t type = 0;
  std::uint32_t length = 0;
  std::unique_ptr<std::uint8_t[]> body;  // 'length' bytes
  kdm::Body Body() const { return {body.get(), length}; }
};

// Called on the reader's thread.
class KdmSink {
 public:
  virtual ~KdmSink() = default;
  virtual void Deliver(KdmMessage message) = 0;
  // The reading ended on a message it could not take.
  virtual void Failed(std::string text) = 0;
};

// Bytes of the pipe: exactly n, or false (closed, failed or stopped).
class KdmByteSource {
 public:
  virtual ~KdmByteSource() = default;
  virtual bool Read(std::uint8_t* out, std::size_t n) = 0;
};

class KdmMemorySource : public KdmByteSource {
 public:
  explicit KdmMemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool Read(std::uint8_t* out, std::size_t n) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

enum class KdmRead { Message, End, Failed };
// One message; Failed with the text for the user in 'why'.
KdmRead ReadKdmMessage(KdmByteSource& in, KdmMessage& out, std::string& why);
// Reads messages until the source ends, giving the known ones to the sink.
void ReadKdmMessages(KdmByteSource& in, KdmSink& sink);

class KdmReader {
 public:
  KdmReader();
  ~KdmReader();
  KdmReader(const KdmReader&) = delete;
  KdmReader& operator=(const KdmReader&) = delete;
  // Reads 'fd' (which stays the caller's) on a new thread; false when the
  // thread cannot be made.
  bool Start(int fd, KdmSink& sink);
  // Ends the reading, done or not, and waits for the thread.
  void Stop();

 private:
  int stopFd_ = -1;
  std::thread thread_;
};
