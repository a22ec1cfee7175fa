// regsvr32: a library's classes registered and unregistered for the user,
// listed with their libraries; a library that is not an object library, or
// not there, refused with its name; and a class whose library was removed
// after it was registered failing to be created with that library named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "com/classreg.h"
#include "com/errorinfo.h"
#include "platform/text.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Regsvr32 : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts in a fresh folder, and the registry the tool writes lies under its "win"
    // subfolder.
    dir_ = qeltest::FreshDir("regsvr32");
    fs::create_directories(dir_ / "win");
    // The environment must name the sample library, as a std::string cannot be assigned from a
    // null pointer.
    sample_ = std::getenv("QEL_COM_SAMPLE_LIB");
  }
  void TearDown() override { fs::remove_all(dir_); }
  qeltest::ToolRun run(std::vector<std::string> args) {
    // Pointing QEL_WINDIR into the test folder keeps the runs away from the real user's class
    // registry.
    return RunTool("regsvr32", args, dir_, {.env = {"QEL_WINDIR=" + (dir_ / "win").string()}});
  }

  fs::path dir_;
  std::string sample_;
};

TEST_F(Regsvr32, RegistersListsAndUnregistersTheUsersClasses) {
  qeltest::ToolRun r = run({sample_});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "classes registered")) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "win/registry/classes.reg"));

  // This is a new process, so it sees the class only if the first run wrote it to disk.
  r = run({"--list"});
  EXPECT_EQ(r.code, 0) << r.out;
  // Apply records the path after realpath, so the expected text has to be resolved in the same
  // way.
  EXPECT_TRUE(has(r.out, fs::canonical(sample_).string())) << r.out;
  EXPECT_FALSE(has(r.out, "missing")) << r.out;

  r = run({"/u", "/s", sample_});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(run({"--list"}).out, "");
}

TEST_F(Regsvr32, RefusesWhatIsNotAnObjectLibrary) {
  // Status 1 means that a library was refused, 2 that the command line was. "-x" stops the parsing
  // before the sample is reached, and "/s" alone leaves no library to work on.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {"no library at that path", {(dir_ / "libnothing.so").string()}, 1, "libnothing.so: no such object library"},
      {"a library without the export", {std::getenv("QEL_PLATFORM_LIB")}, 1, "not an object library (no DllRegisterServer export)"},
      {"an unknown option", {"-x", sample_}, 2, "usage: regsvr32"},
      {"nothing to register", {"/s"}, 2, "usage: regsvr32"},
  };
  for (const Case& c : cases) {
    qeltest::ToolRun r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_TRUE(has(r.err, c.err)) << c.what << "\n" << r.err;
  }
}

// Before, creation gave a bare CO_E_DLLNOTFOUND and the list nothing.
TEST_F(Regsvr32, AClassWhoseLibraryWasRemovedNamesTheLibrary) {
  // A copy is registered and then deleted, so the sample itself stays for the other tests.
  const fs::path moved = dir_ / "libmoved.so";
  fs::copy_file(sample_, moved);
  ASSERT_EQ(run({moved.string()}).code, 0);
  fs::remove(moved);

  qeltest::ToolRun r = run({"--list"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, moved.string() + " (library missing)")) << r.out;

  // From here on the class is created in the test process itself, which does not get the variable
  // that run() hands to the tool.
  setenv("QEL_WINDIR", (dir_ / "win").c_str(), 1);
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(u"QelTest.Counter", &clsid), S_OK);
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CO_E_DLLNOTFOUND);
  IErrorInfo* info = nullptr;
  // GetErrorInfo gives S_FALSE and no object when no error was recorded, so this must stop the
  // test before info is used.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR text = nullptr;
  info->GetDescription(&text);
  const std::string description = plat::U16ToUtf8(com::BstrView(text));
  // The caller owns the BSTR; it is freed only after its text was converted into description.
  SysFreeString(text);
  info->Release();
  EXPECT_TRUE(has(description, "Object library " + moved.string())) << description;
  EXPECT_TRUE(has(description, "is missing")) << description;
  unsetenv("QEL_WINDIR");
}

}  // namespace
