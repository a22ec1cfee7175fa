// QEL programs that use the database plug-in, run by the engine: the same
// program on SQLite, PostgreSQL and an ODBC data source; many tasks at once;
// failing connection strings; the call trace.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "db_fixture.h"

namespace {

// Each search starts again from the front of the text, so every occurrence is replaced. The value
// must therefore not contain the key, and the key must not be empty, or the loop would not end.
// The text is taken by value, so calls can be nested and the caller's template stays as it was.
std::string With(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// @CS@ is filled in by ExpectPeople, so the SQL here has to be understood by all three databases.
// The command is prepared once and run three times, with ABSetParm changing the parameters by
// index from 0. The third name carries a quote and a DROP TABLE: it comes back as plain data only
// if parameters are passed as values and not pasted into the statement. The first ABCls comes
// while the recordset is still open, to show that the close is refused until ASCls has run.
const char* kPeople = R"QEL(dec
  var r : 200;
  rll "dbplug.dll";
enddec
program
  pymlog("open ", ABOpPub("c1", "@CS@", "0"));
  r = ABExec("DROP TABLE IF EXISTS people");
  pymlog("create ", ABExec("CREATE TABLE people (seq INTEGER, name VARCHAR(40))"));
  r = ACCreatePrv("ins");
  r = ABSetCmd("INSERT INTO people (seq, name) VALUES (?, ?)", "1");
  r = ABAddParm("seq", "3", "1", "0", "1");
  r = ABAddParm("who", "202", "1", "40", "Ann");
  pymlog("insert ", ABExecCmd());
  r = ABSetParm("0", "8", "2");
  r = ABSetParm("1", "8", "Bob");
  pymlog("insert ", ABExecCmd());
  r = ABSetParm("0", "8", "3");
  r = ABSetParm("1", "8", "O'Brien'); DROP TABLE people; --");
  pymlog("insert ", ABExecCmd());
  pymlog("select ", ASPub("rs", "SELECT name FROM people ORDER BY seq", "3", "1"));
  while (strcmp(ASAtBot(), "F") eq 0)
    pymlog("name ", ASGet("name"));
    r = ASMvNxt();
  endwhile
  pymlog("count ", ASNrRecs());
  pymlog("close connection ", ABCls());
  pymlog("close recordset ", ASCls());
  pymlog("close connection ", ABCls());
endprogram
)QEL";

// An ASSERT in here returns from this helper only, not from the calling test, so callers should do
// nothing after it that relies on the run having worked.
void ExpectPeople(ScriptDir& d, const std::string& cs) {
  ASSERT_EQ(d.Run("people", With(kPeople, "@CS@", cs)), 0) << d.Log();
  // The list is compared whole and in order. The -12 is the refused close of a connection whose
  // recordset is open; the same call gives 0 once the recordset is closed.
  std::vector<std::string> want{"open 0",
                                "create 0",
                                "insert 0",
                                "insert 0",
                                "insert 0",
                                "select 0",
                                "name Ann",
                                "name Bob",
                                "name O'Brien'); DROP TABLE people; --",
                                "count 3",
                                "close connection -12",
                                "close recordset 0",
                                "close connection 0"};
  std::vector<std::string> lines = d.TaskLines();
  std::vector<std::string> got;
  // Task lines with other beginnings are dropped. No prefix here begins another, so a line is
  // taken at most once. A new pymlog label in kPeople needs its prefix here, or its line is
  // ignored without a failure.
  for (const std::string& l : lines)
    for (const char* p : {"open ", "create ", "insert ", "select ", "name ", "count ", "close "})
      if (l.rfind(p, 0) == 0) got.push_back(l);
  EXPECT_EQ(got, want) << d.Log();
}

}  // namespace

TEST(DbplugScripts, OneProgramRunsOnSqlite) {
  ScriptDir d;
  ExpectPeople(d, "Data Source=" + d.path("people.db"));
}

TEST(DbplugScripts, OneProgramRunsThroughAnOdbcDataSource) {
  ScriptDir d;
  // The data source is made in the same folder as the run, so its SQLite file is this test's own.
  ExpectPeople(d, OdbcDataSource(d.dir));
}

TEST(DbplugScripts, OneProgramRunsOnPostgresql) {
  std::string why;
  auto server = PgServer::Start(why);
  // A machine without PostgreSQL skips the test and does not fail it; the reason is the one Start
  // left in 'why'.
  if (!server) GTEST_SKIP() << "no PostgreSQL server could be started: " << why;
  ScriptDir d;
  ExpectPeople(d, server->ConnectionString());
}

TEST(DbplugScripts, FiftyTasksInsertAtOnceAndLeaveNoPrivateObjects) {
  // The program plays both parts: started without an argument it is the boss, which spawns it 50
  // times with "worker". Each worker inserts 100 rows, so the boss polls for 50 * 100 = 5000, at
  // most 240 times with sleep(2), about 48 seconds. Workers close nothing themselves: their
  // private connection and command have to go with the task. The sleep(5) gives the last workers
  // time to end before ADmpAll lists what is left.
  const char* program = R"QEL(dec
  var r : 200;
  var n : 10;
  var i : 10;
  var k : 10;
  rll "dbplug.dll";
enddec
program
  if (strcmp(arg(1), "worker") eq 0)
    worker();
  else
    boss();
  endif
endprogram

func boss()
  r = ABOpPub("main", "@CS@", "0");
  r = ABExec("CREATE TABLE calls (task INTEGER, n INTEGER, note VARCHAR(40))");
  i = 0;
  while (i < 50)
    r = spawn("load", "worker");
    i++;
  endwhile
  k = 0;
  n = "";
  while (k < 240 and strcmp(n, "5000") ne 0)
    sleep(2);
    r = ASPub("cnt", "SELECT count(*) AS c FROM calls", "3", "1");
    n = ASGet("c");
    r = ASCls();
    k++;
  endwhile
  pymlog("rows ", n);
  sleep(5);
  r = ABCls();
  pymlog("dump ", ADmpAll());
endfunc

func worker()
  r = ABOpPrv("w", "@CS@", "0");
  r = ACCreatePrv("ins");
  r = ABSetCmd("INSERT INTO calls (task, n, note) VALUES (?, ?, ?)", "1");
  r = ABAddParm("t", "3", "1", "0", getpid());
  r = ABAddParm("n", "3", "1", "0", "0");
  r = ABAddParm("note", "202", "1", "40", "it's");
  n = 0;
  while (n < 100)
    r = ABSetParm("1", "8", n);
    r = ABExecCmd();
    if (strcmp(r, "0") ne 0) pymlog("insert failed ", r); endif
    n++;
  endwhile
endfunc
)QEL";
  ScriptDir d;
  // SQLite lets one connection write at a time, so the 50 workers compete for the file. In WAL
  // mode the boss can go on counting rows while one of them writes.
  std::string cs = "Data Source=" + d.path("load.db") + ";Journal Mode=WAL;Synchronous=Normal";
  // The name has to stay "load", because boss() spawns its workers under that name.
  ASSERT_EQ(d.Run("load", With(program, "@CS@", cs)), 0) << d.Log();
  std::string log = d.Log();
  EXPECT_TRUE(Has(log, "rows 5000")) << log.substr(0, 4000);
  // A failed insert would also keep the count below 5000, but this line in the log gives the code
  // it failed with.
  EXPECT_FALSE(Has(log, "insert failed")) << log.substr(0, 4000);
  EXPECT_TRUE(Has(log, "dump 0"));
  // Only the text from the dump's first task onwards is searched, so that earlier log lines cannot
  // match the names below. The ASSERT also keeps substr from throwing when there is no dump.
  std::size_t from = log.find("CPYMTask:");
  ASSERT_NE(from, std::string::npos);
  std::string dump = log.substr(from);
  // Every task state is empty: no object is named, none is current.
  EXPECT_FALSE(Has(dump, "Name = ")) << dump.substr(0, 4000);
  EXPECT_FALSE(Has(dump, "Current connection = "));
  EXPECT_FALSE(Has(dump, "Current command = "));
}

TEST(DbplugScripts, TheEngineStopsWhileAStatementStillRuns) {
  // The statement wakes its task at once; the program ends, and the engine
  // with it, while the statement still runs on its connection's worker.
  const char* program = R"QEL(dec
  var r : 200;
  rll "dbplug.dll";
enddec
program
  r = ABOpPub("c", "@CS@", "0");
  r = ABSetAsync();
  r = ACCreatePrv("slow");
  r = ABSetCmd("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000000) SELECT count(*) FROM n", "1");
  pymlog("started ", ACExec("16"));
endprogram
)QEL";
  ScriptDir d;
  // The query counts three million generated rows and needs no table, so it still has work to do
  // when the program reaches its end. An engine that crashed or hung at that point would not give
  // exit code 0.
  ASSERT_EQ(d.Run("pending", With(program, "@CS@", "Data Source=" + d.path("pending.db"))), 0) << d.Log();
  std::string log = d.Log();
  // This says only that the statement was accepted; its result is never read.
  EXPECT_TRUE(Has(log, "started 0")) << log;
  // The plug-in has to get to the end of its own shutdown, and not merely be cut off as the
  // process ends.
  EXPECT_TRUE(Has(log, "dbplug: Shutdown is complete.")) << log;
}

// Two engines append a field of 8,000 bytes (4,000 UTF-16 characters) to
// one file, each record after the other's engine is ready, back to back and
// then one every tenth of a second: no append fails, and the file holds
// every record of both whole, none cut into by another.
TEST(DbplugScripts, TwoEnginesAppendingToOneFileLoseNothing) {
  // A record is the tag, a four-digit number and 3995 more tags: 1 + 4 + 3995 = 4000 characters,
  // so record 7 of engine A is "A0007AAA...". Each engine creates its own .ready file and waits
  // for the other's, up to 600 turns of sleep(1), so that their appends overlap. After that it
  // goes on alone.
  const char* program = R"QEL(dec
  var r : 200;
  var k : 10;
  rll "dbplug.dll";
enddec
program
  r = ABOpPrv("c", "@CS@", "0");
  r = ABExec("CREATE TABLE recs AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @N@) SELECT i, '@TAG@' || substr('0000' || i, -4) || substr(replace(hex(zeroblob(2000)), '0', '@TAG@'), 1, 3995) AS t FROM n");
  r = ASPrv("rs", "SELECT t FROM recs ORDER BY i", "3", "1");
  r = fil_close(fil_open("@SHARED@/@TAG@.ready", "wc"));
  k = 0;
  while (k < 600 and strcmp(fil_info("@SHARED@/@OTHER@.ready", 4), "F") ne 0)
    sleep(1);
    k++;
  endwhile
  while (strcmp(ASAtBot(), "F") eq 0)
    r = ASSaveField("@SHARED@/out.txt", "t");
    if (strcmp(r, "0") ne 0) pymlog("failed ", r); endif
    r = ASMvNxt();
    @PAUSE@
  endwhile
  pymlog("done");
  r = ASCls();
  r = ABCls();
endprogram
)QEL";
  // Records are numbered with four digits, so this must stay below 10000 for them to remain
  // distinct.
  constexpr int kRecords = 60;
  // Must match the length that the program's SELECT builds, since the file is cut into records by
  // it.
  constexpr std::size_t kChars = 4000;
  struct Pace {
    const char* what;
    const char* pause;
  } const paces[] = {{"back to back", ""}, {"one every tenth of a second", "sleep(1);"}};
  for (const Pace& p : paces) {
    SCOPED_TRACE(p.what);
    // Each pace gets new folders, so no .ready file or output of the previous pace is there to let
    // an engine start early. The engines share only the first folder; databases and logs are their
    // own.
    ScriptDir shared, a, b;
    struct Engine {
      ScriptDir& d;
      const char* tag;
      const char* other;
    } engines[] = {{a, "A", "B"}, {b, "B", "A"}};
    for (Engine& e : engines) {
      std::string source = With(program, "@CS@", "Data Source=" + e.d.path("recs.db"));
      source = With(With(With(source, "@TAG@", e.tag), "@OTHER@", e.other), "@SHARED@", shared.dir);
      source = With(With(source, "@N@", std::to_string(kRecords)), "@PAUSE@", p.pause);
      // Both programs are compiled before either engine starts, so compiling takes nothing from
      // the time they wait for each other.
      ASSERT_EQ(e.d.Compile("append", source), 0);
    }
    // A start value that is neither success nor one of RunProgram's -1 and -2, so a code that was
    // never set can be told apart.
    int codes[2] = {-3, -3};
    // Each thread writes its own element, and both are read only after the join.
    std::thread second([&] { codes[1] = b.RunEngine(); });
    codes[0] = a.RunEngine();
    second.join();
    for (int i = 0; i < 2; ++i) {
      const std::string log = engines[i].d.Log();
      EXPECT_EQ(codes[i], 0) << log;
      EXPECT_TRUE(Has(log, "done")) << log;
      EXPECT_FALSE(Has(log, "failed ")) << log;
      EXPECT_FALSE(Has(log, "could not be written")) << log;
    }
    std::ifstream in(shared.path("out.txt"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two engines * 60 records * 4000 characters * 2 bytes = 960000. The loop below reads whole
    // records, so a file of another size must stop the test here, before it reads past the end.
    ASSERT_EQ(bytes.size(), 2 * kRecords * kChars * 2);
    std::set<std::string> seen;
    for (std::size_t at = 0; at < bytes.size(); at += kChars * 2) {
      std::string text;   // the record's characters, all of them ASCII
      bool ascii = true;
      for (std::size_t i = at; i < at + kChars * 2; i += 2) {
        text += bytes[i];
        // In UTF-16 with the low byte first, an ASCII character has 0 as its second byte. A record
        // shifted by an odd number of bytes would put letters there.
        ascii = ascii && bytes[i + 1] == 0;
      }
      EXPECT_TRUE(ascii) << "a record begins inside another at byte " << at;
      // From index 5 on, after the tag and its number, a whole record repeats its first character.
      // An "A" record holding a piece of a "B" record fails here.
      EXPECT_EQ(text.find_first_not_of(text[0], 5), std::string::npos) << "a record cut into at byte " << at;
      seen.insert(text.substr(0, 5));
    }
    // The size is already known to be right, so fewer than 120 different keys such as "A0001"
    // means that one record stands in the place of another.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * kRecords)) << "a record is missing or twice";
  }
}

TEST(DbplugScripts, ABadConnectionStringKeepsItsErrors) {
  // The connection is created before it is opened, and its errors are read after the open has
  // failed. Errors are indexed from 0, so the count itself is the first index past the end: with
  // one error, index 0 has a description and index 1 gives 0.
  const char* program = R"QEL(dec
  var r : 200;
  rll "dbplug.dll";
enddec
program
  r = ABCreatePub("bad");
  pymlog("open ", ABOpPub("bad", "@CS@", "0"));
  pymlog("count ", ABGetErrorCount());
  pymlog("description [", ABGetErrorDescription("0"), "]");
  pymlog("state [", ABGetErrorSQLState("0"), "]");
  pymlog("beyond ", ABGetErrorDescription(ABGetErrorCount()));
endprogram
)QEL";
  // The three strings fail in different places: choosing the provider, finding the ODBC data
  // source, and opening the SQLite file. The same rules for errors must hold for each.
  struct Case {
    const char* what;
    std::string cs;
  } cases[] = {
      {"a provider that does not exist here", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"},
      {"an ODBC data source that is not defined", "DSN=no_such_source"},
      {"a database file in a missing folder", "Data Source=/nonexistent/folder/x.db"},
  };
  for (const Case& c : cases) {
    ScriptDir d;
    ASSERT_EQ(d.Run("bad", With(program, "@CS@", c.cs)), 0) << c.what;
    std::string log = d.Log();
    EXPECT_TRUE(Has(log, "open -25")) << c.what << "\n" << log;
    std::smatch m;
    // The match points into the log string, which therefore has to outlive it.
    ASSERT_TRUE(std::regex_search(log, m, std::regex("count (\\d+)"))) << c.what;
    EXPECT_GE(std::stoi(m[1]), 1) << c.what;
    // At least one character is required between the brackets, so an empty description fails.
    EXPECT_TRUE(std::regex_search(log, std::regex("description \\[[^\\]\n]+\\]"))) << c.what << "\n" << log;
    // An SQLSTATE is five digits or capital letters, such as HY000.
    EXPECT_TRUE(std::regex_search(log, std::regex("state \\[[0-9A-Z]{5}\\]"))) << c.what << "\n" << log;
    EXPECT_TRUE(Has(log, "beyond 0")) << c.what;
  }
}

TEST(DbplugScripts, TheCallTraceFollowsTheCallsAndHidesPasswords) {
  // There are two passwords, one inside the connection string and one as an argument of its own,
  // because they reach the trace by different ways. The DELETE comes after ATrace("0") and must
  // leave no trace line.
  const char* program = R"QEL(dec
  var r : 200;
  rll "dbplug.dll";
enddec
program
  r = ATrace("1");
  r = ABOpPub("c1", "@CS@;Password=s3cret-one", "0", "", "s3cret-two");
  r = ABExec("CREATE TABLE t (a INTEGER)");
  r = ACCreatePrv("q");
  r = ABSetCmd("INSERT INTO t (a) VALUES (?)", "1");
  r = ABAddParm("a", "3", "1", "0", "5");
  r = ABExecCmd();
  r = ASPub("rs", "SELECT a FROM t", "3", "1");
  r = ATrace("0");
  r = ABExec("DELETE FROM t");
endprogram
)QEL";
  ScriptDir d;
  ASSERT_EQ(d.Run("trace", With(program, "@CS@", "Data Source=" + d.path("t.db"))), 0);
  std::string log = d.Log();
  // The beginning that both passwords share is searched for in the whole log, not just in the
  // trace lines.
  EXPECT_FALSE(Has(log, "s3cret")) << "a password reached the log";
  std::vector<std::string> trace;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    // Whatever stands before the marker is cut off along with its three characters, so the
    // patterns see only the traced text.
    std::size_t at = line.find("@C ");
    if (at != std::string::npos) trace.push_back(line.substr(at + 3));
  }
  // Object numbers are matched as \d+, so the test does not depend on how objects are numbered,
  // nor does it check that two lines name the same object. Each pattern must match a whole line.
  const char* order[] = {
      R"re(' ABOpPub\(c1, Data Source=.*Password=\*+, 0, , \*+\))re",
      R"re(Creating a new connection)re",
      R"re(Dim (Connection\d+) as ADODB\.Connection)re",
      R"re(Set Connection\d+ = New Connection)re",
      R"re(Dim Command\d+ as ADODB\.Command)re",
      R"re(Set Command\d+ = New Command)re",
      R"re(Command\d+\.Name = _c1)re",
      R"re(Connection\d+\.Mode = adModeUnknown)re",
      R"re(Call Connection\d+\.Open\("Data Source=.*Password=\*+", "", "\*+", -1\))re",
      R"re(' ABExec\(CREATE TABLE t \(a INTEGER\)\))re",
      R"re(Connection\d+\.Execute\("CREATE TABLE t \(a INTEGER\)", , 136\))re",
      R"re(' ACCreatePrv\(q\))re",
      R"re(Command\d+\.Name = q)re",
      R"re(' ABSetCmd\(INSERT INTO t \(a\) VALUES \(\?\), 1\))re",
      R"re(Command\d+\.CommandText = "INSERT INTO t \(a\) VALUES \(\?\)")re",
      R"re(Command\d+\.CommandType = adCmdText)re",
      R"re(' ABAddParm\(a, 3, 1, 0, 5\))re",
      R"re(Set Parameter\d+ = Command\d+\.CreateParameter\("a", adInteger, adParamInput, 0, Variant\d+\))re",
      R"re(Call Parameters\d+\.Append\(Parameter\d+\))re",
      R"re(' ABExecCmd\(\))re",
      R"re(Command\d+\.ActiveConnection = Connection\d+)re",
      R"re(Set Recordset\d+ = Command\d+\.Execute\(.*, 80\))re",
      R"re(' ASPub\(rs, SELECT a FROM t, 3, 1\))re",
      R"re(Dim Recordset\d+ as ADODB\.Recordset)re",
      R"re(Set Recordset\d+ = New Recordset)re",
      R"re(Call Recordset\d+\.Open\(Variant\d+, Connection\d+, adOpenStatic, adLockReadOnly, 8\))re",
      R"re(' ATrace\(0\))re",
  };
  // The position only moves forward, past each line that matched. Other lines may lie between two
  // matches, but a line out of order is not found, and one line cannot serve two patterns.
  std::size_t at = 0;
  for (const char* pattern : order) {
    std::regex re(pattern);
    while (at < trace.size() && !std::regex_match(trace[at], re)) ++at;
    ASSERT_LT(at, trace.size()) << "no trace line matching " << pattern << " in order:\n" << log;
    ++at;
  }
  for (const std::string& line : trace) EXPECT_FALSE(Has(line, "DELETE FROM t")) << "traced after ATrace(0)";
}

// The engine's plug-in trace writes the arguments the table marks secret
// masked, the others as given.
TEST(DbplugScripts, TheEnginesPluginTraceMasksPasswords) {
  const char* program = R"QEL(dec
  var r : 200;
  rll "dbplug.dll";
enddec
program
  r = ABOpPrv("c", "@CS@", "0", "scott", "s3cret");
endprogram
)QEL";
  ScriptDir d;
  const std::string cs = "Data Source=" + d.path("m.db");
  // The extra settings turn on the engine's own trace, which is separate from the ATrace of the
  // plug-in.
  ASSERT_EQ(d.Run("mask", With(program, "@CS@", cs), "[Trace]\nOverride=1\nRLLs=1\nInOut=1\n"), 0) << d.Log();
  const std::string log = d.Log();
  EXPECT_FALSE(Has(log, "s3cret")) << log;
  // The call is traced twice, under @r and under @R, and both lines must mask the password while
  // the user name stays readable. The mask has four stars for a password of six characters, so it
  // does not give away the length.
  EXPECT_TRUE(Has(log, "@r ABOpPrv(c," + cs + ",0,scott,****)")) << log;
  EXPECT_TRUE(Has(log, "@R ABOpPrv(c," + cs + ",0,scott,****)")) << log;
}
