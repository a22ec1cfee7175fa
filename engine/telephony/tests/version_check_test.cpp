// The start check that the device layer is the one this engine was built with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telephony/rm_engine.h"
#include "platform/debug.h"
#include "qel/build_stamp.h"
#include "velim/layer.h"

namespace {

// Checks the comparison of build texts between the engine and its device layer, and the message
// box that reports a mismatch. A hook records each box as text, caption and flags, so the tests
// can count and read them. The fixture puts the hook in before each test and restores the previous
// one afterwards.
struct Box {
  std::string text, caption;
  UINT type;
};

class VersionCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook captures this fixture, so TearDown must take it out before the fixture is
    // destroyed.
    previous_ = plat::SetMessageBoxHook([this](const std::string& t, const std::string& c, UINT f) {
      boxes_.push_back({t, c, f});
      return IDOK;
    });
  }
  void TearDown() override { plat::SetMessageBoxHook(previous_); }
  std::vector<Box> boxes_;
  plat::MessageBoxHook previous_;
};

TEST_F(VersionCheck, TheEngineCarriesTheBuildTextOfItsDeviceLayer) {
  EXPECT_STREQ(resmgr_build_string(), QEL_BUILD_STAMP);
  EXPECT_STREQ(GetVUXVersion(), resmgr_build_string());
  EXPECT_TRUE(VerifyOrvelDllVersion());
  EXPECT_TRUE(boxes_.empty());
}

// Only an exact match passes: a longer text, a shorter one, a changed byte and an empty text must
// all fail.
TEST_F(VersionCheck, AnyDifferenceFailsWithOneBoxNamingBothSides) {
  const std::string own = resmgr_build_string();
  std::string lastByte = own;
  // Flipping the lowest bit keeps the length, so only a comparison that reaches the last byte
  // finds it.
  lastByte.back() ^= 1;
  const std::string cases[] = {"Resource Manager Built Nov 16 2006 13:22:19x", own + " ",
                               own.substr(0, own.size() - 1), lastByte, ""};
  for (const std::string& other : cases) {
    // The count of one box is per case, so boxes of the case before must go.
    boxes_.clear();
    EXPECT_FALSE(verify_orvel_version(other.c_str(), "/opt/layer/libvelim.so")) << other;
    ASSERT_EQ(boxes_.size(), 1u) << other;
    EXPECT_EQ(boxes_[0].caption, "Mismatched Versions of QEL and Velim Resource Manager");
    EXPECT_EQ(boxes_[0].type, MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    EXPECT_NE(boxes_[0].text.find("\n\nQEL version = " + own + "\n"), std::string::npos) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find("\nVelim Resource Manager location = /opt/layer/libvelim.so\n"),
              std::string::npos)
        << boxes_[0].text;
    // The other side's text ends the message, so nothing may follow it, even when it is empty.
    EXPECT_TRUE(boxes_[0].text.ends_with("\nVelim Resource Manager version = " + other)) << boxes_[0].text;
  }
}

TEST_F(VersionCheck, ALayerWithoutVersionOrLocationIsAMismatch) {
  EXPECT_FALSE(verify_orvel_version(nullptr, nullptr));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Mismatched Versions of QEL and Velim Resource Manager");
}

}  // namespace
