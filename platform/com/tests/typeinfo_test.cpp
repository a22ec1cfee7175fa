/*
 * Checks how type-information text becomes a TypeLibrary and how its classes, interfaces, members
 * and enums are then looked up. The fixture tests load a sample library from a path given in the
 * environment and compare it with the expected shape of the counter object. The plain tests feed
 * small texts to Parse, or write them to a temporary file for Load, to pin down default-interface
 * rules, exact error messages and tolerance of missing interfaces. Lookups return pointers to
 * entries, with nullptr for no match, so many tests compare pointers to show that two routes reach
 * the same entry.
 */
#include "com/typeinfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using com::MemberKind;
using com::TypeLibrary;

// GoogleTest builds a new fixture for each test, so every test loads its own library and none sees
// another's state.
class SampleTypeInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("QEL_COM_SAMPLE_TINFO");
    // An unset variable fails the test instead of skipping it, and the fatal assertion in SetUp
    // keeps the test body from running on an empty library.
    ASSERT_NE(path, nullptr);
    std::string error;
    ASSERT_TRUE(TypeLibrary::Load(path, lib, error)) << error;
  }
  TypeLibrary lib;
};

TEST_F(SampleTypeInfo, LibraryClassesAndInterfaces) {
  EXPECT_EQ(lib.name, "SampleCounterLib");
  EXPECT_EQ(com::GuidToString(lib.guid), "{0152367C-035F-47AA-AA96-E8403498B9FA}");

  // ProgIDs match without regard to case: the lower-case spelling finds "QelTest.Counter.1". The
  // comparisons below show that every ProgID, the class name and the CLSID lead to one entry.
  const com::TypeCoClass* byProgId = lib.FindCoClassByProgId("qeltest.counter.1");
  ASSERT_NE(byProgId, nullptr);
  EXPECT_EQ(byProgId, lib.FindCoClassByProgId("OldMaker.Counter"));
  EXPECT_EQ(byProgId, lib.FindCoClass("Counter"));
  EXPECT_EQ(byProgId, lib.FindCoClassByClsid(byProgId->clsid));
  EXPECT_EQ(lib.FindCoClass("counter"), nullptr);   // type names are exact
  // The list keeps the written capitals and a fixed order, even though lookup ignores case.
  EXPECT_EQ(byProgId->progIds,
            (std::vector<std::string>{"QelTest.Counter.1", "QelTest.Counter", "OldMaker.Counter"}));

  const com::TypeInterface* def = lib.DefaultInterface(*byProgId);
  const com::TypeInterface* events = lib.EventInterface(*byProgId);
  ASSERT_NE(def, nullptr);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(def->name, "ICounter");
  EXPECT_TRUE(def->dual);
  EXPECT_EQ(events->name, "_ICounterEvents");
  EXPECT_EQ(lib.FindInterfaceByIid(def->iid), def);
}

TEST_F(SampleTypeInfo, MembersCarryKindsTypesAndCounts) {
  const com::TypeInterface* i = lib.FindInterface("ICounter");
  ASSERT_NE(i, nullptr);
  struct Case {
    const char* name;
    MemberKind kind;
    DISPID id;
    VARTYPE vt;
    int required, declared;
  };
  // Getter and setter share a DISPID, so a row needs the kind as well as the name. "count" in
  // lower case shows that member names ignore case, unlike type names. Add and Scale declare two
  // parameters but require one, because the second is optional or has a default. For the Slot
  // setter only the index is counted; the value being put shows in vt.
  const Case cases[] = {
      {"Count", MemberKind::PropGet, 1, VT_I4, 0, 0},
      {"count", MemberKind::PropPut, 1, VT_I4, 0, 0},
      {"Slot", MemberKind::PropGet, 3, VT_I4, 1, 1},
      {"Slot", MemberKind::PropPut, 3, VT_I4, 1, 1},
      {"Add", MemberKind::Method, 4, VT_I4, 1, 2},
      {"Scale", MemberKind::Method, 5, VT_BSTR, 1, 2},
      {"Fail", MemberKind::Method, 6, VT_VOID, 1, 1},
      {"Twin", MemberKind::Method, 7, VT_PTR, 0, 0},
      {"Round", MemberKind::Method, 8, VT_I4, 2, 2},
      {"Enabled", MemberKind::PropGet, 10, VT_BOOL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const com::TypeMember* m = i->Find(c.name, c.kind);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->id, c.id);
    EXPECT_EQ(m->vt, c.vt);
    EXPECT_EQ(m->RequiredCount(), c.required);
    EXPECT_EQ(m->DeclaredCount(), c.declared);
    // The id alone would be ambiguous: 3 is both the getter and the setter of Slot, and the kind
    // must pick the same entry that the name did.
    EXPECT_EQ(i->FindById(c.id, c.kind), m);
  }
  EXPECT_EQ(i->Find("Version", MemberKind::PropPut), nullptr);   // read-only
  // A name is found only under its own kind; Reset is a method in the sample, so asking for a
  // getter gives nothing.
  EXPECT_EQ(i->Find("Reset", MemberKind::PropGet), nullptr);

  const com::TypeMember* twin = i->Find("Twin", MemberKind::Method);
  EXPECT_EQ(twin->refType, "ICounter");
  // A member returning an interface carries that interface's IID, here ICounter's own. A plain
  // result such as Add's LONG leaves the IID null.
  EXPECT_EQ(twin->resultIid, i->iid);
  EXPECT_TRUE(com::IsNullGuid(i->Find("Add", MemberKind::Method)->resultIid));

  const com::TypeMember* add = i->Find("Add", MemberKind::Method);
  EXPECT_EQ(add->params[1].name, "Times");
  EXPECT_EQ(add->params[1].vt, VT_VARIANT);
  // Optional without a default means there is no value to fill in for the caller; the sample's Add
  // sees the missing-argument marker and uses 1.
  EXPECT_TRUE(add->params[1].optional);
  EXPECT_FALSE(add->params[1].hasDefault);

  const com::TypeMember* scale = i->Find("Scale", MemberKind::Method);
  EXPECT_EQ(scale->params[1].vt, VT_I2);
  EXPECT_TRUE(scale->params[1].hasDefault);
  // The default stays as text and is not turned into the parameter's VT_I2 type.
  EXPECT_EQ(scale->params[1].defaultValue, "2");

  const com::TypeMember* round = i->Find("Round", MemberKind::Method);
  // An enum parameter has the general type VT_USERDEFINED, and only refType tells which enum it
  // is.
  EXPECT_EQ(round->params[1].vt, VT_USERDEFINED);
  EXPECT_EQ(round->params[1].refType, "Rounding");
}

TEST_F(SampleTypeInfo, EventsAndEnumerations) {
  const com::TypeInterface* e = lib.FindInterface("_ICounterEvents");
  ASSERT_NE(e, nullptr);
  // Fatal, because the lines below index members 0 and 1 directly.
  ASSERT_EQ(e->members.size(), 2u);
  EXPECT_EQ(e->members[0].name, "Changed");
  EXPECT_EQ(e->members[0].id, 1);
  EXPECT_EQ(e->members[0].DeclaredCount(), 2);
  EXPECT_EQ(e->members[1].params[0].vt, VT_BSTR);

  const com::TypeEnum* r = lib.FindEnum("Rounding");
  ASSERT_NE(r, nullptr);
  // Values are taken as declared and not numbered by position: the third one is 10, not 3. The
  // order is part of the comparison too.
  EXPECT_EQ(r->values, (std::vector<std::pair<std::string, std::int32_t>>{
                           {"RoundDown", 1}, {"RoundUp", 2}, {"RoundNearest", 10}}));
}

TEST_F(SampleTypeInfo, EveryKindOfType) {
  const com::TypeInterface* i = lib.FindInterface("IKinds");
  ASSERT_NE(i, nullptr);
  EXPECT_FALSE(i->dual);
  struct Case {
    const char* member;
    VARTYPE vt;
    const char* ref;
  };
  // Each of these methods takes one parameter of the same type that it returns, so a single row
  // checks both the result and the parameter. ref stays empty except for the interface and the
  // enum, whose names the type code alone can't give.
  const Case cases[] = {
      {"Short", VT_I2, ""},        {"Byte", VT_UI1, ""},        {"Float", VT_R4, ""},
      {"Double", VT_R8, ""},       {"Bool", VT_BOOL, ""},       {"Text", VT_BSTR, ""},
      {"Any", VT_VARIANT, ""},     {"When", VT_DATE, ""},       {"Code", VT_ERROR, ""},
      {"Object", VT_DISPATCH, ""}, {"Unknown", VT_UNKNOWN, ""}, {"Counter", VT_PTR, "ICounter"},
      {"Mode", VT_USERDEFINED, "Rounding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const com::TypeMember* m = i->Find(c.member, MemberKind::Method);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->vt, c.vt);
    EXPECT_EQ(m->refType, c.ref);
    ASSERT_EQ(m->params.size(), 1u);
    EXPECT_EQ(m->params[0].vt, c.vt);
    EXPECT_EQ(m->params[0].refType, c.ref);
  }
  const com::TypeMember* put = i->Find("Indexed", MemberKind::PropPut);
  ASSERT_NE(put, nullptr);
  EXPECT_EQ(put->vt, VT_USERDEFINED);
  // The setter declares two parameters and requires one, so a caller may leave one out.
  EXPECT_EQ(put->RequiredCount(), 1);
  EXPECT_EQ(put->DeclaredCount(), 2);
  // An interface without members is still an entry that can be found, with an empty list.
  EXPECT_TRUE(lib.FindInterface("IEmpty")->members.empty());
  EXPECT_TRUE(lib.FindInterface("_IQuiet")->members.empty());
}

TEST(TypeInfoText, DefaultInterfaceRules) {
  // The default is the last of (first entry, entries flagged default) that is
  // not a source; a class whose only interface is a source has none.
  const char* text =
      "qel-typeinfo\t1\n"
      "library\tL\t{0152367C-035F-47AA-AA96-E8403498B9FA}\n"
      "interface\tA\t{00000001-0000-0000-0000-000000000000}\tdispatch\n"
      "interface\tB\t{00000002-0000-0000-0000-000000000000}\tdispatch\n"
      "interface\tE\t{00000003-0000-0000-0000-000000000000}\tdispatch\n"
      "coclass\tTwo\t{00000004-0000-0000-0000-000000000000}\n"
      "implements\tA\n"
      "implements\tE\tsource\n"
      "implements\tB\tdefault\n"
      "coclass\tOnlySource\t{00000005-0000-0000-0000-000000000000}\n"
      "implements\tE\tdefault\tsource\n";
  TypeLibrary lib;
  std::string error;
  ASSERT_TRUE(TypeLibrary::Parse(text, lib, error)) << error;
  // For Two, A is the first candidate, E is passed over as a source, and B replaces A because it
  // is flagged. E serves as the event interface without being flagged default. In OnlySource the
  // source flag outweighs the default flag on the same entry.
  EXPECT_EQ(lib.DefaultInterface(*lib.FindCoClass("Two"))->name, "B");
  EXPECT_EQ(lib.EventInterface(*lib.FindCoClass("Two"))->name, "E");
  EXPECT_EQ(lib.DefaultInterface(*lib.FindCoClass("OnlySource")), nullptr);
}

TEST(TypeInfoText, RefusesMalformedText) {
  const std::string head = "qel-typeinfo\t1\nlibrary\tL\t{0152367C-035F-47AA-AA96-E8403498B9FA}\n";
  const std::string iface = "interface\tI\t{00000001-0000-0000-0000-000000000000}\tdual\n";
  struct Case {
    std::string text;
    const char* error;
  };
  // Messages are compared whole, so changing the reader's wording means changing these rows. Empty
  // text has no line to blame and gets no line prefix. 4294967296 is 2 to the 32nd, one past what
  // 32 bits can hold. VT_PTR is refused without an interface name, and an unknown name is reported
  // at the line that uses it.
  const Case cases[] = {
      {"library\tL\t{0152367C-035F-47AA-AA96-E8403498B9FA}\n", "line 1: not a type-information file"},
      {"", "not a type-information file"},
      {head + "library\tL\tnot-a-guid\n", "line 3: bad GUID 'not-a-guid'"},
      {head + "value\tX\t1\n", "line 3: value outside an enum"},
      {head + "enum\tE\nvalue\tX\t4294967296\n", "line 4: enum value is not a 32-bit integer"},
      {head + "method\tM\t1\tVT_I4\n", "line 3: member outside an interface"},
      {head + iface + "method\tM\tx\tVT_I4\n", "line 4: bad DISPID"},
      {head + iface + "method\tM\t1\tVT_NOPE\n", "line 4: bad type 'VT_NOPE'"},
      {head + iface + "method\tM\t1\tVT_PTR\n", "line 4: bad type 'VT_PTR'"},
      {head + iface + "method\tM\t1\tVT_PTR:Missing\n", "line 4: unknown interface 'Missing'"},
      {head + iface + "method\tM\t1\tVT_I4\nparam\tP\tVT_USERDEFINED:Nope\n", "line 5: unknown enum 'Nope'"},
      {head + iface + "method\tM\t1\tVT_I4\nparam\tP\tVT_I4\tmaybe\n", "line 5: bad param flag 'maybe'"},
      {head + iface + "param\tP\tVT_I4\n", "line 4: param outside a member"},
      {head + "interface\tI\t{00000001-0000-0000-0000-000000000000}\tcustom\n",
       "line 3: interface kind must be dispatch or dual"},
      {head + "progid\tX.Y\n", "line 3: progid outside a coclass"},
      {head + "frobnicate\n", "line 3: unknown record 'frobnicate'"},
  };
  for (const Case& c : cases) {
    // A new library and error string for each row keep the remains of one failed parse out of the
    // next.
    TypeLibrary lib;
    std::string error;
    EXPECT_FALSE(TypeLibrary::Parse(c.text, lib, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A file's errors name the file, then the line at fault where there is one;
// the reader's text follows whole.
TEST(TypeInfoText, LoadErrorsNameTheFileAndLine) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/qel_typeinfo_test.XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string head = "qel-typeinfo\t1\nlibrary\tL\t{0152367C-035F-47AA-AA96-E8403498B9FA}\n";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", ": not a type-information file"},
      {"# only a comment\n", ": not a type-information file"},
      {"qel-typeinfo\t2\n", ":1: not a type-information file"},
      {head + "frobnicate\n", ":3: unknown record 'frobnicate'"},
      {head + "interface\tI\t{00000001-0000-0000-0000-000000000000}\tdual\nmethod\tM\t1\tVT_PTR:Gone\n",
       ":4: unknown interface 'Gone'"},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/x.tinfo";
    {
      // Every row reuses the same path; "wb" empties the file first, so no text from a longer
      // earlier row remains.
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(c.text.data(), 1, c.text.size(), f);
      // Closing flushes the buffered text, which has to reach the file before Load opens it.
      std::fclose(f);
    }
    TypeLibrary lib;
    std::string error;
    EXPECT_FALSE(TypeLibrary::Load(path, lib, error)) << c.text;
    EXPECT_EQ(error, path + c.error) << c.text;
  }
  std::filesystem::remove_all(dir);
  TypeLibrary lib;
  std::string error;
  EXPECT_FALSE(TypeLibrary::Load("/nonexistent/x.tinfo", lib, error));
  EXPECT_EQ(error, "/nonexistent/x.tinfo: cannot read");
}

// A class naming an interface the library lacks leaves the rest of the
// library usable; only that class has no interface to give.
TEST(TypeInfoText, ClassNamingAMissingInterfaceLeavesTheRest) {
  // NoDefault lacks its incoming interface and NoEvents its source, while Good names only
  // interfaces that exist. The broken classes come first, so Good also shows that reading carries
  // on after them.
  const char* text =
      "qel-typeinfo\t1\n"
      "library\tL\t{0152367C-035F-47AA-AA96-E8403498B9FA}\n"
      "interface\tA\t{00000001-0000-0000-0000-000000000000}\tdispatch\n"
      "interface\tE\t{00000003-0000-0000-0000-000000000000}\tdispatch\n"
      "coclass\tNoDefault\t{00000004-0000-0000-0000-000000000000}\n"
      "implements\tGone\tdefault\n"
      "implements\tE\tsource\n"
      "coclass\tNoEvents\t{00000005-0000-0000-0000-000000000000}\n"
      "implements\tA\tdefault\n"
      "implements\tLost\tsource\n"
      "coclass\tGood\t{00000006-0000-0000-0000-000000000000}\n"
      "implements\tA\tdefault\n"
      "implements\tE\tsource\n";
  TypeLibrary lib;
  std::string error;
  ASSERT_TRUE(TypeLibrary::Parse(text, lib, error)) << error;
  const com::TypeCoClass* noDefault = lib.FindCoClass("NoDefault");
  ASSERT_NE(noDefault, nullptr);
  // Incoming and Source give the class's own entry with the name as written, even when nothing in
  // the library bears that name. DefaultInterface and EventInterface look the name up and return
  // nullptr when it is missing.
  EXPECT_EQ(noDefault->Incoming()->interfaceName, "Gone");
  EXPECT_EQ(lib.DefaultInterface(*noDefault), nullptr);
  // The missing default does not affect the event side, which still resolves to E.
  EXPECT_EQ(lib.EventInterface(*noDefault)->name, "E");
  const com::TypeCoClass* noEvents = lib.FindCoClass("NoEvents");
  ASSERT_NE(noEvents, nullptr);
  EXPECT_EQ(noEvents->Source()->interfaceName, "Lost");
  EXPECT_EQ(lib.EventInterface(*noEvents), nullptr);
  const com::TypeCoClass* good = lib.FindCoClass("Good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(lib.DefaultInterface(*good)->name, "A");
  EXPECT_EQ(lib.EventInterface(*good)->name, "E");
}

}  // namespace
