// Device base: proxy clients and their servers, dependent servers,
// multicast availability, and the less common contracts of operations.
#include "dev_support.h"

using namespace devtest;

namespace {

// Covers devices that rely on another one: a proxy client freezes its server while it works and
// must listen where the server listens, and a dependent device needs a listened device of a given
// resource type. Further tests send multicast events that take a device out of service and back,
// and break the contracts of operations to see a definite error. Profile entries and the multicast
// link are set up before the open that reads them. The fake devices and the monitor then show
// which partner was reached and what the client was told.
class DevPartners : public DevFixture {
 protected:
  void SetUp() override {
    DevFixture::SetUp();
    for (TECHTYPE tech : {TECHTYPE_SimMedia, TECHTYPE_SimTrunk})
      for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(profile.SetDevInt(tech, i, REGID_ListenType, LISTENTYPE_Free));
        ASSERT_TRUE(profile.SetDevInt(tech, i, REGID_ListenBusType, LISTENBUSTYPE_SC));
      }
  }

  // SimMedia 1 is a proxy client of SimMedia 0; both open and idle.
  void OpenProxyPair() {
    // The order is profile, server, client, so that the server named here is already open and idle
    // when its client opens.
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 1, REGID_ProxyServerTechType,
                                  TECHTYPE_SimMedia));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 1, REGID_ProxyServerTechIndex, 0));
    server = OpenIdle(TECHTYPE_SimMedia, 0);
    FakeBehaviour b;
    b.proxyClient = true;
    client = OpenIdle(TECHTYPE_SimMedia, 1, b);
    ASSERT_TRUE(server && client);
  }

  bool ClientFreezesServer() {
    bool frozen = false;
    // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns a
    // value. If the query fails, the result stays false.
    EXPECT_TRUE(client->IsFrozenBy(*server, &frozen));
    return frozen;
  }

  // Both stay null until OpenProxyPair has run.
  FakeDev* server = nullptr;
  FakeDev* client = nullptr;
};

TEST_F(DevPartners, ProxyClientHoldsItsServerWhileACommandRuns) {
  OpenProxyPair();
  ASSERT_TRUE(client->PlayWithoutHandler());
  EXPECT_TRUE(ClientFreezesServer());
  // The hold outlasts the call that started the command and ends when the client reaches Idle
  // again.
  ASSERT_TRUE(client->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  EXPECT_FALSE(ClientFreezesServer());
  // A failing command gives the server back at exit.
  EXPECT_FALSE(client->Play(false));
  EXPECT_FALSE(ClientFreezesServer());
  // A reset holds the server once, whatever was held before.
  bool pending = false;
  ASSERT_TRUE(client->Reset(&pending));
  EXPECT_TRUE(ClientFreezesServer());
  // A single Idle has to be enough. If the reset had frozen the server twice, one count would
  // remain and the next check would fail.
  ASSERT_TRUE(client->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  EXPECT_FALSE(ClientFreezesServer());
}

TEST_F(DevPartners, ProxyClientListensWhereItsServerListens) {
  OpenProxyPair();
  FakeDev* trunk = OpenIdle(TECHTYPE_SimTrunk, 2);
  ASSERT_NE(trunk, nullptr);
  bool pending = false;
  // The server listens to nothing yet, and a client may not go ahead of it, so the same call is
  // refused here and accepted once the server listens.
  EXPECT_FALSE(client->ListenTo(TECHTYPE_SimTrunk, 2, &pending));
  EXPECT_EQ(LastError(), 42051);
  EXPECT_NE(LastText().find("Proxy Client SimMedia1 listen must be the same as the Proxy Server "
                            "SimMedia0's listen SimTrunk2"),
            std::string::npos);
  ASSERT_TRUE(server->ListenTo(TECHTYPE_SimTrunk, 2, &pending));
  // Listening apart, the client may not start a command.
  EXPECT_FALSE(client->PlayWithoutHandler());
  EXPECT_EQ(LastError(), 42084);
  // The target now equals that of the server, so the call succeeds, and the command refused above
  // may start.
  ASSERT_TRUE(client->ListenTo(TECHTYPE_SimTrunk, 2, &pending));
  EXPECT_TRUE(client->listens.empty());  // the client itself connects nothing
  EXPECT_TRUE(client->PlayWithoutHandler());
  // Listening to the proxy client means listening to its server.
  FakeDev* media = OpenIdle(TECHTYPE_SimMedia, 2);
  ASSERT_NE(media, nullptr);
  ASSERT_TRUE(media->ListenTo(TECHTYPE_SimMedia, 1, &pending));
  ASSERT_EQ(media->listens.size(), 1u);
  // The request named SimMedia 1, but the technology was given SimMedia 0.
  EXPECT_EQ(media->listens[0], std::make_pair(TECHTYPE_SimMedia, 0));
}

TEST_F(DevPartners, DependentServerIsTheListenedDeviceOfTheRequiredType) {
  FakeBehaviour b;
  b.dependentRes = RESTYPE_Trunk;
  FakeDev* media = OpenIdle(TECHTYPE_SimMedia, 2, b);
  FakeDev* trunk = OpenIdle(TECHTYPE_SimTrunk, 1);
  FakeDev* other = OpenIdle(TECHTYPE_SimMedia, 3);
  ASSERT_TRUE(media && trunk && other);
  bool has = true;
  CDev* found = nullptr;
  // The two queries treat a lack of server differently. HasDependentServer succeeds and answers
  // false, while GetDependentServer fails and tells the cases apart: 42083 when nothing is
  // listened to, 42080 when the type is wrong.
  ASSERT_TRUE(media->HasDependentServer(&has));
  EXPECT_FALSE(has);
  EXPECT_FALSE(media->GetDependentServer(&found));
  EXPECT_EQ(LastError(), 42083);
  bool pending = false;
  ASSERT_TRUE(media->ListenTo(TECHTYPE_SimMedia, 3, &pending));
  ASSERT_TRUE(media->HasDependentServer(&has));
  EXPECT_FALSE(has);
  EXPECT_FALSE(media->GetDependentServer(&found));
  EXPECT_EQ(LastError(), 42080);
  EXPECT_NE(LastText().find("Media2 encountered an error. Media2 needs to be listening to a "
                            "Trunk but it is currently listening to Media3."),
            std::string::npos);
  // No Unlisten is needed first: the new target takes the place of SimMedia 3.
  ASSERT_TRUE(media->ListenTo(TECHTYPE_SimTrunk, 1, &pending));
  ASSERT_TRUE(media->HasDependentServer(&has));
  EXPECT_TRUE(has);
  ASSERT_TRUE(media->GetDependentServer(&found));
  EXPECT_EQ(found, trunk);
  // The base class names no server type.
  ASSERT_TRUE(other->ListenTo(TECHTYPE_SimTrunk, 1, &pending));
  // With no required type there is nothing to compare with, so even the yes-or-no query fails
  // here.
  EXPECT_FALSE(other->HasDependentServer(&has));
  EXPECT_EQ(LastError(), 42079);
}

// Replaces the multicast functions of the link with two static ones that sort test events and
// record subscriptions. InstallMulticast is not part of SetUp, because one test first needs an
// open without it.
class DevMulticast : public DevFixture {
 protected:
  static bool Kind(const CEvent& event, bool* isMulticast, MULTICAST* kind) {
    int p[4];
    event.GetParams(&p[0], &p[1], &p[2], &p[3]);
    // False means that the kind could not be read, which differs from not being multicast. Both
    // outputs stay untouched in that case.
    if (p[0] == 4) return false;  // a multicast event whose kind cannot be read
    *isMulticast = p[0] == 2 || p[0] == 3;
    *kind = static_cast<MULTICAST>(p[0]);
    return true;
  }
  static bool Subscribe(CDev& dev, const char* name, const char* interest) {
    // Device 2 with group boards and interest hotswap becomes "2:boards/hotswap".
    subscriptions().push_back(std::to_string(dev.GetTechIndex()) + ":" + name + "/" + interest);
    return true;
  }
  static std::vector<std::string>& subscriptions() {
    // The callbacks are static and have no fixture object to write to, so the list lives here. It
    // outlasts a test, which is why InstallMulticast empties it.
    static std::vector<std::string> list;
    return list;
  }
  void InstallMulticast() {
    DevLink link;
    link.MulticastKind = &Kind;
    link.SubscribeMulticast = &Subscribe;
    SetDevLink(link);
    subscriptions().clear();
  }
};

TEST_F(DevMulticast, OpenSubscribesTheProfilesGroups) {
  ASSERT_TRUE(profile.SetDevMulticastGroup(TECHTYPE_SimMedia, 2, "boards", "hotswap"));
  ASSERT_TRUE(profile.SetDevMulticastGroup(TECHTYPE_SimMedia, 2, "spans", "alarms"));
  // Without a multicast manager the open cannot subscribe and fails.
  EXPECT_EQ(OpenDev(TECHTYPE_SimMedia, 2), nullptr);
  EXPECT_EQ(LastError(), 42116);
  InstallMulticast();
  // The failed open does not block index 2: it opens now and subscribes its groups in the order of
  // the profile.
  ASSERT_NE(OpenIdle(TECHTYPE_SimMedia, 2), nullptr);
  EXPECT_EQ(subscriptions(), (std::vector<std::string>{"2:boards/hotswap", "2:spans/alarms"}));
}

TEST_F(DevMulticast, AvailabilityEventsRunTheirCommands) {
  InstallMulticast();
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  // On the owner thread with no command open, the event is handled inside the call, so
  // GoingUnavailable is visible at once. Unavailable follows in the pump.
  ASSERT_TRUE(dev->OnTechEvent(TestEvent(MULTICAST_ResourceUnavailable)));
  EXPECT_EQ(dev->GetState(), DEVSTATE_GoingUnavailable);
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Unavailable; }));
  ASSERT_TRUE(dev->OnTechEvent(TestEvent(MULTICAST_ResourceAvailable)));
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }));
  // An unreadable kind makes the call fail, yet the monitor has already been given the event, so
  // it is among the four counted below.
  EXPECT_FALSE(dev->OnTechEvent(TestEvent(4)));
  ASSERT_TRUE(dev->OnTechEvent(TestEvent(MULTICAST_Generic)));
  // The monitor saw all four; only the generic one reached the device's own handling.
  EXPECT_EQ(monitor.events.size(), 4u);
  ASSERT_EQ(dev->notified.size(), 1u);
  EXPECT_EQ(dev->notified[0].first, MULTICAST_Generic);
}

class DevContracts : public DevFixture {};

TEST_F(DevContracts, OperationCompletedButMarkedIsAnError) {
  FakeBehaviour b;
  b.markAndComplete = true;
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0, b);
  ASSERT_NE(dev, nullptr);
  bool pending = true;
  // The operation is both marked as pending and completed. The base answers with an error and
  // pending false, and the next set works, so the device is not left busy.
  EXPECT_FALSE(dev->SetInt(REGID_DriverVersionMajor, 1, &pending));
  EXPECT_EQ(LastError(), 42012);
  dev->behaviour.markAndComplete = false;
  EXPECT_TRUE(dev->SetInt(REGID_DriverVersionMajor, 1, &pending));
}

TEST_F(DevContracts, AsynchronousResultToABadPointerCompletesWithFalse) {
  FakeBehaviour b;
  // The setting reaches gets as well: GetInt stays pending until CompleteInt is called.
  b.setAsync = true;
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0, b);
  ASSERT_NE(dev, nullptr);
  bool pending = false;
  // The null target is accepted here and comes to light only when the result is to be written.
  // Then a warning is given and the client gets false, although the technology reported success.
  ASSERT_TRUE(dev->GetInt(REGID_DriverVersionMajor, nullptr, &pending));
  ASSERT_TRUE(pending);
  ASSERT_TRUE(dev->CompleteInt(true, 3));
  EXPECT_EQ(LastError(), 42103);
  EXPECT_EQ(probe->warnings, 1);
  EXPECT_EQ(monitor.completions, std::vector<bool>{false});
}

TEST_F(DevContracts, InvalidAutoOpenDataTypeClosesTheDevice) {
  // Writes a whole valid entry first, then steps down to entry 0 and replaces only its data type,
  // so that nothing else can cause the failure.
  ASSERT_TRUE(profile.SetDevAutoOpenInt(TECHTYPE_SimMedia, 1, REGID_Techs, 5));
  ASSERT_TRUE(profile.CdDev(TECHTYPE_SimMedia, 1));
  ASSERT_TRUE(profile.CdDown(REGID_AutoOpenParams) && profile.CdDown(ProfileNumber(0)));
  ASSERT_TRUE(profile.SetInt(REGID_AutoOpenParamDataType, 7));
  FakeDev* dev = OpenDev(TECHTYPE_SimMedia, 1);
  ASSERT_NE(dev, nullptr);
  // The entry is judged only when the automatic-open steps run, so the open returns a device and
  // the close follows in the pump. No set reaches the technology.
  ASSERT_TRUE(PumpUntil([&] { return manager.closed.size() == 1; }));
  EXPECT_EQ(LastError(), 42005);
  EXPECT_TRUE(dev->sets.empty());
  ASSERT_EQ(monitor.changes.size(), 1u);
  EXPECT_EQ(monitor.changes[0].to, DEVSTATE_Closed);
}

TEST_F(DevContracts, NotifyAndBadSubState) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  monitor.SetDev(*dev);
  ASSERT_TRUE(dev->NotifyTone());
  ASSERT_EQ(monitor.notifies.size(), 1u);
  EXPECT_EQ(monitor.notifies[0], std::make_pair(NOTIFYTYPE_Tone, true));
  bool inNotify = true;
  // The notification is over when NotifyTone returns, so the flag must be false by now.
  ASSERT_TRUE(dev->IsInNotify(&inNotify));
  EXPECT_FALSE(inNotify);
  ASSERT_TRUE(dev->SetSubState(DEVSUBSTATE_DxxCadenceTimerOn));
  // The call returns false, clears the substate and resets the device. The message still names
  // DxxCadenceTimerOn, so the old substate has to be read before it is cleared.
  EXPECT_FALSE(dev->BadSubState(DEVSUBSTATE_DxxResettingDialing));
  EXPECT_EQ(LastError(), 42112);
  EXPECT_NE(LastText().find("ResetOnBadSubState(step 4), SubState=DEVSUBSTATE_DxxCadenceTimerOn "
                            "NewSubState=DEVSUBSTATE_DxxResettingDialing"),
            std::string::npos);
  EXPECT_EQ(dev->GetSubState(), DEVSUBSTATE_None);
  EXPECT_EQ(dev->GetState(), DEVSTATE_Resetting);
}

TEST_F(DevContracts, PartnerMonitorStandsInFrontAndIsGivenBack) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  RecordingMonitor partner;
  // Passes each change on to both monitors, so the client keeps seeing what the partner sees.
  CDevMonitorPair pair(partner, monitor);
  CDevMonitor* old = nullptr;
  ASSERT_TRUE(dev->SwapMonitor(&pair, &old));
  EXPECT_EQ(old, &monitor);
  ASSERT_TRUE(dev->PlayWithoutHandler());
  ASSERT_TRUE(dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  // The play gives the partner one change, its end; entering Playing is not reported.
  EXPECT_EQ(partner.changes.size(), 1u);
  // The variable is input and output at once: it hands in the client's monitor and receives the
  // pair. The swap back must come before the pair goes out of scope, or the device would keep a
  // pointer to a dead object.
  ASSERT_TRUE(dev->SwapMonitor(old, &old));
  EXPECT_EQ(old, &pair);
  EXPECT_EQ(monitor.changes.size(), 2u);  // the open and the change seen through the pair
}

}  // namespace
