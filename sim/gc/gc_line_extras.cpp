// Frames, IP values, user information and authentication of the simulated
// GlobalCall line devices, and what the library was started with.
#include "gc/gc_line_extras.h"

#include <cstddef>
#include <cstring>

#include "board/board.h"
#include "gc/gc_line.h"
#include "sim/gc_ip_scenario.h"
#include "vendor/gcip.h"

namespace simboard {
namespace {

// The bytes before an entry's value. sizeof would also count value_buf and padding, and the walk
// would lose its place.
constexpr size_t kEntryHeader = offsetof(GC_PARM_DATA, value_buf);

std::vector<GcAuthenticationRequest>& Authentications() {
  static std::vector<GcAuthenticationRequest> list;
  return list;
}

GcStartRecord& LastStart() {
  static GcStartRecord record;
  return record;
}

// Calls f(set, parm, value bytes) for each entry of the block.
template <class F>
void ForEachEntry(const GC_PARM_BLK* block, F f) {
  // A null block has no entries. Each step needs a whole header and then a whole value; the first
  // that does not fit ends the walk, and entries before it have already been passed on. With a
  // 5-byte header and 12 bytes of data, a 4-byte value ends at 9, and the 3 bytes left are not
  // read.
  if (!block) return;
  const uint8_t* at = block->parm_data_buf;
  const uint8_t* end = at + block->parm_data_size;
  while (at + kEntryHeader <= end) {
    GC_PARM_DATA entry;
    // Copied because entries follow each other without padding and may not be aligned for the
    // struct.
    std::memcpy(&entry, at, kEntryHeader);
    if (at + kEntryHeader + entry.value_size > end) return;
    f(entry.set_ID, entry.parm_ID, std::string(reinterpret_cast<const char*>(at + kEntryHeader), entry.value_size));
    at += kEntryHeader + entry.value_size;
  }
}

void AppendEntry(std::string& data, int set, int parm, const std::string& value) {
  GC_PARM_DATA entry{};
  entry.set_ID = static_cast<uint16_t>(set);
  entry.parm_ID = static_cast<uint16_t>(parm);
  entry.value_size = static_cast<uint8_t>(value.size());
  // Writes the layout ForEachEntry reads: the header without value_buf, then the value's bytes.
  data.append(reinterpret_cast<const char*>(&entry), kEntryHeader);
  data += value;
}

// A std::string must not be built from a null pointer, so null becomes empty.
std::string Text(const char* p) { return p ? std::string(p) : std::string(); }

}  // namespace

std::string GcBlockBytes(const GC_PARM_BLK* block) {
  if (!block) return {};
  // The size field comes first, then as many data bytes as it states; the unused rest of the block
  // is left out.
  return std::string(reinterpret_cast<const char*>(block), sizeof block->parm_data_size + block->parm_data_size);
}

std::string GcAnswerIpRequest(const GcLineExtras& extras, const GC_PARM_BLK* block) {
  std::string data;
  ForEachEntry(block, [&](int set, int parm, const std::string& value) {
    // An entry with a value is echoed. An empty one asks for the value GcSetRemoteIpValue stored
    // under the same set and parm, and is left out if there is none.
    if (!value.empty()) return AppendEntry(data, set, parm, value);
    auto it = extras.remoteIp.find({set, parm});
    if (it != extras.remoteIp.end()) AppendEntry(data, set, parm, it->second);
  });
  const auto size = static_cast<uint16_t>(data.size());
  // The leading size makes the result a parameter block; with no entries it is just two zero
  // bytes.
  return std::string(reinterpret_cast<const char*>(&size), sizeof size) + data;
}

void GcRecordStart(const GC_START_STRUCT* start) {
  GcStartRecord record;
  // The count carries over from the previous record; everything else starts afresh.
  record.starts = LastStart().starts + 1;
  record.withStructure = start != nullptr;
  for (int i = 0; start && i < start->num_cclibs; ++i) {
    const CCLIB_START_STRUCT& lib = start->cclib_list[i];
    record.libraries.push_back(Text(lib.cclib_name));
    // The data may be read as IPCCLIB_START_DATA for this library only, so the name decides before
    // the cast.
    if (record.libraries.back() != "GC_H3R_LIB" || !lib.cclib_data) continue;
    const auto* ip = static_cast<const IPCCLIB_START_DATA*>(lib.cclib_data);
    record.ipVersion = ip->version;
    record.ipDelimiter = ip->delimiter;
    // Bounded by the structure's own limit as well, in case num_boards is larger.
    for (int b = 0; b < ip->num_boards && b < IPCCLIB_MAX_BOARDS; ++b)
      record.ipBoards.emplace_back(reinterpret_cast<const char*>(ip->board_list) + b * IP_VIRTBOARD_SIZE,
                                   IP_VIRTBOARD_SIZE);
  }
  LastStart() = std::move(record);
}

void GcRecordAuthentication(int targetType, long targetId, const GC_PARM_BLK* block) {
  GcAuthenticationRequest request{targetType, targetId, 0, {}, {}, {}, {}};
  ForEachEntry(block, [&](int set, int parm, const std::string& value) {
    // The size must match exactly, as the bytes are copied over the whole struct below. If several
    // entries match, the last one wins.
    if (set != IPSET_CONFIG || (parm != 5 && parm != 6) || value.size() != sizeof(IP_AUTHENTICATION)) return;
    IP_AUTHENTICATION auth;
    std::memcpy(&auth, value.data(), sizeof auth);
    if (auth.header != IP_AUTHENTICATION_HEADER) return;
    request.parm = parm;
    // The texts are copied now, so the record does not depend on the caller's memory.
    request.realm = Text(auth.realm);
    request.identity = Text(auth.identity);
    request.userName = Text(auth.user_name);
    request.password = Text(auth.password);
  });
  // Stored even if no entry matched, then with parm 0 and empty texts.
  Authentications().push_back(std::move(request));
}

bool GcReceiveFrame(const std::string& device, const std::string& frame) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  if (!line || !line->IsOpen()) return false;
  // Stored before the event, so that gc_GetFrame finds it when the event is handled. One frame is
  // kept: the next replaces it, read or not.
  line->extras.frameIn = frame;
  return line->Inject(GCEV_L2FRAME, 0, nullptr, 0);
}

bool GcGiveBilling(const std::string& device, const std::string& charge) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  // A longer charge is refused and the earlier one stays.
  if (!line || charge.size() > 97) return false;
  line->extras.billing = charge;
  return true;
}

std::vector<std::string> GcSentFrames(const std::string& device) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  // Reading returns a copy and does not empty the list, so later calls return the same frames
  // again.
  return line ? line->extras.framesOut : std::vector<std::string>{};
}

std::string GcLastMakeCallBlock(const std::string& device) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  if (!line) return {};
  // Empty both for a call placed without a block and for an unknown device.
  const std::vector<uint8_t>& block = line->Seen().callBlock;
  return std::string(block.begin(), block.end());
}

bool GcSetRemoteIpValue(const std::string& device, int set, int parm, const std::string& value) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  if (!line) return false;
  // An empty value removes the entry, so GcAnswerIpRequest leaves it out instead of answering with
  // an empty one.
  if (value.empty())
    line->extras.remoteIp.erase({set, parm});
  else
    line->extras.remoteIp[{set, parm}] = value;
  return true;
}

std::vector<std::string> GcUserInfo(const std::string& device) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  return line ? line->extras.userInfo : std::vector<std::string>{};
}

std::vector<GcAuthenticationRequest> GcAuthentications() {
  BoardLock lock(Board::Mutex());
  // The copy is made before the lock is released, so the caller can read it without the lock.
  return Authentications();
}

GcStartRecord GcLastStart() {
  BoardLock lock(Board::Mutex());
  return LastStart();
}

}  // namespace simboard
