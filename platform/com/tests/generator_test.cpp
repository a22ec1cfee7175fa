// The object generator run on small descriptions: what it refuses, and the
// type information it writes for what it accepts.
#include "com/typeinfo.h"

#include "platform/path.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qel-comgen-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }

  // Runs the generator on 'text'; returns its exit status and its messages.
  int Run(const std::string& text, std::string& messages) {
    std::string desc = dir + "/obj.odesc";
    EXPECT_TRUE(plat::WriteFileAtomic(desc, text));
    std::string cmd = std::string(std::getenv("QEL_PYTHON3")) + " " + std::getenv("QEL_COMGEN") +
                      " " + desc + " --header " + dir + "/obj.h --source " + dir +
                      "/obj_dispatch.cpp --typeinfo " + dir + "/obj.tinfo 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 512> buf;
    messages.clear();
    while (std::fgets(buf.data(), buf.size(), p)) messages += buf.data();
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir;
};

const std::string kLib = "library L {0152367C-035F-47AA-AA96-E8403498B9FA}\n";
const std::string kIface = "interface I {DC0CF4F8-EA13-47E4-BD8C-3A5A27C4E6D3} dual\n";

TEST_F(Generator, RefusesBadDescriptions) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"", "no library line"},
      {kLib + "interface I {bad}\nend\n", "line 2: cannot read 'interface I {bad}'"},
      {kLib + kIface + "  method M() id=1\n", "missing 'end'"},
      {kLib + kIface + "  method M(long) id=1\nend\n", "line 3: bad parameter 'long'"},
      {kLib + kIface + "  method M(Widget W) id=1\nend\n", "I.M: unknown type 'Widget'"},
      {kLib + kIface + "  method M([optional] long N) id=1\nend\n",
       "I.M: optional parameter 'N' without default must be VARIANT"},
      {kLib + kIface + "  method M([optional] VARIANT A, long B) id=1\nend\n",
       "I.M: optional parameters must come last"},
      {kLib + kIface + "  property P: long id=1\nend\n", "line 3: property 'P' needs a type and get and/or put"},
      {kLib + kIface + "  event E() id=1\nend\n", "line 3: 'event' does not belong in I"},
      {kLib + kIface + "  method M() id=1\n  method m() id=2\nend\n", "I.m declared twice"},
      {kLib + kIface + "end\n" + kIface + "end\n", "line 4: 'I' declared twice"},
      {kLib + "coclass C {3E3FB0D1-F7E2-4C7D-80E7-8A360D77A141}\n  implements J\nend\n",
       "coclass C: unknown interface 'J'"},
      {kLib + "enum E\n  A = 4294967296\nend\n", "line 3: enum value out of 32-bit range"},
      {kLib + "end\n", "line 2: 'end' outside a block"},
  };
  for (const Case& c : cases) {
    std::string messages;
    EXPECT_EQ(Run(c.text, messages), 1) << c.text;
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  }
}

TEST_F(Generator, WritesTypeInformation) {
  const std::string text = kLib +
                           "enum Mode \"Modes\"\n  First\n  Second\n  Tenth = 10\n  Eleventh\nend\n" +
                           kIface +
                           "  property Name(short Index): BSTR get id=3 \"A name\"  # comment\n"
                           "  method Go([default=\"a#b\"] BSTR Where, [optional] VARIANT How): Mode id=-5\n"
                           "end\n"
                           "coclass C {3E3FB0D1-F7E2-4C7D-80E7-8A360D77A141} \"Class C\"\n"
                           "  progid L.C.2\n  progid L.C curver=L.C.2\n  implements I default\nend\n";
  std::string messages;
  ASSERT_EQ(Run(text, messages), 0) << messages;
  com::TypeLibrary lib;
  std::string error;
  ASSERT_TRUE(com::TypeLibrary::Load(dir + "/obj.tinfo", lib, error)) << error;

  const com::TypeEnum* mode = lib.FindEnum("Mode");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->help, "Modes");
  EXPECT_EQ(mode->values, (std::vector<std::pair<std::string, std::int32_t>>{
                              {"First", 0}, {"Second", 1}, {"Tenth", 10}, {"Eleventh", 11}}));

  const com::TypeInterface* i = lib.FindInterface("I");
  ASSERT_NE(i, nullptr);
  const com::TypeMember* name = i->Find("Name", com::MemberKind::PropGet);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->help, "A name");
  EXPECT_EQ(name->params.at(0).vt, VT_I2);
  EXPECT_EQ(i->Find("Name", com::MemberKind::PropPut), nullptr);

  const com::TypeMember* go = i->Find("go", com::MemberKind::Method);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->id, -5);
  EXPECT_EQ(go->vt, VT_USERDEFINED);
  EXPECT_EQ(go->refType, "Mode");
  EXPECT_EQ(go->params.at(0).defaultValue, "a#b");
  EXPECT_EQ(go->RequiredCount(), 0);
  EXPECT_EQ(go->DeclaredCount(), 2);

  const com::TypeCoClass* c = lib.FindCoClassByProgId("L.C");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->help, "Class C");
  EXPECT_EQ(lib.DefaultInterface(*c), i);
  EXPECT_EQ(lib.EventInterface(*c), nullptr);

  std::string source;
  ASSERT_TRUE(plat::ReadWholeFile(dir + "/obj_dispatch.cpp", source));
  EXPECT_NE(source.find("{\"L.C\", \"L.C.2\", \"\"}"), std::string::npos);
}

}  // namespace
