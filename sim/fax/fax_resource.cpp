// Fax sends and receives on a channel.
#include "fax/fax_resource.h"

#include <cstring>
#include <filesystem>

#include "board/board.h"
#include "platform/path.h"
#include "srl/event_queue.h"
#include "voice/channel.h"
#include "voice/file_io.h"

namespace simboard {
namespace {

constexpr int64_t kSetupMs = 1000;           // training before the first page
constexpr int64_t kWaitForSenderMs = 35000;  // a receive with nobody sending
// Counts characters without the closing zero.
constexpr size_t kTextLimit = 31;
constexpr size_t kUserHeader2Limit = 132;

size_t TextLimit(unsigned long id) { return id == FC_HDRUSER2 ? kUserHeader2Limit : kTextLimit; }
// Bounds the walk in Collect, so a table whose links form a loop still ends with an error.
constexpr int kMaxEntries = 256;

// The text of a raw or ASCII entry of the table.
bool ReadText(const DF_IOTT& e, std::string* out) {
  bool user = e.io_type & IO_UIO;
  if (user && !FaxUserIo().u_read) return false;
  // Only file entries are positioned; a user routine reads on from wherever it stands, and
  // io_offset is not used.
  if (!user && fileio::Seek(e.io_fhandle, e.io_offset, 0) != e.io_offset) return false;
  char buffer[4096];
  long left = e.io_length;
  for (;;) {
    // A negative length means read to the end, and it stays negative through the loop. A length of
    // 5000 asks for 4096 bytes, then 904, then stops at zero.
    long want = left < 0 ? static_cast<long>(sizeof buffer) : std::min<long>(left, sizeof buffer);
    if (want == 0) return true;
    long got = user ? FaxUserIo().u_read(e.io_fhandle, buffer, static_cast<unsigned>(want))
                    : fileio::Read(e.io_fhandle, buffer, static_cast<unsigned long>(want));
    if (got < 0) return false;
    // Data that ends before the stated length is accepted as it is.
    if (got == 0) return true;
    out->append(buffer, static_cast<size_t>(got));
    if (left > 0) left -= got;
  }
}

}  // namespace

DF_UIO& FaxUserIo() {
  static DF_UIO uio{};
  return uio;
}

// Tells only the direction of the current or last transfer; the caller checks Busy first to report
// an idle channel.
long FaxResource::State() const { return sending_ ? CS_SENDFAX : CS_RECVFAX; }

bool FaxResource::Collect(const DF_IOTT* iott, std::vector<FaxPage>* pages, std::string* why) {
  bool joinNext = false;
  int n = 0;
  for (const DF_IOTT* e = iott; e; ++n) {
    if (n == kMaxEntries) return *why = "the transfer table has no end", false;
    // Stored before the entry is read, so that after a read failure it points at the entry that
    // failed. It points into the caller's table and is valid only as long as that table is.
    lastEntry_ = e;
    if (e->io_datatype == DF_TIFF) {
      if (e->io_type & IO_UIO) return *why = "TIFF pages are read from files, not user routines", false;
      if (!ReadTiffPages(e->io_fhandle, e->io_offset, e->io_length, pages, why)) return false;
    } else if (e->io_datatype == DF_RAW || e->io_datatype == DF_ASCII) {
      std::string text;
      if (!ReadText(*e, &text)) return *why = "cannot read file handle " + std::to_string(e->io_fhandle), false;
      // Text and raw data travel as white pages that carry them in their description.
      std::string description = e->io_datatype == DF_ASCII ? text : "Group 3 data, " + std::to_string(text.size()) + " bytes";
      // An ASCII entry "A" marked DFC_MPG followed by "B" makes one page, "A\nB", which keeps the
      // resolution of the first entry. A TIFF entry neither joins the page before it nor lets the
      // next entry join its own.
      if (joinNext && !pages->empty()) pages->back().description += "\n" + description;
      else pages->push_back(FaxPage::Blank(description, e->io_resln == DF_RESHI));
    } else {
      return *why = "unknown data type " + std::to_string(e->io_datatype), false;
    }
    joinNext = e->io_phdcont == DFC_MPG && e->io_datatype != DF_TIFF;
    // Tested before moving on, so nothing after the last entry is touched. A linked entry with a
    // null io_nextp also ends the walk.
    if (e->io_type & IO_EOT) break;
    e = e->io_type & IO_LINK ? e->io_nextp : e + 1;
  }
  if (pages->empty()) return *why = "nothing to send", false;
  return true;
}

// Reads the whole table before anything starts, so a bad entry is reported by the return value and
// posts no event. A result of 0 means only that the transfer has started; End reports how it
// finished.
int FaxResource::Send(long h, const DF_IOTT* iott, unsigned long mode) {
  if (running_ || channel_.Busy()) return board_.devices().SetError(h, EFX_BUSY, "Channel busy"), -1;
  std::vector<FaxPage> pages;
  std::string why;
  if (!iott) return board_.devices().SetError(h, EFX_BADIOTT, "Invalid transfer table"), -1;
  if (!Collect(iott, &pages, &why)) return board_.devices().SetError(h, EFX_BADTIF, why), -1;
  pages_in_ = std::move(pages);
  Run(h, mode, true);
  return 0;
}

int FaxResource::Receive(long h, int fd, unsigned long mode) {
  if (running_ || channel_.Busy()) return board_.devices().SetError(h, EFX_BUSY, "Channel busy"), -1;
  DX_STAT st;
  if (fileio::FStat(fd, &st) != 0) return board_.devices().SetError(h, EFX_BADPARM, "Bad file handle"), -1;
  targetFd_ = fd;
  pages_in_.clear();
  if (!offered_.path.empty()) {
    std::string why;
    // An offered file that cannot be read leaves no pages, and Run then waits as if nobody were
    // sending.
    if (!ReadTiffFile(offered_.path, &pages_in_, &why)) pages_in_.clear();
  }
  Run(h, mode, false);
  return 0;
}

void FaxResource::Run(long h, unsigned long mode, bool sending) {
  running_ = true;
  sending_ = sending;
  handle_ = h;
  mode_ = mode;
  page_ = 0;
  pages_ = transferred_ = errorStatus_ = termMask_ = 0;
  board_.devices().SetError(h, 0, "No error");
  // Copied now because NextPage clears the offer at the end. A send leaves the identity from the
  // last receive alone.
  if (!sending) remoteId_ = pages_in_.empty() ? std::string() : offered_.remoteId;
  if (!sending && pages_in_.empty()) {
    timer_ = board_.After(kWaitForSenderMs, [this] { End(TFX_FAXERROR, EFX_NOFAX, "No fax received"); });
    return;
  }
  phaseD_ = !sending && offered_.poll ? DFS_POLL : DFS_EOP;
  // The first page alone decides the resolution reported for the whole transfer.
  fine_ = pages_in_.front().yres > 150;
  // One timer is pending at a time and timer_ holds it, which lets Stop cancel the transfer at any
  // stage. Three pages take kSetupMs plus three page times.
  timer_ = board_.After(kSetupMs, [this] {
    if (mode_ & DF_PHASEB) EventQueue::Get().Post(handle_, TFX_PHASEB);
    timer_ = board_.After(board_.settings().pageMs, [this] { NextPage(); });
  });
}

// Runs when a page's time is over, so the counters cover finished pages only. The file is written
// after the last page, which means a stopped transfer writes nothing.
void FaxResource::NextPage() {
  transferred_ += static_cast<long>(pages_in_[page_].bits.size());
  ++page_;
  pages_ = static_cast<long>(page_);
  if (mode_ & DF_PHASED) EventQueue::Get().Post(handle_, TFX_PHASED);
  if (page_ < pages_in_.size()) {
    timer_ = board_.After(board_.settings().pageMs, [this] { NextPage(); });
    return;
  }
  std::string why;
  if (sending_) {
    std::string dir = board_.FaxOutbox();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The number grows only with files written successfully, so a failed write leaves its number
    // for the next send.
    std::string path = plat::JoinPath(dir, channel_.Name() + "-" + std::to_string(sent_.size() + 1) + ".tif");
    if (!WriteTiffFile(path, pages_in_, &why)) return End(TFX_FAXERROR, EFX_DISKFULL, why);
    sent_.push_back(path);
    return End(TFX_FAXSEND, 0, {});
  }
  // An offer is used up by one complete receive, even if writing the file fails. A stopped receive
  // leaves it in place.
  offered_ = FaxDocument{};
  if (!WriteTiffPages(targetFd_, pages_in_, &why)) return End(TFX_FAXERROR, EFX_DISKFULL, why);
  End(TFX_FAXRECV, 0, {});
}

void FaxResource::CloseWhenDone(int fd) {
  if (running_) closeFd_ = fd;
  else fileio::Close(fd);
}

// The file is closed before the event is posted, so a program reacting to the event finds it
// complete. running_ is cleared before Notify because a synchronous caller waits for Busy to turn
// false.
void FaxResource::End(long event, long error, const std::string& text) {
  timer_ = 0;
  running_ = false;
  if (closeFd_ >= 0) fileio::Close(closeFd_), closeFd_ = -1;
  errorStatus_ = error;
  termMask_ = error ? 0 : 1;
  if (error) board_.devices().SetError(handle_, error, text);
  EventQueue::Get().Post(handle_, event);
  board_.Notify();
}

void FaxResource::Stop() {
  if (!running_) return;
  board_.Cancel(timer_);
  End(TFX_FAXERROR, EFX_STOPPED, "Stopped");
}

// Ends a transfer silently: unlike Stop, it posts no event and sets no error. Cancelling the timer
// keeps its callback from running on this object later.
void FaxResource::Abandon() {
  board_.Cancel(timer_);
  timer_ = 0;
  running_ = false;
  if (closeFd_ >= 0) fileio::Close(closeFd_), closeFd_ = -1;
}

int FaxResource::InitStat(long h, int direction) {
  if (direction != DF_RX && direction != DF_TX) return board_.devices().SetError(h, EFX_BADPARM, "Bad direction"), -1;
  pages_ = transferred_ = errorStatus_ = termMask_ = 0;
  return 0;
}

int FaxResource::LoadFont(long h, int font, unsigned long mode) {
  (void)font, (void)mode;
  // Captures the handle alone, not this object, so the event does not depend on the resource.
  board_.After(100, [h] { EventQueue::Get().Post(h, TFX_FONTLOADED); });
  return 0;
}

int FaxResource::GetParm(long h, unsigned long id, void* value) {
  if (!value) return board_.devices().SetError(h, EFX_BADPARM, "No place for the value"), -1;
  if (id & FC_TEXTPARM) {
    std::string text = id == FC_REMOTEID ? remoteId_ : texts_[id];
    const size_t limit = TextLimit(id);
    // Fills limit + 1 bytes whatever the text's length, as strncpy pads with zeros. The caller's
    // buffer therefore needs 32 bytes, or 133 for FC_HDRUSER2.
    std::strncpy(static_cast<char*>(value), text.c_str(), limit);
    static_cast<char*>(value)[limit] = 0;
  } else {
    // Numbers are passed as 32 bits. One that was never set reads as 0, and an unset text as
    // empty.
    auto v = static_cast<int32_t>(values_[id]);
    std::memcpy(value, &v, sizeof v);
  }
  return 0;
}

int FaxResource::SetParm(long h, unsigned long id, const void* value) {
  if (!value) return board_.devices().SetError(h, EFX_BADPARM, "No value"), -1;
  if (id & FC_TEXTPARM) {
    std::string text(static_cast<const char*>(value));
    // Too long a text is refused, not cut: 31 characters pass and 32 fail, except for FC_HDRUSER2.
    if (text.size() > TextLimit(id))
      return board_.devices().SetError(h, EFX_BADPARM, "Text longer than " + std::to_string(TextLimit(id)) + " characters"), -1;
    texts_[id] = text;
  } else {
    int32_t v;
    std::memcpy(&v, value, sizeof v);
    values_[id] = v;
  }
  return 0;
}

}  // namespace simboard
