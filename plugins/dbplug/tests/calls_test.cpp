// Script functions called as the runtime calls them, against a stand-in
// runtime that records wake-ups and log lines: results, codes and messages,
// the rules of names, owners and users, early wakes and task ends.
#include <string>
#include <thread>
#include <vector>

#include "calls_fixture.h"
#include "platform/text.h"

// Runs first: nothing started yet.
TEST(DbplugBeforeStart, CallsAreRefused) {
  // A plain TEST does not go through SetUpTestSuite, so the callbacks are bound here and _AStart
  // has not been called. Without the binding the refusal could not be found in the log.
  BindFake();
  ASSERT_NE(Function("RLLInfo"), nullptr);
  EXPECT_EQ(Call(1, "ABCreatePub", {u"early"}), "-2");
  EXPECT_TRUE(Logged("RLL is not initialized"));
}

// The steps are one story and their order matters, since each works on the objects the earlier
// ones left. Task 1's public "shared" blocks a private one of that name, while tasks 2 and 3 may
// each hold a private "mine". Task 1 cannot close "shared" while task 2 uses it, and task 2 cannot
// because it is not the owner. Once task 2 lets go with an empty ABUse, the same close by task 1
// returns 0.
TEST_F(DbplugCalls, NamesOwnersAndUsersDecideWhatMayBeCreatedAndClosed) {
  // A null message means that just the result is compared.
  struct Step {
    int task;
    const char* fn;
    std::vector<std::u16string> args;
    const char* result;
    const char* message;
  } steps[] = {
      {1, "ABCreatePub", {u""}, "-35", "The connection name was blank."},
      {1, "ABCreatePub", {u"shared"}, "0", nullptr},
      {2, "ABCreatePrv", {u"shared"}, "-6", "A connection by that name already exists"},
      {2, "ABCreatePrv", {u"mine"}, "0", nullptr},
      {1, "ABCreatePub", {u"mine"}, "-6", "because private connection already exists"},
      {3, "ABCreatePrv", {u"mine"}, "0", nullptr},
      {2, "ABUse", {u"nosuch"}, "-5", "Connection nosuch not found"},
      {2, "ABUse", {u"shared"}, "0", nullptr},
      {1, "ABCls", {}, "-8", "cannot be closed because it is in use by 1 other task(s)"},
      {2, "ABCls", {}, "-9", "Object is owned by task 1 and thus cannot be closed by this task"},
      {2, "ABUse", {u""}, "0", nullptr},
      {2, "ABTrans", {}, "-7", "This task has no current Connection"},
      {2, "ABNrTab", {}, "", nullptr},
      {2, "ABGetErrorCount", {}, "0", nullptr},
      {1, "ABCls", {}, "0", nullptr},
      {1, "ABOpPub", {u"a", u"b"}, "-3", "invalid number of arguments, expected between 3 and 7"},
      {1, "ABOpPub", {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}, "-3", nullptr},
      {1, "ACCreatePub", {u"cmd"}, "0", nullptr},
      {2, "ACCreatePrv", {u"cmd"}, "-6", "A command already exists with that name"},
      {2, "ABExecCmd", {}, "-7", "This task has no current Connection"},
      {2, "ACUse", {u""}, "0", nullptr},
      {2, "ABExecCmd", {}, "-7", "This task has no current Command"},
      {1, "ASMvNxt", {}, "-7", "This task has no current Recordset"},
  };
  for (const Step& s : steps) {
    // All steps share the same two checks, so the trace is what tells which step failed.
    SCOPED_TRACE(std::string(s.fn) + " by task " + std::to_string(s.task));
    EXPECT_EQ(Call(s.task, s.fn, s.args), s.result);
    if (s.message) {
      // Logged searches all lines since the program began, as no test empties the log. A message
      // proves something only if no earlier step or test has already caused it.
      EXPECT_TRUE(Logged(s.message)) << s.message;
    }
  }
}

TEST_F(DbplugCalls, TablesPropertiesAndErrorsOfAConnection) {
  // The password is there so that the ConnectionString property can be checked for not giving it
  // back.
  std::u16string cs = Db("t.db") + u";Password=topsecret";
  ASSERT_EQ(Call(10, "ABOpPrv", {u"c", cs, u"0"}), "0");
  // ABExec joins its arguments into one statement, so the space at the end of the first piece is
  // needed.
  ASSERT_EQ(Call(10, "ABExec", {u"CREATE TABLE ", u"alpha (a INTEGER)"}), "0");
  ASSERT_EQ(Call(10, "ABExec", {u"CREATE TABLE beta (b INTEGER)"}), "0");
  EXPECT_EQ(Call(10, "ABNrTab"), "2");
  // Table indexes start at 0: alpha is 0 and beta is 1. Index 2 is past the end and -1 is
  // malformed; both return an empty string, and the log tells them apart.
  EXPECT_EQ(Call(10, "ABTabNm", {u"1"}), "beta");
  EXPECT_EQ(Call(10, "ABTabNm", {u"2"}), "");
  EXPECT_TRUE(Logged("Table 2 not found in Connection c"));
  EXPECT_EQ(Call(10, "ABTabNm", {u"-1"}), "");
  EXPECT_TRUE(Logged("-1 is an invalid table index"));
  EXPECT_EQ(Call(10, "ABGetProp", {u"c", u"state"}), "1");
  EXPECT_EQ(Call(10, "ABGetProp", {u"c", u"properties", u"DBMS Name"}), "SQLite");
  EXPECT_EQ(Call(10, "ABGetProp", {u"c", u"nosuch"}), "");
  EXPECT_EQ(Call(10, "ABGetProp", {u"c", u"ConnectionString"}).find("topsecret"), std::string::npos);
  EXPECT_EQ(Call(10, "ABSetProp", {u"", u"mode", u"1"}), "0");
  // The failed statement leaves one entry in the connection's error list, which the next calls
  // read at index 0.
  EXPECT_EQ(Call(10, "ABExec", {u"INSERT INTO nowhere VALUES (1)"}), "-25");
  EXPECT_EQ(Call(10, "ABGetErrorCount"), "1");
  EXPECT_NE(Call(10, "ABGetErrorDescription", {u"0"}).find("no such table"), std::string::npos);
  EXPECT_EQ(Call(10, "ABGetErrorSQLState", {u"0"}), "42000");
  // Index 1 is past the single error and the call after it has one argument too many. Both return
  // 0, so the second is recognised by its log line.
  EXPECT_EQ(Call(10, "ABGetErrorNumber", {u"1"}), "0");
  EXPECT_EQ(Call(10, "ABGetErrorNumber", {u"0", u"1"}), "0");
  EXPECT_TRUE(Logged("invalid number of arguments, expected 1"));
  EXPECT_EQ(Call(10, "AClsAll"), "0");
  // The name is unknown again, which shows that AClsAll removed the connection and did not just
  // deselect it.
  EXPECT_EQ(Call(10, "ABUse", {u"c"}), "-5");
}

TEST_F(DbplugCalls, RecordsAreReadWrittenAndWalkedThrough) {
  ASSERT_EQ(Call(20, "ABOpPrv", {u"c", Db("r.db"), u"0"}), "0");
  ASSERT_EQ(Call(20, "ABExec", {u"CREATE TABLE r (id INTEGER PRIMARY KEY, t TEXT, n REAL)"}), "0");
  ASSERT_EQ(Call(20, "ASPrv", {u"rs", u"SELECT id, t, n FROM r", u"3", u"3"}), "0");
  // With no records the cursor counts as being at the top and at the bottom at once.
  EXPECT_EQ(Call(20, "ASIsEmpty"), "T");
  EXPECT_EQ(Call(20, "ASAtTop"), "T");
  EXPECT_EQ(Call(20, "ASAtBot"), "T");
  // Arguments come as pairs of field and value, so three of them leave a field without a value.
  EXPECT_EQ(Call(20, "ASAddNew", {u"id", u"1", u"t"}), "-3");
  // 26 is an even number, so these are refused for their count and not for a broken pair.
  std::vector<std::u16string> many(26, u"x");
  EXPECT_EQ(Call(20, "ASAddNew", many), "-3");
  std::u16string longText(300, u'a');
  // The letters run from a to z over and over, so a piece cut at the wrong offset would not match.
  // The piece at offset 127 starts with x, because 127 % 26 is 23.
  for (std::size_t i = 0; i < longText.size(); ++i) longText[i] = static_cast<char16_t>(u'a' + i % 26);
  EXPECT_EQ(Call(20, "ASAddNew", {u"id", u"1", u"t", longText, u"n", u"2.5"}), "0");
  EXPECT_EQ(Call(20, "ASAddNew", {u"id", u"2", u"t", u"two"}), "0");
  // Without arguments ASAddNew just begins a record. The puts fill it and ASUpd stores it; the
  // second ASUpd has nothing left to store and still returns 0.
  EXPECT_EQ(Call(20, "ASAddNew"), "0");
  EXPECT_EQ(Call(20, "ASPut", {u"id", u"3"}), "0");
  // The special word is matched by case: "null" is refused and "NULL" sets the field to null.
  EXPECT_EQ(Call(20, "ASPutSpecial", {u"t", u"null"}), "-16");
  EXPECT_EQ(Call(20, "ASPutSpecial", {u"t", u"NULL"}), "0");
  EXPECT_EQ(Call(20, "ASUpd"), "0");
  EXPECT_EQ(Call(20, "ASUpd"), "0");
  EXPECT_EQ(Call(20, "ASReq"), "0");
  EXPECT_EQ(Call(20, "ASNrRecs"), "3");
  EXPECT_EQ(Call(20, "ASNrFld"), "3");
  // Field indexes start at 0, so id is 0, t is 1, n is 2, and 3 is past the end.
  EXPECT_EQ(Call(20, "ASFldNm", {u"1"}), "t");
  EXPECT_EQ(Call(20, "ASFldNm", {u"3"}), "");
  EXPECT_EQ(Call(20, "ASMvTop"), "0");
  EXPECT_EQ(Call(20, "ASGet", {u"2"}), "2.5");
  // There is nothing to continue until ASGetFirst has begun a field.
  EXPECT_EQ(Call(20, "ASGetMore"), "");
  // A long value comes in pieces of at most 127 characters: 127, 127 and 46 make up the 300. The
  // empty result after them marks the end.
  EXPECT_EQ(Call(20, "ASGetFirst", {u"t"}), plat::U16ToUtf8(longText.substr(0, 127)));
  EXPECT_EQ(Call(20, "ASGetMore"), plat::U16ToUtf8(longText.substr(127, 127)));
  EXPECT_EQ(Call(20, "ASGetMore"), plat::U16ToUtf8(longText.substr(254)));
  EXPECT_EQ(Call(20, "ASGetMore"), "");
  EXPECT_EQ(Call(20, "ASSetBk", {u"first"}), "0");
  // A bookmark name can be set once; a second use is refused until ASDelBk frees it.
  EXPECT_EQ(Call(20, "ASSetBk", {u"first"}), "-6");
  EXPECT_EQ(Call(20, "ASMvBot"), "0");
  // The last record is the one whose t was set to null, and null reads as an empty string until
  // ANullStr gives it another text.
  EXPECT_EQ(Call(20, "ASGet", {u"t"}), "");
  // The replacement text has a length limit: these 16 characters are refused, while the 15 of the
  // next call are accepted.
  EXPECT_EQ(Call(20, "ANullStr", {u"0123456789abcdef"}), "-14");
  EXPECT_EQ(Call(20, "ANullStr", {u"<no value here>"}), "0");
  EXPECT_EQ(Call(20, "ASGet", {u"t"}), "<no value here>");
  // The setting outlasts the single read, so it is put back to empty for the calls that follow.
  EXPECT_EQ(Call(20, "ANullStr", {u""}), "0");
  EXPECT_EQ(Call(20, "ASMvBk", {u"first"}), "0");
  EXPECT_EQ(Call(20, "ASGet", {u"id"}), "1");
  EXPECT_EQ(Call(20, "ASMvBk", {u"other"}), "-5");
  EXPECT_EQ(Call(20, "ASDelBk", {u"first"}), "0");
  EXPECT_EQ(Call(20, "ASDelBk", {u"first"}), "-5");
  EXPECT_EQ(Call(20, "ASSetPos", {u"3"}), "0");
  EXPECT_EQ(Call(20, "ASGetPos"), "2");
  EXPECT_EQ(Call(20, "ASSetPos", {u"1"}), "-25");
  EXPECT_EQ(Call(20, "ASSeek", {u"t = 'two'"}), "0");
  EXPECT_EQ(Call(20, "ASGet", {u"id"}), "2");
  EXPECT_EQ(Call(20, "ASSeek"), "-3");
  // The criterion is joined from its pieces to "id > 1", which leaves records 2 and 3. Clearing
  // the filter brings back all three.
  EXPECT_EQ(Call(20, "ASFltrCrit", {u"id > ", u"1"}), "0");
  EXPECT_EQ(Call(20, "ASNrRecs"), "2");
  EXPECT_EQ(Call(20, "ASClrFltr"), "0");
  // The order is now 3, 2, 1, and the moves below count in it. From the bottom, -2 lands on id 3
  // and then 1 lands on id 2.
  EXPECT_EQ(Call(20, "ASSort", {u"id DESC"}), "0");
  EXPECT_EQ(Call(20, "ASMvTop"), "0");
  EXPECT_EQ(Call(20, "ASGet", {u"id"}), "3");
  EXPECT_EQ(Call(20, "ASSupports", {u"512"}), "T");
  EXPECT_EQ(Call(20, "ASGetProp", {u"rs", u"recordcount"}), "3");
  EXPECT_EQ(Call(20, "ASGetProp", {u"rs", u"sort"}), "");
  EXPECT_EQ(Call(20, "ASGetProp", {u"rs", u"a", u"b", u"c"}), "-3");
  EXPECT_EQ(Call(20, "ASMvBot"), "0");
  EXPECT_EQ(Call(20, "ASMv", {u"-2"}), "0");
  EXPECT_EQ(Call(20, "ASGet", {u"id"}), "3") << "the first of the sorted three";
  EXPECT_EQ(Call(20, "ASMv", {u"1"}), "0");
  EXPECT_EQ(Call(20, "ASGet", {u"id"}), "2");
  EXPECT_EQ(Call(20, "ASMvBot"), "0");
  // The step from the last record to the place after it succeeds. A further step from there fails
  // with -25.
  EXPECT_EQ(Call(20, "ASMvNxt"), "0");
  EXPECT_EQ(Call(20, "ASGetPos"), "");
  EXPECT_TRUE(Logged("Cursor is after the last record"));
  EXPECT_EQ(Call(20, "ASMvNxt"), "-25");
  EXPECT_EQ(Call(20, "ASUse", {u""}), "0");
  // With no current recordset the same call gives -7, so a script can tell this case from the end
  // of the records.
  EXPECT_EQ(Call(20, "ASMvNxt"), "-7");
}

TEST_F(DbplugCalls, CommandParametersFollowTheirRules) {
  ASSERT_EQ(Call(30, "ABOpPrv", {u"c", Db("p.db"), u"0"}), "0");
  ASSERT_EQ(Call(30, "ABExec", {u"CREATE TABLE p (a INTEGER, b TEXT)"}), "0");
  ASSERT_EQ(Call(30, "ACCreatePrv", {u"q"}), "0");
  // The text alone is refused: the type has to follow it. More text may come after the type, so
  // the next call builds "INSERT INTO p (a, b) VALUES (?, ?)".
  EXPECT_EQ(Call(30, "ABSetCmd", {u"INSERT INTO p (a, b) "}), "-3");
  EXPECT_EQ(Call(30, "ABSetCmd", {u"INSERT INTO p (a, b) ", u"1", u"VALUES (?, ?)"}), "0");
  EXPECT_EQ(Call(30, "ABAddParm", {u"a", u"3", u"1", u"0", u"7", u"", u"256"}), "-40");
  // The refused ABAddParm must leave nothing behind, or the parameters added next would stand at
  // the wrong index.
  EXPECT_EQ(Call(30, "ABNrParms"), "0");
  EXPECT_EQ(Call(30, "ABAddParm", {u"a", u"3", u"1", u"0", u"7"}), "0");
  // The last argument continues the value of the fifth, giving "it's joined". The quote needs no
  // doubling, since the value travels as a parameter and not as part of the statement.
  EXPECT_EQ(Call(30, "ABAddParm", {u"b", u"202", u"1", u"20", u"it's", u"", u"", u"", u" joined"}), "0");
  EXPECT_EQ(Call(30, "ABNrParms"), "2");
  EXPECT_EQ(Call(30, "ABGetParm", {u"1", u"8"}), "it's joined");
  EXPECT_EQ(Call(30, "ABGetParm", {u"0", u"2"}), "adParamInput");
  EXPECT_EQ(Call(30, "ABGetParm", {u"0", u"9"}), "");
  EXPECT_TRUE(Logged("9 is not a valid Parameter property argument"));
  // The scale keeps just the low byte of the value: 300 - 256 = 44. The call still returns 0 and
  // the loss is told in the log.
  EXPECT_EQ(Call(30, "ABSetParm", {u"0", u"4", u"300"}), "0");
  EXPECT_TRUE(Logged("SetParameterProperty(PARAM_SCALE) value 300 will be truncated"));
  EXPECT_EQ(Call(30, "ABGetParm", {u"0", u"4"}), "44");
  EXPECT_EQ(Call(30, "ABPrepared", {u"1"}), "0");
  // A true flag set with 1 reads back as -1.
  EXPECT_EQ(Call(30, "ACGetProp", {u"q", u"prepared"}), "-1");
  EXPECT_EQ(Call(30, "ABExecCmd"), "0");
  EXPECT_EQ(Call(30, "ABSetCmd", {u"SELECT a, b FROM p WHERE a = ?", u"1"}), "0");
  // A new command text drops the old parameters, so the one for the WHERE clause has to be added
  // afresh.
  EXPECT_EQ(Call(30, "ABNrParms"), "0");
  EXPECT_EQ(Call(30, "ABAddParm", {u"a", u"3", u"1", u"0", u"7"}), "0");
  EXPECT_EQ(Call(30, "ASPrvCmd", {u"r", u"3", u"1", u"1", u"1"}), "-3");
  EXPECT_EQ(Call(30, "ASPrvCmd", {u"r", u"3", u"1"}), "0");
  // The parameter 7 finds the row that ABExecCmd inserted above, which ties the written value to
  // the read one.
  EXPECT_EQ(Call(30, "ASGet", {u"b"}), "it's joined");
  EXPECT_EQ(Call(30, "ACUse", {u"nosuch"}), "-5");
  // The failed ACUse did not disturb the current command, so there is still one to close here.
  EXPECT_EQ(Call(30, "ACCls"), "0");
  EXPECT_EQ(Call(30, "ABExecCmd"), "-7");
}

TEST_F(DbplugCalls, AnAsynchronousOpenWakesTheTaskOnceBeforeItEnds) {
  ASSERT_EQ(Call(40, "ABCreatePub", {u"async"}), "0");
  ASSERT_EQ(Call(40, "ABSetAsync"), "0");
  // Call takes the first new wake as its answer. A stray second wake from the open would therefore
  // shift the later results as well as the count below.
  std::size_t before = Wakes(40);
  EXPECT_EQ(Call(40, "ABOpPub", {u"async", Db("a.db"), u"0", u"", u"", u"16"}), "0");
  EXPECT_EQ(Call(40, "ABClrAsync"), "0");
  // The task runs on while the open goes on: it waits for the open state.
  int polls = 0;
  std::string state;
  // The polls counter leaves out the read that returns "1". After three reads of another state and
  // a fourth that succeeds it holds 3, and the wakes expected are 1 + 4 + 1 = 6 beyond the count
  // taken before.
  while ((state = Call(40, "ABGetProp", {u"async", u"state"})) != "1" && ++polls < 200)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(state, "1");
  EXPECT_EQ(Call(40, "ABExec", {u"CREATE TABLE x (a INTEGER)"}), "0");
  // The open, each read of the state and the statement; ABClrAsync answers at once.
  EXPECT_EQ(Wakes(40), before + 1 + (static_cast<std::size_t>(polls) + 1) + 1)
      << "one wake for each background call, none more for the open";
}

// The table numbers its rows as they are inserted, so reading v in the order of id shows the order
// in which the statements ran.
TEST_F(DbplugCalls, AsynchronousStatementsOnOneConnectionRunInTheOrderTheyCame) {
  constexpr int kStatements = 60;
  ASSERT_EQ(Call(70, "ABOpPrv", {u"ordered", Db("o.db"), u"0"}), "0");
  ASSERT_EQ(Call(70, "ABExec", {u"CREATE TABLE o (id INTEGER PRIMARY KEY, v INTEGER)"}), "0");
  ASSERT_EQ(Call(70, "ABSetAsync"), "0");
  // Each statement wakes its task before it runs: the next one is asked for
  // while the ones before may still wait or run.
  std::vector<std::string> want;
  for (int i = 0; i < kStatements; ++i) {
    std::u16string n = U(std::to_string(i));
    // Each statement gets a command of its own, so setting the next text does not touch one that
    // may still be waiting.
    ASSERT_EQ(Call(70, "ACCreatePrv", {u"ins" + n}), "0");
    ASSERT_EQ(Call(70, "ABSetCmd", {u"INSERT INTO o (v) VALUES (" + n + u")", u"1"}), "0");
    ASSERT_EQ(Call(70, "ACExec", {u"16"}), "0");
    want.push_back(std::to_string(i));
  }
  ASSERT_EQ(Call(70, "ABClrAsync"), "0");
  // This query has to queue behind the inserts on the same connection; if it ran ahead of them,
  // rows would be missing from the result.
  ASSERT_EQ(Call(70, "ASPrv", {u"seen", u"SELECT v FROM o ORDER BY id", u"3", u"1"}), "0");
  std::vector<std::string> got;
  // The guard allows 61 passes, one more than the rows expected. A surplus row would still be
  // noticed, and a cursor that never reached the bottom could not hang the test.
  for (int guard = 0; Call(70, "ASAtBot") == "F" && guard <= kStatements; ++guard) {
    got.push_back(Call(70, "ASGet", {u"v"}));
    Call(70, "ASMvNxt");
  }
  EXPECT_EQ(got, want);
}

// Task 50 owns a private object of each kind. Task 51 owns a public connection on which task 52,
// which does not end, has opened a recordset.
TEST_F(DbplugCalls, ATaskThatEndsLosesItsObjects) {
  ASSERT_EQ(Call(50, "ABOpPrv", {u"mine", Db("e.db"), u"0"}), "0");
  ASSERT_EQ(Call(50, "ABExec", {u"CREATE TABLE e (a INTEGER)"}), "0");
  ASSERT_EQ(Call(50, "ASPrv", {u"rs", u"SELECT a FROM e", u"3", u"1"}), "0");
  ASSERT_EQ(Call(50, "ACCreatePrv", {u"cmd50"}), "0");
  ASSERT_EQ(Call(51, "ABOpPub", {u"theirs", Db("e.db"), u"0"}), "0");
  ASSERT_EQ(Call(52, "ABUse", {u"theirs"}), "0");
  ASSERT_EQ(Call(52, "ASPub", {u"other", u"SELECT a FROM e", u"3", u"1"}), "0");
  // FakeNotify stores this pointer when the plug-in registers its handler; the test plays the
  // runtime by calling it.
  ASSERT_NE(g_fake.taskEnd, nullptr);
  dbp::TaskNotify hangup{0x8000, 50};
  g_fake.taskEnd(&hangup);
  EXPECT_EQ(Call(50, "ABUse", {u"mine"}), "0") << "a hang-up changes nothing";
  for (int task : {50, 51}) {
    dbp::TaskNotify end{2, task};
    g_fake.taskEnd(&end);
  }
  // This recordset was opened by task 52 and is closed all the same, because the connection under
  // it went with task 51.
  EXPECT_TRUE(Logged("CADORs 'other' ShutdownAllRsByConn"));
  EXPECT_TRUE(Logged("CADOConn theirs _ShutdownAllConnectionsForTask"));
  EXPECT_EQ(Call(50, "ABUse", {u"mine"}), "-5");
  EXPECT_EQ(Call(50, "ASUse", {u"rs"}), "-5");
  EXPECT_EQ(Call(50, "ACUse", {u"cmd50"}), "-5");
  EXPECT_EQ(Call(52, "ABUse", {u"theirs"}), "-5");
  EXPECT_EQ(Call(52, "ASMvNxt"), "-7") << "the recordset of the ended connection is gone";
}

TEST_F(DbplugCalls, LongValuesAreCutAtTheLongestString) {
  ASSERT_EQ(Call(60, "ABOpPrv", {u"c", Db("l.db"), u"0"}), "0");
  ASSERT_EQ(Call(60, "ABExec", {u"CREATE TABLE l (n INTEGER, t TEXT)"}), "0");
  // hex of 40000 zero bytes gives 80000 characters, which substr cuts to 65535 here and to 65536
  // in the next row: the longest value that fits and the first that does not.
  ASSERT_EQ(Call(60, "ABExec", {u"INSERT INTO l VALUES (1, substr(hex(zeroblob(40000)), 1, 65535))"}), "0");
  ASSERT_EQ(Call(60, "ABExec", {u"INSERT INTO l VALUES (2, substr(hex(zeroblob(40000)), 1, 65536))"}), "0");
  ASSERT_EQ(Call(60, "ASPrv", {u"rs", u"SELECT t FROM l ORDER BY n", u"3", u"1"}), "0");
  EXPECT_EQ(Call(60, "ASGet", {u"t"}).size(), 65535u);
  // This must stand before the second read, because a line once logged stays in the log. Both
  // reads return 65535 characters, so the message is the only sign of a cut.
  EXPECT_FALSE(Logged("Return value is longer than a PYM string"));
  EXPECT_EQ(Call(60, "ASMvNxt"), "0");
  EXPECT_EQ(Call(60, "ASGet", {u"t"}).size(), 65535u);
  EXPECT_TRUE(Logged("Return value is longer than a PYM string: full value is :"));
}

// The same calls on each kind of database: SQLite, an ODBC data source and a
// PostgreSQL server of the test's own (skipped when none can be started).
class DbplugOnEveryDatabase : public DbplugCalls {
 protected:
  // The server is shared by the tests of this suite and is stopped after the last of them.
  static void TearDownTestSuite() { pg_.reset(); }
  // The connection string of a kind, or empty when it cannot be had.
  std::u16string Target(const std::string& kind) {
    if (kind == "sqlite") return Db("every.db");
    if (kind == "odbc") return U(OdbcDataSource(dir_->dir));
    // The server is started at the first need. A failure leaves its reason in pgWhy_, which keeps
    // later tests from trying again.
    if (!pg_ && pgWhy_.empty()) pg_ = PgServer::Start(pgWhy_);
    return pg_ ? U(pg_->ConnectionString()) : u"";
  }
  // Opens 'name' for the task on a fresh table t (n INTEGER).
  bool OpenWithTable(int task, const std::u16string& cs, const std::u16string& name) {
    // The ODBC source and the PostgreSQL server outlive a single test, so a table t may be left
    // from an earlier one. The chain stops at the first call that fails.
    return Call(task, "ABOpPrv", {name, cs, u"0"}) == "0" && Call(task, "ABExec", {u"DROP TABLE IF EXISTS t"}) == "0" &&
           Call(task, "ABExec", {u"CREATE TABLE t (n INTEGER)"}) == "0";
  }
  // Inserts the numbers from 'from' to from + count - 1. A failed ASSERT leaves this function but
  // not the test that called it.
  void Insert(int task, int from, int count) {
    for (int i = from; i < from + count; ++i)
      ASSERT_EQ(Call(task, "ABExec", {u"INSERT INTO t VALUES (" + U(std::to_string(i)) + u")"}), "0");
  }
  // Rows of t as a new connection of another task sees them.
  std::string Rows(int task, const std::u16string& cs) {
    // The texts in angle brackets cannot equal a row count, so a failure here shows up in the
    // caller's comparison.
    if (Call(task, "ABOpPrv", {u"counter", cs, u"0"}) != "0") return "<no connection>";
    std::string n = Call(task, "ASPrv", {u"count", u"SELECT count(*) AS n FROM t", u"3", u"1"}) == "0"
                        ? Call(task, "ASGet", {u"n"})
                        : "<no recordset>";
    // Frees the name "counter", which the next call for the same task opens again.
    Call(task, "AClsAll");
    return n;
  }
  static inline std::unique_ptr<PgServer> pg_;
  static inline std::string pgWhy_;
};

TEST_F(DbplugOnEveryDatabase, ATransactionHoldsItsStatementsUntilItEnds) {
  int task = 200;
  for (const char* kind : {"sqlite", "odbc", "postgresql"}) {
    SCOPED_TRACE(kind);
    std::u16string cs = Target(kind);
    if (cs.empty()) {
      // The missing server counts as a failure here, but the loop and the kinds already tested are
      // not cut short by it.
      ADD_FAILURE() << "no PostgreSQL server: " << pgWhy_;
      continue;
    }
    // Every kind gets a task number of its own, and its reader uses that number plus 50, such as
    // 201 and 251.
    ++task;
    ASSERT_TRUE(OpenWithTable(task, cs, u"c"));
    Insert(task, 0, 50);
    ASSERT_EQ(Call(task, "ABTrans"), "0");
    // These 50 rows are rolled back and later inserted again under a new transaction, so the count
    // seen from outside goes 50, 50, 100.
    Insert(task, 50, 50);
    EXPECT_EQ(Rows(task + 50, cs), "50") << "another connection sees only what was committed";
    ASSERT_EQ(Call(task, "ABRollback"), "0");
    EXPECT_EQ(Rows(task + 50, cs), "50");
    ASSERT_EQ(Call(task, "ABTrans"), "0");
    Insert(task, 50, 50);
    ASSERT_EQ(Call(task, "ABCommit"), "0");
    EXPECT_EQ(Rows(task + 50, cs), "100");
    Call(task, "AClsAll");
  }
}

TEST_F(DbplugOnEveryDatabase, ACommitAfterTheServerWasLostFails) {
  std::u16string cs = Target("postgresql");
  if (cs.empty()) GTEST_SKIP() << "no PostgreSQL server: " << pgWhy_;
  const int task = 300;
  ASSERT_TRUE(OpenWithTable(task, cs, u"c"));
  Insert(task, 0, 50);
  ASSERT_EQ(Call(task, "ABTrans"), "0");
  Insert(task, 50, 50);
  // The server is stopped hard and started again on the same folder and port. The open transaction
  // is lost, yet a new connection with the same string works.
  ASSERT_TRUE(pg_->Restart());
  EXPECT_EQ(Call(task, "ABCommit"), "-25");
  EXPECT_NE(Call(task, "ABGetErrorCount"), "0");
  EXPECT_NE(Call(task, "ABGetErrorDescription", {u"0"}), "");
  Call(task, "AClsAll");
  // The first 50 rows were committed before the transaction and survive; the 50 inside it must not
  // appear.
  EXPECT_EQ(Rows(task + 1, cs), "50");
}

TEST_F(DbplugOnEveryDatabase, AProcedureNameIsANameAndNothingMore) {
  const char16_t* hostile[] = {
      u"now(); DROP TABLE people; --",
      u"x\"(); DROP TABLE people; --",
      u"people_count() UNION SELECT 1",
      u"a.b.c.d",
      u"",
  };
  int task = 400;
  for (const char* kind : {"odbc", "postgresql"}) {
    SCOPED_TRACE(kind);
    std::u16string cs = Target(kind);
    if (cs.empty()) {
      ADD_FAILURE() << "no PostgreSQL server: " << pgWhy_;
      continue;
    }
    ++task;
    ASSERT_EQ(Call(task, "ABOpPrv", {u"c", cs, u"0"}), "0");
    ASSERT_EQ(Call(task, "ABExec", {u"DROP TABLE IF EXISTS people"}), "0");
    ASSERT_EQ(Call(task, "ABExec", {u"CREATE TABLE people (name VARCHAR(20))"}), "0");
    ASSERT_EQ(Call(task, "ABExec", {u"INSERT INTO people VALUES ('ann')"}), "0");
    ASSERT_EQ(Call(task, "ACCreatePrv", {u"proc"}), "0");
    for (const char16_t* name : hostile) {
      SCOPED_TRACE(plat::U16ToUtf8(name));
      if (!*name) continue;
      // With type 4 the text is taken as the name of a procedure, so anything beyond a name has to
      // be refused.
      ASSERT_EQ(Call(task, "ABSetCmd", {name, u"4"}), "0");
      EXPECT_EQ(Call(task, "ABExecCmd"), "-25");
      // The wording shows that the name itself was rejected, and not that the database failed on a
      // statement built from it.
      EXPECT_NE(Call(task, "ABGetErrorDescription", {u"0"}).find("procedure name"), std::string::npos);
      ASSERT_EQ(Call(task, "ASPrv", {u"people", u"SELECT count(*) AS n FROM people", u"3", u"1"}), "0")
          << "the table is still there";
      EXPECT_EQ(Call(task, "ASGet", {u"n"}), "1");
      // Closes the recordset so that the name "people" is free for the next round.
      Call(task, "ASCls");
    }
    if (std::string(kind) == "postgresql") {
      ASSERT_EQ(Call(task, "ABExec", {u"CREATE OR REPLACE FUNCTION people_count() RETURNS bigint "
                                      u"AS 'SELECT count(*) FROM people' LANGUAGE sql"}),
                "0");
      // The second name has a schema and capitals. It must reach the same function, as PostgreSQL
      // folds unquoted names to lower case.
      for (const char16_t* name : {u"people_count", u"public.People_Count"}) {
        SCOPED_TRACE(plat::U16ToUtf8(name));
        ASSERT_EQ(Call(task, "ABSetCmd", {name, u"4"}), "0");
        EXPECT_EQ(Call(task, "ASPrvCmd", {u"r", u"3", u"1"}), "0");
        EXPECT_EQ(Call(task, "ASGet", {u"0"}), "1");
        Call(task, "ASCls");
      }
    }
    Call(task, "AClsAll");
  }
}

TEST_F(DbplugCalls, AFailedFilterShowsNoRowsUntilTheFilterIsMendedOrCleared) {
  ASSERT_EQ(Call(500, "ABOpPrv", {u"c", Db("f.db"), u"0"}), "0");
  ASSERT_EQ(Call(500, "ABExec", {u"CREATE TABLE f (id INTEGER)"}), "0");
  for (const char16_t* id : {u"1", u"2", u"3"})
    ASSERT_EQ(Call(500, "ABExec", {u"INSERT INTO f VALUES (", id, u")"}), "0");
  ASSERT_EQ(Call(500, "ASPrv", {u"rs", u"SELECT id FROM f", u"3", u"3"}), "0");
  // A filter that fails leaves no rows, not the unfiltered three, so a script that ignores the -25
  // does not work on records it meant to exclude.
  EXPECT_EQ(Call(500, "ASFltrCrit", {u"nosuch > 1"}), "-25");
  EXPECT_EQ(Call(500, "ASNrRecs"), "0");
  EXPECT_EQ(Call(500, "ASIsEmpty"), "T");
  EXPECT_EQ(Call(500, "ASFltrCrit", {u"id > 1"}), "0");
  EXPECT_EQ(Call(500, "ASNrRecs"), "2");
  // The good filter before this one does not stay in force either: the count falls from 2 to 0.
  EXPECT_EQ(Call(500, "ASFltrCrit", {u"id >"}), "-25");
  EXPECT_EQ(Call(500, "ASNrRecs"), "0");
  EXPECT_EQ(Call(500, "ASClrFltr"), "0");
  EXPECT_EQ(Call(500, "ASNrRecs"), "3");
}
