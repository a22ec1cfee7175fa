// An exception inside a reporting operation of the connection or the
// recordset (out of memory, here one allocation made to fail) is shown in
// the operation's exception box and answered with false, never thrown on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>

#include "linedb/ado_recordset.h"
#include "linedb/line_schema.h"
#include "platform/debug.h"

namespace {

// Armed, the next allocation of the program fails, once.
std::atomic<bool> failNextAllocation{false};

}  // namespace

void* operator new(std::size_t size) {
  if (failNextAllocation.exchange(false)) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(LineDbExceptions, EachReportingOperationShowsItsExceptionText) {
  char pattern[] = "/tmp/linedbexXXXXXX";
  const std::string dir = mkdtemp(pattern);
  std::vector<std::string> boxes;
  auto previous = plat::SetMessageBoxHook([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  std::string error;
  const std::string file = dir + "/Line.mdb";
  ASSERT_TRUE(linedb::CreateLineDatabase(file, error)) << error;
  linedb::CAdoConnection db;
  ASSERT_TRUE(db.Open(file, false));
  linedb::CAdoRecordset rs;
  // Made here: the failing allocation must be the operation's own.
  const std::string selectPrograms = linedb::SelectAll(linedb::kPrograms);
  ASSERT_TRUE(rs.Open(db, selectPrograms));
  ASSERT_TRUE(rs.AddNew());
  // Longer than a string keeps in place: copying it allocates.
  const linedb::FieldValue longText = linedb::FieldValue::Of(std::string(64, 'x'));
  ASSERT_TRUE(rs.SetFieldValue(linedb::kProgram, longText));
  ASSERT_TRUE(rs.Update());
  ASSERT_TRUE(boxes.empty());

  // Each operation from a state where it would otherwise succeed.
  linedb::FieldValue read;
  auto reopen = [&] {
    ASSERT_TRUE(db.IsOpen() || db.Open(file, false));
    ASSERT_TRUE(rs.Open(db, selectPrograms));
  };
  struct Case {
    const char* text;
    std::function<void()> prepare;
    std::function<bool()> call;
  };
  const Case cases[] = {
      {"There was an exception opening the connection.\n", [] {}, [&] { return db.Open(file, false); }},
      {"There was an exception opening the record.\n", reopen,
       [&] { return rs.Open(db, selectPrograms); }},
      {"There was an exception adding a new record.\n", reopen, [&] { return rs.AddNew(); }},
      {"There was an exception setting a field value.\n", [&] { reopen(), rs.AddNew(); },
       [&] { return rs.SetFieldValue(linedb::kProgram, longText); }},
      {"There was an exception updating.\n", [&] { reopen(), rs.AddNew(), rs.SetFieldValue(linedb::kProgram, longText); },
       [&] { return rs.Update(); }},
      {"There was an exception getting a field value.\n", reopen,
       [&] { return rs.GetFieldValue(linedb::kProgram, read); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.prepare();
    boxes.clear();
    bool result = true;
    failNextAllocation = true;
    EXPECT_NO_THROW(result = c.call());
    EXPECT_FALSE(failNextAllocation.exchange(false)) << "the operation allocated nothing";
    EXPECT_FALSE(result);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string(c.text) + std::bad_alloc().what());
  }
  plat::SetMessageBoxHook(previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
