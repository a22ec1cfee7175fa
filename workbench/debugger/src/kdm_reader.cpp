/*
 * Turns the bytes of a pipe into checked messages on a thread of its own. The thread loops in
 * ReadKdmMessages, taking a header and then a body from the source, until the source ends or a
 * message is refused. An eventfd shared by KdmReader and FdSource breaks a wait, so Stop can join
 * while the pipe is still open. The sink and the descriptor given to Start must outlive the
 * thread.
 */
#include "debugger/kdm_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// The pipe, read until it closes or the reader is told to stop.
class FdSource : public KdmByteSource {
 public:
  FdSource(int fd, int stopFd) : fd_(fd), stopFd_(stopFd) {}
  bool Read(std::uint8_t* out, std::size_t n) override {
    while (n > 0) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
      if (poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // What the pipe holds is read first; a stop ends a wait for more.
      if (!p[0].revents) return false;
      // A hang-up sets revents too; read then returns what is left and finally 0, which ends the
      // source. It may return fewer than n bytes, hence the loop.
      ssize_t k = read(fd_, out, n);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      out += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }

 private:
  int fd_, stopFd_;
};

std::string Format(const char* fmt, std::uint32_t a, std::uint32_t b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

}  // namespace

bool KdmMemorySource::Read(std::uint8_t* out, std::size_t n) {
  // at_ never passes the size, so the subtraction cannot wrap, while at_ + n could overflow. A
  // short remainder is left unread.
  if (bytes_.size() - at_ < n) return false;
  std::memcpy(out, bytes_.data() + at_, n);
  at_ += n;
  return true;
}

KdmRead ReadKdmMessage(KdmByteSource& in, KdmMessage& out, std::string& why) {
  std::uint8_t head[kdm::kHeaderBytes];
  if (!in.Read(head, sizeof head)) return KdmRead::End;
  kdm::Header h = kdm::ReadHeader(head);
  if (h.magic != kdm::kMagic) {
    why = "Bad magic in KDM message";
    return KdmRead::Failed;
  }
  // Checked before the allocation, so a wrong length cannot ask for a huge buffer.
  if (h.length > kdm::kMaxBody) {
    why = Format("KDM message of %u bytes, more than the %u a message may have", h.length, kdm::kMaxBody);
    return KdmRead::Failed;
  }
  out.type = h.type;
  out.length = h.length;
  out.body.reset(new std::uint8_t[h.length]);
  if (h.length > 0 && !in.Read(out.body.get(), h.length)) return KdmRead::End;
  // An unknown type skips the check and still counts as a message: its body has been read, so the
  // next header lines up.
  if (kdm::IsKnownType(h.type) && !kdm::CheckBody(h.type, out.Body(), why)) {
    why = Format("Malformed KDM message of type %u: ", h.type) + why;
    return KdmRead::Failed;
  }
  return KdmRead::Message;
}

void ReadKdmMessages(KdmByteSource& in, KdmSink& sink) {
  for (;;) {
    KdmMessage m;
    std::string why;
    switch (ReadKdmMessage(in, m, why)) {
      case KdmRead::End: return;
      case KdmRead::Failed: sink.Failed(std::move(why)); return;
      case KdmRead::Message:
        if (kdm::IsKnownType(m.type)) sink.Deliver(std::move(m));
        break;
    }
  }
}

KdmReader::KdmReader() = default;

KdmReader::~KdmReader() { Stop(); }

bool KdmReader::Start(int fd, KdmSink& sink) {
  // Ends any earlier reading, so one reader has at most one thread.
  Stop();
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (stopFd_ < 0) return false;
  try {
    thread_ = std::thread([fd, stop = stopFd_, &sink] {
      FdSource source(fd, stop);
      ReadKdmMessages(source, sink);
    });
  } catch (const std::system_error&) {
    close(stopFd_);
    stopFd_ = -1;
    return false;
  }
  return true;
}

// Must not be called from the sink's callbacks, which run on the thread being joined. The eventfd
// closes only after the join, because the thread polls it until then.
void KdmReader::Stop() {
  if (stopFd_ < 0) return;
  std::uint64_t one = 1;
  ssize_t written = write(stopFd_, &one, sizeof one);  // an eventfd's count takes one write of 1
  (void)written;
  if (thread_.joinable()) thread_.join();
  close(stopFd_);
  stopFd_ = -1;
}
