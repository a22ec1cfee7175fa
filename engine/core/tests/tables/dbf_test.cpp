// Tables: opening and refusing files, records and field values, sharing
// between tasks and against another holder of the byte-range locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>

#include "dbf_lock.h"
#include "dbf_table.h"
#include "ntx_index.h"
#include "table_fixture.h"
#include "testing/waits.h"

namespace {

const std::vector<FieldSpec> kFields = {
    {"NAME", 'C', 8, 0, ""}, {"QTY", 'N', 6, 2, ""}, {"WHEN", 'D', 8, 0, ""}, {"OK", 'L', 1, 0, ""}};

std::string rec(const std::string& name, const std::string& qty, const std::string& when, char ok) {
  std::string r = " " + name;
  r.resize(9, ' ');
  return r + qty + when + ok;
}

struct Tables : ::testing::Test {
  TableDir d;
  std::string dbf = d.path("t.dbf");
  void SetUp() override {
    write_dbf(dbf, kFields, {rec("ANNA", "  1.50", "20240131", 'T'), rec("BERT", " 12.00", "20231201", 'F')});
    setup_tables();
  }
  void TearDown() override {
    dbf_release_task(0);
    dbf_release_task(1);
    ntx_teardown();
    dbf_teardown();
  }
};

TEST_F(Tables, RefusesDamagedFiles) {
  struct Case {
    const char* what;
    std::size_t keep;      // bytes kept of the good file, 0 = all
    int patchAt, patchValue;
    int result;
  } cases[] = {
      {"empty", 1, -1, 0, kDbFile},
      {"short header", 20, -1, 0, kDbFile},
      {"field list cut", 50, -1, 0, kDbFile},
      {"version 4", 0, 0, 4, kDbNotDbf},
      {"record length 0", 0, 10, 0, kDbRecLen},
      {"record length above the limit", 0, 11, 2, kDbRecLen},
      {"field beyond the record", 0, 32 + 16, 200, kDbNotDbf},
      {"header shorter than 32", 0, 8, 5, kDbNotDbf},
  };
  std::string good = file_bytes(dbf);
  for (const Case& c : cases) {
    std::string bytes = c.keep ? good.substr(0, c.keep - (c.keep == 1)) : good;
    if (c.patchAt >= 0) {
      bytes[static_cast<std::size_t>(c.patchAt)] = static_cast<char>(c.patchValue);
      if (c.patchAt == 8) bytes[9] = 0;
    }
    std::string p = d.path("bad.dbf");
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(dbf_open(p, 0, 0), c.result) << c.what;
  }
  EXPECT_EQ(dbf_open(d.path("missing.dbf"), 0, 0), kDbFile);
}

TEST_F(Tables, ReadsFieldsAndChecksValues) {
  int bd = dbf_open(dbf, 0, 0);
  ASSERT_GE(bd, 0);
  EXPECT_EQ(dbf_get(bd, 0, 0, 0), kDbBadRecNo);
  EXPECT_EQ(dbf_get(bd, 3, 0, 0), kDbBadRecNo);
  int rd = dbf_get(bd, 2, 0, 0);
  ASSERT_GE(rd, 0);
  DbfRecord& r = *dbf_record_of(rd);
  DbfBase& b = *dbf_base_of(bd);
  EXPECT_EQ(dbf_field_text(r, b, dbf_field_index(b, "NAME")), "BERT");
  EXPECT_EQ(dbf_field_text(r, b, dbf_field_index(b, "1")), " 12.00");
  EXPECT_EQ(dbf_field_index(b, "name"), -2);
  struct Case {
    const char* field;
    const char* value;
    int result;
  } cases[] = {
      {"QTY", "-5", kDbBadValue},       {"QTY", "  3.25", 0},       {"QTY", " 3 .25", kDbBadValue},
      {"QTY", "  3.2x", kDbBadValue},   {"WHEN", "20241301", kDbBadValue}, {"WHEN", "2024010", kDbBadValue},
      {"WHEN", "20240229", 0},          {"OK", "X", kDbBadValue},   {"OK", "", 0},
      {"NAME", "LONGERNAMEXX", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dbf_put_field(rd, dbf_field_index(b, c.field), c.value), c.result) << c.field << "=" << c.value;
  EXPECT_EQ(dbf_field_text(r, b, 0), "LONGERNA");
  EXPECT_EQ(dbf_close(bd, 0), kDbActive);
  EXPECT_EQ(dbf_release_record(rd), 0);
  EXPECT_EQ(dbf_close(bd, 0), 0);
  std::string bytes = file_bytes(dbf);
  EXPECT_EQ(bytes.substr(bytes.size() - 24), " LONGERNA  3.2520240229 ");
}

TEST_F(Tables, SameValueLeavesRecordClean) {
  int bd = dbf_open(dbf, 0, 0);
  int rd = dbf_get(bd, 1, 0, 0);
  EXPECT_EQ(dbf_put_field(rd, 0, "ANNA"), 0);
  EXPECT_FALSE(dbf_record_of(rd)->dirty);
  EXPECT_EQ(dbf_put_field(rd, 0, "ANN"), 0);
  EXPECT_TRUE(dbf_record_of(rd)->dirty);
}

TEST_F(Tables, TasksShareSlotsAndLockedRecords) {
  int a = dbf_open(dbf, 1, 0), b = dbf_open(dbf, 1, 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(dbf_base_slot(a), dbf_base_slot(b));
  EXPECT_EQ(dbf_open(dbf, 0, 1), kDbConflict);
  int r0 = dbf_get(a, 1, 0, 0), r1 = dbf_get(b, 1, 0, 1);
  ASSERT_GE(r1, 0);
  EXPECT_EQ(dbf_record_of(r0), dbf_record_of(r1));
  EXPECT_EQ(dbf_get(b, 1, 1, 1), kDbConflict);
  int locked = dbf_get(a, 2, 2, 0);
  ASSERT_GE(locked, 0);
  EXPECT_EQ(dbf_get(b, 2, 2, 1), kDbConflict);
  EXPECT_EQ(dbf_put_field(r0, 0, "X"), kDbConflict);   // shared and not locked
  EXPECT_EQ(dbf_release_record(locked), 0);
  EXPECT_GE(dbf_get(b, 2, 2, 1), 0);
}

// An opening that denies writers keeps every other process's opening out
// for as long as it lasts, and is kept out by theirs; shared openings meet.
TEST_F(Tables, OpeningThatDeniesWritersHoldsAcrossProcesses) {
  const struct {
    int mine, theirs;
    bool refused;
  } cases[] = {{0, 0, true}, {0, 1, true}, {1, 0, true}, {1, 1, false}};
  for (const auto& c : cases) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    qeltest::Child other(fork());
    ASSERT_GE(other.pid(), 0);
    if (other.pid() == 0) {
      char byte = dbf_open(dbf, c.theirs, 5) >= 0 ? 'y' : 'n';
      (void)!write(ready[1], &byte, 1);
      (void)!read(done[0], &byte, 1);
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    // The other process's opening may wait; one that never answers is ended.
    const char byte = qeltest::Bounded(
        [fd = ready[0]] {
          char got = 0;
          return read(fd, &got, 1) == 1 ? got : '\0';
        },
        "the other process's opening", [&] { other.Kill(); });
    close(ready[0]);
    ASSERT_EQ(byte, 'y');
    int bd = dbf_open(dbf, c.mine, 0);
    EXPECT_EQ(bd < 0, c.refused) << c.mine << " beside " << c.theirs;
    if (c.refused) {
      EXPECT_EQ(bd, kDbFile);
    }
    if (bd >= 0) dbf_close(bd, 0);
    (void)!write(done[1], "x", 1);
    close(done[1]);
    EXPECT_EQ(other.ExitCode("the other process's close"), 0);
    bd = dbf_open(dbf, c.mine, 0);   // free again once they closed
    EXPECT_GE(bd, 0);
    dbf_close(bd, 0);
  }
}

TEST_F(Tables, OtherHolderOfTheLocks) {
  int bd = dbf_open(dbf, 1, 0);
  ASSERT_GE(bd, 0);
  int other = open(dbf.c_str(), O_RDWR);
  ASSERT_EQ(range_lock(other, kLockBase + 1, 1), 0);
  EXPECT_EQ(dbf_get(bd, 1, 2, 0), kDbConflict);
  EXPECT_GE(dbf_get(bd, 1, 0, 0), 0);
  ASSERT_EQ(range_lock(other, kLockBase, 1), 0);
  std::size_t before = file_bytes(dbf).size();
  EXPECT_EQ(dbf_append(bd, 0), kDbLocked);
  EXPECT_EQ(file_bytes(dbf).size(), before);
  EXPECT_EQ(dbf_flock(bd, true), kDbLocked);
  range_unlock(other, kLockBase, 1);
  int rd = dbf_append(bd, 0);
  ASSERT_GE(rd, 0);
  EXPECT_EQ(dbf_record_of(rd)->recno, 3u);
  EXPECT_EQ(range_lock(other, kLockBase + 3, 1), kLockConflict);
  EXPECT_EQ(file_bytes(dbf).size(), before + 24);
  std::string bytes = file_bytes(dbf);
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 3u);
  close(other);
}

}  // namespace
