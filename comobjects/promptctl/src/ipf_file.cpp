/*
 * Edits an indexed prompt file in place, with each operation answering a result code that
 * IpfResultText turns into words. Open loads the header and all slots into memory; index checks
 * and lookups then use that copy, while audio and texts are read from disk on demand. An insert
 * appends the audio, writes the slot that points to it, then appends the text and writes the slot
 * again. Reads and slot writes name their file position, but the audio copy writes at the
 * descriptor's current one, so a seek to the end has to come before it.
 */
#include "ipf_file.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <new>

#include "platform/crtfile.h"
#include "platform/fdio.h"

namespace promptctl {

namespace {

namespace crt = plat::crt;

// Bounds the memory used for a copy, whatever the size of the prompt.
constexpr int64_t kCopyBlock = 16384;

// By result code.
const char* const kResultTexts[] = {
    "No error",
    "Already open, must close first",
    "Must open first",
    "Read error",
    "Cannot open",
    "Write error",
    "Create error",
    "Out of memory",
    "File is not a valid IPF",
    "Prompt number out of range",
    "Invalid parameter value",
    "File was opened read-only",
};

// True only if all bytes were read; a short read at the end of the file counts as failure, with
// the number of bytes left in got. pread does not move the file position, which CopyBytes depends
// on for its target.
bool ReadAt(int fd, int64_t offset, void* buffer, int64_t size, int64_t* got = nullptr) {
  const ssize_t n = pread(fd, buffer, static_cast<size_t>(size), offset);
  if (got) *got = n < 0 ? 0 : n;
  return n == size;
}

// Copies 'size' bytes from 'from' at 'offset' to the end of 'to', in blocks.
int CopyBytes(int from, int64_t offset, int to, int64_t size) {
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(kCopyBlock);
  } catch (const std::bad_alloc&) {
    return IPF_NO_MEMORY;
  }
  for (int64_t done = 0; done < size;) {
    // The last block may be shorter: 40000 bytes are copied as 16384, 16384 and 7232. A size of
    // zero skips the loop and succeeds.
    const int64_t n = std::min(kCopyBlock, size - done);
    if (!ReadAt(from, offset + done, buffer.data(), n)) return IPF_READ;
    if (plat::WriteFull(to, buffer.data(), static_cast<size_t>(n)) != n) return IPF_WRITE;
    done += n;
  }
  return IPF_OK;
}

}  // namespace

// The code is the index into the table, so the table's order has to follow the IpfResult values.
const char* IpfResultText(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kResultTexts))) return "Unknown error code";
  return kResultTexts[code];
}

int IpfFile::CreateEmpty(const std::string& path, int32_t prompts, int32_t rate) {
  if (open_) return IPF_ALREADY_OPEN;
  // Creates or empties the file before the prompt count is checked, so a refused count leaves an
  // empty file behind.
  const int fd = crt::SOpen(path.c_str(), crt::kCreat | crt::kTrunc | crt::kWrOnly | crt::kBinary,
                            crt::kDenyNone, crt::kPermRead | crt::kPermWrite);
  if (fd < 0) return IPF_CREATE;
  int rc = IPF_OK;
  if (prompts < 1 || prompts > kMaxPrompts) {
    rc = IPF_BAD_PARAMETER;
  } else {
    // Zero bytes stand for empty slots. For 3 prompts the directory takes 24 + 3 * 12 = 60 bytes,
    // header included.
    std::vector<uint8_t> bytes(ipf::DirectoryBytes(prompts), 0);
    ipf::Header h;
    h.maxPrompts = prompts;
    h.samplingRate = rate;
    // All slots count as used from the start, because Open loads as many as this word says.
    h.usedPrompts = prompts;
    h.bytesUsed = static_cast<int32_t>(bytes.size());
    ipf::EncodeHeader(h, bytes.data());
    if (plat::WriteFull(fd, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) rc = IPF_WRITE;
  }
  crt::Close(fd);
  return rc;
}

int IpfFile::Open(const std::string& path, bool readOnly) {
  if (open_) return IPF_ALREADY_OPEN;
  // A reader shares the file with other readers; an editor shuts out all others, as its copy of
  // the directory would not follow their changes.
  const int fd = readOnly ? crt::SOpen(path.c_str(), crt::kRdOnly | crt::kBinary, crt::kDenyWrite, 0)
                          : crt::SOpen(path.c_str(), crt::kRdWr | crt::kBinary, crt::kDenyAll, 0);
  if (fd < 0) return IPF_CANNOT_OPEN;
  uint8_t bytes[ipf::kHeaderSize];
  // Each failure after this point has to close the descriptor, which the object does not own yet.
  const auto fail = [fd](int rc) {
    crt::Close(fd);
    return rc;
  };
  if (!ReadAt(fd, 0, bytes, ipf::kHeaderSize)) return fail(IPF_READ);
  const ipf::Header h = ipf::DecodeHeader(bytes);
  const int64_t length = lseek(fd, 0, SEEK_END);
  // Checked before the count is used to allocate memory, and in 64 bits so that a large count
  // cannot overflow. 100 slots need 1200 bytes, so a 200-byte file is refused. The header's own
  // size is not counted; a file that lacks just that much fails in the read below.
  if (h.maxPrompts < 0 || h.usedPrompts < 0 || int64_t{ipf::kSlotSize} * h.usedPrompts > length)
    return fail(IPF_NOT_IPF);
  std::vector<uint8_t> slots;
  try {
    slots.resize(static_cast<size_t>(ipf::kSlotSize) * h.usedPrompts);
    directory_.resize(h.usedPrompts);
  } catch (const std::bad_alloc&) {
    return fail(IPF_NO_MEMORY);
  }
  if (!ReadAt(fd, ipf::kHeaderSize, slots.data(), static_cast<int64_t>(slots.size()))) {
    directory_.clear();
    return fail(IPF_READ);
  }
  for (int i = 0; i < h.usedPrompts; ++i) directory_[i] = ipf::DecodeSlot(&slots[ipf::kSlotSize * i]);
  // The object takes over the descriptor only after everything was read, so a failed Open leaves
  // it closed.
  fd_ = fd;
  path_ = path;
  header_ = h;
  readOnly_ = readOnly;
  open_ = true;
  return IPF_OK;
}

// May be called repeatedly, and the destructor relies on that. The members go back to their
// initial values, which callers can still query.
void IpfFile::Close() {
  if (fd_ >= 0) crt::Close(fd_);
  fd_ = -1;
  path_.clear();
  directory_.clear();
  header_ = ipf::Header{};
  readOnly_ = true;
  open_ = false;
}

int IpfFile::CheckIndex(int index) const {
  if (!open_) return IPF_NOT_OPEN;
  // The limit is the number of slots loaded, not the header's maximum.
  return index < 0 || index >= static_cast<int>(directory_.size()) ? IPF_OUT_OF_RANGE : IPF_OK;
}

// The order decides which error is reported: on a read-only file a bad index also answers
// IPF_READ_ONLY.
int IpfFile::CheckWritable(int index) const {
  if (!open_) return IPF_NOT_OPEN;
  if (readOnly_) return IPF_READ_ONLY;
  return CheckIndex(index);
}

int IpfFile::GetSlot(int index, ipf::Slot* slot) const {
  const int rc = CheckIndex(index);
  if (rc == IPF_OK) *slot = directory_[index];
  return rc;
}

// Offset 0 marks a prompt without a text, as the header lies there; the result is then an empty
// text and IPF_OK.
int IpfFile::GetText(int index, std::string* text) const {
  text->clear();
  const int rc = CheckIndex(index);
  if (rc != IPF_OK || directory_[index].commentOffset == 0) return rc;
  char buffer[kMaxTextBytes];
  int64_t got = 0;
  // The result is ignored because a text near the end of the file gives a short read; got tells
  // how much is valid.
  ReadAt(fd_, directory_[index].commentOffset, buffer, kMaxTextBytes, &got);
  // Ends at the first zero byte, or in place of the last byte read.
  const int64_t end = std::find(buffer, buffer + got, '\0') - buffer;
  // With 4096 bytes read and no zero among them, 4095 are kept. With nothing read, got - 1 would
  // be -1, hence the lower limit of 0.
  text->assign(buffer, end < got ? end : std::max<int64_t>(0, got - 1));
  return IPF_OK;
}

int IpfFile::WriteAt(int64_t offset, const void* bytes, int64_t size) {
  return pwrite(fd_, bytes, static_cast<size_t>(size), offset) == size ? IPF_OK : IPF_WRITE;
}

int IpfFile::WriteSlot(int index) {
  uint8_t bytes[ipf::kSlotSize];
  ipf::EncodeSlot(directory_[index], bytes);
  // SlotPosition counts prompts from 1: index 1 is prompt 2, at byte 24 + 12 = 36.
  return WriteAt(ipf::SlotPosition(index + 1), bytes, ipf::kSlotSize);
}

int IpfFile::DeletePrompt(int index) {
  const int rc = CheckWritable(index);
  if (rc != IPF_OK) return rc;
  const uint8_t zeros[ipf::kSlotSize] = {};
  // The copy in memory is cleared only after the disk write succeeded, so a failed delete leaves
  // the prompt listed.
  if (WriteAt(ipf::SlotPosition(index + 1), zeros, ipf::kSlotSize) != IPF_OK) return IPF_WRITE;
  directory_[index] = ipf::Slot{};
  return IPF_OK;
}

int IpfFile::SetPromptText(int index, const std::string* text) {
  int rc = CheckWritable(index);
  if (rc != IPF_OK) return rc;
  if (!text) return IPF_BAD_PARAMETER;
  const int64_t end = lseek(fd_, 0, SEEK_END);
  // The slot stores the offset in 32 bits.
  if (end < 0 || end > INT32_MAX) return IPF_WRITE;
  // Written before the slot points to it, so a failed write leaves the old text in use. The extra
  // byte is the closing zero that GetText looks for.
  if (WriteAt(end, text->c_str(), static_cast<int64_t>(text->size()) + 1) != IPF_OK) return IPF_WRITE;
  directory_[index].commentOffset = static_cast<int32_t>(end);
  return WriteSlot(index);
}

int IpfFile::InsertPrompt(int index, const std::string& source, const std::string* text) {
  int rc = CheckWritable(index);
  if (rc != IPF_OK) return rc;
  const int from = crt::SOpen(source.c_str(), crt::kRdOnly | crt::kBinary, crt::kDenyNone, 0);
  if (from < 0) return IPF_CANNOT_OPEN;
  const int64_t size = lseek(from, 0, SEEK_END);
  // Besides giving the offset, this moves the file position to the end, where CopyBytes will
  // write. Nothing in between may move it.
  const int64_t end = lseek(fd_, 0, SEEK_END);
  // Offsets and sizes are 32-bit in the file.
  if (size < 0 || end < 0 || end + size > INT32_MAX)
    rc = IPF_WRITE;
  else
    rc = CopyBytes(from, 0, fd_, size);
  crt::Close(from);
  if (rc != IPF_OK) return rc;
  // Reached only after the whole copy succeeded. In a new file of 4 prompts, 40000 bytes of audio
  // get offset 72, and the text follows at 40072.
  directory_[index].offset = static_cast<int32_t>(end);
  directory_[index].size = static_cast<int32_t>(size);
  rc = WriteSlot(index);
  return rc != IPF_OK ? rc : SetPromptText(index, text);
}

// Works on read-only files too. The target is emptied before the copy starts, and an empty slot,
// with size 0, gives an empty file.
int IpfFile::ExtractPrompt(int index, const std::string& target) const {
  int rc = CheckIndex(index);
  if (rc != IPF_OK) return rc;
  const int to = crt::SOpen(target.c_str(), crt::kCreat | crt::kTrunc | crt::kWrOnly | crt::kBinary,
                            crt::kDenyNone, crt::kPermRead | crt::kPermWrite);
  if (to < 0) return IPF_CREATE;
  rc = CopyBytes(fd_, directory_[index].offset, to, directory_[index].size);
  crt::Close(to);
  return rc;
}

int IpfFile::SetReserved(ReservedWord word, int32_t value) {
  if (!open_) return IPF_NOT_OPEN;
  if (readOnly_) return IPF_READ_ONLY;
  uint8_t bytes[ipf::kHeaderSize];
  ipf::Header h = header_;
  (word == kReserved1 ? h.reserved1 : h.reserved2) = value;
  ipf::EncodeHeader(h, bytes);
  // The enum value is also the word's byte offset, so it picks the same four bytes in the buffer
  // and in the file. The rest of the header on disk is not touched, and header_ changes only after
  // the write.
  if (WriteAt(word, bytes + word, sizeof(int32_t)) != IPF_OK) return IPF_WRITE;
  header_ = h;
  return IPF_OK;
}

}  // namespace promptctl
