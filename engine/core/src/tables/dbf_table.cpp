// Table slots, descriptors, opening and closing.
#include "dbf_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bi_args.h"
#include "dbf_layout.h"
#include "dbf_lock.h"
#include "dbf_store.h"
#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/tables.h"
#include "ntx_index.h"
#include "platform/fdio.h"

// Descriptors point to base and record slots by number. A slot is free when its useCount is 0, a
// descriptor when its owner is negative, and several descriptors can share one slot.
DbfTables g_dbf;

namespace {

// Different spellings of one path come out equal, so dbf_open finds a table that is already open.
// A path that cannot be resolved is used as given.
std::string resolve(const std::string& name) {
  char buf[PATH_MAX];
  return realpath(name.c_str(), buf) ? std::string(buf) : name;
}

int free_desc(const GrownTable<DbfDesc>& v) {
  std::size_t i = v.first_free([](const DbfDesc& d) { return d.owner < 0; });
  return i < v.size() ? static_cast<int>(i) : -1;
}

// The owner of a descriptor, -1 when free (never made).
int desc_owner(const GrownTable<DbfDesc>& v, int n) {
  const DbfDesc* d = n >= 0 ? v.find(static_cast<std::size_t>(n)) : nullptr;
  return d ? d->owner : -1;
}

// The keys of field 'f' in every record of the table, deleted ones too.
bool table_keys(DbfBase& b, const DbfField& f, std::vector<std::uint8_t>& keys, std::vector<std::int32_t>& recs) {
  // The count comes from the file size and not from the header, so a record written just before a
  // stop is included.
  dbf_refresh_count(b);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(b.recLen));
  for (std::uint32_t n = 1; n <= b.recCount; ++n) {
    off_t at = b.headerLen + static_cast<off_t>(n - 1) * b.recLen;
    if (pread(b.fd, rec.data(), rec.size(), at) != static_cast<ssize_t>(rec.size())) return false;
    // Keys lie end to end in record order, matching 'recs': with a width of 10, the key of record
    // 3 starts at byte 20.
    keys.insert(keys.end(), rec.begin() + f.offset, rec.begin() + f.offset + f.width);
    recs.push_back(static_cast<std::int32_t>(n));
  }
  return true;
}

// An index still marked as changing when no writer holds it was left so by
// a process that ended between changing it and its table: it is built
// again from the table. One whose writer is at work is left to it. An
// append stopped after writing its record and before the header's count
// leaves the count one short: it is set from the records the index now
// names, so that the header agrees with both. The mark goes only once the
// index built again is on disk.
int repair_index(DbfBase& b, const DbfField& f, int slot, const std::string& path) {
  if (!ix_marked(slot)) return 0;
  if (ix_lock(slot) != 0) return 0;
  int result = 0;
  // The mark is tested again under the lock, because its writer may have finished, or another
  // process repaired the index, since the first test.
  if (ix_marked(slot)) {
    bi_warning("Index %s may not agree with its table: it is built again", path.c_str());
    std::vector<std::uint8_t> keys;
    std::vector<std::int32_t> recs;
    // Each step runs only if the one before it succeeded, so a failure anywhere leaves the mark
    // on. dbf_write_count stores the count that table_keys has just set.
    if (!table_keys(b, f, keys, recs) || ix_reset(slot) != 0 ||
        ix_build(slot, keys.data(), recs.data(), recs.size()) != 1 || !dbf_write_count(b) ||
        ix_flush(slot) != 0 || ix_mark_changing(slot, false) != 0) {
      log_errorf("Index %s could not be built again", path.c_str());
      result = kDbIndex;
    }
  }
  ix_unlock(slot);
  return result;
}

int open_index(DbfBase& b, DbfField& f, const std::string& path) {
  if (path.size() >= 128) {
    log_errorf("382 Too long: %s", path.c_str());
    return kDbIndex;
  }
  int slot = ntx_ready() ? ntx_free_slot() : -1;
  if (slot < 0) {
    log_errorf("289 No free index file slots (db_ixnum)");
    return kDbIndex;
  }
  if (ix_open(path, b.mode2 == 1, slot) != 0) return kDbIndex;
  // Keys are copied in and out by the field's width, so an index with another key size would be
  // read or written at the wrong length.
  if (ntx_key_size(slot) != f.width) {
    log_errorf("026 Bad magic index %s", path.c_str());
    ix_close(slot);
    return kDbIndex;
  }
  if (repair_index(b, f, slot, path) != 0) {
    ix_close(slot);
    return kDbIndex;
  }
  // Set only once the index is accepted. On the failures above the slot is closed here and f.index
  // stays -1, so close_table does not close it a second time.
  f.index = slot;
  return 0;
}

// Expects an open file. The lock from open_lock is not released by name: closing the file drops
// it. The reset at the end sets the slot back to its initial state for the next table.
void close_table(DbfBase& b) {
  for (auto& f : b.fields) {
    if (f.index >= 0) ix_close(f.index);
    f.index = -1;
  }
  if (b.headerLocked) range_unlock(b.fd, kLockBase, 1);
  if (b.fileLocked) range_unlock(b.fd, kLockBase, kLockBase);
  close(b.fd);
  b = DbfBase();
}

// Takes one field descriptor; false for a descriptor the record cannot hold.
bool parse_field(const DbfDescriptor& d, int offset, int recLen, DbfField& f, bool& blank) {
  // Trailing blanks are cut from the name, and a name with nothing left becomes "?". The result
  // tells whether the field ends inside the record: offset 21 with width 10 needs a record of at
  // least 31 bytes.
  int n = static_cast<int>(std::strlen(d.name));
  while (n > 0 && d.name[n - 1] == ' ') --n;
  blank = n == 0;
  if (blank) {
    f.name[0] = '?';
    n = 1;
  } else {
    std::memcpy(f.name, d.name, static_cast<std::size_t>(n));
  }
  f.name[n] = 0;
  f.type = static_cast<char>(d.type);
  f.width = d.width;
  f.decimals = d.decimals;
  f.offset = offset;
  f.index = -1;
  return offset + f.width <= recLen;
}

int read_structure(DbfBase& b, const std::string& name) {
  std::uint8_t h[kDbfHeaderSize];
  if (pread(b.fd, h, kDbfHeaderSize, 0) != kDbfHeaderSize) {
    log_errorf("078 Error %d reading header", errno ? errno : 1);
    return kDbFile;
  }
  DbfHeaderInfo info = dbf_decode_header(h);
  b.headerLen = info.headerLen;
  b.recLen = info.recLen;
  // Only the low four bits of the version count, so 0x83 is accepted as well as 0x03.
  if ((info.version & 0x0F) != 3 || b.headerLen < kDbfHeaderSize) {
    log_errorf("156 Invalid .DBF file");
    return kDbNotDbf;
  }
  // Zero is refused because dbf_refresh_count divides by the record length, and the upper limit is
  // the size of the record buffers.
  if (b.recLen == 0 || b.recLen > g_dbf.set.maxRecBytes) {
    log_errorf("337 Record length > db_reclen");
    return kDbRecLen;
  }
  // The division drops the end byte after the descriptors: a header of 97 bytes gives 65 / 32 = 2
  // fields.
  int count = (b.headerLen - 32) / 32;
  if (count > g_dbf.set.maxFields) {
    bi_warning("262 More than db_fields fields");
    count = g_dbf.set.maxFields;
  }
  b.fields.assign(static_cast<std::size_t>(count), DbfField());
  // Byte 0 of a record is its status byte, so the first field starts at 1 and each later one where
  // the field before it ends.
  int offset = 1;
  for (int i = 0; i < count; ++i) {
    std::uint8_t raw[kDbfDescSize];
    if (pread(b.fd, raw, kDbfDescSize, kDbfHeaderSize + kDbfDescSize * i) != kDbfDescSize) {
      log_errorf("076 Error %d reading field info", errno ? errno : 1);
      return kDbFile;
    }
    DbfField& f = b.fields[static_cast<std::size_t>(i)];
    bool blank = false;
    DbfDescriptor d = dbf_decode_descriptor(raw);
    if (!parse_field(d, offset, b.recLen, f, blank)) {
      log_errorf("156 Invalid .DBF file");
      return kDbNotDbf;
    }
    if (blank) bi_warning("038 Blank field name");
    offset += f.width;
    b.fieldCount = i + 1;
    if (d.indexed()) {
      char ref[kDbfRefMaxName + 1] = {};
      // Eight bytes at most are taken from the raw descriptor, since d.ref may hold a ninth that
      // is not part of the file name.
      std::memcpy(ref, raw + kDbfRefAt, kDbfRefMaxName);
      // One index that cannot be opened fails the whole table; dbf_open then closes the indexes
      // opened for earlier fields.
      if (open_index(b, f, dbf_index_path(name, ref)) != 0) return kDbIndex;
    }
  }
  // The record count in the header is not used; the size of the file decides.
  dbf_refresh_count(b);
  return 0;
}

}  // namespace

// The limits become table sizes, and 'ready' goes on last. Until then descriptor lookups find
// nothing, and dbf_commit and dbf_release_task return at once.
bool dbf_setup(const DbfSettings& s) {
  g_dbf.set = s;
  g_dbf.bases.open(static_cast<std::size_t>(s.maxBases));
  g_dbf.baseDescs.open(static_cast<std::size_t>(s.maxBaseHandles));
  g_dbf.recDescs.open(static_cast<std::size_t>(s.maxRecHandles));
  // A record slot's buffer is made when the slot is first taken.
  g_dbf.recs.open(static_cast<std::size_t>(s.maxRecs));
  g_dbf.ready = true;
  return true;
}

void dbf_teardown() {
  g_dbf = DbfTables();
}

bool dbf_ready() { return g_dbf.ready; }
const DbfSettings& dbf_settings() { return g_dbf.set; }

// Gives -1 for a negative, unknown or free descriptor. The owner is checked first, so the
// subscript reaches only entries already in use.
int dbf_base_slot(int bd) {
  if (!g_dbf.ready || desc_owner(g_dbf.baseDescs, bd) < 0) return -1;
  return g_dbf.baseDescs[static_cast<std::size_t>(bd)].slot;
}

DbfBase* dbf_base_of(int bd) {
  int s = dbf_base_slot(bd);
  return s < 0 ? nullptr : &g_dbf.bases[static_cast<std::size_t>(s)];
}

DbfRecord* dbf_record_of(int rd) {
  if (!g_dbf.ready || desc_owner(g_dbf.recDescs, rd) < 0) return nullptr;
  return &g_dbf.recs[static_cast<std::size_t>(g_dbf.recDescs[static_cast<std::size_t>(rd)].slot)];
}

int dbf_base_owner(int bd) { return desc_owner(g_dbf.baseDescs, bd); }
int dbf_record_owner(int rd) { return desc_owner(g_dbf.recDescs, rd); }

// A file of 1097 bytes with a header of 97 and records of 100 has 10 records. An incomplete record
// at the end is not counted: 1150 bytes also give 10. A file that cannot be examined or is shorter
// than its header counts as empty.
void dbf_refresh_count(DbfBase& b) {
  struct stat st {};
  if (fstat(b.fd, &st) != 0 || st.st_size < b.headerLen) {
    b.recCount = 0;
    return;
  }
  b.recCount = static_cast<std::uint32_t>((st.st_size - b.headerLen) / b.recLen);
}

// Writes just the four count bytes, low byte first, at offset 4, where dbf_decode_header reads
// them. The caller must have set recCount.
bool dbf_write_count(const DbfBase& b) {
  std::uint8_t cnt[4];
  for (int i = 0; i < 4; ++i) cnt[i] = static_cast<std::uint8_t>(b.recCount >> (8 * i));
  return pwrite(b.fd, cnt, 4, 4) == 4;
}

int dbf_open(const std::string& name, int mode2, int task) {
  int bd = free_desc(g_dbf.baseDescs);
  if (bd < 0) {
    log_errorf("284 No free base descriptors (db_bdes)");
    return kDbNoBaseDesc;
  }
  if (!bi_table_room(g_dbf.baseDescs)) return kDbNoBaseDesc;
  std::string resolved = resolve(name);
  for (std::size_t i = 0; i < g_dbf.bases.made(); ++i) {
    DbfBase& b = g_dbf.bases[i];
    // A second opening of the same file shares the slot with its file handle, locks and indexes,
    // which is why both must ask for the same mode2.
    if (b.useCount == 0 || b.resolved != resolved) continue;
    if (b.mode2 != mode2) {
      log_errorf("032 Base already opened with mode2=%d", b.mode2);
      return kDbConflict;
    }
    ++b.useCount;
    g_dbf.baseDescs[static_cast<std::size_t>(bd)] = {static_cast<int>(i), task};
    return bd;
  }
  std::size_t free = g_dbf.bases.first_free([](const DbfBase& b) { return b.useCount == 0; });
  int slot = free < g_dbf.bases.size() ? static_cast<int>(free) : -1;
  if (slot < 0) {
    log_errorf("286 No free base slots (db_bases)");
    return kDbNoBase;
  }
  if (!bi_table_room(g_dbf.bases)) return kDbNoBase;
  DbfBase& b = g_dbf.bases[static_cast<std::size_t>(slot)];
  b.fd = plat::OpenRegularFile(name, O_RDWR);   // never a FIFO that would hold up every task
  // Mode 0 denies writing to every other opening, in any process, while open.
  int denied = b.fd < 0 ? errno : open_lock(b.fd, mode2 == 0);
  // Here 'denied' is an errno from opening the file or the result of open_lock. A conflict is
  // reported as EACCES, and resetting the slot leaves it free.
  if (denied) {
    log_errorf("051 Cannot _topen(%s, 0x%02x), Error %d", name.c_str(), mode2 ? 0x42 : 0x22,
               denied == kLockConflict ? EACCES : denied);
    if (b.fd >= 0) close(b.fd);
    b = DbfBase();
    return kDbFile;
  }
  b.mode2 = mode2;
  b.path = name;
  b.resolved = resolved;
  if (int r = read_structure(b, name)) {
    // useCount is still 0 and the descriptor untouched, so closing the file and its indexes is all
    // a failed opening has to undo.
    close_table(b);
    return r;
  }
  // The slot and descriptor are claimed only after the structure has been read in full.
  b.useCount = 1;
  g_dbf.baseDescs[static_cast<std::size_t>(bd)] = {slot, task};
  return bd;
}

namespace {

bool task_holds_records(int slot, int task) {
  for (const auto& d : g_dbf.recDescs)
    if (d.owner == task && g_dbf.recs[static_cast<std::size_t>(d.slot)].base == slot) return true;
  return false;
}

// Frees a base descriptor; 0 when the table closed, 1 while it stays open.
int release_base_desc(int bd) {
  // The descriptor must be in use. Its slot number is copied before the descriptor is cleared, as
  // it is still needed below.
  DbfDesc& d = g_dbf.baseDescs[static_cast<std::size_t>(bd)];
  DbfBase& b = g_dbf.bases[static_cast<std::size_t>(d.slot)];
  int slot = d.slot;
  d = DbfDesc();
  if (--b.useCount > 0) return 1;
  if (b.activeRecs == 0) {
    close_table(b);
    return 0;
  }
  log_error("716 Orphaned record(s) in %s", b.path.c_str());
  // Other tasks can still hold records of this table. The table then stays open, and the
  // descriptor just freed goes to the owner of one such record, so that some task can still close
  // it.
  b.useCount = 1;
  for (const auto& rd : g_dbf.recDescs) {
    if (rd.owner < 0 || g_dbf.recs[static_cast<std::size_t>(rd.slot)].base != slot) continue;
    d = {slot, rd.owner};
    return 1;
  }
  log_error("696 OrphanBase internal error 2");
  return 1;
}

}  // namespace

int dbf_close(int bd, int task) {
  // The caller must have checked the descriptor, which is used as a subscript without a test.
  DbfDesc& d = g_dbf.baseDescs[static_cast<std::size_t>(bd)];
  if (d.owner != task) {
    log_errorf("372 This task does not own descriptor");
    return kDbBadBd;
  }
  // Only this task's own records stop the closing; those of other tasks are dealt with in
  // release_base_desc.
  if (task_holds_records(d.slot, task)) {
    log_errorf("034 Base has active records");
    return kDbActive;
  }
  return release_base_desc(bd);
}

int dbf_release_record(int rd) {
  DbfDesc& d = g_dbf.recDescs[static_cast<std::size_t>(rd)];
  DbfRecord& r = g_dbf.recs[static_cast<std::size_t>(d.slot)];
  d = DbfDesc();
  // Descriptors that share the record just drop out; the last one writes it and gives up its lock.
  if (--r.useCount > 0) return 0;
  DbfBase& b = g_dbf.bases[static_cast<std::size_t>(r.base)];
  int result = 0;
  // The write comes before the unlock, so the next holder of the lock reads the new bytes. The
  // slot is freed even when the write fails, and the failure is returned.
  if (r.dirty) result = dbf_write_record(b, r);
  if (r.mode == 2) {
    int e = range_unlock(b.fd, kLockBase + r.recno, 1);
    if (e) log_errorf("083 Error %d unlocking record", e);
  }
  --b.activeRecs;
  r.base = -1;
  r.recno = 0;
  r.dirty = false;
  return result;
}

// Records go first. While they are active, release_base_desc keeps their table open and could hand
// the descriptor back to the very task being released.
void dbf_release_task(int task) {
  if (!g_dbf.ready) return;
  for (std::size_t i = 0; i < g_dbf.recDescs.made(); ++i)
    if (g_dbf.recDescs[i].owner == task) dbf_release_record(static_cast<int>(i));
  for (std::size_t i = 0; i < g_dbf.baseDescs.made(); ++i)
    if (g_dbf.baseDescs[i].owner == task) release_base_desc(static_cast<int>(i));
}

void db_release_task(int taskNr) { dbf_release_task(taskNr); }

// Returns 1 when the lock is taken or the call changes nothing, 0 after unlocking, and a negative
// code on failure.
int dbf_flock(int bd, bool on) {
  DbfBase& b = *dbf_base_of(bd);
  if (on) {
    if (b.fileLocked) {
      bi_warning("030 Base already locked (db_flock is for QEL, NOT task)");
      return 1;
    }
    if (b.mode2 != 1) {
      log_errorf("411 Base not open shared");
      log_errorf("258 Lock error");
      return kDbFile;
    }
    // The range runs from 1000000000 to 1999999999. It covers the header byte and the record bytes
    // above it and ends below kOpenLockOffset, so it does not touch the opening's lock.
    int r = range_lock(b.fd, kLockBase, kLockBase);
    if (r == kLockConflict) return kDbLocked;
    b.fileLocked = true;
    if (r) {
      bi_warning("069 Error %d locking entire database", r);
      log_errorf("258 Lock error");
      return kDbFile;
    }
    // Records may have been added before the lock was granted, so the count is taken again now
    // that other processes cannot append.
    dbf_refresh_count(b);
    return 1;
  }
  if (!b.fileLocked) {
    bi_warning("036 Base was not locked");
    return 1;
  }
  int r = range_unlock(b.fd, kLockBase, kLockBase);
  if (r) {
    log_errorf("135 Error unlocking base");
    return -r;
  }
  b.fileLocked = false;
  return 0;
}

// The field must exist. One that already has an index returns 0 whatever the path. The reference
// is not written to the file's descriptor, so the index belongs to this opening only.
int dbf_ixopen(int bd, int field, const std::string& path) {
  DbfBase& b = *dbf_base_of(bd);
  DbfField& f = b.fields[static_cast<std::size_t>(field)];
  if (f.index >= 0) return 0;
  if (f.width > ntx_settings().maxKey) {
    log_errorf("289 Key field > db_ixkey");
    return kDbIndex;
  }
  return open_index(b, f, path);
}

// Index changes go out first, then the dirty records in use. Records stay held and locked, and a
// successful write clears their dirty flag, so releasing them later does not write them again.
void dbf_commit() {
  if (!g_dbf.ready) return;
  ix_flush_all();
  for (auto& r : g_dbf.recs) {
    if (r.useCount == 0 || !r.dirty) continue;
    int e = dbf_write_record(g_dbf.bases[static_cast<std::size_t>(r.base)], r);
    if (e) log_error("694 Code %d writing db record", e);
  }
}
