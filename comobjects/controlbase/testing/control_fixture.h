// Tests of a control through the class registry: a private Windows folder
// (so a private registry), the control's library registered from the path
// an environment variable names, objects created by ProgID, and the error
// information of the last failing call.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/classreg.h"
#include "com/unknown.h"

namespace controltest {

class ControlFixture : public ::testing::Test {
 protected:
  // 'libraryVariable': the environment variable with the library's path.
  static void RegisterLibrary(const char* libraryVariable);
  void SetUp() override;
  void TearDown() override;

  template <class I>
  com::ComPtr<I> CreateByProgId(const char16_t* progId, REFIID iid) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    com::ComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.PutVoid()), S_OK);
    return object;
  }

  // The description of the error information the last call left, taken.
  static std::string LastError();
  // Its source.
  static std::string LastErrorSource();

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;

  static std::string windir_;
  std::string dir_;
};

}  // namespace controltest
