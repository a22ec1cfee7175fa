// Board-level devices of the GlobalCall library and the requests they take.
#include "gc/gc_board.h"

#include <strings.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>

#include "board/access.h"
#include "gc/gc_line.h"
#include "sim/gc_board_scenario.h"
#include "vendor/gcip.h"

namespace simboard {
namespace {

// Opens board devices, records the requests made on them and posts the answers the scenario has
// chosen. An open resolves the device name to a board and enters the handle in the shared State,
// whose map then decides what counts as a board device. A request is recorded first; the chosen
// outcome then refuses it or has Answer post an event kBoardAnswerMs later. The functions that
// take a Board rely on the caller's lock, while the scenario functions at the end take it
// themselves through Access.
constexpr int64_t kBoardAnswerMs = 20;

struct State {
  std::map<long, std::string> boards;  // open board devices by handle
  std::string config = "accept";
  std::string service = "id";
  std::vector<GcRequest> requests;
  // Both counters are raised before use, so the first number given out is 1 and a service id of 0
  // can mean none.
  long nextRequest = 0;
  unsigned long nextService = 0;
};

State& S() {
  static State state;
  return state;
}

// "briS12" with prefix "briS": 12; 0 when the name is not the prefix and a number.
int NumberAfter(const std::string& device, const char* prefix) {
  // The %c catches anything after the number: "dtiB1T1" fills both fields, sscanf answers 2, and
  // the name is refused as a board.
  const size_t n = std::strlen(prefix);
  int number = 0;
  char tail = 0;
  if (device.compare(0, n, prefix) != 0 || std::sscanf(device.c_str() + n, "%d%c", &number, &tail) != 1) return 0;
  return number;
}

// The board an open string names, as far as it opens that way: an IP board
// answers as "IP" always, and over H.323 unless it is reached through its
// media board only.
DtiBoardInfo* Named(Board& b, const std::string& device, const std::string& protocol) {
  if (int n = NumberAfter(device, "dtiB")) return b.DtiBoard(n);
  if (int n = NumberAfter(device, "briS")) return b.CallBoard(BoardKind::Bri, n);
  if (int n = NumberAfter(device, "dkB")) return b.CallBoard(BoardKind::Ss7, n);
  if (int n = NumberAfter(device, "ipmB")) {
    DtiBoardInfo* ip = b.CallBoard(BoardKind::Ip, n);
    return ip && ip->mediaPath ? ip : nullptr;
  }
  // "IP" must match whole, but "H323" is compared on four characters, so a suffix is allowed. An
  // empty protocol opens nothing here.
  if (int n = NumberAfter(device, "iptB")) {
    DtiBoardInfo* ip = b.CallBoard(BoardKind::Ip, n);
    if (!ip || !strcasecmp(protocol.c_str(), "IP")) return ip;
    return !ip->mediaPath && !strncasecmp(protocol.c_str(), "H323", 4) ? ip : nullptr;
  }
  return nullptr;
}

std::vector<GcParm> ParmsOf(const GC_PARM_BLK* block) {
  std::vector<GcParm> parms;
  if (!block) return parms;
  const size_t header = offsetof(GC_PARM_DATA, value_buf);
  const uint8_t* at = block->parm_data_buf;
  const uint8_t* end = at + block->parm_data_size;
  // The header must fit before value_size may be read, and the value must fit before it is copied.
  // A cut-off last entry ends the walk and the entries before it are kept.
  while (at + header <= end) {
    const auto* p = reinterpret_cast<const GC_PARM_DATA*>(at);
    if (at + header + p->value_size > end) break;
    parms.push_back({p->set_ID, p->parm_ID, std::vector<unsigned char>(p->value_buf, p->value_buf + p->value_size)});
    at += header + p->value_size;
  }
  return parms;
}

// A parameter block of the library's layout.
class BlockBuilder {
 public:
  BlockBuilder() : bytes_(2, 0) {}
  // Appends one entry and rewrites the leading length, which leaves out its own two bytes. A
  // 1-byte value on an empty block makes 8 bytes with length 6; a 4-byte value after it makes 17
  // with length 15. Entries can start at odd offsets, hence memcpy.
  BlockBuilder& Add(uint16_t set, uint16_t parm, const void* value, uint8_t size) {
    const size_t at = bytes_.size();
    bytes_.resize(at + offsetof(GC_PARM_DATA, value_buf) + size);
    std::memcpy(&bytes_[at], &set, 2);
    std::memcpy(&bytes_[at + 2], &parm, 2);
    bytes_[at + 4] = size;
    std::memcpy(&bytes_[at + 5], value, size);
    const auto used = static_cast<uint16_t>(bytes_.size() - 2);
    std::memcpy(bytes_.data(), &used, 2);
    return *this;
  }
  const std::vector<unsigned char>& Bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

void Record(Board& b, const char* function, long target, int type, const GC_PARM_BLK* block) {
  S().requests.push_back({function, b.devices().Name(target), type, ParmsOf(block)});
}

// Posts 'type' on 'handle' a moment later, while the device is still open.
void Answer(Board& b, long handle, unsigned long type, std::vector<unsigned char> ext = {}) {
  // The lambda owns a copy of 'ext', because the caller's buffer is gone when the timer fires. The
  // device may have been closed by then too.
  b.After(kBoardAnswerMs, [&b, handle, type, ext] {
    if (!b.devices().Find(handle)) return;
    GcPostEvent(b, handle, type, 0, nullptr, 0, ext.empty() ? nullptr : ext.data(), ext.size());
  });
}

}  // namespace

long GcOpenBoard(Board& board, const std::string& device, const std::string& protocol, const std::string& openString) {
  DtiBoardInfo* info = Named(board, device, protocol);
  if (!info) return -1;
  const long h = board.devices().Open(openString, DeviceKind::DtiBoard, info);
  if (h < 0) return -1;
  // The device table gets the short name in place of the open string, and Record later reports
  // that name.
  board.devices().SetName(h, device);
  S().boards[h] = device;
  return h;
}

bool GcIsBoard(long handle) { return S().boards.count(handle) != 0; }

bool GcCloseBoard(Board& board, long handle) {
  auto it = S().boards.find(handle);
  if (it == S().boards.end()) return false;
  // Tracing stops before the erase, as it needs the name held in the map entry.
  GcTraceBoard(it->second, handle, false);
  S().boards.erase(it);
  board.devices().Close(handle);
  return true;
}

bool GcTraceBoardDevice(long handle, bool on) {
  auto it = S().boards.find(handle);
  if (it == S().boards.end()) return false;
  GcTraceBoard(it->second, handle, on);
  return true;
}

int GcConfigure(Board& board, long target, int type, const GC_PARM_BLK* block, long* request) {
  if (!S().boards.count(target) && !GcLineByHandle(target)) return -1;
  // Recorded before the outcome is looked at, so refused requests show up in GcRequests as well.
  Record(board, "gc_SetConfigData", target, type, block);
  if (S().config == "refuse") return -1;
  if (request) *request = ++S().nextRequest;
  // The outcome "fail" still returns 0; the failure arrives as the event.
  Answer(board, target, S().config == "fail" ? GCEV_SETCONFIGDATA_FAIL : GCEV_SETCONFIGDATA);
  return 0;
}

int GcRequestService(Board& board, long target, int type, const GC_PARM_BLK* block, unsigned long* id) {
  if (!S().boards.count(target) || !id) return -1;
  Record(board, "gc_ReqService", target, type, block);
  const std::string& how = S().service;
  if (how == "refuse") return -1;
  const bool named = how == "id" || how == "bare";
  *id = named ? ++S().nextService : 0;
  if (how == "taskfail") return Answer(board, target, GCEV_TASKFAIL), 0;
  if (how == "bare") return Answer(board, target, GCEV_SERVICERESP), 0;
  const int32_t status = 0;
  // The block carries the id in four bytes, whatever the size of unsigned long. With an id the
  // response has three entries and 26 bytes, without one two entries and 17.
  const auto serviceId = static_cast<int32_t>(*id);
  BlockBuilder response;
  response.Add(IPSET_PROTOCOL, IPPARM_PROTOCOL_BITMASK, named ? &IP_PROTOCOL_WITH_SERVICEID : &IP_PROTOCOL_OTHER, 1);
  if (named) response.Add(IPSET_REG_INFO, IPPARM_REG_SERVICEID, &serviceId, 4);
  response.Add(IPSET_REG_INFO, IPPARM_REG_STATUS, &status, 4);
  Answer(board, target, GCEV_SERVICERESP, response.Bytes());
  return 0;
}

int GcBoardExtension(Board& board, long target, int type, const GC_PARM_BLK* block) {
  if (!S().boards.count(target)) return -1;
  Record(board, "gc_Extension", target, type, block);
  return 0;
}

// Clears the records, outcomes and counters; the handles are not closed in the board's device
// table here.
void GcBoardsReset() { S() = State{}; }

std::string GcConfigOutcome(const std::string& outcome) {
  Access a;
  if (outcome != "accept" && outcome != "fail" && outcome != "refuse") return "outcome must be accept, fail or refuse";
  S().config = outcome;
  return {};
}

std::string GcServiceOutcome(const std::string& outcome) {
  Access a;
  for (const char* known : {"id", "noid", "bare", "taskfail", "refuse"})
    if (outcome == known) return S().service = outcome, std::string();
  return "outcome must be id, noid, bare, taskfail or refuse";
}

std::vector<GcRequest> GcRequests() {
  Access a;
  return S().requests;
}

}  // namespace simboard
