// The conference object on the simulated board's DCB conference: the
// conference states its members require, parties that are trunks held by
// voice objects of this process, their listen-only attribute, the search by
// resource, the release of a resource with a conference on it, and the
// asynchronous mode.
#include "confobj.h"
#include "resource_board.h"
#include "sim/board.h"

#include <cmath>

namespace {

using boardtest::ObjectError;

// Error numbers as a caller gets them through ObjectError. In these tests kInvalidArg answers a
// search for a party that is not there, and kOrvel both a refusal of the device layer and a member
// called with no resource assigned.
constexpr int kInvalidState = 20010;
constexpr int kInvalidArg = 20011;
constexpr int kOrvel = 20004;
constexpr int kBusy = 20015;
// Written as a number because the voice object's header, which would name it, cannot be included
// beside confobj.h.
constexpr long kTrunkConnected = 107;

// Stands for an optional argument left out. AddParty and RemoveParty then take the index as that
// of a trunk, and AddParty makes the party a talker.
com::Variant Missing() { return com::Variant::Missing(); }

// Relative power of frequency f in mu-law bytes (Goertzel).
double TonePower(const std::string& bytes, double f) {
  // Goertzel coefficient for 8000 samples a second: 600 Hz gives 2 * cos(0.471), about 1.782, and
  // 1000 Hz gives 2 * cos(0.785), about 1.414.
  const double k = 2 * std::cos(6.283185307179586 * f / 8000);
  double s1 = 0, s2 = 0;
  for (char c : bytes) {
    // Mu-law bytes are stored inverted. 0xFF becomes 0x00, so t stays 0x84 and the sample is 0,
    // which is silence; 0x80 becomes 0x7F, so t is 252 << 7 = 32256 and the sample is 32124, the
    // positive peak.
    const auto mulaw = static_cast<uint8_t>(~static_cast<uint8_t>(c));
    int t = ((mulaw & 0x0F) << 3) + 0x84;
    t <<= (mulaw & 0x70) >> 4;
    const double sample = (mulaw & 0x80) ? 0x84 - t : t - 0x84;
    const double s0 = sample + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // Dividing by the squared length keeps captures of different lengths comparable: a steady tone
  // gives about the same figure for one second as for two. An empty capture gives 0 instead of a
  // division by zero.
  const double n = static_cast<double>(bytes.size());
  return n ? (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * n) : 0;
}

// Takes the BSTR over and frees it, so the caller must not use it again.
std::string Text(BSTR text) {
  std::string out = com::BstrToUtf8(text);
  SysFreeString(text);
  return out;
}

// Gives each test a fresh, unassigned conference object and the voice objects whose trunks can
// become parties. HoldTrunk is enough where only membership matters; AnsweredTrunk adds a
// connected call for tests that listen to the audio.
class Conference : public boardtest::ResourceBoardTest {
 protected:
  void SetUp() override {
    ResourceBoardTest::SetUp();
    conf_ = Create<IConfObj>(u"Halvern.ConfObj", IID_IConfObj);
    ASSERT_TRUE(conf_);
  }
  void TearDown() override {
    // The conference object is released first, then the voice objects holding its possible
    // parties, and the base tears down last, in the reverse order of setting up.
    conf_.Reset();
    trunks_.clear();
    ResourceBoardTest::TearDown();
  }

  // A voice object (by name: its header and this one declare the same
  // enumerations) holding trunk 'index', so that the trunk can be a party.
  void HoldTrunk(int index) {
    auto voice = Create<IUnknown>(u"Halvern.VoiceObj", IID_IUnknown);
    ASSERT_TRUE(voice);
    ASSERT_EQ(Call(voice.Get(), u"AutoAssignMedia", {com::Variant::Bool(false)}, DISPATCH_PROPERTYPUT), S_OK);
    ASSERT_EQ(Call(voice.Get(), u"TrunkAssign", {com::Variant::I4(index)}), S_OK) << LastErrorText();
    // This reference keeps the voice object alive after the function returns; without it the
    // object would go, and its hold on the trunk with it.
    trunks_.push_back(voice);
  }

  // A call on trunk 'index' (line index + 1), answered by its voice object.
  void AnsweredTrunk(int index) {
    HoldTrunk(index);
    IUnknown* voice = trunks_.back().Get();
    ASSERT_EQ(simboard::Ring(index + 1, simboard::RingOptions{}), "");
    ASSERT_EQ(Call(voice, u"WaitForIncomingCall", {com::Variant::I4(10)}), S_OK) << LastErrorText();
    ASSERT_EQ(Call(voice, u"AnswerCall"), S_OK) << LastErrorText();
    // AnswerCall returning S_OK is not taken as proof of a connected trunk, so the state is polled
    // until it says so.
    ASSERT_TRUE(PumpUntil([&] {
      com::Variant state;
      return Call(voice, u"GetTrunkState", {}, DISPATCH_METHOD, &state) == S_OK && state.lVal == kTrunkConnected;
    }));
  }

  // Conference resource 0 with a conference of four talkers and two listeners.
  void Created() {
    ASSERT_EQ(conf_->Assign(0), S_OK) << LastErrorText();
    ASSERT_EQ(conf_->CreateConf(4, 2), S_OK) << LastErrorText();
    ASSERT_EQ(State(), DEV_STATE_ConfReady);
  }

  // The helpers that return a value use EXPECT, since ASSERT works only in functions returning
  // void. If the call fails, the test goes on with Undefined.
  DEV_STATE State() {
    DEV_STATE state = DEV_STATE_Undefined;
    EXPECT_EQ(conf_->GetState(&state), S_OK) << LastErrorText();
    return state;
  }

  std::string PartyParams(long index) {
    BSTR text = nullptr;
    EXPECT_EQ(conf_->GetPartyParams(index, &text), S_OK) << LastErrorText();
    return Text(text);
  }

  com::ComPtr<IConfObj> conf_;
  std::vector<com::ComPtr<IUnknown>> trunks_;
};

TEST_F(Conference, MembersRefuseTheWrongConferenceStateNamingTheState) {
  ASSERT_EQ(conf_->Assign(0), S_OK) << LastErrorText();
  // The trunk is really held, so the refusal of AddParty below can only come from the missing
  // conference.
  HoldTrunk(1);
  EXPECT_EQ(conf_->AddParty(1, Missing(), Missing()), ObjectError(kInvalidState));
  EXPECT_EQ(LastErrorText(),
            "The conferencing device is not ready.  The conference may not yet have been created.  "
            "Current state: DEVSTATE_Idle");
  EXPECT_EQ(conf_->DestroyConf(), ObjectError(kInvalidState));
  EXPECT_EQ(LastErrorText(),
            "The conferencing device is not ready.  The conference may not exist.  Current state: DEVSTATE_Idle");
  EXPECT_EQ(conf_->RemoveAllParties(), ObjectError(kInvalidState));
  ASSERT_EQ(conf_->CreateConf(2, 1), S_OK) << LastErrorText();
  // CreateConf needs Idle where the other commands need ConfReady, so a second call is refused and
  // the first conference stays.
  EXPECT_EQ(conf_->CreateConf(2, 1), ObjectError(kInvalidState));
  EXPECT_EQ(LastErrorText(),
            "The conferencing device is not idle.  The conference may already have been created.  "
            "Current state: DEVSTATE_ConfReady");
  ASSERT_EQ(conf_->DestroyConf(), S_OK) << LastErrorText();
  EXPECT_EQ(State(), DEV_STATE_Idle);
}

TEST_F(Conference, PartiesAreTrunksWithTheirListenOnlyAttribute) {
  HoldTrunk(1);
  HoldTrunk(2);
  Created();
  ASSERT_EQ(conf_->AddParty(1, Missing(), Missing()), S_OK) << LastErrorText();
  ASSERT_EQ(conf_->AddParty(2, com::Variant::I4(RES_TYPE_Trunk), com::Variant::Str(u"L")), S_OK) << LastErrorText();
  LONG count = 0, talkers = 0, monitors = 0;
  ASSERT_EQ(conf_->GetPartyCount(&count), S_OK) << LastErrorText();
  ASSERT_EQ(conf_->GetMaxTalkers(&talkers), S_OK);
  ASSERT_EQ(conf_->GetMaxMonitors(&monitors), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(talkers, 4);
  EXPECT_EQ(monitors, 2);

  LONG listener = -1;
  ASSERT_EQ(conf_->GetPartyIndex(RES_TYPE_Trunk, 2, &listener), S_OK) << LastErrorText();
  // With two parties the positions are 0 and 1, so this finds the other one in whichever order the
  // device lists them.
  LONG talker = 1 - listener;
  EXPECT_EQ(PartyParams(listener), "L");
  EXPECT_EQ(PartyParams(talker), "");
  RES_TYPE type = RES_TYPE_Undefined;
  LONG index = -1;
  ASSERT_EQ(conf_->ConfGetPartyResType(listener, &type), S_OK) << LastErrorText();
  ASSERT_EQ(conf_->ConfGetPartyResIndex(listener, &index), S_OK) << LastErrorText();
  EXPECT_EQ(type, RES_TYPE_Trunk);
  EXPECT_EQ(index, 2);

  // Only a capital L makes a listener.
  ASSERT_EQ(conf_->SetPartyParams(2, RES_TYPE_Trunk, com::Bstr(u"l").Get()), S_OK) << LastErrorText();
  // The variables keep naming positions, not roles: trunk 2 has just become a talker, and the next
  // step makes trunk 1 the listener.
  EXPECT_EQ(PartyParams(listener), "");
  ASSERT_EQ(conf_->SetPartyParams(1, RES_TYPE_Trunk, com::Bstr(u"xL").Get()), S_OK) << LastErrorText();
  EXPECT_EQ(PartyParams(talker), "L");

  ASSERT_EQ(conf_->RemoveParty(2, Missing()), S_OK) << LastErrorText();
  EXPECT_EQ(conf_->GetPartyIndex(RES_TYPE_Trunk, 2, &index), ObjectError(kInvalidArg));
  // The whole text is compared, so it must match the object's message letter for letter.
  EXPECT_EQ(LastErrorText(), "The Trunk2 was not found in the confernce.");
  ASSERT_EQ(conf_->RemoveAllParties(), S_OK) << LastErrorText();
  ASSERT_EQ(conf_->GetPartyCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(State(), DEV_STATE_ConfReady) << "the conference stays";
}

TEST_F(Conference, TheBoardMixesTalkersAndKeepsAListenerQuiet) {
  AnsweredTrunk(1);
  AnsweredTrunk(2);
  Created();
  ASSERT_EQ(conf_->AddParty(1, Missing(), Missing()), S_OK) << LastErrorText();
  ASSERT_EQ(conf_->AddParty(2, Missing(), com::Variant::Str(u"L")), S_OK) << LastErrorText();
  // A party hears the conference when its trunk listens to it.
  for (auto& trunk : trunks_)
    ASSERT_EQ(Call(trunk.Get(), u"TrunkListenTo", {com::Variant::I4(RES_TYPE_Conf), com::Variant::I4(0)}), S_OK)
        << LastErrorText();
  // Cleared after the trunks have started listening and before the tones start, so that the
  // captures hold only what follows.
  simboard::ClearCaptures();
  ASSERT_EQ(simboard::Source(2, "tone:600:20000"), "");
  ASSERT_EQ(simboard::Source(3, "tone:1400:20000"), "");
  // The condition is never true, so this pumps up to its time limit while the board plays and
  // captures.
  PumpUntil([] { return false; }, 1500);
  const std::string talkerHeard = simboard::Heard(2), listenerHeard = simboard::Heard(3);
  // 4000 bytes are half a second of mu-law at 8000 samples a second; without this check, a nearly
  // empty capture could decide the comparisons below.
  ASSERT_GT(listenerHeard.size(), 4000u);
  // Nobody plays 1000 Hz, so its power serves as the noise floor; a factor of 100 in power is 20
  // dB.
  EXPECT_GT(TonePower(listenerHeard, 600), 100 * TonePower(listenerHeard, 1000)) << "the listener hears the talker";
  // The talker hears the others only: nothing of the listener.
  EXPECT_LT(TonePower(talkerHeard, 1400), TonePower(listenerHeard, 600) / 100) << "the listener is not heard";
}

TEST_F(Conference, PartyErrorsComeFromTheDeviceLayer) {
  Created();
  BSTR text = nullptr;
  // The new conference has no parties, so even position 0 is out of range.
  EXPECT_EQ(conf_->GetPartyParams(0, &text), ObjectError(kOrvel));
  EXPECT_EQ(text, nullptr) << "a failed member gives no text";
  EXPECT_NE(LastErrorText().find("Party index 0 out of range"), std::string::npos) << LastErrorText();
  EXPECT_EQ(conf_->AddParty(3, Missing(), Missing()), ObjectError(kOrvel)) << "trunk 3 is not open";
}

TEST_F(Conference, PartyMembersNeedTheResource) {
  // Neither start value is what a failing member might plausibly write, so the checks at the end
  // can tell an untouched result from an overwritten one.
  LONG index = 7;
  RES_TYPE type = RES_TYPE_Conf;
  const struct {
    const char* name;
    HRESULT hr;
  } cases[] = {
      {"GetPartyIndex", conf_->GetPartyIndex(RES_TYPE_Trunk, 1, &index)},
      {"ConfGetPartyResType", conf_->ConfGetPartyResType(0, &type)},
      {"ConfGetPartyResIndex", conf_->ConfGetPartyResIndex(0, &index)},
      {"CreateConf", conf_->CreateConf(1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.hr, ObjectError(kOrvel));
  }
  // The calls ran in list order while the array was being filled, so this text belongs to
  // CreateConf, the last of them.
  EXPECT_EQ(LastErrorText(), "You must assign the resource before calling this method.");
  EXPECT_EQ(index, 7) << "no result on failure";
  EXPECT_EQ(type, RES_TYPE_Undefined) << "the resource type starts at 0";
}

TEST_F(Conference, UnassignWithAConferenceResetsTheResource) {
  HoldTrunk(1);
  Created();
  ASSERT_EQ(conf_->AddParty(1, Missing(), Missing()), S_OK) << LastErrorText();
  ASSERT_EQ(conf_->Unassign(), S_OK) << LastErrorText();
  // Starts at 0, the resource just released, so the -1 below must have been written by the call.
  LONG channel = 0;
  ASSERT_EQ(conf_->get_Channel(&channel), S_OK);
  EXPECT_EQ(channel, -1);
  ASSERT_EQ(conf_->Assign(0), S_OK) << LastErrorText();
  EXPECT_EQ(State(), DEV_STATE_Idle) << "the conference went with the reset";
  ASSERT_EQ(conf_->CreateConf(2, 0), S_OK) << LastErrorText();
  ASSERT_EQ(conf_->AddParty(1, Missing(), Missing()), S_OK) << "the trunk left the old conference";
}

TEST_F(Conference, AsyncCommandsReturnAtOnceAndRefuseASecond) {
  HoldTrunk(1);
  ASSERT_EQ(conf_->Assign(0), S_OK) << LastErrorText();
  ASSERT_EQ(conf_->EnableAsync(), S_OK) << LastErrorText();
  ASSERT_EQ(conf_->CreateConf(2, 2), S_OK) << LastErrorText();
  // CreateConf has returned but still counts as running, so this is refused as busy and adds no
  // party.
  EXPECT_EQ(conf_->AddParty(1, Missing(), Missing()), ObjectError(kBusy));
  EXPECT_EQ(LastErrorText(), "Already executing async function");
  ASSERT_EQ(conf_->WaitAsync(), S_OK) << LastErrorText();
  EXPECT_EQ(State(), DEV_STATE_ConfReady);
  ASSERT_EQ(conf_->AddParty(1, Missing(), Missing()), S_OK) << LastErrorText();
  // Each asynchronous command needs its own wait; the party count is read only after this one.
  ASSERT_EQ(conf_->WaitAsync(), S_OK) << LastErrorText();
  LONG count = 0;
  ASSERT_EQ(conf_->GetPartyCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(conf_->DisableAsync(), S_OK) << LastErrorText();
}

TEST_F(Conference, AWrongOptionalArgumentIsRefused) {
  Created();
  // A text cannot serve as a resource type. The error differs from kInvalidArg, which reports a
  // party that was not found.
  EXPECT_EQ(conf_->AddParty(1, com::Variant::Str(u"trunk"), Missing()), ObjectError(20001));
}

}  // namespace
