/*
 * Builds the digital-trunk and GlobalCall tables from the digital boards already in
 * board_tables(), and takes them down again at stop. The boards must therefore be opened before
 * either start step runs, and the tables do not follow later changes. GlobalCall boards and their
 * slots are indexed from 1 with element 0 unused, while the digital-trunk entries are indexed from
 * 0 like the boards they mirror. When a task ends, the release functions take it off the slot it
 * was using.
 */
#include "trunk_tables.h"

#include <cstdlib>
#include <cstring>

#include "board2_builtins.h"
#include "du_gc.h"
#include "du_trace.h"
#include "gc_builtins.h"
#include "gc_tables.h"

#include "engine/log.h"
#include "engine/start.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace {

constexpr int kMaxIeBytes = 271, kGcInfoBytes = 512, kBoardInfoBytes = 256, kCallInfoBytes = 264;

bool call_control(int type) { return type == kDtiIsdn || type == kDtiGlobalCall; }
// Station, "type 6" and conference boards have no GlobalCall side.
bool passed_over(int type) { return type == kDtiMsi || type == 6 || type == kDtiDcb; }

// Valid task numbers run from 0 to Task_MaxCount - 1; the release functions check this before they
// look the task up.
bool past_task_table(int task) { return task < 0 || task >= setting_int(setting_row::Task_MaxCount); }

// Needs g.channels set beforehand. The D channel and slots that are not open keep the default
// lineDev, which later code tests before it uses a slot.
void set_slots(const BoardTables& boards, int n, GcBoard& g, int ieBytes) {
  const DtiBoard& d = boards.digital[static_cast<std::size_t>(n - 1)];
  g.slots.assign(static_cast<std::size_t>(g.channels) + 1, GcSlot{});
  for (int c = 1; c <= g.channels; ++c) {
    GcSlot& s = g.slots[static_cast<std::size_t>(c)];
    s.board = n;
    // Only the last channel of a 24-channel board can be the D channel; a board with 30 slots gets
    // none marked here.
    if (c == 24 && g.channels == 24 && gc_has_dchannel(boards, n)) {
      s.dChannel = true;
      continue;
    }
    // Channels count from 1 but the board's handles from 0: channel 5 reads slots[4].
    int handle = d.slots[static_cast<std::size_t>(c - 1)];
    if (handle == -1) {
      log_printf("658 GetDIGSlotHandle(%d,%d)=%d\n", n, c, handle);
      continue;
    }
    s.lineDev = handle;
    if (ieBytes > 0) s.ie.assign(static_cast<std::size_t>(ieBytes), 0);
  }
}

}  // namespace

TrunkTables& trunk_tables() {
  static TrunkTables tables;
  return tables;
}

// Board 2 is governed by the environment variable HASD2. An ISDN board counts as having a D
// channel unless that variable says NO, so an unset variable means yes.
bool gc_has_dchannel(const BoardTables& boards, int board) {
  if (board < 1 || board > static_cast<int>(boards.digital.size())) return false;
  if (boards.digital[static_cast<std::size_t>(board - 1)].type != kDtiIsdn) return false;
  const char* v = std::getenv(("HASD" + std::to_string(board)).c_str());
  return !v || !plat::IEquals(v, "NO");
}

// With no ISDN or GlobalCall board the tables stay empty and the result is true. Once there is
// one, every other board must be of a passed-over type: types 10 and 3 together fail with "Bad
// type 3 GC board 2", while type 3 alone succeeds. A failure in the loop leaves the tables partly
// filled.
bool gc_build_tables(const BoardTables& boards, int ieBytes, TrunkTables* out, std::string* error) {
  out->gc.clear();
  out->gcInfo.clear();
  if (ieBytes > kMaxIeBytes) return *error = "MAXIE too large", false;
  bool any = false;
  for (const DtiBoard& d : boards.digital) any = any || call_control(d.type);
  if (!any) return true;
  out->gcInfo.assign(kGcInfoBytes, 0);
  out->gc.assign(boards.digital.size() + 1, GcBoard{});
  for (int n = 1; n <= static_cast<int>(boards.digital.size()); ++n) {
    const DtiBoard& d = boards.digital[static_cast<std::size_t>(n - 1)];
    GcBoard& g = out->gc[static_cast<std::size_t>(n)];
    g.type = d.type;
    // A board without a call-control side keeps its channel count and no slots.
    g.channels = static_cast<int>(d.slots.size());
    if (passed_over(d.type)) continue;
    if (!call_control(d.type)) return *error = "Bad type " + std::to_string(d.type) + " GC board " + std::to_string(n), false;
    g.handle = d.handle;
    g.info.assign(kBoardInfoBytes, 0);
    g.callInfo.assign(kCallInfoBytes, 0);
    set_slots(boards, n, g, ieBytes);
  }
  return true;
}

// The digital-trunk entries follow the digital boards the set-up opened:
// nobody waits on or uses any of them yet.
bool BiDtiOnPymStart() {
  // Clearing first keeps a repeated start from adding a second set of entries.
  TrunkTables& t = trunk_tables();
  t.dti.clear();
  for (const DtiBoard& d : board_tables().digital) t.dti.emplace_back().slots.resize(d.slots.size());
  register_dti_builtins();
  register_dcb_builtins();
  register_fax_builtins();
  register_msi_builtins();
  dti_enable_events();
  dcb_enable_events();
  fax_enable_events();
  return true;
}

bool BiGcOnPymStart() {
  std::string error;
  TrunkTables& t = trunk_tables();
  if (!gc_build_tables(board_tables(), setting_int(setting_row::R4_gcIEBytes), &t, &error))
    return startup_error("%s", error.c_str());
  // The call block is initialized once and then copied into each slot that has a line device.
  MAKECALL_BLK block;
  gc_init_call_block(&block);
  for (GcBoard& g : t.gc)
    for (GcSlot& s : g.slots)
      if (s.lineDev) s.block = block;
  register_gc_builtins();
  gc_enable_events();
  return true;
}

// A call still up on a slot is released before the tables go.
void BiGcOnPymStop() {
  TrunkTables& t = trunk_tables();
  for (GcBoard& g : t.gc)
    for (GcSlot& s : g.slots) {
      if (!call_control(g.type) || !s.lineDev || !s.crn) continue;
      // The table can hold both ISDN and GlobalCall boards, so the type is set anew before each
      // release.
      du_set_cc_board_type(g.type);
      du_gc_ReleaseCall(s.crn);
      s.crn = 0;
    }
  t.gc.clear();
  t.gcInfo.clear();
}

// The task stops being a waiter before its slot is freed. The search ends at the first slot it
// uses.
void dti_release_task(int task) {
  if (past_task_table(task)) return;
  if (const TaskContext* t = task_by_number(task)) dti_cancel_wait(t);
  for (DtiBoardEntry& b : trunk_tables().dti)
    for (DtiSlotEntry& s : b.slots)
      if (s.usingTask && s.usingTask->number == task) {
        s.usingTask = nullptr;
        return;
      }
}

// Frees the first matching slot and leaves any call on it alone; BiGcOnPymStop releases calls by
// crn, whether or not a task still uses the slot.
void gc_release_task(int task) {
  if (past_task_table(task)) return;
  for (GcBoard& g : trunk_tables().gc)
    for (GcSlot& s : g.slots)
      if (!s.dChannel && s.usingTask && s.usingTask->number == task) {
        s.usingTask = nullptr;
        return;
      }
}
