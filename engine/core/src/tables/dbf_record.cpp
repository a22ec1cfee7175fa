// Records: reading into shared slots, appending, field values and their
// index entries.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bi_args.h"
#include "dbf_lock.h"
#include "dbf_store.h"
#include "engine/builtins.h"
#include "engine/log.h"
#include "ntx_index.h"

namespace {

// Gives -1 when the table is full, which first_free shows by an index not below size().
template <class T>
int free_index(const GrownTable<T>& v, bool (*isFree)(const T&)) {
  std::size_t i = v.first_free(isFree);
  return i < v.size() ? static_cast<int>(i) : -1;
}

int free_rec_slot() {
  return free_index<DbfRecord>(g_dbf.recs, [](const DbfRecord& r) { return r.useCount == 0; });
}
int free_rec_desc() {
  return free_index<DbfDesc>(g_dbf.recDescs, [](const DbfDesc& d) { return d.owner < 0; });
}

// Records count from 1: with a header of 97 bytes and records of 20, record 3 starts at 97 + 2 *
// 20 = 137. Zero must not get here, as the subtraction is unsigned.
off_t record_offset(const DbfBase& b, std::uint32_t recno) {
  return static_cast<off_t>(b.headerLen) + static_cast<off_t>(recno - 1) * b.recLen;
}

// A free record slot and a free record descriptor, or the failing code.
int need_slots(int& slot, int& rd) {
  // Only looks the two up and claims neither. A caller that fails before give_record therefore has
  // no slot or descriptor to hand back.
  slot = free_rec_slot();
  rd = free_rec_desc();
  if (slot < 0) {
    log_errorf("299 No free record slots (db_recs)");
    return kDbNoRecSlot;
  }
  if (!bi_table_room(g_dbf.recs) || !bi_table_room(g_dbf.recDescs)) return kDbNoRecSlot;
  std::vector<std::uint8_t>& data = g_dbf.recs[static_cast<std::size_t>(slot)].data;
  // The buffer has the largest record length allowed and stays with the slot, so it fits whatever
  // table uses the slot next.
  if (data.empty()) data.assign(static_cast<std::size_t>(dbf_settings().maxRecBytes), 0);
  if (rd < 0) {
    log_errorf("299 No free record descriptors (db_rdes)");
    return kDbNoRecSlot;
  }
  return 0;
}

// Claims what need_slots found, as the last step, once the buffer holds the record. activeRecs
// counts record slots in use and not descriptors, so share_record leaves it alone.
int give_record(int slot, int rd, int base, std::uint32_t recno, int mode, int task) {
  DbfRecord& r = g_dbf.recs[static_cast<std::size_t>(slot)];
  r.recno = recno;
  r.base = base;
  r.mode = mode;
  r.dirty = false;
  r.useCount = 1;
  ++g_dbf.bases[static_cast<std::size_t>(base)].activeRecs;
  g_dbf.recDescs[static_cast<std::size_t>(rd)] = {slot, task};
  return rd;
}

// Must differ from the descriptors and the kDb codes, because share_record returns all of them
// through one int.
constexpr int kNotShared = -1000;

// A descriptor of a record slot already holding the record, an error, or
// kNotShared.
int share_record(int bd, std::uint32_t recno, int mode, int task) {
  int base = dbf_base_slot(bd);
  for (std::size_t i = 0; i < g_dbf.recs.made(); ++i) {
    DbfRecord& r = g_dbf.recs[i];
    if (r.useCount == 0 || r.base != base || r.recno != recno) continue;
    // A record held in mode 2 has a single descriptor; a second request is refused even when it
    // comes from the same task.
    if (r.mode == 2) return kDbConflict;
    if (r.mode != mode) {
      log_errorf("335 Already a db_get on this record but different mode (%d)", r.mode);
      return kDbConflict;
    }
    int rd = free_rec_desc();
    if (rd < 0) {
      log_errorf("299 No free record descriptors (db_rdes)");
      return kDbNoRecSlot;
    }
    if (!bi_table_room(g_dbf.recDescs)) return kDbNoRecSlot;
    // The new descriptor points at the same buffer, so a change made through one is seen through
    // the others. The slot is freed with the last of them.
    ++r.useCount;
    g_dbf.recDescs[static_cast<std::size_t>(rd)] = {static_cast<int>(i), task};
    return rd;
  }
  return kNotShared;
}

// Covers the fields before 'upTo' and not that field itself, so a failed lock at field i is undone
// by passing i.
void unlock_indexes(DbfBase& b, int upTo, bool conflict) {
  for (int i = 0; i < upTo; ++i) {
    DbfField& f = b.fields[static_cast<std::size_t>(i)];
    if (f.index < 0) continue;
    if (conflict) bi_warning("154 Index locking order conflict");
    ix_unlock(f.index);
  }
}

// Locks the header and every index of a shared table; 0 or a failing code
// with nothing left locked.
int lock_for_append(DbfBase& b) {
  if (b.mode2 == 1) {
    // Byte kLockBase stands for the header and kLockBase + n for record n. The range dbf_flock
    // takes starts at the same byte, so a whole-table lock held elsewhere stops appends too.
    int r = range_lock(b.fd, kLockBase, 1);
    if (r == kLockConflict) return kDbLocked;
    if (r) {
      log_errorf("067 Error %d locking database header", r);
      return kDbFile;
    }
    b.headerLocked = true;
  }
  for (int i = 0; i < b.fieldCount; ++i) {
    DbfField& f = b.fields[static_cast<std::size_t>(i)];
    if (f.index < 0) continue;
    // Indexes are locked in field order without waiting. When the third one fails, the first two
    // and the header are given up again, so two appenders cannot block each other for good.
    int r = ix_lock(f.index);
    if (r == 0) continue;
    unlock_indexes(b, i, r == kLockConflict);
    if (b.headerLocked) range_unlock(b.fd, kLockBase, 1);
    b.headerLocked = false;
    if (r == kLockConflict) return kDbLocked;
    log_errorf("131 Error locking indexes");
    return kDbFile;
  }
  return 0;
}

void unlock_after_append(DbfBase& b) {
  unlock_indexes(b, b.fieldCount, false);
  if (b.headerLocked) range_unlock(b.fd, kLockBase, 1);
  b.headerLocked = false;
}

// Works on the separate update cursor, so the tasks' own searches keep their place. The key must
// have 'width' bytes, already padded, and the record number picks out one entry among equal keys.
// A negative result is a failure.
int index_entry(int slot, const std::uint8_t* key, int width, std::uint32_t recno, bool insert) {
  NtxCursor& c = ntx_update_cursor();
  c.slot = slot;
  std::memcpy(c.searchKey, key, static_cast<std::size_t>(width));
  c.searchRec = static_cast<std::int32_t>(recno);
  return insert ? ix_insert(c) : ix_delete(c);
}

bool all_digits(const std::string& v, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (v[i] < '0' || v[i] > '9') return false;
  return true;
}

// The value must fill the field exactly. With width 8 and 2 decimals intEnd is 8 - 2 - 1 = 5: five
// places of leading blanks and then digits, a point at position 5 and two digits, as in "
// 123.45". Too small a width for the decimals wraps intEnd to a huge number, which the comparison
// with v.size() catches.
bool numeric_ok(const DbfField& f, const std::string& v) {
  if (static_cast<int>(v.size()) != f.width) return false;
  std::size_t intEnd = f.decimals ? static_cast<std::size_t>(f.width - f.decimals - 1) : v.size();
  if (f.decimals && (intEnd >= v.size() || v[intEnd] != '.' || !all_digits(v, intEnd + 1, v.size())))
    return false;
  std::size_t i = 0;
  while (i < intEnd && v[i] == ' ') ++i;
  return all_digits(v, i, intEnd);
}

bool value_fits(const DbfField& f, const std::string& v) {
  switch (f.type) {
    case 'C': return true;
    // Year, month and day as eight digits: "20240315" is split into month 03 and day 15. The digit
    // test comes first because std::stoi would throw on other text.
    case 'D': {
      if (v.size() != 8 || !all_digits(v, 0, 8)) return false;
      int month = std::stoi(v.substr(4, 2)), day = std::stoi(v.substr(6, 2));
      return month >= 1 && month <= 12 && day >= 1 && day <= 31;
    }
    case 'L': return v.empty() || v == " " || v == "F" || v == "T";
    case 'N': return numeric_ok(f, v);
    default: return false;
  }
}

// The index is marked while it and the table change together, so that a
// process that ends in between leaves a mark the next opening repairs by.
// The record is written with the new value before the index is given up.
int change_index(DbfBase& b, DbfRecord& r, const DbfField& f, const std::uint8_t* newKey) {
  // Nothing has been changed when the lock fails, and dbf_put_field relies on that to leave its
  // record alone on kDbConflict.
  if (ix_lock(f.index) != 0) return kDbConflict;
  int result = ix_mark_changing(f.index, true) == 0 ? 0 : kDbIndex;
  int e = 0;
  // The old key is read from the record buffer, so the buffer must still hold the old value here.
  // It gets the new one only after both index steps have succeeded.
  if (result == 0 && (e = index_entry(f.index, r.data.data() + f.offset, f.width, r.recno, false)) < 0) {
    log_errorf("114 Error %d deleting from index", -e);
    result = kDbIndex;
  } else if (result == 0 && (e = index_entry(f.index, newKey, f.width, r.recno, true)) < 0) {
    log_errorf("119 Error %d inserting into index", -e);
    result = kDbIndex;
  }
  if (ix_flush(f.index) != 0) result = kDbIndex;
  if (result == 0) std::memcpy(r.data.data() + f.offset, newKey, static_cast<std::size_t>(f.width));
  // Writes the whole record, with other changes that were waiting in the buffer, while the index
  // is still locked.
  int w = dbf_write_record(b, r);
  if (w) log_error("694 Code %d writing db record", w);
  // An index that may not agree with its table keeps its mark.
  if (result == 0 && w == 0) ix_mark_changing(f.index, false);
  ix_unlock(f.index);
  return result;
}

// A failure does not end the loop: the remaining indexes are still marked or cleared, and the
// failure is reported at the end.
int mark_indexes(DbfBase& b, bool on) {
  int result = 0;
  for (int i = 0; i < b.fieldCount; ++i) {
    const DbfField& f = b.fields[static_cast<std::size_t>(i)];
    if (f.index >= 0 && ix_mark_changing(f.index, on) != 0) result = kDbIndex;
  }
  return result;
}

}  // namespace

int dbf_write_record(DbfBase& b, DbfRecord& r) {
  // After a short write the rest is tried again, so that a full disk or a
  // size limit reports its own error number.
  std::size_t done = 0, len = static_cast<std::size_t>(b.recLen);
  while (done < len) {
    ssize_t n = pwrite(b.fd, r.data.data() + done, len - done, record_offset(b, r.recno) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so it is reported as a full disk.
      log_errorf("085 Error %d writing record", n < 0 ? errno : ENOSPC);
      return kDbFile;
    }
    done += static_cast<std::size_t>(n);
  }
  r.dirty = false;
  return 0;
}

int dbf_get(int bd, long recno, int mode, int task) {
  // A record already in memory is shared before the file is looked at, since its buffer may hold
  // changes that are not written yet.
  int shared = share_record(bd, static_cast<std::uint32_t>(recno), mode, task);
  if (shared != kNotShared) return shared;
  int slot, rd;
  if (int e = need_slots(slot, rd)) return e;
  DbfBase& b = *dbf_base_of(bd);
  // Other processes may have added records to a shared table, so the count is taken again before
  // the number is checked against it.
  if (b.mode2 == 1) dbf_refresh_count(b);
  if (recno < 1 || recno > static_cast<long>(b.recCount)) {
    log_errorf("244 Invalid record number");
    return kDbBadRecNo;
  }
  std::uint32_t n = static_cast<std::uint32_t>(recno);
  if (mode == 2) {
    // The lock comes before the read, so that the bytes read cannot be replaced by another lock
    // holder afterwards.
    int e = range_lock(b.fd, kLockBase + n, 1);
    if (e == kLockConflict) return kDbConflict;
    if (e) {
      log_errorf("071 Error %d locking record", e);
      return kDbConflict;
    }
  }
  DbfRecord& r = g_dbf.recs[static_cast<std::size_t>(slot)];
  if (pread(b.fd, r.data.data(), static_cast<std::size_t>(b.recLen), record_offset(b, n)) != b.recLen) {
    log_errorf("080 Error %d reading record", errno ? errno : 1);
    if (mode == 2) range_unlock(b.fd, kLockBase + n, 1);
    return kDbFile;
  }
  // The status byte is corrected in the buffer alone. The record is not marked dirty, so the file
  // changes only if the record is written for another reason.
  if (r.data[0] != ' ' && r.data[0] != '*') {
    bi_warning("152 Illegal status byte = 0x%02x", r.data[0]);
    r.data[0] = ' ';
  }
  return give_record(slot, rd, dbf_base_slot(bd), n, mode, task);
}

int dbf_append(int bd, int task) {
  int slot, rd;
  if (int e = need_slots(slot, rd)) return e;
  DbfBase& b = *dbf_base_of(bd);
  if (int e = lock_for_append(b)) return e;
  // The count is taken under the header lock of a shared table; taken earlier, two processes could
  // pick the same new record number.
  dbf_refresh_count(b);
  std::uint32_t n = b.recCount + 1;
  DbfRecord& r = g_dbf.recs[static_cast<std::size_t>(slot)];
  std::memset(r.data.data(), ' ', static_cast<std::size_t>(b.recLen));
  // dbf_write_record works out the file position from recno, so it has to be set before
  // give_record does it.
  r.recno = n;
  // The new record is locked before it is written, and the lock is kept on success for the task
  // that gets the record.
  if (b.mode2 == 1 && range_lock(b.fd, kLockBase + n, 1) != 0) {
    unlock_after_append(b);
    return kDbLocked;
  }
  // The marks go on before the record is written. If the process ends anywhere between here and
  // the clearing, the next opening finds a marked index and builds it again.
  if (mark_indexes(b, true) != 0 || dbf_write_record(b, r)) {
    if (b.mode2 == 1) range_unlock(b.fd, kLockBase + n, 1);
    unlock_after_append(b);
    return kDbFile;
  }
  b.recCount = n;
  if (!dbf_write_count(b)) bi_warning("137 Error updating nr recs in header");
  int result = 0;
  for (int i = 0; i < b.fieldCount && result == 0; ++i) {
    DbfField& f = b.fields[static_cast<std::size_t>(i)];
    if (f.index < 0) continue;
    // The buffer is all blanks at this point, so the new record enters each index under a blank
    // key; dbf_put_field later exchanges it for the real one.
    int e = index_entry(f.index, r.data.data() + f.offset, f.width, n, true);
    if (e < 0) {
      log_errorf("119 Error %d inserting into index", -e);
      result = kDbIndex;
    }
    if (ix_flush(f.index) != 0) result = kDbIndex;
  }
  // A record that may not have reached the disk is not reported appended;
  // the indexes keep their marks for the next opening to check.
  if (fdatasync(b.fd) != 0 && result == 0) {
    log_errorf("Error %d writing table %s to disk", errno, b.path.c_str());
    result = kDbFile;
  }
  if (result == 0) mark_indexes(b, false);
  unlock_after_append(b);
  if (result) {
    if (b.mode2 == 1) range_unlock(b.fd, kLockBase + n, 1);
    return result;
  }
  // Mode 2 matches the record lock taken above, which dbf_release_record gives back. A table that
  // is not shared has no such lock and gets mode 0.
  return give_record(slot, rd, dbf_base_slot(bd), n, b.mode2 == 1 ? 2 : 0, task);
}

// An argument starting with a digit is a field number counted from 0, so with five fields "4"
// gives 4 and "5" gives -2. "-1" means the status byte. Anything else must equal a field name
// exactly, capitals included.
int dbf_field_index(const DbfBase& b, const std::string& arg) {
  if (!arg.empty() && arg[0] >= '0' && arg[0] <= '9') {
    long v = std::strtol(arg.c_str(), nullptr, 10);
    return v < b.fieldCount ? static_cast<int>(v) : -2;
  }
  if (arg == "-1") return -1;
  for (int i = 0; i < b.fieldCount; ++i)
    if (arg == b.fields[static_cast<std::size_t>(i)].name) return i;
  return -2;
}

std::string dbf_field_text(const DbfRecord& r, const DbfBase& b, int field) {
  if (field < 0) return std::string(1, static_cast<char>(r.data[0]));
  const DbfField& f = b.fields[static_cast<std::size_t>(field)];
  std::string v(reinterpret_cast<const char*>(r.data.data() + f.offset), static_cast<std::size_t>(f.width));
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

// The caller must pass a record descriptor in use and either -1 or an existing field; -2 from
// dbf_field_index has to be refused before. Without an index the change stays in the buffer until
// the record is released or dbf_commit runs.
int dbf_put_field(int rd, int field, const std::string& value) {
  DbfRecord& r = *dbf_record_of(rd);
  DbfBase& b = g_dbf.bases[static_cast<std::size_t>(r.base)];
  if (field == -1) {
    r.data[0] = value.empty() ? 0 : static_cast<std::uint8_t>(value[0]);
    r.dirty = true;
    return 0;
  }
  DbfField& f = b.fields[static_cast<std::size_t>(field)];
  if (b.mode2 == 1 && r.mode != 2 && !g_dbf.set.allowUnsafe) {
    log_errorf("339 Record not locked");
    return kDbConflict;
  }
  if (f.type == 'M') return kDbMemo;
  if (f.type != 'C' && f.type != 'N' && f.type != 'D' && f.type != 'L') {
    log_errorf("142 Field %s: Unknown type %c", f.name, f.type);
    return kDbMemo;
  }
  if (!value_fits(f, value)) {
    log_errorf("140 Field %s is type %c", f.name, f.type);
    return kDbBadValue;
  }
  // A field's width is stored in one byte, so 255 at most, and the buffer holds any field.
  std::uint8_t padded[256];
  // Shorter values are filled with blanks, and a type C value longer than the field is cut to its
  // width.
  std::size_t len = std::min(value.size(), static_cast<std::size_t>(f.width));
  std::memset(padded, ' ', static_cast<std::size_t>(f.width));
  std::memcpy(padded, value.data(), len);
  // An unchanged value costs no index work and leaves the record as clean or dirty as it was.
  if (std::memcmp(padded, r.data.data() + f.offset, static_cast<std::size_t>(f.width)) == 0) return 0;
  int result = f.index >= 0 ? change_index(b, r, f, padded) : 0;
  if (result == kDbConflict) return result;
  // After an index failure other than a conflict the new value still goes into the buffer and is
  // written later. The index has kept its mark in that case.
  std::memcpy(r.data.data() + f.offset, padded, static_cast<std::size_t>(f.width));
  r.dirty = true;
  return result;
}
