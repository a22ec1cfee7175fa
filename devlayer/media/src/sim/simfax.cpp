// The simulated fax line: sends queue their documents, receives take them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "inikeys/ini_keys.h"
#include "platform/path.h"
#include "simdevclasses.h"
#include "velim/errors.h"
#include "velim/handlefactory.h"
#include "velim/ovglobal.h"
#include "velim/streamlist.h"

namespace {

// Joins the fax devices of one process through a locked queue that serves as the telephone line.
// DoSend reads its documents into a SimFaxCall and appends it; TryReceive takes the oldest call,
// writes it to the receive stream and ends the receive. When the queue is empty, DoReceive starts
// a timer and OnTechTimer tries again every 50 ms until a call arrives or the device leaves the
// receiving state. The queue belongs to no one device, so closing or resetting a device leaves
// queued faxes in place.
#define SIMFAXSTORE() ErrStore("SimFax", __LINE__)
constexpr int kReceivePollMs = 50;
constexpr unsigned char kReceiveTimer = 0;
constexpr unsigned char kListenTimer = 1;

// The technology's handle: the device reads the streams itself.
class CSimFaxHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override { return true; }
  bool Close() override { return true; }
};

// Held only for the push or pop itself. File and stream work is done outside it, so that one
// device does not hold up the others.
std::mutex g_lineLock;
std::deque<SimFaxCall> g_line;

// The zero returned for a read past the end is also the end mark of the chain in TiffPages, so a
// file cut short simply ends the count. Bytes are widened before the shift because a plain int
// could overflow at 24 bits.
std::uint32_t Word32(const std::vector<unsigned char>& b, size_t at, bool big) {
  if (at + 4 > b.size()) return 0;
  return big ? (std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3])
             : (std::uint32_t{b[at + 3]} << 24 | std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 1]} << 8 | b[at]);
}

unsigned Word16(const std::vector<unsigned char>& b, size_t at, bool big) {
  if (at + 2 > b.size()) return 0;
  return big ? (unsigned{b[at]} << 8 | b[at + 1]) : (unsigned{b[at + 1]} << 8 | b[at]);
}

// Pages of a TIFF file: the length of its directory chain.
int TiffPages(const std::vector<unsigned char>& b) {
  if (b.size() < 8 || b[0] != b[1] || (b[0] != 'I' && b[0] != 'M')) return 0;
  const bool big = b[0] == 'M';
  int pages = 0;
  // A directory is a 2-byte entry count, 12 bytes an entry and the 4-byte offset of the next
  // directory. One at offset 8 with 10 entries has its link at 8 + 2 + 120 = 130. The limit of
  // 10000 ends a chain that loops back on itself.
  for (std::uint32_t at = Word32(b, 4, big); at != 0 && at + 2 <= b.size() && pages < 10000; ++pages)
    at = Word32(b, at + 2 + 12 * size_t{Word16(b, at, big)}, big);
  return pages;
}

// A regular file only: a FIFO named for a page would hold up the device.
bool ReadFile(const char* name, std::vector<unsigned char>* bytes) {
  std::string text;
  if (!plat::ReadWholeFile(name, text)) return false;
  bytes->assign(text.begin(), text.end());
  return true;
}

bool ReadStream(CStream& s, std::vector<unsigned char>* bytes) {
  unsigned char buf[4096];
  for (bool end = false; !end;) {
    long got = 0;
    if (!s.Read(buf, sizeof buf, sizeof buf, &got, &end)) return false;
    bytes->insert(bytes->end(), buf, buf + got);
    // An empty read ends the loop even without the end mark, so a stream with nothing more to give
    // cannot keep it spinning.
    if (got == 0) break;
  }
  return true;
}

}  // namespace

bool CSimFax::DoOpen() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }

bool CSimFax::DoClose() {
  KillTechTimer(kReceiveTimer);
  // Left running, this timer would report a completed listen on a closed device.
  KillTechTimer(kListenTimer);
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

bool CSimFax::DoReset() {
  KillTechTimer(kReceiveTimer);
  KillTechTimer(kListenTimer);
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSimFax::DoAbort() { return DoReset(); }

bool CSimFax::IsPollingSupported(bool* supported) { return *supported = false, true; }
bool CSimFax::DoSetHeaderText(const char* text) { return m_header = text, true; }
bool CSimFax::DoSetLocalId(const char* id) { return m_localId = id, true; }

bool CSimFax::DoGetRemoteId(char* buffer, int size, int* length) {
  return OvCopyString(m_remoteId.c_str(), buffer, size, length);
}

bool CSimFax::DoGetPageCount(int* count) { return *count = m_pages, true; }

bool CSimFax::GetStreamHandleFactory(CStreamHandleFactory** factory) {
  static TStreamHandleFactory<CSimFaxHandle> f;
  *factory = &f;
  return true;
}

// Every member of the document list; a TIFF member by its pages.
bool CSimFax::ReadDocuments(SimFaxCall& call) {
  CStream* docs = nullptr;
  long count = 0;
  if (!GetStream(&docs) || !docs->GetCount(&count)) return false;
  for (long i = 0; i < count; ++i) {
    CStream* member = nullptr;
    FILETYPE type = FILETYPE_Undefined;
    if (!docs->GetMember(i, &member) || !member->GetFileType(&type)) return false;
    std::vector<unsigned char> bytes;
    if (type != FILETYPE_TIFF) {
      if (!ReadStream(*member, &bytes)) return false;
      // Anything but a TIFF counts as one page, whatever its length.
      call.pages += 1;
    } else {
      char* name = nullptr;
      bool writing = false;
      if (!member->GetFileName(&name, &writing) || !ReadFile(name, &bytes))
        return SIMFAXSTORE(), Err(1, "Cannot read the TIFF document %s", name ? name : "");
      long start = 0, length = 0;
      member->GetStartPos(&start, UNITS_Pages);
      // With 5 pages, start 2 and length 2, 3 pages remain after the start and the length cuts
      // them to 2. A start past the end gives 0 rather than a negative count.
      int pages = std::max(0, TiffPages(bytes) - static_cast<int>(start));
      if (member->LengthSet() && member->GetLength(&length, UNITS_Pages))
        pages = std::min(pages, static_cast<int>(length));
      call.pages += pages;
    }
    call.bytes.insert(call.bytes.end(), bytes.begin(), bytes.end());
  }
  return true;
}

bool CSimFax::DoSend() {
  SimFaxCall call;
  call.senderId = m_localId;
  // A document that cannot be read ends the send before anything is queued or m_pages changes.
  if (!ReadDocuments(call)) return false;
  m_pages = call.pages;
  m_remoteId.clear();
  {
    std::lock_guard lock(g_lineLock);
    g_line.push_back(std::move(call));
  }
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSimFax::DoReceive() {
  m_pages = 0;
  m_remoteId.clear();
  return TryReceive() || SetTechTimer(kReceiveTimer, kReceivePollMs);
}

// Velim.INI [SimFax] ListenLaterMs: a listen completes that much later, as a
// board's routing may (0: at once).
bool CSimFax::DoListen(TECHTYPE, int) {
  const UINT later = static_cast<UINT>(ini_read(ini_key::SimFax_ListenLaterMs));
  if (later == 0) return OperationCompleteListen(true);
  // The completion must be marked as asynchronous before the timer that will deliver it is
  // started.
  return SetAsyncCompletion() && SetTechTimer(kListenTimer, later);
}

bool CSimFax::OnTechTimer(int timer) {
  // Timers repeat until killed, so this one is stopped first and the listen completes only once.
  if (timer == kListenTimer) return KillTechTimer(kListenTimer) && OperationCompleteListen(true);
  if (timer != kReceiveTimer) return CFaxDev::OnTechTimer(timer);
  // A fax taken now would leave the queue for a receive that is no longer going on.
  if (GetState() != DEVSTATE_Receiving) return KillTechTimer(kReceiveTimer);
  if (TryReceive()) KillTechTimer(kReceiveTimer);
  return true;
}

// Takes the oldest fax on the line into the receive stream; false while none.
bool CSimFax::TryReceive() {
  SimFaxCall call;
  {
    std::lock_guard lock(g_lineLock);
    if (g_line.empty()) return false;
    call = std::move(g_line.front());
    g_line.pop_front();
  }
  CStream* out = nullptr;
  long written = 0;
  bool ok = GetStream(&out) &&
            out->Write(call.bytes.data(), static_cast<long>(call.bytes.size()), &written) &&
            written == static_cast<long>(call.bytes.size());
  if (ok) {
    // Set before the state changes, so that whoever reacts to the idle state finds the results in
    // place.
    m_pages = call.pages;
    m_remoteId = call.senderId;
  } else {
    SIMFAXSTORE();
    Err(2, "Cannot write the received fax");
  }
  SetState(DEVSTATE_Idle, ok, __FILE__, __LINE__);
  // True after a failed write as well: the receive has ended with ok false, so polling has to
  // stop.
  return true;
}
