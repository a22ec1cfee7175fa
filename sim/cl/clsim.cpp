// Call-logging library over the simulated board's event queue: a handle per
// monitored board pair (":P_<protocol>:M_HDLC:N_dtiB<n>:U_dtiB<u>"), the
// messages the scenario logs on it as CLEV_MESSAGE events, and the calls'
// transactions, open from a call's first message until released.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <iterator>
#include <set>
#include <string>

#include "sim/board_scenario.h"
#include "sim/calllog_scenario.h"
#include "sim/srl_scenario.h"
#include "vendor/calllog.h"

namespace {

// Keeps handles, messages and open transactions in one library object, and each entry point takes
// its mutex. simcl_message stores a message under a new key and posts an event carrying that key
// to the matching handle. The cl_Get functions take that event data back, look up the key and copy
// fields out. cl_ReleaseTransaction ends the cycle: it drops the transaction, its messages and its
// slot entry, so older events no longer resolve.
constexpr char kReleaseComplete[] = "RELEASE_COMPLETE";

struct Message {
  long transaction;
  int slot;
  std::string name, called, calling;
  int side;
};

// userBoard is what simcl_message matches on. transactionOfSlot ties a time slot to its open
// transaction, so later messages on the slot join the same call until it is released.
struct Handle {
  std::string openName;
  int userBoard = 0;
  void* attr = nullptr;
  std::map<int, long> transactionOfSlot;
};

struct Library {
  std::mutex lock;
  std::map<int, Handle> handles;
  std::map<int, std::string> attrs;  // set by the scenario
  std::map<uint32_t, Message> messages;
  std::set<long> transactions;
  // Names of functions told to fail, matched as exact text against the name each function passes
  // to Fails.
  std::set<std::string> failing;
  // Both counters keep running across simcl_reset, so a key from an event posted before the reset
  // does not match a message stored after it.
  uint32_t nextMessage = 1;
  long nextTransaction = 100;
};

// Built on first use; C++ makes that initialization thread-safe, so no lock is needed to get the
// reference, just to use what it holds.
Library& Lib() {
  static Library lib;
  return lib;
}

bool Fails(Library& lib, const char* function) { return lib.failing.count(function) != 0; }

// The message a read names through its event data.
const Message* Find(Library& lib, int dev, const CL_EVENTDATA* data) {
  // The caller must hold the lock and keep it while using the result, which points into the
  // messages map and dies with a release or reset.
  if (!data || !lib.handles.count(dev)) return nullptr;
  CL_MESSAGEDATA d;
  // Copies the bytes out instead of casting, so the caller's buffer needs no particular alignment.
  std::memcpy(&d, data, sizeof d);
  auto it = lib.messages.find(d.ulMessage);
  return it == lib.messages.end() ? nullptr : &it->second;
}

// Text that does not fit is cut and still terminated, and the result is still 0: "12345" into size
// 4 gives "123".
int CopyText(const std::string& text, char* out, int size) {
  if (!out || size <= 0) return -1;
  std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
  return 0;
}

}  // namespace

extern "C" {

// Both board numbers must parse, but just the user board is kept: a name with ":N_dtiB1" and
// ":U_dtiB2" yields a handle with userBoard 2. Nothing is opened until all checks have passed.
int cl_Open(long* dev, char* name, void* usrattr) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  int network = 0, user = 0;
  const char* at = name ? std::strstr(name, ":N_dtiB") : nullptr;
  const char* userAt = name ? std::strstr(name, ":U_dtiB") : nullptr;
  if (!dev || !at || !userAt || std::sscanf(at, ":N_dtiB%d", &network) != 1 ||
      std::sscanf(userAt, ":U_dtiB%d", &user) != 1 || Fails(lib, "cl_Open"))
    return -1;
  const long handle = simsrl_open_device(name);
  if (handle < 0) return -1;
  lib.handles[static_cast<int>(handle)] = Handle{name, user, usrattr, {}};
  *dev = handle;
  return 0;
}

int cl_Close(int dev) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  // Erasing the handle also drops its slot map, while its transactions stay in the library and are
  // still counted by simcl_open_transactions.
  if (!lib.handles.erase(dev)) return -1;
  simsrl_close_device(dev);
  return 0;
}

int cl_SetUsrAttr(int dev, void* usrattr) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  auto it = lib.handles.find(dev);
  if (it == lib.handles.end()) return -1;
  it->second.attr = usrattr;
  return 0;
}

int cl_GetUsrAttr(int dev, void** usrattr) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  if (!usrattr || Fails(lib, "cl_GetUsrAttr")) return -1;
  // An open handle's own attribute wins, even when it is null; the scenario's text is consulted
  // just for device numbers with no handle here.
  auto h = lib.handles.find(dev);
  if (h != lib.handles.end()) return *usrattr = h->second.attr, 0;
  // The caller gets a pointer into the library's own string, valid until the scenario changes or
  // erases that text or resets the library.
  auto it = lib.attrs.find(dev);
  if (it == lib.attrs.end()) return -1;
  *usrattr = it->second.data();
  return 0;
}

int cl_GetChannel(int dev, CL_EVENTDATA* data, char* channel, int size) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const Message* m = Find(lib, dev, data);
  if (!m || Fails(lib, "cl_GetChannel")) return -1;
  return CopyText(std::to_string(m->slot), channel, size);
}

int cl_GetTransactionDetails(int dev, long* transaction, CL_EVENTDATA* data, long* reference, int* stateIndex,
                             char* stateName, int size) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const Message* m = Find(lib, dev, data);
  if (!m || !transaction || Fails(lib, "cl_GetTransactionDetails")) return -1;
  *transaction = m->transaction;
  // The reference repeats the transaction number, the state index is 0 and the state name is the
  // message's name. These three outputs are optional, and a state name buffer that can't be filled
  // does not fail the call.
  if (reference) *reference = m->transaction;
  if (stateIndex) *stateIndex = 0;
  if (stateName) CopyText(m->name, stateName, size);
  return 0;
}

int cl_GetMessageDetails(int dev, long* message, CL_EVENTDATA* data, int* source, char* name, int nameSize,
                         char* text, int textSize) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const Message* m = Find(lib, dev, data);
  if (!m || Fails(lib, "cl_GetMessageDetails")) return -1;
  // Find returns the stored message without its key, so the key is read from the event data again
  // to serve as the message number.
  CL_MESSAGEDATA d;
  std::memcpy(&d, data, sizeof d);
  if (message) *message = static_cast<long>(d.ulMessage);
  if (source) *source = m->side;
  // The name buffer is required, unlike the other outputs, and message and source may already be
  // written when it is refused.
  if (CopyText(m->name, name, nameSize) != 0) return -1;
  if (text) CopyText(m->name + " on time slot " + std::to_string(m->slot), text, textSize);
  return 0;
}

int cl_GetCalled(int dev, CL_EVENTDATA* data, char* called, int size) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const Message* m = Find(lib, dev, data);
  if (!m || Fails(lib, "cl_GetCalled")) return -1;
  // A number the scenario gave as null was stored as empty text, so it reads back as an empty
  // string with result 0.
  return CopyText(m->called, called, size);
}

int cl_GetCalling(int dev, CL_EVENTDATA* data, char* calling, int size) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const Message* m = Find(lib, dev, data);
  if (!m || Fails(lib, "cl_GetCalling")) return -1;
  return CopyText(m->calling, calling, size);
}

int cl_ReleaseTransaction(int dev, long transaction) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  auto h = lib.handles.find(dev);
  // Erasing from the set doubles as the check that the transaction is open, so a second release of
  // the same number returns -1.
  if (h == lib.handles.end() || !lib.transactions.erase(transaction)) return -1;
  // Freeing the slot lets its next message start a new transaction flagged as first.
  for (auto it = h->second.transactionOfSlot.begin(); it != h->second.transactionOfSlot.end();)
    it = it->second == transaction ? h->second.transactionOfSlot.erase(it) : std::next(it);
  for (auto it = lib.messages.begin(); it != lib.messages.end();)
    it = it->second.transaction == transaction ? lib.messages.erase(it) : std::next(it);
  return 0;
}

// ---- scenario ----

void simcl_set_usrattr(int dev, const char* text) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  if (text)
    lib.attrs[dev] = text;
  else
    lib.attrs.erase(dev);
}

bool simcl_message(int userBoard, int slot, const char* name, int side, const char* called, const char* calling,
                   unsigned extraFlags) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  // The first handle found for the user board takes the message and the loop ends there; with no
  // such handle nothing is stored and the result is false.
  for (auto& [dev, h] : lib.handles) {
    if (h.userBoard != userBoard) continue;
    uint32_t flags = extraFlags;
    auto t = h.transactionOfSlot.find(slot);
    // The first message on a slot opens a transaction: on a fresh library slot 3 gets 100, its
    // next message reuses 100, and a first message on slot 4 gets 101.
    if (t == h.transactionOfSlot.end()) {
      t = h.transactionOfSlot.emplace(slot, lib.nextTransaction++).first;
      lib.transactions.insert(t->second);
      flags |= ECL_FIRST_MESSAGE;
    }
    const std::string text = name ? name : "";
    // This just flags the event. The transaction stays open until cl_ReleaseTransaction, and
    // further messages on the slot still join it.
    if (text == kReleaseComplete) flags |= ECL_LAST_MESSAGE;
    const uint32_t key = lib.nextMessage++;
    // Stored before the event is posted, so a reader woken by the event finds its key.
    lib.messages[key] = Message{t->second, slot, text, called ? called : "", calling ? calling : "", side};
    const CL_MESSAGEDATA data{flags, static_cast<uint32_t>(side), key};
    return simsrl_post(dev, CLEV_MESSAGE, &data, sizeof data);
  }
  return false;
}

void simcl_fail(const char* function, bool fail) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  if (fail)
    lib.failing.insert(function);
  else
    lib.failing.erase(function);
}

int simcl_open_transactions() {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  return static_cast<int>(lib.transactions.size());
}

int simcl_open_handles() {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  return static_cast<int>(lib.handles.size());
}

void simcl_reset() {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  lib.handles.clear();
  lib.attrs.clear();
  lib.messages.clear();
  lib.transactions.clear();
  lib.failing.clear();
}
}
