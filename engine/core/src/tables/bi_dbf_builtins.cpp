// The table builtins (db_*) and the module's start and stop steps.
#include <cstring>

#include "bi_args.h"
#include "bi_dbf_common.h"
#include "dbf_table.h"
#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/start.h"
#include "engine/tables.h"
#include "engine/task.h"
#include "ntx_index.h"
#include "settings/settings.h"

namespace {

// Gives scripts the db_ functions on top of the table and index modules, and sets those modules up
// and takes them down. A builtin reads its arguments by position, checks them, and sets one result
// for the script: a number, a text or an empty value. The current task's number goes along where
// ownership counts. The start step checks the settings, then sets up the modules, and only then
// registers the builtins; the stop step takes the modules down in reverse order.
void db_open_bi() {
  std::string name = bi_arg_utf8(0);
  if (bi_int(1, 0) != 0) {
    bi_error(bi_int(1, 0) == 1 ? "040 Btrieve not supported" : "225 Invalid mode");
    return bi_ret_int(kDbBadArg);
  }
  int mode2 = bi_int(2, 0);
  if (mode2 != 0 && mode2 != 1) {
    bi_error("225 Invalid open mode");
    return bi_ret_int(kDbBadArg);
  }
  // The length is in UTF-8 bytes, not characters: 127 bytes pass, so a name with accented letters
  // reaches the limit sooner.
  if (name.size() >= 128) {
    bi_error("325 File name too long %s", name.c_str());
    return bi_ret_int(kDbBadArg);
  }
  bi_ret_int(dbf_open(name, mode2, g_cur_task_nr));
}

void db_close_bi() {
  if (!checked_base(bi_int(0, 0), false)) return bi_ret_int(kDbBadBd);
  int r = dbf_close(bi_int(0, 0), g_cur_task_nr);
  // A result of 1 reaches the script as an empty value, and any other as its number; db_flock_bi
  // does the same.
  if (r == 1) return bi_ret_empty();
  bi_ret_int(r);
}

void db_get_bi() {
  if (g_call.argc != 2 && g_call.argc != 3) {
    bi_error("266 Must have 2 or 3 args");
    return bi_ret_int(kDbBadArg);
  }
  if (!checked_base(bi_int(0, 0), true)) return bi_ret_int(kDbBadBd);
  // With two arguments the third is read as 0.
  bi_ret_int(dbf_get(bi_int(0, 0), bi_int(1, 0), bi_int(2, 0), g_cur_task_nr));
}

void db_append_bi() {
  if (!checked_base(bi_int(0, 0), true)) return bi_ret_int(kDbBadBd);
  bi_ret_int(dbf_append(bi_int(0, 0), g_cur_task_nr));
}

void db_rls_bi() {
  int rd = bi_int(0, 0);
  if (!dbf_record_of(rd)) {
    bi_error("236 Invalid record descriptor");
    return bi_ret_int(kDbBadRd);
  }
  // Only the task that got a record may release it. The owner is asked for after the descriptor is
  // known to name a record.
  if (dbf_record_owner(rd) != g_cur_task_nr) {
    bi_error("370 This task did not get record");
    return bi_ret_int(kDbBadRd);
  }
  bi_ret_int(dbf_release_record(rd));
}

void db_rlsall_bi() {
  // Needs no descriptor and no owner test, as it works by the current task's number and so leaves
  // other tasks' records alone.
  dbf_release_task(g_cur_task_nr);
  bi_ret_int(0);
}

void db_fget_bi() {
  int rd = bi_int(0, 0);
  DbfRecord* r = checked_record(rd);
  if (!r) return bi_ret_empty();
  // The base is reached through the record, so the null test above must come first.
  DbfBase& b = *base_of_record(*r);
  int field = dbf_field_index(b, bi_arg_ansi(1));
  // -1 is let through here and in db_fput_bi and goes on to the field functions; named_field and
  // db_ixopen_bi refuse every negative number.
  if (field < -1) {
    bi_error("210 Invalid field name/number");
    return bi_ret_empty();
  }
  bi_ret_ansi(dbf_field_text(*r, b, field));
}

void db_fput_bi() {
  int rd = bi_int(0, 0);
  DbfRecord* r = checked_record(rd);
  if (!r) return bi_ret_int(kDbBadRd);
  int field = dbf_field_index(*base_of_record(*r), bi_arg_ansi(1));
  if (field < -1) {
    bi_error("210 Invalid field name/number");
    return bi_ret_int(kDbBadField);
  }
  int e = dbf_put_field(rd, field, bi_arg_ansi_short(2));
  // A failed write gives its code, a successful one an empty value, so a script can tell them
  // apart by whether anything came back.
  if (e) return bi_ret_int(e);
  bi_ret_empty();
}

void db_nrecs_bi() {
  DbfBase* b = dbf_base_of(bi_int(0, 0));
  if (!b) {
    bi_error("173 Invalid base descriptor");
    return bi_ret_int(kDbBadBd);
  }
  // Only bases opened with mode2 1 have their count refreshed first; for the others the count
  // already held is the answer.
  if (b->mode2 == 1) dbf_refresh_count(*b);
  bi_ret_int(static_cast<long>(b->recCount));
}

void db_nfields_bi() {
  DbfBase* b = dbf_base_of(bi_int(0, 0));
  if (!b) {
    bi_error("173 Invalid base descriptor");
    return bi_ret_int(kDbBadBd);
  }
  bi_ret_int(b->fieldCount);
}

// The field of db_fname and db_fwidth, or null after reporting.
const DbfField* named_field(bool byNumber) {
  DbfBase* b = dbf_base_of(bi_int(0, 0));
  if (!b) {
    bi_error("173 Invalid base descriptor");
    return nullptr;
  }
  int f = byNumber ? bi_int(1, 0) : dbf_field_index(*b, bi_arg_ansi(1));
  if (f < 0 || f >= b->fieldCount) {
    bi_error("210 Invalid field name/number");
    return nullptr;
  }
  return &b->fields[static_cast<std::size_t>(f)];
}

void db_fname_bi() {
  const DbfField* f = named_field(true);
  if (!f) return bi_ret_empty();
  bi_ret_ansi(f->name);
}

void db_fwidth_bi() {
  const DbfField* f = named_field(false);
  if (!f) return bi_ret_empty();
  bi_ret_int(f->width);
}

void db_recnum_bi() {
  // No owner test here, unlike db_rls_bi: a task may ask for the number of a record that another
  // task got.
  DbfRecord* r = dbf_record_of(bi_int(0, 0));
  if (!r) {
    bi_error("236 Invalid record descriptor");
    return bi_ret_empty();
  }
  bi_ret_int(static_cast<long>(r->recno));
}

void db_flock_bi() {
  if (!checked_base(bi_int(0, 0), false)) return bi_ret_int(kDbBadBd);
  int r = dbf_flock(bi_int(0, 0), bi_int(1, 0) != 0);
  if (r == 1) return bi_ret_empty();
  bi_ret_int(r);
}

void db_ixopen_bi() {
  DbfBase* b = dbf_base_of(bi_int(0, 0));
  if (!b) {
    bi_error("173 Invalid base descriptor");
    return bi_ret_int(kDbBadBd);
  }
  int field = dbf_field_index(*b, bi_arg_ansi(1));
  if (field < 0) {
    bi_error("210 Invalid field name/number");
    return bi_ret_int(kDbBadField);
  }
  bi_ret_int(dbf_ixopen(bi_int(0, 0), field, bi_arg_utf8(2)));
}

void db_commit_bi() {
  dbf_commit();
  bi_ret_empty();
}

// Keeps the low 16 bits, so a limit is never negative: -1 becomes 65535, and 65536 becomes 0.
int setting(int row) { return setting_int(row) & 0xFFFF; }

void register_table_builtins() {
  bi_register({
      {Builtin::db_open, db_open_bi}, {Builtin::db_close, db_close_bi},
      {Builtin::db_get, db_get_bi}, {Builtin::db_append, db_append_bi},
      {Builtin::db_rls, db_rls_bi}, {Builtin::db_rlsall, db_rlsall_bi},
      {Builtin::db_fget, db_fget_bi}, {Builtin::db_fput, db_fput_bi},
      {Builtin::db_nrecs, db_nrecs_bi}, {Builtin::db_nfields, db_nfields_bi},
      {Builtin::db_fname, db_fname_bi}, {Builtin::db_fwidth, db_fwidth_bi},
      {Builtin::db_recnum, db_recnum_bi}, {Builtin::db_flock, db_flock_bi},
      {Builtin::db_ixopen, db_ixopen_bi}, {Builtin::db_commit, db_commit_bi},
      {Builtin::db_first, db_first_bi}, {Builtin::db_key, db_key_bi},
      {Builtin::db_next, db_next_bi}, {Builtin::db_prev, db_prev_bi},
  });
}

// Set as the last act of a successful start, so a stop without one, or a second stop, does
// nothing.
bool g_started = false;

}  // namespace

bool BiDbOnPymStart() {
  DbfSettings d;
  d.maxBases = setting(setting_row::DBF_MaxBases);
  d.maxBaseHandles = setting(setting_row::DBF_MaxBaseHandles);
  d.maxFields = setting(setting_row::DBF_MaxFields);
  d.maxRecHandles = setting(setting_row::DBF_MaxRecHandles);
  d.maxRecBytes = setting(setting_row::DBF_MaxRecBytes);
  d.maxRecs = setting(setting_row::DBF_MaxRecs);
  d.allowUnsafe = setting_bool(setting_row::DBF_AllowUnsafe);
  NtxSettings x;
  x.maxOpen = setting(setting_row::NTX_MaxOpen);
  x.buffers = setting(setting_row::NTX_Buffers);
  // Only the two lowest bits count: 5 is taken as 1.
  x.clipper = setting(setting_row::NTX_Clipper) & 3;
  x.maxKey = setting(setting_row::NTX_MaxKey);
  // The index limits matter only if indexes may be opened; with maxOpen 0 the values of buffers
  // and maxKey are not checked.
  if (x.maxOpen > 0 && (x.buffers < 3 || x.buffers > 32))
    return startup_error("589 Bad ix_cache value (3..32 OK)");
  if (x.maxOpen > 0 && (x.maxKey < 1 || x.maxKey > 127))
    return startup_error("590 illegal db_ixkey value");
  // The setups may throw when memory runs out; caught here, that becomes an ordinary failed step
  // instead of an exception leaving the start sequence.
  try {
    dbf_setup(d);
    ntx_setup(x);
    search_setup(setting(setting_row::Task_MaxCount));
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
  // Comes after the setups, so no builtin can be called before the modules it works on are ready.
  register_table_builtins();
  runtime_add_release_hook(db_release_task);
  g_started = true;
  return true;
}

void BiDbOnPymStop() {
  if (!g_started) return;
  // The commit needs the tables, so it comes before any teardown.
  dbf_commit();
  search_teardown();
  ntx_teardown();
  dbf_teardown();
  g_started = false;
}
