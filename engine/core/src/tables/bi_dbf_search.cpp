// Index searches of the tasks (db_first, db_key, db_next, db_prev) and the
// descriptor checks of the table builtins.
#include <climits>
#include <cstring>

#include "bi_args.h"
#include "bi_dbf_common.h"
#include "dbf_store.h"
#include "engine/builtins.h"
#include "engine/task.h"
#include "engine/task_slots.h"
#include "ntx_index.h"
#include "platform/text.h"

namespace {

// A search is a state that lasts across calls: db_first places the current task's cursor, and
// db_key, db_next and db_prev go on from it.
TaskSlots<NtxCursor> g_cursors;

NtxCursor* task_cursor() {
  if (!g_cursors.valid(g_cur_task_nr)) return nullptr;
  return &g_cursors[g_cur_task_nr];
}

// The task's cursor when it names an open index.
NtxCursor* live_cursor() {
  // The cursor keeps a slot number between calls, and the index may be closed meanwhile, so the
  // slot is looked up again on each use.
  NtxCursor* c = task_cursor();
  return c && c->slot >= 0 && ntx_slot(c->slot) ? c : nullptr;
}

std::size_t key_size(const NtxCursor& c) { return static_cast<std::size_t>(ntx_key_size(c.slot)); }

// Key and record number together name one index entry, which tells records with equal keys apart.
// The callers pass the cursor's own curKey.
void research(NtxCursor& c, const std::uint8_t* key, std::int32_t rec) {
  std::memmove(c.searchKey, key, key_size(c));
  c.searchRec = rec;
}

}  // namespace

bool checked_base(int bd, bool warnOther) {
  if (!dbf_base_of(bd)) {
    bi_error("173 Invalid base descriptor");
    return false;
  }
  if (warnOther && dbf_base_owner(bd) != g_cur_task_nr)
    bi_warning("372 This task does not own base descriptor");
  return true;
}

DbfRecord* checked_record(int rd) {
  DbfRecord* r = dbf_record_of(rd);
  if (!r) {
    bi_error("236 Invalid record descriptor");
    return nullptr;
  }
  if (dbf_record_owner(rd) != g_cur_task_nr) bi_warning("372 This task does not own record descriptor");
  return r;
}

// The record must be in use: a released one has base -1, which as a size_t lies far outside the
// table.
DbfBase* base_of_record(const DbfRecord& r) { return &g_dbf.bases[static_cast<std::size_t>(r.base)]; }

void bi_ret_ansi(const std::string& s) {
  std::u16string w = plat::AnsiToU16(s);
  bi_ret_strn(w.data(), w.size());
}

void search_setup(int tasks) { g_cursors.open(tasks > 0 ? tasks : 1); }
void search_teardown() { g_cursors.close(); }

void db_first_bi() {
  if (!checked_base(bi_int(0, 0), false)) return bi_ret_int(kDbBadBd);
  DbfBase& b = *dbf_base_of(bi_int(0, 0));
  int field = dbf_field_index(b, bi_arg_ansi(1));
  NtxCursor* c = task_cursor();
  // Field -1 (the status byte) and -2 (no such field) both stop here, before the number is used as
  // a subscript.
  if (field < 0 || b.fields[static_cast<std::size_t>(field)].index < 0 || !c) {
    bi_error("308 Not index field");
    return bi_ret_int(kDbBadField);
  }
  const DbfField& f = b.fields[static_cast<std::size_t>(field)];
  c->slot = f.index;
  std::string key = bi_arg_ansi_short(2);
  // The key is brought to the full field width, cut or filled with blanks: "AB" for a width of 5
  // becomes "AB" and three blanks.
  key.resize(static_cast<std::size_t>(f.width), ' ');
  std::memcpy(c->searchKey, key.data(), key.size());
  c->searchRec = bi_int(3, -1);
  if (ix_lock(c->slot) != 0) return bi_ret_int(kDbConflict);
  int r = ix_search(*c, false);
  ix_unlock(c->slot);
  if (r < 0) return bi_ret_int(kDbIndex);
  bi_ret_int(r == 1 ? c->curRec : 0);
}

void db_key_bi() {
  NtxCursor* c = live_cursor();
  if (!c || (c->state != kCurOn && c->state != kCurAhead)) return bi_ret_empty();
  // Trailing blanks are dropped down to one character, so an all-blank key gives a single blank
  // and not an empty string.
  std::string key(reinterpret_cast<const char*>(c->curKey), key_size(*c));
  while (key.size() > 1 && key.back() == ' ') key.pop_back();
  bi_ret_ansi(key);
}

void db_next_bi() {
  NtxCursor* c = live_cursor();
  if (!c || c->state == kCurPastEnd || c->state == kCurEmpty) return bi_ret_empty();
  // The cursor already stands on an entry not yet handed out, so that one is returned without
  // moving and the next call steps on.
  if (c->state == kCurAhead) {
    c->state = kCurOn;
    return bi_ret_int(c->curRec);
  }
  std::uint8_t prev[kNtxMaxKey + 1];
  std::memcpy(prev, c->curKey, key_size(*c));
  research(*c, c->curKey, c->curRec);
  int r = ix_search(*c, false);
  if (r >= 0) r = ix_next(*c);
  if (r < 0) return bi_ret_int(r);
  if (r == 0) return bi_ret_int(0);
  // A non-zero argument limits the walk to equal keys. The old key was copied first because the
  // step replaces curKey.
  if (bi_int(0, 0) != 0 && std::memcmp(prev, c->curKey, key_size(*c)) != 0) return bi_ret_int(0);
  bi_ret_int(c->curRec);
}

void db_prev_bi() {
  NtxCursor* c = live_cursor();
  if (!c) {
    bi_error("412 No search in progress");
    return bi_ret_int(-1);
  }
  if (c->state == kCurEmpty) return bi_ret_int(0);
  // From past the end, the search starts at the highest possible key and record number, so that
  // the step back reaches the last entry.
  if (c->state == kCurPastEnd) {
    std::memset(c->searchKey, 0xFF, key_size(*c));
    c->searchRec = INT32_MAX;
  } else {
    research(*c, c->curKey, c->curRec);
  }
  int r = ix_search(*c, false);
  if (r >= 0) r = ix_prev(*c);
  if (r < 0) return bi_ret_int(r);
  if (r == 0) return bi_ret_int(0);
  if (bi_int(0, 0) != 0 && std::memcmp(c->searchKey, c->curKey, key_size(*c)) != 0) return bi_ret_int(0);
  bi_ret_int(c->curRec);
}
