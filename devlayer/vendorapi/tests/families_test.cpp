// Every wrapper of every family called once against the recording fakes,
// with entry, result and structure lines on, compared with the golden trace
// of its family (tests/golden/<family>.txt). Addresses of the run are
// written as "0x<ADDR>". With VAPI_GOLDEN_WRITE set to a directory the test
// writes the traces there instead, for review.
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <type_traits>

#include "platform/error.h"
#include "vendor/calllog.h"
#include "vendor/cnf.h"
#include "vendor/csp.h"
#include "vendor/d42.h"
#include "vendor/dcb.h"
#include "vendor/devmgmt.h"
#include "vendor/fax.h"
#include "vendor/gammafax.h"
#include "vendor/gc.h"
#include "vendor/isdn.h"
#include "vendor/msi.h"
#include "vendor/ncm.h"
#include "vendor/station.h"
#include "vendor/t1e1.h"
#include "vendor/voice.h"
#include "vendorapi/wrappers.h"
#include "vendorapi_support.h"

namespace {

// The ordinary argument of a type: 5 for numbers, null for addresses, an
// empty record for a record passed by value.
template <class T>
T Canon() {
  if constexpr (std::is_pointer_v<T>)
    return nullptr;
  else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
    return static_cast<T>(5);
  else
    return T{};
}

struct WrapperCall {
  const char* family;
  const char* member;
  void (*call)();
};

const WrapperCall kCalls[] = {
#include "wrapper_calls.inc"
};

// Addresses differ from run to run; zero stays.
std::string WithoutAddresses(const std::string& text) {
  static const std::regex address("0x([0-9A-Fa-f]{6,})");
  std::string out;
  std::sregex_iterator it(text.begin(), text.end(), address), end;
  std::size_t at = 0;
  for (; it != end; ++it) {
    const std::string digits = (*it)[1];
    out += text.substr(at, it->position() - at);
    out += digits.find_first_not_of('0') == std::string::npos ? it->str() : "0x<ADDR>";
    at = it->position() + it->length();
  }
  return out + text.substr(at);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Families : public vapitest::VendorTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Families, EveryWrapperTracesAsItsGoldenText) {
  const std::string family = GetParam();
  // The family's library is bound before the trace is taken.
  for (const WrapperCall& c : kCalls)
    if (family == c.family) {
      c.call();
      break;
    }
  vfake_reset();
  vapitest::FakeReturns("ATDV_NAMEP", kName);
  vapitest::Take();
  SetLogSecondaryWritef(LogWriter());
  SetDialogicAPILog(LOG_EXIT | LOG_ONENTRY | LOG_STRUCTS);
  std::string trace;
  int calls = 0;
  for (const WrapperCall& c : kCalls) {
    if (family != c.family) continue;
    SetLastError(0);
    c.call();
    trace += WithoutAddresses(vapitest::Take());
    ++calls;
  }
  SetDialogicAPILog(0);
  ASSERT_GT(calls, 0);
  const std::string golden = vapitest::EnvOr("QEL_TEST_SOURCE_DIR", ".") + "/golden/" + family + ".txt";
  if (const char* dir = std::getenv("VAPI_GOLDEN_WRITE")) {
    std::ofstream(std::string(dir) + "/" + family + ".txt") << trace;
    GTEST_SKIP() << "written for review";
  }
  const std::string expected = ReadText(golden);
  ASSERT_FALSE(expected.empty()) << golden;
  std::istringstream want(expected), got(trace);
  std::string wantLine, gotLine;
  for (int line = 1; std::getline(want, wantLine); ++line) {
    ASSERT_TRUE(std::getline(got, gotLine)) << family << ": trace ends before golden line " << line << ": " << wantLine;
    ASSERT_EQ(gotLine, wantLine) << family << " line " << line;
  }
  EXPECT_FALSE(std::getline(got, gotLine)) << family << ": more lines than the golden text: " << gotLine;
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, Families,
                         ::testing::Values("SRL", "DevMgmt", "Ncm", "Voice", "Csp", "Fax", "Gc", "T1E1", "D42", "Isdn",
                                           "Station", "GammaFax", "CallLog", "Msi", "Cnf", "Dcb"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Families, EveryWrapperIsCalled) {
  int wrappers = 0;
  for (const WrapperCall& c : kCalls) {
    EXPECT_NE(GetVendorWrapper(c.member), nullptr) << c.member;
    ++wrappers;
  }
  EXPECT_EQ(wrappers, 24 + 3 + 2 + 138 + 6 + 41 + 97 + 33 + 16 + 66 + 35 + 50 + 25 + 40 + 19 + 22);
}

}  // namespace
