// The table builtins (db_*) and the module's start and stop steps.
#include <cstring>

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

int arg_int(int k) { return g_call.argc > k ? g_call.ints[k] : 0; }

void db_open_bi() {
  std::string name = arg_path(0);
  if (arg_int(1) != 0) {
    bi_error(arg_int(1) == 1 ? "040 Btrieve not supported" : "225 Invalid mode");
    return bi_ret_int(kDbBadArg);
  }
  int mode2 = arg_int(2);
  if (mode2 != 0 && mode2 != 1) {
    bi_error("225 Invalid open mode");
    return bi_ret_int(kDbBadArg);
  }
  if (name.size() >= 128) {
    bi_error("325 File name too long %s", name.c_str());
    return bi_ret_int(kDbBadArg);
  }
  bi_ret_int(dbf_open(name, mode2, g_cur_task_nr));
}

void db_close_bi() {
  if (!checked_base(arg_int(0), false)) return bi_ret_int(kDbBadBd);
  int r = dbf_close(arg_int(0), g_cur_task_nr);
  if (r == 1) return bi_ret_empty();
  bi_ret_int(r);
}

void db_get_bi() {
  if (g_call.argc != 2 && g_call.argc != 3) {
    bi_error("266 Must have 2 or 3 args");
    return bi_ret_int(kDbBadArg);
  }
  if (!checked_base(arg_int(0), true)) return bi_ret_int(kDbBadBd);
  bi_ret_int(dbf_get(arg_int(0), arg_int(1), arg_int(2), g_cur_task_nr));
}

void db_append_bi() {
  if (!checked_base(arg_int(0), true)) return bi_ret_int(kDbBadBd);
  bi_ret_int(dbf_append(arg_int(0), g_cur_task_nr));
}

void db_rls_bi() {
  int rd = arg_int(0);
  if (!dbf_record_of(rd)) {
    bi_error("236 Invalid record descriptor");
    return bi_ret_int(kDbBadRd);
  }
  if (dbf_record_owner(rd) != g_cur_task_nr) {
    bi_error("370 This task did not get record");
    return bi_ret_int(kDbBadRd);
  }
  bi_ret_int(dbf_release_record(rd));
}

void db_rlsall_bi() {
  dbf_release_task(g_cur_task_nr);
  bi_ret_int(0);
}

void db_fget_bi() {
  int rd = arg_int(0);
  DbfRecord* r = checked_record(rd);
  if (!r) return bi_ret_empty();
  DbfBase& b = *base_of_record(*r);
  int field = dbf_field_index(b, bi_arg_ansi(1));
  if (field < -1) {
    bi_error("210 Invalid field name/number");
    return bi_ret_empty();
  }
  bi_ret_ansi(dbf_field_text(*r, b, field));
}

void db_fput_bi() {
  int rd = arg_int(0);
  DbfRecord* r = checked_record(rd);
  if (!r) return bi_ret_int(kDbBadRd);
  int field = dbf_field_index(*base_of_record(*r), bi_arg_ansi(1));
  if (field < -1) {
    bi_error("210 Invalid field name/number");
    return bi_ret_int(kDbBadField);
  }
  int e = dbf_put_field(rd, field, bi_arg_ansi_short(2));
  if (e) return bi_ret_int(e);
  bi_ret_empty();
}

void db_nrecs_bi() {
  DbfBase* b = dbf_base_of(arg_int(0));
  if (!b) {
    bi_error("173 Invalid base descriptor");
    return bi_ret_int(kDbBadBd);
  }
  if (b->mode2 == 1) dbf_refresh_count(*b);
  bi_ret_int(static_cast<long>(b->recCount));
}

void db_nfields_bi() {
  DbfBase* b = dbf_base_of(arg_int(0));
  if (!b) {
    bi_error("173 Invalid base descriptor");
    return bi_ret_int(kDbBadBd);
  }
  bi_ret_int(b->fieldCount);
}

// The field of db_fname and db_fwidth, or null after reporting.
const DbfField* named_field(bool byNumber) {
  DbfBase* b = dbf_base_of(arg_int(0));
  if (!b) {
    bi_error("173 Invalid base descriptor");
    return nullptr;
  }
  int f = byNumber ? arg_int(1) : dbf_field_index(*b, bi_arg_ansi(1));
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
  DbfRecord* r = dbf_record_of(arg_int(0));
  if (!r) {
    bi_error("236 Invalid record descriptor");
    return bi_ret_empty();
  }
  bi_ret_int(static_cast<long>(r->recno));
}

void db_flock_bi() {
  if (!checked_base(arg_int(0), false)) return bi_ret_int(kDbBadBd);
  int r = dbf_flock(arg_int(0), arg_int(1) != 0);
  if (r == 1) return bi_ret_empty();
  bi_ret_int(r);
}

void db_ixopen_bi() {
  DbfBase* b = dbf_base_of(arg_int(0));
  if (!b) {
    bi_error("173 Invalid base descriptor");
    return bi_ret_int(kDbBadBd);
  }
  int field = dbf_field_index(*b, bi_arg_ansi(1));
  if (field < 0) {
    bi_error("210 Invalid field name/number");
    return bi_ret_int(kDbBadField);
  }
  bi_ret_int(dbf_ixopen(arg_int(0), field, arg_path(2)));
}

void db_commit_bi() {
  dbf_commit();
  bi_ret_empty();
}

int setting(const char* section, const char* key) { return settings_get_int(section, key) & 0xFFFF; }

void register_table_builtins() {
  const std::pair<const char*, BuiltinHandler> rows[] = {
      {"db_open", db_open_bi},       {"db_close", db_close_bi},   {"db_get", db_get_bi},
      {"db_append", db_append_bi},   {"db_rls", db_rls_bi},       {"db_rlsall", db_rlsall_bi},
      {"db_fget", db_fget_bi},       {"db_fput", db_fput_bi},     {"db_nrecs", db_nrecs_bi},
      {"db_nfields", db_nfields_bi}, {"db_fname", db_fname_bi},   {"db_fwidth", db_fwidth_bi},
      {"db_recnum", db_recnum_bi},   {"db_flock", db_flock_bi},   {"db_ixopen", db_ixopen_bi},
      {"db_commit", db_commit_bi},   {"db_first", db_first_bi},   {"db_key", db_key_bi},
      {"db_next", db_next_bi},       {"db_prev", db_prev_bi},
  };
  for (const auto& r : rows) bi_register_name(r.first, r.second);
}

bool g_started = false;

}  // namespace

bool BiDbOnPymStart() {
  DbfSettings d;
  d.maxBases = setting("DBF", "MaxBases");
  d.maxBaseHandles = setting("DBF", "MaxBaseHandles");
  d.maxFields = setting("DBF", "MaxFields");
  d.maxRecHandles = setting("DBF", "MaxRecHandles");
  d.maxRecBytes = setting("DBF", "MaxRecBytes");
  d.maxRecs = setting("DBF", "MaxRecs");
  d.allowUnsafe = settings_get_bool("DBF", "AllowUnsafe");
  NtxSettings x;
  x.maxOpen = setting("NTX", "MaxOpen");
  x.buffers = setting("NTX", "Buffers");
  x.clipper = setting("NTX", "Clipper") & 3;
  x.maxKey = setting("NTX", "MaxKey");
  if (x.maxOpen > 0 && (x.buffers < 3 || x.buffers > 32))
    return startup_error("589 Bad ix_cache value (3..32 OK)");
  if (x.maxOpen > 0 && (x.maxKey < 1 || x.maxKey > 127))
    return startup_error("590 illegal db_ixkey value");
  try {
    dbf_setup(d);
    ntx_setup(x);
    search_setup(setting("Task", "MaxCount"));
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
  register_table_builtins();
  runtime_add_release_hook(db_release_task);
  g_started = true;
  return true;
}

void BiDbOnPymStop() {
  if (!g_started) return;
  dbf_commit();
  search_teardown();
  ntx_teardown();
  dbf_teardown();
  g_started = false;
}
