/*
 * Runs conference-board operations on a resource named by a packed id, and keeps the table of
 * digits collected from conference parties. The driver wrappers find the handle, make the call,
 * turn a failure into an engine code, trace it and return 0 or that code. In the digit table a
 * party is first watched, which claims an entry; arriving digits are then appended to it and wake
 * its waiting task, and other calls read or clear them by key.
 */
#include "du_digital.h"
#include "du_trace.h"
#include "du_xlat.h"
#include "engine/log.h"

namespace {

// The board is the low byte of an id and the resource the next one: 0x0201 is resource 2 on board
// 1.
constexpr int kIdBoardMask = 0xFF, kIdSlotShift = 8;

// The error is read from the handle the failed call used, so it must be asked for before another
// call on that handle.
int dcb_error(int handle) {
  long code = ATDV_LASTERR(handle);
  if (code == kDuDtiSystem) log_printf("System error %d\n", static_cast<int>(code));
  return udXlatMsiErr(static_cast<int>(code));
}

// The resource of 'id' on a conference board: 168 no such board, 167 no such resource.
template <class Call>
int on_resource(int id, Call call) {
  // The board's type is checked before the slot is looked up, so an id of another kind of board
  // gives 168 and its handle is never used.
  int board = id & kIdBoardMask, slot = (id >> kIdSlotShift) & kIdBoardMask;
  DtiBoard* b = duGetDtiBrdPtr(board);
  if (!b || b->type != kDtiDcb) return kDuNoBoard;
  int* h = duGetDtiSlotPtr(board, slot);
  if (!h) return kDuNoSlot;
  return call(*h) != 0 ? dcb_error(*h) : 0;
}

unsigned long addr(const void* p) { return reinterpret_cast<unsigned long>(p); }

bool digs_allocated() {
  if (!board_tables().dcbDigs.empty()) return true;
  log_printf("@F 999 DcbDig array is not allocated during init\n");
  return false;
}

// Resets the digits only; key, board, value and waiting task stay as they are.
void clear_entry(DcbDig& d) {
  d.count = 0;
  d.state = 0;
  d.digits.clear();
}

}  // namespace

int du_lrdcb_estconf(int id, MS_CDT* parties, int count, int attributes, int* confId) {
  int r = on_resource(id, [&](int h) { return dcb_estconf(h, parties, count, attributes, confId); });
  du_trace(r, "lrdcb_estconf(%d, 0x%lx, %d, %d, &ConfID)", id, addr(parties), count, attributes);
  return r;
}

int du_dcb_addtoconf(int id, int conf, MS_CDT* party) {
  int r = on_resource(id, [&](int h) { return dcb_addtoconf(h, conf, party); });
  du_trace(r, "du_dcb_addtoconf(%d, %d, 0x%lx)", id, conf, addr(party));
  return r;
}

int du_dcb_remfromconf(int id, int conf, MS_CDT* party) {
  int r = on_resource(id, [&](int h) { return dcb_remfromconf(h, conf, party); });
  du_trace(r, "du_dcb_remfromconf(%d, %d, 0x%lx)", id, conf, addr(party));
  return r;
}

int du_dcb_monconf(int id, int conf, long* slot) {
  int r = on_resource(id, [&](int h) { return dcb_monconf(h, conf, slot); });
  du_trace(r, "du_dcb_monconf(%d, %d, 0x%lx)", id, conf, addr(slot));
  return r;
}

int du_dcb_unmonconf(unsigned id, unsigned conf) {
  int r = on_resource(static_cast<int>(id), [&](int h) { return dcb_unmonconf(h, static_cast<int>(conf)); });
  du_trace(r, "du_dcb_unmonconf(%u, %u)", id, conf);
  return r;
}

int du_dcb_delconf(unsigned id, unsigned conf) {
  int r = on_resource(static_cast<int>(id), [&](int h) { return dcb_delconf(h, static_cast<int>(conf)); });
  du_trace(r, "du_dcb_delconf(%u, %u)", id, conf);
  return r;
}

int du_dcb_getcde(int id, int conf, MS_CDT* party) {
  int r = on_resource(id, [&](int h) { return dcb_getcde(h, conf, party); });
  du_trace(r, "du_dcb_getcde(%d, %d, 0x%lx)", id, conf, addr(party));
  return r;
}

int du_dcb_setcde(int id, int conf, MS_CDT* party) {
  int r = on_resource(id, [&](int h) { return dcb_setcde(h, conf, party); });
  du_trace(r, "du_dcb_setcde(%d, %d, 0x%lx)", id, conf, addr(party));
  return r;
}

int du_dcb_dsprescount(int id, int* count) {
  int r = on_resource(id, [&](int h) { return dcb_dsprescount(h, count); });
  du_trace(r, "du_dcb_dsprescount(%d, 0x%x)", id, static_cast<unsigned>(addr(count)));
  return r;
}

int du_lrdcb_gettalkers(int id, int conf, std::uint16_t* count, MS_CDT* list) {
  // The driver fills an int while the caller holds 16 bits, so the count passes through a local
  // and is stored only on success.
  int n = 0;
  int r = on_resource(id, [&](int h) { return dcb_gettalkers(h, conf, &n, list); });
  if (r == 0) *count = static_cast<std::uint16_t>(n);
  du_trace(r, "lrdcb_gettalkers(%d, %d, &count, &pCdt)", id, conf);
  return r;
}

int du_dcb_setdigitmsk(int id, int conf, unsigned mask, int action) {
  // This code stands when the digit table is empty; the driver is then not called, but the trace
  // is still written.
  int r = kDuNoDcbDig;
  if (digs_allocated())
    r = on_resource(id, [&](int h) { return dcb_setdigitmsk(h, conf, static_cast<unsigned short>(mask), action); });
  du_trace(r, "du_dcb_setdigitmsk(%d, %d, 0x%x, %d)", id, conf, mask, action);
  return r;
}

// Works on the board's own handle, not on a resource's, so 'board' is a plain board number and not
// a packed id.
int du_dcb_setbrdparm(int board, int parameter, void* value) {
  DtiBoard* b = duGetDtiBrdPtr(board);
  int r = !b || b->type != kDtiDcb ? kDuNoBoard
                                   : (dcb_setbrdparm(b->handle, parameter, value) != 0 ? dcb_error(b->handle) : 0);
  du_trace(r, "du_dcb_setbrdparm(%d, %d, &value)", board, parameter);
  return r;
}

int du_dcbdig_find(int key) {
  auto& digs = board_tables().dcbDigs;
  for (std::size_t n = 0; n < digs.size(); ++n)
    if (digs[n].key == key) return static_cast<int>(n);
  // Not -1, which is the key of a free entry; callers test for a negative value.
  return -2;
}

void dcb_watch_party(int board, int key, int value) {
  auto& digs = board_tables().dcbDigs;
  // A party already in the table keeps its entry and starts afresh; otherwise the first free one
  // is taken. With the table full nothing is recorded, and later calls with that key give
  // kDuNoDcbKey.
  int n = du_dcbdig_find(key);
  if (n < 0) n = du_dcbdig_find(-1);
  if (n < 0) return;
  DcbDig& d = digs[static_cast<std::size_t>(n)];
  d.key = key;
  d.board = board;
  d.value = value;
  clear_entry(d);
}

void dcb_unwatch_party(int board, int value) {
  for (DcbDig& d : board_tables().dcbDigs) {
    // A board of -1 matches the entries of all boards.
    if ((board != -1 && d.board != board) || d.value != value) continue;
    d.board = -1;
    d.value = 0;
    clear_entry(d);
    // The waiting task is given the entry's key, where arriving digits give it 0.
    if (TaskContext* t = d.waitingTask) dcb_resume_party(d.key, t);
  }
}

// Only notes the current task in the entry, one task at a time; the caller has to suspend it.
// Digits already stored do not change the result.
int dcb_wait_digits(int key) {
  if (!digs_allocated()) return kDuNoDcbDig;
  int n = du_dcbdig_find(key);
  if (n < 0) return kDuNoDcbKey;
  DcbDig& d = board_tables().dcbDigs[static_cast<std::size_t>(n)];
  if (d.waitingTask) return kDuAlreadyWaiting;
  d.waitingTask = g_cur_task;
  return 0;
}

int dcb_get_digits(int key, std::u16string* out) {
  if (!digs_allocated()) return kDuNoDcbDig;
  int n = du_dcbdig_find(key);
  if (n < 0) return kDuNoDcbKey;
  const DcbDig& d = board_tables().dcbDigs[static_cast<std::size_t>(n)];
  // State 1 gives the "no digits" code and leaves 'out' untouched. Reading does not empty the
  // entry; dcb_clear_digits does that.
  if (d.state == 1) return kDuNoDigits;
  *out = d.digits;
  return 0;
}

int dcb_clear_digits(int key) {
  if (!digs_allocated()) return kDuNoDcbDig;
  int n = du_dcbdig_find(key);
  if (n < 0) return kDuNoDcbKey;
  clear_entry(board_tables().dcbDigs[static_cast<std::size_t>(n)]);
  return 0;
}

// Frees the first entry that holds the task, without resuming it, and tells whether there was one.
bool dcb_clear_wait(const TaskContext* t) {
  for (DcbDig& d : board_tables().dcbDigs)
    if (d.waitingTask == t) {
      d.waitingTask = nullptr;
      return true;
    }
  return false;
}

void dcb_add_digits(int slot, int conf, const char* digits) {
  for (DcbDig& d : board_tables().dcbDigs) {
    // Free entries are passed over, and the first match takes the digits.
    if (d.board != slot || d.value != conf || d.key == -1) continue;
    for (const char* c = digits; *c; ++c) d.digits += static_cast<char16_t>(*c);
    // The count covers the whole text: "12" followed by "3" gives "123" and a count of 3.
    d.count = static_cast<int>(d.digits.size());
    d.state = 2;
    if (TaskContext* t = d.waitingTask) dcb_resume_party(0, t);
    return;
  }
}
