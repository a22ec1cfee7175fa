// What the tests of the single-resource objects share: a Windows and runtime
// folder whose device profile (scanned by profcli) holds a simulated board of
// four analog lines, each voice channel with its fax resource, and a DCB
// conference board; the object libraries named in $QEL_OBJECT_LIBS
// registered; the stand-in log server; objects made by ProgID; message
// pumping and the error information of the last failing member.
#pragma once
#include "com/classreg.h"
#include "com/dispatch.h"
#include "com/variant.h"
#include "com/errorinfo.h"
#include "com/olecontrol.h"
#include "fake_log_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace boardtest {

constexpr HRESULT ObjectError(int code) { return static_cast<HRESULT>(0x80040000 | code); }

class ResourceBoardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A new object of the class by ProgID, asked for 'iid'.
  template <class I>
  com::ComPtr<I> Create(const char16_t* progId, REFIID iid) {
    com::ComPtr<I> object;
    CreateByProgId(progId, iid, object.PutVoid());
    return object;
  }
  // A member by name through IDispatch::Invoke, the arguments in their
  // written order (a put: the value).
  static HRESULT Call(IUnknown* object, const char16_t* name, std::vector<com::Variant> args = {},
                      WORD flags = DISPATCH_METHOD, com::Variant* result = nullptr);
  // Handles the queued messages until 'done' holds (at most 'ms').
  static bool PumpUntil(const std::function<bool()>& done, int ms = 10000);
  static void Pump() {
    PumpUntil([] { return false; }, 0);
  }
  // The text of the error information the last failing member left.
  static std::string LastErrorText();
  static std::string Windir() { return windir_; }
  // A path in the test's folder.
  static std::string Path(const std::string& name) { return windir_ + "/" + name; }
  // Where the board puts the faxes its channels send.
  static std::string Outbox() { return windir_ + "/outbox"; }

  static FakeLogServer* log_;
  static std::string windir_;
  // Message boxes shown during the test, "caption: text".
  std::vector<std::string> popups_;

 private:
  static void CreateByProgId(const char16_t* progId, REFIID iid, void** out);
};

}  // namespace boardtest
