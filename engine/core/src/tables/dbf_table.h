// DBF tables: the base slots, record slots and the descriptors that tasks
// hold, with opening, reading, appending, field changes and release.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Results of the table operations.
enum DbfCode {
  kDbBadArg = -1, kDbNoBase = -4, kDbNoBaseDesc = -5, kDbFile = -6, kDbNotDbf = -7,
  kDbRecLen = -8, kDbBadBd = -9, kDbBadRd = -10, kDbBadRecNo = -11, kDbNoRecSlot = -12,
  kDbBadField = -14, kDbMemo = -15, kDbBadValue = -20, kDbActive = -21, kDbIndex = -22,
  kDbConflict = -24, kDbLocked = -33
};

struct DbfSettings {
  int maxBases = 16, maxBaseHandles = 1024, maxFields = 32, maxRecHandles = 1024,
      maxRecBytes = 128, maxRecs = 1024;
  bool allowUnsafe = false;
};

struct DbfField {
  char name[12] = {};
  char type = 'C';
  int width = 0, decimals = 0, offset = 0;
  int index = -1;   // index slot, -1 none
};

struct DbfBase {
  int fd = -1;
  int mode2 = 0;
  bool headerLocked = false, fileLocked = false;
  int useCount = 0, activeRecs = 0;
  int fieldCount = 0, recLen = 0, headerLen = 0;
  std::uint32_t recCount = 0;
  std::string path;       // as passed
  std::string resolved;   // resolved path, to find an open table
  std::vector<DbfField> fields;
};

struct DbfRecord {
  std::uint32_t recno = 0;
  int base = -1;
  int mode = 0;
  bool dirty = false;
  int useCount = 0;
  std::vector<std::uint8_t> data;
};

struct DbfDesc {
  int slot = -1;
  int owner = -1;
};

bool dbf_setup(const DbfSettings& s);
void dbf_teardown();
bool dbf_ready();
const DbfSettings& dbf_settings();

// Descriptor checks: the slot, or a negative code (no report).
DbfBase* dbf_base_of(int bd);
DbfRecord* dbf_record_of(int rd);
int dbf_base_owner(int bd);
int dbf_record_owner(int rd);
int dbf_base_slot(int bd);

int dbf_open(const std::string& name, int mode2, int task);
int dbf_close(int bd, int task);
int dbf_get(int bd, long recno, int mode, int task);
int dbf_append(int bd, int task);
int dbf_release_record(int rd);
void dbf_release_task(int task);
int dbf_field_index(const DbfBase& b, const std::string& arg);
std::string dbf_field_text(const DbfRecord& r, const DbfBase& b, int field);
int dbf_put_field(int rd, int field, const std::string& value);
int dbf_flock(int bd, bool on);
int dbf_ixopen(int bd, int field, const std::string& path);
void dbf_commit();
void dbf_refresh_count(DbfBase& b);
// Writes b.recCount into the header; false when the write fails.
bool dbf_write_count(const DbfBase& b);

