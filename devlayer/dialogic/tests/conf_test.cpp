// The CNF and DCB conference devices and their scanners on the simulated
// board: voice channels join conferences, hear the sum of the others, and
// leave the CNF pool or the conference table as they found it; DCB digits
// reach the conference of the member that sent them.
#include <cmath>
#include <memory>

#include "../src/conf/r4cnfconf.h"
#include "../src/conf/r4dcbconf.h"
#include "dxmedia_support.h"
#include "velim/r4cnfconfscanner.h"
#include "velim/r4dcbconfscanner.h"
#include "velim/tone.h"

using namespace dxtest;

namespace {

// Chassis appends a conference section to this text, so the voice channels stay on the first board
// whatever conference board a test asks for.
constexpr const char* kAnalog = "[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=analog\nChannels=4\n";

// Decodes one mu-law byte. The bits are inverted first, then four mantissa bits plus the bias 0x84
// are shifted left by the three-bit exponent, and the bias is taken off again. 0xFF inverts to 0,
// giving 0x84 - 0x84 = 0 (silence); 0x00 inverts to 0xFF, giving (120 + 132) << 7 = 32256 and,
// with the sign bit set, 132 - 32256 = -32124.
int16_t Linear(uint8_t mulaw) {
  mulaw = static_cast<uint8_t>(~mulaw);
  int t = ((mulaw & 0x0F) << 3) + 0x84;
  t <<= (mulaw & 0x70) >> 4;
  return static_cast<int16_t>((mulaw & 0x80) ? 0x84 - t : t - 0x84);
}

// Relative power of frequency f in the mu-law bytes (Goertzel).
double Power(const std::string& bytes, double f) {
  // 6.28... is two pi and 8000 the sample rate, so the input must be 8 kHz audio. For f = 1000 the
  // coefficient is 2 * cos(pi / 4), about 1.414.
  const double k = 2 * std::cos(6.283185307179586 * f / 8000);
  double s1 = 0, s2 = 0;
  for (char c : bytes) {
    const double s = Linear(static_cast<uint8_t>(c)) + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double n = static_cast<double>(bytes.size());
  // Dividing by the squared length makes captures of different lengths comparable. An empty
  // capture yields 0, and a test of the form "x > 100 * y" then fails instead of passing on no
  // audio.
  return n ? (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * n) : 0;
}

// The length is in hundredths of a second, so Tone(500, 100) lasts one second. A refused setting
// is recorded as a failure, but the tone is still returned.
CTone Tone(int freq, int hundredths) {
  CTone tone;
  EXPECT_TRUE(tone.SetSingleContinuous(freq, 0, -10, hundredths));
  return tone;
}

// Adds conference boards to the voice channel fixture. The usual order in a test is Chassis, Scan,
// OpenConf, Settle to Idle, Create, then one Command after another; all of these work by pumping
// events until the device reports the wanted state.
class ConfFixture : public DxFixture {
 protected:
  void Chassis(const std::string& conferenceBoard) {
    // Configure answers with an empty string when it accepts the text, and otherwise the returned
    // text shows up in the failure. An ASSERT here leaves only Chassis, not the SetUp that called
    // it.
    ASSERT_EQ(simboard::Configure(std::string(kAnalog) + conferenceBoard), "");
    simboard::Reset();
  }

  // Scans the technology into the profile as the profile scan would.
  template <class Scanner>
  int Scan() {
    Scanner scanner;
    EXPECT_TRUE(scanner.Scan(profile));
    int count = 0;
    profile.GetTechInt(scanner.GetTechType(), REGID_DevCount, &count);
    manager.techs[scanner.GetTechType()] = {RESTYPE_Conf, 0, count};
    return count;
  }

  template <class T>
  T* OpenConf(int index) {
    // On success the pointer stays in the manager's table under its index, so a test that deletes
    // the device itself must erase that entry first. On failure the device is deleted here and the
    // caller gets null, with the reason in LastText().
    auto* dev = new T();
    if (!dev->Open(index, &monitor)) {
      delete dev;
      return nullptr;
    }
    manager.open[{RESTYPE_Conf, index}] = dev;
    return dev;
  }

  // Waits for both conditions, because a device may already show the wanted state while its
  // asynchronous operation is still running, and the next command must not start before that is
  // over.
  bool Settle(CDev* dev, DEVSTATE state, int ms = 10000) {
    return devtest::PumpUntil([&] { return dev->GetState() == state && !dev->InAsyncOperation(); }, ms);
  }

  // The braces zero the fields that are not set here. The member is identified by technology and
  // index, the same pair RemoveParty takes later.
  static CONFPARTYPARAMS Party(CDev* member, bool listenOnly = false) {
    CONFPARTYPARAMS p{};
    p.eTechType = member->GetTechType();
    p.iTechIndex = member->GetTechIndex();
    p.bListenOnly = listenOnly;
    return p;
  }

  bool Create(CConfDev* conf) { return conf->CreateConf(0, 0) && Settle(conf, DEVSTATE_ConfReady); }

  // Runs a conference command and pumps until it left UpdatingConf; its outcome.
  template <class F>
  bool Command(CConfDev* conf, F start) {
    // The position is taken before start() runs, so a change reported from inside start() counts,
    // while those of earlier commands do not.
    const size_t from = monitor.changes.size();
    if (!start()) return false;
    bool success = false;
    return devtest::PumpUntil(
               [&] {
                 // The first change out of UpdatingConf decides. The comma expression stores its
                 // outcome and then returns whether the asynchronous part is over; if not, the
                 // next poll finds the same entry again. A timeout or a failed change both make
                 // Command return false.
                 for (size_t i = from; i < monitor.changes.size(); ++i)
                   if (monitor.changes[i].from == DEVSTATE_UpdatingConf)
                     return success = monitor.changes[i].success, !conf->InAsyncOperation();
                 return false;
               },
               10000) &&
           success;
  }

  // Channel i lands at position i even when its open fails, as the failure is recorded and a null
  // is stored. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  std::vector<CR4DxMedia*> Channels(int n) {
    std::vector<CR4DxMedia*> out;
    for (int i = 0; i < n; ++i) {
      out.push_back(Open(i));
      EXPECT_NE(out.back(), nullptr) << LastText();
    }
    return out;
  }
};

// ---- CNF --------------------------------------------------------------------

class CnfConf : public ConfFixture {
 protected:
  void SetUp() override {
    ConfFixture::SetUp();
    // Two conferences make the scan below find two devices, and the pool then holds four parties,
    // which the tests count on.
    Chassis("[Board2]\nKind=conference\nStyle=cnf\nConferences=2\nParties=8\n");
    ASSERT_EQ(Scan<CR4CnfConfScanner>(), 2);
    // A device that waited for the timer would not open within the test.
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_R4CnfConf, 1, REGID_R4CnfConfOpenTimeout, 600000));
  }
  // The pool is static and outlives the devices, so it is shut down after the base teardown;
  // otherwise the next test would start with a pool that is already filled, and its first open
  // would not pass through Opening.
  void TearDown() override {
    ConfFixture::TearDown();
    CR4CnfConf::ShutdownPool();
  }
  // A pool entry with an owner is lent to a conference. The comparison adds 1 or 0 to the count.
  static int Borrowed() {
    int n = 0;
    for (const CnfPartyRes& r : CR4CnfConf::PoolSnapshot()) n += r.owner != nullptr;
    return n;
  }
};

// Follows the audio through a whole conference: two members play different tones, and what a third
// and one of the players receive shows who is mixed for whom. Afterwards the parties are taken out
// in steps while the pool count is watched.
TEST_F(CnfConf, ThreePartiesMixAndLeaveThePoolFree) {
  CR4CnfConf* conf = OpenConf<CR4CnfConf>(0);
  ASSERT_NE(conf, nullptr) << LastText();
  EXPECT_EQ(conf->GetState(), DEVSTATE_Opening) << "the first open waits for the pool's events";
  ASSERT_TRUE(Settle(conf, DEVSTATE_Idle)) << LastText();
  CR4CnfConf* other = OpenConf<CR4CnfConf>(1);
  ASSERT_NE(other, nullptr) << LastText();
  EXPECT_TRUE(Settle(other, DEVSTATE_Idle)) << "a complete pool attaches at once";
  std::vector<CnfPartyRes> pool = CR4CnfConf::PoolSnapshot();
  ASSERT_EQ(pool.size(), 4u) << "twice as many parties as conference devices";

  auto ch = Channels(3);
  ASSERT_TRUE(Create(conf)) << LastText();
  // One party at a time: each add takes the conference through UpdatingConf, and it has to be back
  // in ConfReady before the next one starts.
  for (CR4DxMedia* c : ch) {
    ASSERT_TRUE(Command(conf, [&] { return conf->AddParty(Party(c)); })) << LastText();
    ASSERT_EQ(conf->GetState(), DEVSTATE_ConfReady) << LastText();
  }
  int count = 0, p1 = 0, p2 = 0;
  ASSERT_TRUE(conf->GetPartyCount(&count, &p1, &p2));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Borrowed(), 3);

  // Drops what the channels received while the conference was being built, so that the captures
  // below hold the tones.
  simboard::ClearCaptures();
  // The two frequencies are far apart and leave 1000 Hz free between them, which serves as the
  // background level in the comparisons.
  CTone low = Tone(500, 100), high = Tone(1500, 100);
  ASSERT_TRUE(ch[1]->PlayTone(low, "")) << LastText();
  ASSERT_TRUE(ch[2]->PlayTone(high, "")) << LastText();
  ASSERT_TRUE(WaitIdle(ch[1]) && WaitIdle(ch[2]));
  // Channel 1 plays nothing itself, so the tones in its capture come from the conference. 4000
  // bytes are half a second of mu-law at 8 kHz, out of tones that last one second.
  const std::string heard = simboard::Received("dxxxB1C1");
  ASSERT_GE(heard.size(), 4000u);
  const double quiet = Power(heard, 1000);
  EXPECT_GT(Power(heard, 500), 100 * quiet) << "party 1 hears party 2";
  EXPECT_GT(Power(heard, 1500), 100 * quiet) << "party 1 hears party 3";
  const std::string second = simboard::Received("dxxxB1C2");
  // Channel 2 played 500 Hz. A factor of 100 in power is 20 dB, so its own tone must lie at least
  // that far below the 1500 Hz of channel 3.
  EXPECT_GT(Power(second, 1500), 100 * Power(second, 500)) << "a party does not hear itself";

  // Removing one of three parties must keep the conference itself ready and give back exactly one
  // pool entry, from 3 to 2.
  ASSERT_TRUE(Command(conf, [&] { return conf->RemoveParty(TECHTYPE_R4DxMedia, ch[0]->GetTechIndex()); }))
      << LastText();
  EXPECT_EQ(conf->GetState(), DEVSTATE_ConfReady);
  EXPECT_EQ(Borrowed(), 2);
  ASSERT_TRUE(Command(conf, [&] { return conf->RemoveAllParties(); })) << LastText();
  ASSERT_TRUE(Command(conf, [&] { return conf->DestroyConf(); })) << LastText();
  EXPECT_EQ(conf->GetState(), DEVSTATE_Idle);
  // A returned entry must be cleared completely, with no member, no partner handle and no owner,
  // since the same entry is lent again later.
  for (const CnfPartyRes& r : CR4CnfConf::PoolSnapshot()) {
    EXPECT_EQ(r.memberTech, TECHTYPE_Undefined);
    EXPECT_EQ(r.partnerHandle, -1);
    EXPECT_EQ(r.owner, nullptr);
  }
}

// The pool holds 2N parties for all conferences: one conference takes them
// all, the next add finds none; the names sorting first go first.
TEST_F(CnfConf, PoolRunsOutAndLendsInNameOrder) {
  CR4CnfConf* conf = OpenConf<CR4CnfConf>(0);
  ASSERT_NE(conf, nullptr);
  ASSERT_TRUE(Settle(conf, DEVSTATE_Idle)) << LastText();
  auto ch = Channels(4);
  ASSERT_TRUE(Create(conf)) << LastText();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Command(conf, [&] { return conf->AddParty(Party(ch[i])); })) << i;
  std::vector<CnfPartyRes> pool = CR4CnfConf::PoolSnapshot();
  // The snapshot is in name order and the channels were added in order, so entry i must hold
  // channel i.
  for (size_t i = 0; i < pool.size(); ++i) EXPECT_EQ(pool[i].memberIndex, ch[i]->GetTechIndex()) << i;
  // Opening and creating a conference borrows nothing, so both still work with all four entries
  // lent; the shortage appears with the first add.
  CR4CnfConf* other = OpenConf<CR4CnfConf>(1);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(Settle(other, DEVSTATE_Idle));
  ASSERT_TRUE(Create(other));
  // Command is false both when the call is refused and when it completes without success, so the
  // error text is needed to tell that the pool was the reason.
  ASSERT_FALSE(Command(other, [&] { return other->AddParty(Party(ch[0])); }));
  EXPECT_NE(LastText().find("Unable to reserve party resource"), std::string::npos) << LastText();
  // Channel 0 holds entry 0. Once it leaves, that is the one free entry out of four, so the
  // following add by the other conference must receive it.
  ASSERT_TRUE(Command(conf, [&] { return conf->RemoveParty(TECHTYPE_R4DxMedia, ch[0]->GetTechIndex()); }));
  EXPECT_EQ(Borrowed(), 3);
  ASSERT_TRUE(Command(other, [&] { return other->AddParty(Party(ch[0])); }));
  EXPECT_EQ(CR4CnfConf::PoolSnapshot()[0].owner, other);
  EXPECT_EQ(CR4CnfConf::PoolSnapshot()[0].memberIndex, ch[0]->GetTechIndex()) << "the freed first name is lent again";
}

TEST_F(CnfConf, ResetFreesTheBorrowedParties) {
  CR4CnfConf* conf = OpenConf<CR4CnfConf>(0);
  ASSERT_NE(conf, nullptr);
  ASSERT_TRUE(Settle(conf, DEVSTATE_Idle)) << LastText();
  auto ch = Channels(2);
  ASSERT_TRUE(Create(conf)) << LastText();
  for (CR4DxMedia* c : ch) ASSERT_TRUE(Command(conf, [&] { return conf->AddParty(Party(c)); }));
  bool pending = false;
  // No party is removed beforehand, so the return to Idle and the release of both borrowed entries
  // must come from Reset alone.
  ASSERT_TRUE(conf->Reset(&pending)) << LastText();
  ASSERT_TRUE(Settle(conf, DEVSTATE_Idle)) << LastText();
  EXPECT_EQ(Borrowed(), 0);
}

TEST_F(CnfConf, UnsupportedCommandsAndEventsAreReported) {
  CR4CnfConf* conf = OpenConf<CR4CnfConf>(0);
  ASSERT_NE(conf, nullptr);
  ASSERT_TRUE(Settle(conf, DEVSTATE_Idle)) << LastText();
  // Both refused calls return plain false. The text checked after each one shows which rule
  // refused it.
  EXPECT_FALSE(conf->DoAvailable());
  EXPECT_NE(LastText().find("Function not supported for this technology."), std::string::npos) << LastText();
  devtest::TestEvent stray;
  EXPECT_FALSE(conf->DoEventNotify(stray));
  EXPECT_NE(LastText().find("Event pointer is NULL"), std::string::npos) << LastText();
}

// ---- DCB --------------------------------------------------------------------

class DcbConf : public ConfFixture {
 protected:
  void SetUp() override {
    ConfFixture::SetUp();
    Chassis("[Board2]\nKind=conference\nStyle=dcb\nDsps=1\nResources=12\n");
    // Twelve resources on one DSP give five conferences, the pair {12, 5} in the table of
    // DspResourcesGiveConferences.
    ASSERT_EQ(Scan<CR4DcbConfScanner>(), 5);
  }
  // Reading can change the device: for REGID_R4DcbConfExtractDigit it also takes the digit out, so
  // call this once per expected digit. The zeroed buffer gives an empty string when nothing is
  // written.
  static std::string Text(CDev* dev, REGID id) {
    char buffer[256] = {};
    int needed = 0;
    bool pending = false;
    EXPECT_TRUE(dev->GetStr(id, buffer, sizeof buffer, &needed, &pending));
    return buffer;
  }
  // Without indexes the count passed on is 0. The vector is taken by value, since GetInt and
  // SetInt want a plain int pointer.
  static bool Set(CDev* dev, REGID id, int value, std::vector<int> indexes = {}) {
    bool pending = false;
    return dev->SetInt(id, indexes.data(), static_cast<int>(indexes.size()), value, &pending);
  }
};

TEST_F(DcbConf, PartiesAreInTheTableAndDigitsCarryTheirSender) {
  CR4DcbConf* conf = OpenConf<CR4DcbConf>(0);
  CR4DcbConf* second = OpenConf<CR4DcbConf>(1);
  ASSERT_TRUE(conf && second) << LastText();
  ASSERT_TRUE(Settle(conf, DEVSTATE_Idle) && Settle(second, DEVSTATE_Idle)) << LastText();
  EXPECT_EQ(CR4DcbConf::BoardUsers(conf->GetBoardHandle()), 2) << "both name dcbB1D1";
  auto ch = Channels(3);
  ASSERT_TRUE(Create(conf) && Create(second)) << LastText();
  // Channels 1 and 2 join the first conference and channel 3 the second, both on the same DSP
  // handle. That lets the test see whether a digit stays within its own conference.
  ASSERT_TRUE(Command(conf, [&] { return conf->AddParty(Party(ch[0])); })) << LastText();
  ASSERT_TRUE(Command(conf, [&] { return conf->AddParty(Party(ch[1])); })) << LastText();
  ASSERT_TRUE(Command(second, [&] { return second->AddParty(Party(ch[2])); })) << LastText();
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(velimtest::ConfTableEntry(windir, "TECHTYPE_R4DxMedia", ch[i]->GetTechIndex()), "") << "party " << i;

  // This needs a created conference; ParametersCheckTheirArguments shows the same register refused
  // with "Bad state" on an idle device.
  ASSERT_TRUE(Set(conf, REGID_R4DcbConfEnableDigitDetection, 0xFFFF)) << LastText();
  ASSERT_TRUE(Set(second, REGID_R4DcbConfEnableDigitDetection, 0xFFFF)) << LastText();
  ASSERT_TRUE(RunToIdle([&] { return ch[1]->PlayDigits("7"); })) << LastText();
  // The end of the playing channel's command does not mean that the conference has seen the digit,
  // so the test pumps on. The register reads -1 until a digit has arrived.
  ASSERT_TRUE(devtest::PumpUntil([&] { return Int(conf, REGID_R4DcbConfDigitPartyTechType) != -1; }, 10000));
  EXPECT_EQ(Int(conf, REGID_R4DcbConfDigitPartyTechType), TECHTYPE_R4DxMedia);
  EXPECT_EQ(Int(conf, REGID_R4DcbConfDigitPartyTechIndex), ch[1]->GetTechIndex());
  EXPECT_EQ(Text(conf, REGID_R4DcbConfExtractDigit), "7");
  EXPECT_EQ(Text(conf, REGID_R4DcbConfExtractDigit), "") << "the buffer is empty again";
  EXPECT_EQ(Int(second, REGID_R4DcbConfDigitPartyTechType), -1) << "the other conference got nothing";

  ASSERT_TRUE(Command(conf, [&] { return conf->RemoveParty(TECHTYPE_R4DxMedia, ch[0]->GetTechIndex()); }));
  EXPECT_EQ(velimtest::ConfTableEntry(windir, "TECHTYPE_R4DxMedia", ch[0]->GetTechIndex()), "");
}

TEST_F(DcbConf, ParametersCheckTheirArguments) {
  CR4DcbConf* conf = OpenConf<CR4DcbConf>(0);
  ASSERT_NE(conf, nullptr);
  ASSERT_TRUE(Settle(conf, DEVSTATE_Idle)) << LastText();
  bool pending = false;
  EXPECT_FALSE(conf->SetStr(REGID_R4DcbConfVolumeControlDigits, "12", &pending));
  EXPECT_NE(LastText().find("Bad parameter 12, must be empty string or 3 digits"), std::string::npos) << LastText();
  EXPECT_TRUE(conf->SetStr(REGID_R4DcbConfVolumeControlDigits, "", &pending)) << LastText();
  EXPECT_FALSE(Set(conf, REGID_R4DcbConfEnableDigitDetection, 1));
  EXPECT_NE(LastText().find("Bad state"), std::string::npos) << LastText();
  int slot = 0;
  // The indexes are the timeslot, 5, and the listen-only flag, 0. The same pair is used before and
  // after Create, so the different error texts come from the state of the conference.
  int idx[2] = {5, 0};
  EXPECT_FALSE(conf->GetInt(REGID_R4ConfAddTimeslot, idx, 2, &slot, &pending));
  EXPECT_NE(LastText().find("The conferencing device is not ready."), std::string::npos) << LastText();
  ASSERT_TRUE(Create(conf)) << LastText();
  // The flag may be 0 or 1, so 2 is refused although the conference is ready by now.
  int bad[2] = {5, 2};
  EXPECT_FALSE(conf->GetInt(REGID_R4ConfAddTimeslot, bad, 2, &slot, &pending));
  EXPECT_NE(LastText().find("ListenOnly argument must be zero or one!"), std::string::npos) << LastText();
  EXPECT_FALSE(conf->GetInt(REGID_R4ConfAddTimeslot, idx, 2, &slot, &pending));
  EXPECT_NE(LastText().find("Conference must be created before timeslots can be added."), std::string::npos);
  // The same array with a count of 1 leaves out the listen-only flag, and the message repeats the
  // count it was given.
  EXPECT_FALSE(conf->GetInt(REGID_R4ConfAddTimeslot, idx, 1, &slot, &pending));
  EXPECT_NE(LastText().find("Bad nr. input params (1)"), std::string::npos) << LastText();
  EXPECT_FALSE(Set(conf, REGID_R4MsRingCount, 1));
  EXPECT_NE(LastText().find("'Device RegId not supported' REGID_R4MsRingCount"), std::string::npos) << LastText();
  // A digit wait of no seconds ends at once.
  EXPECT_TRUE(Set(conf, REGID_R4DcbConfGetDigit, 0)) << LastText();
}

TEST_F(DcbConf, TwoDevicesShareOneHandleUntilTheLastCloses) {
  CR4DcbConf* a = OpenConf<CR4DcbConf>(0);
  CR4DcbConf* b = OpenConf<CR4DcbConf>(1);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(Settle(a, DEVSTATE_Idle) && Settle(b, DEVSTATE_Idle));
  // Copied now because the handle is still needed for BoardUsers after both devices are deleted.
  const int handle = a->GetBoardHandle();
  EXPECT_EQ(b->GetBoardHandle(), handle);
  // The manager must not keep a pointer to a deleted device, so the entry goes first. The count
  // then falls from 2 to 1 and, with the second device, to 0.
  manager.open.erase({RESTYPE_Conf, 0});
  delete a;
  EXPECT_EQ(CR4DcbConf::BoardUsers(handle), 1);
  manager.open.erase({RESTYPE_Conf, 1});
  delete b;
  EXPECT_EQ(CR4DcbConf::BoardUsers(handle), 0);
}

// ---- Scanners ---------------------------------------------------------------

TEST(ConfScannerRule, DspResourcesGiveConferences) {
  // The result moves in steps: 7 and 9 resources both give 3 conferences, while 10, 12 and 16 all
  // give 5. One resource is too few for any, and zero is accepted as input.
  const std::pair<int, int> cases[] = {{9, 3}, {12, 5}, {16, 5}, {10, 5}, {7, 3}, {1, 0}, {0, 0}};
  for (auto [resources, conferences] : cases)
    EXPECT_EQ(CR4DcbConfScanner::ConferencesFor(resources), conferences) << resources;
}

class ConfScan : public ConfFixture {};

TEST_F(ConfScan, DcbEntriesPerDspAndNoCnfBesideThem) {
  Chassis("[Board2]\nKind=conference\nStyle=dcb\nDsps=2\nResources=9\n[Board3]\nKind=conference\nStyle=cnf\n");
  // Nine resources give three conferences, and two DSPs make six entries. Indexes 0 to 2 belong to
  // dcbB1D1 and 3 to 5 to dcbB1D2, so the table below checks both ends of each group.
  ASSERT_EQ(Scan<CR4DcbConfScanner>(), 6);
  const std::pair<int, const char*> expect[] = {{0, "dcbB1D1"}, {2, "dcbB1D1"}, {3, "dcbB1D2"}, {5, "dcbB1D2"}};
  for (auto [index, dsp] : expect) {
    char name[64] = {};
    int needed = 0;
    ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4DcbConf, index, REGID_DialogicDevName, name, sizeof name, &needed));
    EXPECT_STREQ(name, dsp) << index;
  }
  char description[64] = {};
  int needed = 0;
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4DcbConf, 5, REGID_Description, description, sizeof description, &needed));
  // The number in the description starts at 0 within its DSP: index 5 less the three entries of
  // the first DSP is 2.
  EXPECT_STREQ(description, "R4DcbConf dcbB1D2 Conf#2");
  EXPECT_EQ(Scan<CR4CnfConfScanner>(), 0) << "CNF only without DCB conferences";
}

TEST_F(ConfScan, CnfEntriesOfTheFirstBoardOnly) {
  Chassis("[Board2]\nKind=conference\nStyle=cnf\nConferences=3\n[Board3]\nKind=conference\nStyle=cnf\n");
  // The three entries come from the first CNF section; the second CNF board adds none. Names count
  // from 1, so index 2 is cnfB1C3.
  ASSERT_EQ(Scan<CR4CnfConfScanner>(), 3);
  char name[64] = {};
  int needed = 0, timeout = 0;
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4CnfConf, 2, REGID_DialogicDevName, name, sizeof name, &needed));
  EXPECT_STREQ(name, "cnfB1C3");
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4CnfConf, 0, REGID_R4CnfConfOpenTimeout, &timeout));
  // This is the value a scan stores by itself. The CnfConf fixture replaces it with a far longer
  // one for device 1.
  EXPECT_EQ(timeout, 1000);
}

TEST(ConfScannerNames, BoardNameOfADspName) {
  char buffer[16] = {};
  int needed = 0;
  // The board name is what stands before the D part, and a board number may have two digits.
  // Without the B the name is refused.
  ASSERT_TRUE(GetBoardDeviceName("dcbB12D3", &needed, sizeof buffer, buffer));
  EXPECT_STREQ(buffer, "dcbB12");
  EXPECT_FALSE(GetBoardDeviceName("dcb1D3", &needed, sizeof buffer, buffer));
}

}  // namespace
