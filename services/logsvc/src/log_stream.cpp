#include "log_stream.h"

#include "platform/fdio.h"
#include "platform/path.h"
#include "platform/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
constexpr char kByteOrderMark[] = "\xFF\xFE";
}

bool LogStream::Open(const std::string& path, bool append) {
  Close();
  // Appending always: a cut after a rollover moves the next write back with it.
  // Only a regular file: a FIFO in its place would hold up every client.
  int flags = O_WRONLY | O_CREAT | O_APPEND | (append ? 0 : O_TRUNC);
  int fd = plat::OpenRegularFile(path, flags, plat::kCallerDataFileMode);
  if (fd < 0) return false;
  fd_ = fd;
  if (unicode_ && Length() == 0 && !WriteBytes(std::string(kByteOrderMark, 2))) {
    int e = errno;
    Close();
    errno = e;
    return false;
  }
  return true;
}

void LogStream::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void LogStream::MoveTo(LogStream& other) {
  other.Close();
  other.fd_ = fd_;
  other.unicode_ = unicode_;
  fd_ = -1;
}

std::string LogStream::Encode(const std::u16string& text) const {
  if (unicode_) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    return bytes;
  }
  // A line feed that already follows a carriage return stays as it is.
  std::u16string lines;
  lines.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) lines += u'\r';
    lines += text[i];
  }
  return plat::U16ToAnsi(lines);
}

bool LogStream::Write(const std::u16string& text) { return fd_ >= 0 && WriteBytes(Encode(text)); }

bool LogStream::WriteBytes(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t LogStream::Length() const {
  struct stat st;
  return fd_ >= 0 && fstat(fd_, &st) == 0 ? st.st_size : -1;
}

bool LogStream::Truncate(std::int64_t length) { return fd_ >= 0 && ftruncate(fd_, length) == 0; }
