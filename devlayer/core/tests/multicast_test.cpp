// Multicast groups: subscriptions, sources started once, delivery to devices.
#include "dev_support.h"
#include "velim/multicast.h"

namespace {

using namespace devtest;

// Counters shared through the global g_log, because the factory and the sources it creates have no
// link to the running test. SetUp clears them, so counts don't carry over between tests.
struct SourceLog {
  int created = 0, starts = 0, stops = 0;
};
SourceLog g_log;

class TestSource : public CMulticastSource {
 public:
  bool Start() override { return ++g_log.starts, true; }
  bool Stop() override { return ++g_log.stops, true; }
};

class Multicast : public DevFixture {
 protected:
  // The base fixture comes first, and the factory must be in place before a test subscribes, since
  // a subscription is what asks for a source.
  void SetUp() override {
    DevFixture::SetUp();
    g_log = {};
    CMulticastMgr::SetHotswapSourceFactory([]() -> CMulticastSource* {
      ++g_log.created;
      return new TestSource;
    });
  }
  // Shutdown drops the subscriptions and stops the sources before the factory is cleared and the
  // base fixture tears down, so no group outlives its test.
  void TearDown() override {
    CMulticastMgr::Shutdown();
    CMulticastMgr::SetHotswapSourceFactory(nullptr);
    DevFixture::TearDown();
  }
};

TEST_F(Multicast, HotswapSourceStartsOnceAndStopsAtShutdown) {
  FakeDev* a = OpenIdle(TECHTYPE_SimMedia, 0);
  FakeDev* b = OpenIdle(TECHTYPE_SimMedia, 1);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(CMulticastMgr::Subscribe(a, "Board1", "R4 Hotswap"));
  // Same group and interest as the first call, so the existing source is reused: created stays 1
  // while starts goes to 2.
  EXPECT_TRUE(CMulticastMgr::Subscribe(b, "Board1", "R4 Hotswap"));
  EXPECT_EQ(g_log.created, 1);
  EXPECT_EQ(g_log.starts, 2) << "a started source is asked again and answers at once";
  EXPECT_TRUE(CMulticastMgr::Broadcast("Board1", "R4 Hotswap", MULTICAST_Generic, 5));
  EXPECT_EQ(a->notified.size(), 1u);
  EXPECT_EQ(b->notified.size(), 1u);
  CMulticastMgr::Shutdown();
  EXPECT_EQ(g_log.stops, 1);
  // With no subscriber left, a broadcast still succeeds and simply delivers nothing. TearDown then
  // calls Shutdown a second time, which must be harmless.
  EXPECT_TRUE(CMulticastMgr::Broadcast("Board1", "R4 Hotswap", MULTICAST_Generic, 5));
  EXPECT_EQ(a->notified.size(), 1u) << "subscriptions end with the shutdown";
}

TEST_F(Multicast, UnknownInterestJoinsTheGroupButFails) {
  FakeDev* a = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(a, nullptr);
  // The device is entered in the group before the missing source makes the call fail, so false
  // here doesn't mean that nothing was subscribed.
  EXPECT_FALSE(CMulticastMgr::Subscribe(a, "A", "B_C"));
  EXPECT_EQ(LastError(), FileToHelpIndex("MulticastMgr", 22));
  // Group and interest are joined with an underscore: "A" + "B_C" and "A_B" + "C" both give A_B_C
  // and so reach the same members.
  EXPECT_TRUE(CMulticastMgr::Broadcast("A_B", "C", MULTICAST_Generic, 1)) << "same full name A_B_C";
  EXPECT_EQ(a->notified.size(), 1u);
  EXPECT_TRUE(CMulticastMgr::Broadcast("Nobody", "C", MULTICAST_Generic, 1));
  EXPECT_EQ(a->notified.size(), 1u);
}

TEST_F(Multicast, UnsubscribedDeviceIsNotReached) {
  FakeDev* a = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(CMulticastMgr::Subscribe(a, "Board2", "R4 Hotswap"));
  CMulticastMgr::Unsubscribe(a);
  EXPECT_TRUE(CMulticastMgr::Broadcast("Board2", "R4 Hotswap", MULTICAST_ResourceUnavailable, 0));
  EXPECT_TRUE(a->notified.empty());
}

TEST_F(Multicast, ArgumentChecks) {
  FakeDev* a = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(a, nullptr);
  struct Case {
    CDev* dev;
    const char* group;
    const char* interest;
    int code;
  };
  // Null and empty strings have separate codes, running from 12 for the device to 16 for an empty
  // interest.
  const Case subscribes[] = {{nullptr, "g", "i", 12}, {a, nullptr, "i", 13}, {a, "", "i", 14},
                             {a, "g", nullptr, 15},   {a, "g", "", 16}};
  for (const Case& c : subscribes) {
    EXPECT_FALSE(CMulticastMgr::Subscribe(c.dev, c.group, c.interest));
    EXPECT_EQ(LastError(), FileToHelpIndex("MulticastMgr", c.code));
  }
  // Broadcast takes no device, so the dev member is just filler in this table.
  const Case broadcasts[] = {{a, nullptr, "i", 7}, {a, "", "i", 8}, {a, "g", nullptr, 9}, {a, "g", "", 10}};
  for (const Case& c : broadcasts) {
    EXPECT_FALSE(CMulticastMgr::Broadcast(c.group, c.interest, MULTICAST_Generic, 0));
    EXPECT_EQ(LastError(), FileToHelpIndex("MulticastMgr", c.code));
  }
}

TEST(MulticastEvent, DescribeAndClone) {
  const std::pair<MULTICAST, const char*> cases[] = {
      {MULTICAST_ResourceAvailable, "Resource Available"},
      {MULTICAST_ResourceUnavailable, "Resource Unavailable"},
      {MULTICAST_Generic, "Multicast(Type=MULTICAST_Generic)"}};
  for (auto& [type, text] : cases) {
    CMulticastEvent ev(type, 9);
    char buf[128];
    int needed = 0;
    // A size of 0 is accepted as a query: it reports a fixed 128 bytes, not the length of the
    // text, which is why buf has that size.
    ASSERT_TRUE(ev.Describe(buf, 0, &needed));
    EXPECT_EQ(needed, 128);
    ASSERT_TRUE(ev.Describe(buf, sizeof buf, &needed));
    EXPECT_STREQ(buf, text);
    CEvent* clone = nullptr;
    ASSERT_TRUE(ev.Clone(&clone));
    int t = 0, v = 0;
    // Clone hands back a CEvent pointer, so the cast is needed to read the type and value. The
    // caller owns the clone and deletes it.
    static_cast<CMulticastEvent*>(clone)->GetType(&t);
    static_cast<CMulticastEvent*>(clone)->GetValue(&v);
    EXPECT_EQ(t, type);
    EXPECT_EQ(v, 9);
    delete clone;
  }
}

}  // namespace
