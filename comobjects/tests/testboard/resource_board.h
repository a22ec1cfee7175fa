// The fixture of the conference and fax objects' tests: the simulated board
// of four analog lines, each voice channel with its fax resource, and a DCB
// conference board; the object libraries named in $QEL_OBJECT_LIBS
// registered; objects made by ProgID and members called by name.
#pragma once
#include "com/classreg.h"
#include "com/dispatch.h"
#include "com/errorinfo.h"
#include "com/variant.h"
#include "sim_board_test.h"

#include <string>
#include <vector>

namespace boardtest {

using simboardtest::ObjectError;

class ResourceBoardTest : public simboardtest::SimBoardTest {
 protected:
  static void SetUpTestSuite();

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
  // Where the board puts the faxes its channels send.
  static std::string Outbox() { return windir_ + "/outbox"; }

 private:
  static void CreateByProgId(const char16_t* progId, REFIID iid, void** out);
};

}  // namespace boardtest
