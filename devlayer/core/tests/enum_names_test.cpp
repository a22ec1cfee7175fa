// Names of the layer's enumerations and identifiers, and the parsers back.
#include <cstring>
#include <set>
#include <string>
#include "layer_env.h"
#include "velim/enum_names.h"

namespace {

// Checks the functions that turn enumeration values into names, the EnumVals table of names and
// values, and the parsers that go from text back to a value. Most tests loop over a local table of
// cases and label a failure with the case's text or number. Values without a name give the type's
// prefix, "Unknown" and the number, in one buffer shared by the printing functions, so such a text
// has to be used before the next one is made. The parser tests at the end also check the reports
// sent to the client.
struct NameCase {
  const char* what;
  const char* (*fn)(int);
  int value;
  const char* name;
};

// Wraps a printing function in a lambda that takes an int. Having no captures, it converts to the
// plain function pointer in NameCase, so functions with different enum parameters fit one table.
#define NAMEFN(f, T) [](int v) { return f(static_cast<T>(v)); }

// Pairs listed values with gaps next to or between them. The number is printed signed, so -3 gives
// TECHTYPE_Unknown-3. CCLibToStr takes an int already, and its unknown text starts with CCLIB_
// although its names start with GC_.
const NameCase kNames[] = {
    {"restype", NAMEFN(ResTypeToStr, RESTYPE), 6, "RESTYPE_Conf"},
    {"restype gap", NAMEFN(ResTypeToStr, RESTYPE), 7, "RESTYPE_Unknown7"},
    {"techtype", NAMEFN(TechTypeToStr, TECHTYPE), 1003, "TECHTYPE_R4GcTrunk"},
    {"techtype no class", NAMEFN(TechTypeToStr, TECHTYPE), 7003, "TECHTYPE_SapiVR"},
    {"techtype gap", NAMEFN(TechTypeToStr, TECHTYPE), 1005, "TECHTYPE_Unknown1005"},
    {"techtype negative", NAMEFN(TechTypeToStr, TECHTYPE), -3, "TECHTYPE_Unknown-3"},
    {"regid", NAMEFN(RegIdToStr, REGID), 1, "REGID_DevName"},
    {"regid build date", NAMEFN(RegIdToStr, REGID), 16, "REGID_VelimBuildDate"},
    {"regid after gap", NAMEFN(RegIdToStr, REGID), 1011, "REGID_ScBusTransmitSlotIsFixed"},
    {"regid last", NAMEFN(RegIdToStr, REGID), 4800, "REGID_R4CnfConfOpenTimeout"},
    {"regid gap 20", NAMEFN(RegIdToStr, REGID), 20, "REGID_Unknown20"},
    {"regid gap 319", NAMEFN(RegIdToStr, REGID), 319, "REGID_Unknown319"},
    {"regid beyond", NAMEFN(RegIdToStr, REGID), 4801, "REGID_Unknown4801"},
    {"regtype", NAMEFN(RegTypeToStr, REGTYPE), 3, "REGTYPE_Str"},
    {"regtype gap", NAMEFN(RegTypeToStr, REGTYPE), 4, "REGTYPE_Unknown4"},
    {"devstate", NAMEFN(DevStateToStr, DEVSTATE), 109, "DEVSTATE_RemoteDisconnected"},
    {"devstate gap", NAMEFN(DevStateToStr, DEVSTATE), 6, "DEVSTATE_Unknown6"},
    {"devstate gap 111", NAMEFN(DevStateToStr, DEVSTATE), 111, "DEVSTATE_Unknown111"},
    {"devsubstate", NAMEFN(DevSubStateToStr, DEVSUBSTATE), 1601, "DEVSUBSTATE_R4GcWaitingDNIS"},
    {"devsubstate bus", NAMEFN(DevSubStateToStr, DEVSUBSTATE), 2302, "DEVSUBSTATE_ScBusListenSlot"},
    {"devsubstate last", NAMEFN(DevSubStateToStr, DEVSUBSTATE), 2323,
     "DEVSUBSTATE_R4SiGetDisplayCursorPosCurrentCol"},
    {"devsubstate gap", NAMEFN(DevSubStateToStr, DEVSUBSTATE), 1106, "DEVSUBSTATE_Unknown1106"},
    {"command", NAMEFN(CommandToStr, COMMAND), 41, "COMMAND_EndSession"},
    {"command gap", NAMEFN(CommandToStr, COMMAND), 11, "COMMAND_Unknown11"},
    {"tonetype", NAMEFN(ToneTypeToStr, TONETYPE), 4, "TONETYPE_DualCadence"},
    {"coding", NAMEFN(CodingToStr, CODING), 12, "CODING_IMA_ADPCM"},
    {"coding gap", NAMEFN(CodingToStr, CODING), 14, "CODING_Unknown14"},
    {"filetype", NAMEFN(FileTypeToStr, FILETYPE), 5, "FILETYPE_IPF"},
    {"filetype gap", NAMEFN(FileTypeToStr, FILETYPE), 2, "FILETYPE_Unknown2"},
    {"notifytype", NAMEFN(NotifyTypeToStr, NOTIFYTYPE), 3, "NOTIFYTYPE_RemoteDisconnect"},
    {"listentype none", NAMEFN(ListenTypeToStr, LISTENTYPE), 0, "LISTENTYPE_None"},
    {"listenbustype", NAMEFN(ListenBusTypeToStr, LISTENBUSTYPE), 2, "LISTENBUSTYPE_SC"},
    {"spvr undefined", NAMEFN(SpVrResultTypeToStr, SPVRRESULTTYPE), -1, "SPVRRESULTTYPE_Undefined"},
    {"spvr gap", NAMEFN(SpVrResultTypeToStr, SPVRRESULTTYPE), 7, "SPVRRESULTTYPE_Unknown7"},
    {"datatype", NAMEFN(DataTypeToStr, DATATYPE), 4, "DATATYPE_Bin"},
    {"devcmd", NAMEFN(DevCmdToStr, DEVCMD), 1, "DEVCMD_UnListen"},
    {"devcmd gap", NAMEFN(DevCmdToStr, DEVCMD), 2, "DEVCMD_Unknown2"},
    {"multicast", NAMEFN(MulticastToStr, MULTICAST), 3, "MULTICAST_ResourceUnavailable"},
    {"units", NAMEFN(UnitsToStr, UNITS), 3, "UNITS_Pages"},
    {"units gap", NAMEFN(UnitsToStr, UNITS), 4, "UNITS_Unknown4"},
    {"cclib", [](int v) { return CCLibToStr(v); }, 101, "GC_CUSTOM2_LIB"},
    {"cclib first", [](int v) { return CCLibToStr(v); }, 0, "GC_ALL_LIB"},
    {"cclib gap", [](int v) { return CCLibToStr(v); }, 9, "CCLIB_Unknown9"},
};

TEST(EnumNames, ValuesPrintTheirNamesOrUnknownWithTheNumber) {
  // Each result is compared before the next call, which may overwrite the shared buffer.
  for (const NameCase& c : kNames) EXPECT_STREQ(c.fn(c.value), c.name) << c.what;
}

// Both calls return the same address, so after the second one a no longer reads COMMAND_Unknown11
// but the text for REGID 20. Code that needs two such texts at once must copy the first.
TEST(EnumNames, UnknownTextsShareOneBuffer) {
  const char* a = CommandToStr(static_cast<COMMAND>(11));
  const char* b = RegIdToStr(static_cast<REGID>(20));
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "REGID_Unknown20");
  EXPECT_STREQ(CommandToStr(COMMAND_Play), "COMMAND_Play");
  EXPECT_STREQ(b, "REGID_Unknown20");   // a listed value does not touch the buffer
}

// Each type's run of the table, in the order of types, with its size.
TEST(EnumVals, HoldsEveryTypeInOrderEachAscending) {
  // The sizes add up to the 1180 rows asserted below: 29 + 1010 + 4 + 7 + 42 + 14 + 5 + 8 + 35 + 5
  // + 4 + 3 + 3 + 6 + 5. A new name changes both its run and the total.
  const struct { const char* type; size_t rows; } kRuns[] = {
      {"TECHTYPE", 29}, {"REGID", 1010}, {"REGTYPE", 4},      {"RESTYPE", 7},
      {"DEVSTATE", 42}, {"CODING", 14},  {"TONETYPE", 5},     {"LANG", 8},
      {"COMMAND", 35},  {"FILETYPE", 5}, {"UNITS", 4},        {"LISTENTYPE", 3},
      {"LISTENBUSTYPE", 3}, {"SPVRRESULTTYPE", 6}, {"DATATYPE", 5},
  };
  ASSERT_EQ(EnumValsCount, 1180u);
  // Runs on across the types while i restarts for each: TECHTYPE covers rows 0 to 28, and REGID
  // starts at row 29.
  size_t row = 0;
  for (const auto& run : kRuns) {
    const std::string prefix = std::string(run.type) + "_";
    for (size_t i = 0; i < run.rows; ++i, ++row) {
      // Stops the test before it reads beyond the table if the runs claim too many rows.
      ASSERT_LT(row, EnumValsCount);
      // rfind with position 0 can match only at the start, so a result of 0 means that the name
      // begins with the prefix.
      EXPECT_EQ(std::string(EnumVals[row].name).rfind(prefix, 0), 0u) << EnumVals[row].name;
      // The first row of a run is not compared, since the row before it belongs to another type.
      // REGID_OrvelBuildDate has the same value, 16, as REGID_VelimBuildDate, so strict ascent
      // cannot hold at that row.
      if (i > 0 && strcmp(EnumVals[row].name, "REGID_OrvelBuildDate") != 0) {
        EXPECT_LT(EnumVals[row - 1].value, EnumVals[row].value) << EnumVals[row].name;
      }
    }
  }
  // Together with the bound above, this shows that every row belongs to one of the runs.
  EXPECT_EQ(row, EnumValsCount);
}

// Every name of the table prints back from its value (the older build-date
// name aside), and no two identifiers share a name.
TEST(EnumVals, EveryRegIdNamePrintsFromItsValue) {
  std::set<std::string> names;
  int regids = 0;
  for (size_t i = 0; i < EnumValsCount; ++i) {
    const EnumVal& r = EnumVals[i];
    // Value 16 prints as REGID_VelimBuildDate, so the second name for it could not pass the round
    // trip.
    if (strncmp(r.name, "REGID_", 6) != 0 || strcmp(r.name, "REGID_OrvelBuildDate") == 0) continue;
    ++regids;
    EXPECT_STREQ(RegIdToStr(static_cast<REGID>(r.value)), r.name);
    // insert gives false in second when the name is already in the set.
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    // Bit 31 stays clear in every identifier.
    EXPECT_EQ(r.value & 0x80000000, 0);
  }
  // The 1010 REGID rows less the one skipped.
  EXPECT_EQ(regids, 1009);
}

// Identifiers of the blocks checked against their place: first, gaps, last.
TEST(RegIdTable, BlocksKeepTheirNumbers) {
  // A null name means that the value must be listed, without fixing its text. Several rows sit
  // right after a gap tested below: 513 is a gap and 514 is listed, and likewise 1739 and 1740,
  // 3242 and 3243, 4102 and 4103.
  const struct { int value; const char* name; } kIds[] = {
      {0, "REGID_Undefined"}, {21, "REGID_AutoOpenParamDataType"}, {30, "REGID_MulticastGroupInterest"},
      {100, "REGID_DriverVersionMajor"}, {299, "REGID_R4DxMediaPreStopAbortDelay"},
      {318, "REGID_TransferConsultativeSupported"}, {320, "REGID_R4MsCanRing"},
      {341, "REGID_R4MsTrunkMaxLoopOffWait"}, {514, "REGID_R4GcCallInfo"},
      {900, "REGID_ListenType"}, {904, "REGID_FixedListenTechType"},
      {929, "REGID_CanListenToTtsTechIndex"}, {933, "REGID_RoutingRestrictionsDisabled"},
      {1204, "REGID_R4ATDV_ERRMSGP"}, {1609, "REGID_ToneCount"}, {1617, "REGID_ToneTimesAreHundredths"},
      {1740, nullptr}, {1901, "REGID_R4DcbDspIndex"}, {3243, nullptr}, {4103, "REGID_R4DxSupportsG721"},
      {4401, "REGID_OsrYesNoGrammar"}, {4678, nullptr},
  };
  for (const auto& c : kIds) {
    const char* name = RegIdToStr(static_cast<REGID>(c.value));
    if (c.name) {
      EXPECT_STREQ(name, c.name) << c.value;
    } else {
      EXPECT_EQ(std::string(name).find("Unknown"), std::string::npos) << c.value;
    }
  }
  // Filling one of these gaps with a new identifier makes this check fail, so the list must change
  // with the table.
  for (int gap : {20, 22, 23, 513, 590, 598, 903, 930, 1002, 1010, 1739, 1753, 3234, 3242, 3608, 3613, 4102})
    EXPECT_EQ(std::string(RegIdToStr(static_cast<REGID>(gap))), "REGID_Unknown" + std::to_string(gap));
}

// Only the first underscore counts, so R4ATDV_LASTERR keeps its own, and a text without one comes
// back whole.
TEST(EnumNames, StripPrefixCutsAtTheFirstUnderscore) {
  EXPECT_STREQ(StripPrefix("REGID_R4ATDV_LASTERR"), "R4ATDV_LASTERR");
  EXPECT_STREQ(StripPrefix(TechTypeToStr(TECHTYPE_R4GcTrunk)), "R4GcTrunk");
  EXPECT_STREQ(StripPrefix("NoUnderscore"), "NoUnderscore");
}

// Every text goes through all three parsers, so a name that one accepts must be refused by the
// others. The first two ignore case and want the name without its prefix; TECHTYPE_R4GcTrunk is
// refused. They answer 0 for no match, but StrToCCLib answers -1, because 0 is the valid
// GC_ALL_LIB, and it wants the full name with GC_.
TEST(EnumNames, ShortNameParsers) {
  const struct { const char* text; int tech; int res; int cclib; } kCases[] = {
      {"r4gctrunk", 1003, 0, -1},       {"TECHTYPE_R4GcTrunk", 0, 0, -1},
      {"", 0, 0, -1},                   {"Undefined", 0, 0, -1},
      {"Trunk", 0, 1, -1},              {"tts", 0, 5, -1},
      {"OsrVR", 7007, 0, -1},           {"gc_custom2_lib", 0, 0, 101},
      {"ISDN", 0, 0, -1},               {"GC_ALL_LIB", 0, 0, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(StrToTechType(c.text), c.tech) << c.text;
    EXPECT_EQ(StrToResType(c.text), c.res) << c.text;
    EXPECT_EQ(StrToCCLib(c.text), c.cclib) << c.text;
  }
}

// The buffer has 8 bytes and holds "abc". Adding "def" needs 3 + 3 + 1 = 7 and is done; "defg"
// needs exactly 8 and is refused, leaving the text as it was instead of cutting it. The buffer is
// returned either way, so the result does not tell whether anything was added.
TEST(EnumNames, SafeStrcatAppendsOnlyWithAByteToSpare) {
  const struct { const char* add; const char* result; } kCases[] = {
      {"defg", "abc"}, {"def", "abcdef"}, {"", "abc"}, {"de", "abcde"},
  };
  for (const auto& c : kCases) {
    char buf[8] = "abc";
    EXPECT_EQ(SafeStrcat(buf, sizeof buf, c.add), buf);
    EXPECT_STREQ(buf, c.result) << c.add;
  }
}

class TypeNameParser : public LayerEnv {};

// The text may carry the prefix or not, the prefix may lack its underscore, and case does not
// matter in either. Since -1 is a proper value (SPVRRESULTTYPE_Undefined), success shows in the
// result and not in the value.
TEST_F(TypeNameParser, AcceptsNamesWithOrWithoutPrefix) {
  const struct { const char* text; const char* prefix; int value; } kCases[] = {
      {"R4DxMedia", "TECHTYPE_", 2002},         {"techtype_r4dxmedia", "TECHTYPE_", 2002},
      {"R4DxMedia", "TECHTYPE", 2002},          {"REGID_OrvelBuildDate", "REGID_", 16},
      {"OrvelBuildDate", "REGID_", 16},         {"VelimBuildDate", "REGID_", 16},
      {"IMA_ADPCM", "CODING_", 12},             {"R4DxMediaCAP_nbrdna", "REGID_", 224},
      {"Undefined", "SPVRRESULTTYPE_", -1},     {"Trunk", "RESTYPE_", 1},
      {"DEVSTATE_Idle", "devstate_", 3},        {"User", "LANG_", 100},
  };
  for (const auto& c : kCases) {
    int value = 12345;
    EXPECT_TRUE(StrOptTypeNameToEnum(c.text, c.prefix, &value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  EXPECT_EQ(Errors(), 0);
}

// A text that already carries the prefix but is unknown gives 187001; one without it gives 187003.
// Part of a type's name, such as TECH, does not serve as a prefix. UnListen is refused although
// DevCmdToStr can print it, because EnumVals has no DEVCMD run.
TEST_F(TypeNameParser, RefusesUnknownNamesAndKeepsTheValue) {
  const struct { const char* text; const char* prefix; int number; const char* message; } kCases[] = {
      {"TECHTYPE_R4Nothing", "TECHTYPE_", 187001,
       "Velim Resource Manager error:'TECHTYPE_R4Nothing' is not a known type."},
      {"Trunk", "TECHTYPE_", 187003, "Velim Resource Manager error: 'Trunk' is not a valid TECHTYPE_."},
      {"UnListen", "DEVCMD_", 187003,
       "Velim Resource Manager error: 'UnListen' is not a valid DEVCMD_."},
      {"", "TECHTYPE_", 187003, "Velim Resource Manager error: '' is not a valid TECHTYPE_."},
      {"Idle", "TECH", 187003, "Velim Resource Manager error: 'Idle' is not a valid TECH."},
  };
  for (const auto& c : kCases) {
    // Taken per case to show that each refusal makes exactly one report.
    const int before = Errors();
    int value = 777;
    EXPECT_FALSE(StrOptTypeNameToEnum(c.text, c.prefix, &value)) << c.text;
    EXPECT_EQ(value, 777);
    EXPECT_EQ(Errors(), before + 1);
    EXPECT_EQ(LastError(), c.number) << c.text;
    EXPECT_EQ(LastText(), c.message);
  }
}

}  // namespace
