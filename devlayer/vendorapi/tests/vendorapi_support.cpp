/*
 * Gives the vendor-API tests their common ground. A global environment sets the directories and
 * the library path, then loads the client module and binds two of its functions, which Take and
 * FirstLoads later call. VendorTest builds on that: before each test it clears the log hooks,
 * calls into each vendor family once and empties the trace, so a test compares just its own lines.
 * RunChild starts this same program again with another vendor directory, passed in through the
 * environment that the same set-up reads.
 */
#include "vendorapi_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dynlib.h"
#include "test_support.h"
#include "vendor/calllog.h"
#include "vendor/cnf.h"
#include "vendor/csp.h"
#include "vendor/dcb.h"
#include "vendor/gc.h"
#include "vendor/isdn.h"
#include "vendor/station.h"
#include "vendor/t1e1.h"
#include "vendorapi/wrappers.h"
#include "vendor/devmgmt.h"
#include "vendor/fax.h"
#include "vendor/voice.h"
#include "vendorapi/trace.h"

namespace vapitest {
namespace {

using TakeFn = const char* (*)();
using CountFn = int (*)();
// Null until Setup has bound it; Take then gives an empty text and FirstLoads gives -1.
TakeFn g_take = nullptr;
CountFn g_firstLoads = nullptr;

// Before any test: the private Windows directory with the client named, the
// vendor libraries of this run first on the library path, the client loaded.
class Setup : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string dir = velimtest::MakeTempDir("vendorapi");
    setenv("QEL_WINDIR", dir.c_str(), 1);
    setenv("QEL_RUNDIR", (dir + "/run").c_str(), 1);
    velimtest::WriteFile(dir + "/Velim.INI", "[VelimClients]\nvendorclient.dll\n");
    // A child run names its own vendor directory; an ordinary run falls back to the fakes. With
    // VAPI_VENDOR_DIR=/v, VAPI_CLIENT_LIBS=/c and QEL_LIBPATH=/old the path becomes "/v:/c:/old".
    // It must be set before the client is loaded.
    std::string path = EnvOr("VAPI_VENDOR_DIR", EnvOr("VAPI_FAKES", "").c_str()) + ":" + EnvOr("VAPI_CLIENT_LIBS", "") +
                       ":" + EnvOr("QEL_LIBPATH", "");
    setenv("QEL_LIBPATH", path.c_str(), 1);
    HMODULE client = LoadLibrary("vendorclient.dll");
    ASSERT_NE(client, nullptr) << "the tests' client module";
    BindProc(client, "VendorClientTake", g_take);
    BindProc(client, "VendorClientFirstLoads", g_firstLoads);
  }
};

// Registered while statics are initialised, so before the tests run; gtest takes ownership of the
// object.
const auto* const g_setup = ::testing::AddGlobalTestEnvironment(new Setup);

}  // namespace

std::string EnvOr(const char* name, const char* otherwise) {
  // A variable that is set but empty counts as set and gives "".
  const char* v = std::getenv(name);
  return v ? v : otherwise;
}

std::string Take() { return g_take ? g_take() : ""; }
int FirstLoads() { return g_firstLoads ? g_firstLoads() : -1; }

std::string Hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%016lX", reinterpret_cast<unsigned long>(p));
  return text;
}

std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const std::string key = "{" + name + "}";
    // The search goes on behind the inserted value, so a value that holds its own "{name}" cannot
    // loop for ever.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

bool InChild() { return std::getenv("VAPI_CHILD") != nullptr; }

ChildRun RunChild(const std::string& test, const std::string& vendorDir, const std::vector<std::string>& env) {
  std::vector<std::string> extra{"VAPI_CHILD=1", "VAPI_VENDOR_DIR=" + vendorDir};
  extra.insert(extra.end(), env.begin(), env.end());
  char self[4096];
  // readlink writes no terminator, hence the byte kept free and the explicit '\0'; a failure
  // leaves an empty path.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  velimtest::Child child = velimtest::StartProgram(self, {"--gtest_filter=" + test}, extra);
  velimtest::ChildResult r = velimtest::WaitHelper(child);
  return {r.exitCode, r.out, r.err};
}

const void* NoAccessPage() {
  // Mapped on the first call and shared by later ones.
  static void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return page;
}

void VendorTest::SetUp() {
  SetLogSecondaryWritef(nullptr);
  SetLogErrors(nullptr);
  SetLogDumpBracket(nullptr);
  // The families are bound quietly before the first trace is compared.
  SetDialogicAPILog(0);
  vfake_reset();
  ATDX_STATE(0);
  ec_stopch(0, 0, 0);
  fx_close(-1);
  dev_ErrorInfo(nullptr);
  gc_Stop();
  dt_close(-1);
  cc_Close(-1);
  si_Close(-1);
  cl_Close(-1);
  ms_close(-1);
  cnf_Close(-1, nullptr);
  dcb_close(-1);
  for (const char* hidden : {"ATD4_BDTYPE", "gfdQueryStatus"})
    reinterpret_cast<int (*)(int)>(GetVendorWrapper(hidden))(-1);
  // Reset again after the binding calls and before the device name is set, so that the test's own
  // set-up comes last.
  vfake_reset();
  FakeReturns("ATDV_NAMEP", kName);
  // Drops the lines written so far.
  Take();
}

void VendorTest::TearDown() {
  SetDialogicAPILog(LOG_DEFAULT);
  SetLogSecondaryWritef(nullptr);
  SetLogErrors(nullptr);
}

}  // namespace vapitest
