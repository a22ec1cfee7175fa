// The call-control trunk's information and parameters on a simulated E1
// span: what information events leave on the trunk, the stored-block
// queues, the IP records and requests, the call requests, the make-call
// blocks and the start data of the IP library.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gctrunk_fixture.h"
#include "sim/gc_ip_scenario.h"
#include "vendor/gcip.h"
#include "velim/profileentry.h"

namespace {

// A call reference handed in with posted events, so that a trunk without a call of its own takes
// on a known one; the queue test checks that GetCrn then returns it.
constexpr long kCrn = 0x7001;

// A parameter block of entries (set, parm, value) as the library lays it out.
std::string Block(const std::vector<std::tuple<int, int, std::string>>& entries) {
  // The entries are joined first because the block starts with their total length, which is known
  // only at the end. That length leaves out its own two bytes. Values are taken as they are, with
  // no terminator added, so a caller that expects text has to append the zero itself.
  std::string data;
  for (const auto& [set, parm, value] : entries) {
    GC_PARM_DATA e{};
    e.set_ID = static_cast<uint16_t>(set);
    e.parm_ID = static_cast<uint16_t>(parm);
    e.value_size = static_cast<uint8_t>(value.size());
    // Copying up to value_buf, and not sizeof the record, makes the value follow its header
    // directly, without the placeholder or padding at the end of the structure.
    data.append(reinterpret_cast<const char*>(&e), offsetof(GC_PARM_DATA, value_buf));
    data += value;
  }
  // The length has 16 bits and the value size above has 8, so a value may hold at most 255 bytes
  // before its size wraps.
  const auto size = static_cast<uint16_t>(data.size());
  return std::string(reinterpret_cast<const char*>(&size), 2) + data;
}

// The extension data of an extension event: its id, then its block.
std::string Extension(uint8_t id, const std::string& block) {
  // Everything before the parameter block stays zero except the first byte, which takes the id.
  // The tests later use this id as the key of the stored-block queue.
  std::string ext(offsetof(EXTENSIONEVTBLK, parmblk), '\0');
  ext[0] = static_cast<char>(id);
  return ext + block;
}

// The raw memory of a record, padding included. Since results are compared byte by byte, the
// records passed in are value-initialised or given in full, so that unused members are zero.
template <class T>
std::string Bytes(const T& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

std::string Int32(int32_t v) { return Bytes(v); }

// The tests work in a fixed order: write the profile, open a trunk, switch on what it should keep,
// prepare data on the simulated board, post the event and read back. Profile, monitor, manager and
// board are shared by the trunks of one test, so a test that goes through several trunks takes the
// old one out of the manager, deletes it and resets the board before it opens the next.
class GcInfo : public gctest::GcTrunk {
 protected:
  // A failed ASSERT in a helper leaves only the helper, so the test goes on after the failure has
  // been recorded.
  void SetProfileInt(REGID id, int value) { ASSERT_TRUE(profile.SetDevInt(TECHTYPE_R4GcTrunk, 0, id, value)); }
  void SetProfileBool(REGID id, bool value) { ASSERT_TRUE(profile.SetDevBool(TECHTYPE_R4GcTrunk, 0, id, value)); }

  // A trunk on the first slot with an answered incoming call.
  CR4GcTrunk* ConnectedTrunk() {
    CR4GcTrunk* t = WaitingTrunk(0);
    if (!t || !simboard::Ring(1, {"5551234", "800", "", false, 0}).empty()) return nullptr;
    if (!WaitState(t, DEVSTATE_InboundRinging) || !t->Accept() || !WaitState(t, DEVSTATE_Connected)) return nullptr;
    return t;
  }

  // The pending flag is dropped, so the result says only that the request was accepted. Requests
  // that end later have to go through Completes. The indexes come by value so that a test can
  // write them as a brace list.
  static bool SetI(CDev* t, REGID id, std::vector<int> idx, int v) {
    bool pending = false;
    return t->SetInt(id, idx.data(), static_cast<int>(idx.size()), v, &pending);
  }
  static bool SetB(CDev* t, REGID id, bool v) {
    bool pending = false;
    return t->SetBool(id, v, &pending);
  }
  static bool SetS(CDev* t, REGID id, const std::string& v) {
    bool pending = false;
    return t->SetStr(id, v.c_str(), &pending);
  }
  static bool SetBytes(CDev* t, REGID id, const std::string& v) {
    bool pending = false;
    return t->SetBin(id, v.data(), static_cast<int>(v.size()), &pending);
  }
  static int GetI(CDev* t, REGID id, std::vector<int> idx = {}, bool* ok = nullptr) {
    // An unlikely start value shows whether the trunk wrote a result at all. Where a test expects
    // 0 or -1 together with a failure, the getter must have set that value itself.
    int v = -12345;
    bool pending = false;
    const bool r = t->GetInt(id, idx.data(), static_cast<int>(idx.size()), &v, &pending);
    if (ok) *ok = r;
    return v;
  }
  // The marker text lets a failed read show up in a comparison instead of passing for an empty
  // string.
  static std::string GetS(CDev* t, REGID id) {
    char text[512] = {};
    int length = 0;
    bool pending = false;
    return t->GetStr(id, text, sizeof text, &length, &pending) ? text : "<failed>";
  }
  // Returns all the bytes asked for, so zeros behind the data are part of the comparison. The
  // length the trunk reports goes to needed and may be larger than size; on failure needed keeps
  // its old value.
  static std::string GetBytes(CDev* t, REGID id, int size, int* needed = nullptr, std::vector<int> idx = {}) {
    std::string out(static_cast<size_t>(size), '\0');
    int length = 0;
    bool pending = false;
    if (!t->GetBin(id, idx.data(), static_cast<int>(idx.size()), out.data(), size, &length, &pending)) return "<failed>";
    if (needed) *needed = length;
    return out;
  }
  // The value of the current entry of the trunk's current block.
  static std::string EntryValue(CDev* t) {
    // The size of an entry value is a single byte, so 300 bytes hold the longest value of 255.
    char value[300] = {};
    int length = 0;
    bool pending = false;
    if (!t->GetBin(REGID_R4GcGetParmBlkData, value, sizeof value, &length, &pending)) return "<none>";
    // The reported length is cut to the buffer, since a trunk may report more than was copied.
    // Building the string from a length keeps zero bytes inside the value.
    return std::string(value, static_cast<size_t>(std::min<int>(length, sizeof value)));
  }
  // Finds (set, parm) in the trunk's current block.
  static bool Find(CDev* t, int set, int parm) {
    // Sets the pair to look for and then searches. A hit becomes the current entry, which
    // EntryValue reads next. The pair stays set on the trunk, so a later insert would use it too.
    // A refused request and a pair that is not there both give false.
    bool found = false, pending = false;
    return SetI(t, REGID_R4GcSetupParmIDs, {set, parm}, 0) && t->GetBool(REGID_R4GcFindParm, &found, &pending) && found;
  }

  // Runs an asynchronous request and waits for its completion; its result.
  bool Completes(const std::function<bool(bool* pending)>& request) {
    // The count is taken before the request, so a completion that arrives during the call itself
    // is not missed. False stands for a refused request, for no completion in time and for a
    // completion that reports failure; a request that ends at once without pending gives true.
    const size_t before = monitor.completions.size();
    bool pending = false;
    if (!request(&pending)) return false;
    if (!pending) return true;
    if (!devtest::PumpUntil([&] { return monitor.completions.size() > before; }, 5000)) return false;
    return monitor.completions.back();
  }

  bool Post(long type, const std::string& ext = {}, long crn = 0) {
    // An event without data gets a null pointer rather than the address of an empty string.
    return simboard::GcPost(Slot(0), type, crn, ext.empty() ? nullptr : ext.data(), ext.size());
  }
  // Looks only at the type of the last event, so it returns at once when the previous event had
  // the same type. A test that posts several events of one type has to wait for something else,
  // such as a queue count.
  bool PumpEvent(CR4GcTrunk* t, long type) {
    return devtest::PumpUntil([&] { return LastEventType(t) == type; }, 5000);
  }
};

// Each information event reaches the trunk, and what it carries reads back
// through the trunk's parameters.
TEST_F(GcInfo, InformationEventsLeaveTheirDataOnTheTrunk) {
  // Nine bytes in all, which is why the expected block begins with 09 00, the count with its low
  // byte first.
  const std::vector<uint8_t> elements = {0x1E, 0x02, 0x80, 0x88, 0x28, 0x03, 'A', 'n', 'n'};
  const std::string ieBlock = std::string("\x09\x00", 2) + std::string(elements.begin(), elements.end());
  struct Row {
    const char* name;
    int sigInfoBufCount;
    std::vector<REGID> switches;
    std::function<void()> script;
    long event;
    REGID read;  // a binary value of the trunk
    std::string expected;  // its first bytes
  };
  // The length of the expected text also decides how much is read. The frame row asks for 7 bytes,
  // five of the frame and two zeros behind it. Its literal is split before ABC because those
  // letters are hex digits and would otherwise become part of the escape \x01.
  const Row rows[] = {
      {"a layer-2 frame is kept as long as it is", 0, {}, [] { simboard::GcReceiveFrame("dtiB1T1", "\x02\x01" "ABC"); },
       GCEV_L2FRAME, REGID_R4GcGetFrame, std::string("\x02\x01" "ABC\0\0", 7)},
      {"a notify keeps the call's information elements", 0, {REGID_R4GcStoreNotifyInfo},
       [&] { simboard::GcGiveElements("dtiB1T1", elements); }, GCEV_NOTIFY, REGID_R4GcGetIE,
       std::string(elements.begin(), elements.end()) + std::string(2, '\0')},
      {"with signalling information a notify keeps that", 2, {REGID_R4GcStoreNotifyInfo},
       [&] { simboard::GcGiveElements("dtiB1T1", elements); }, GCEV_NOTIFY, REGID_R4GcGetSigInfo, ieBlock},
      {"a facility keeps the call information", 0, {REGID_R4GcStoreFacilityInfo},
       [&] { simboard::GcGiveElements("dtiB1T1", elements); }, GCEV_FACILITY, REGID_R4GcCallInfo, ieBlock},
      {"a facility not asked for keeps nothing", 0, {},
       [&] { simboard::GcGiveElements("dtiB1T1", elements); }, GCEV_FACILITY, REGID_R4GcCallInfo, std::string(4, '\0')},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Written for all rows, also as 0, so that a row does not inherit the count of the row before
    // it. It has to be in the profile before the trunk is opened.
    SetProfileInt(REGID_R4GcSigInfoBufCount, r.sigInfoBufCount);
    CR4GcTrunk* t = ConnectedTrunk();
    ASSERT_NE(t, nullptr) << LastText();
    for (REGID id : r.switches) ASSERT_TRUE(SetB(t, id, true)) << LastText();
    // The script puts the data on the board before the event is posted, because the trunk fetches
    // it while it handles the event.
    r.script();
    ASSERT_TRUE(Post(r.event));
    ASSERT_TRUE(PumpEvent(t, r.event));
    int needed = 0;
    const std::string got = GetBytes(t, r.read, static_cast<int>(r.expected.size()), &needed);
    EXPECT_EQ(got, r.expected);
    // An element block reports the elements it holds, the others their capacity.
    EXPECT_EQ(needed, r.read == REGID_R4GcGetFrame ? 258 : r.read == REGID_R4GcGetIE ? 9 : 1023);
    EXPECT_EQ(GetS(t, REGID_R4GcGetEventResultStrGC), "Normal completion");
    // The key is read from the trunk itself, so the entry has to go before the trunk is deleted;
    // afterwards the manager would hold a pointer to freed memory.
    manager.open.erase({t->GetResType(), t->GetResIndex()});
    delete t;
    simboard::Reset();
  }
}

TEST_F(GcInfo, EndOfCallKeepsTheChargeAndTheElementsOncePerCall) {
  CR4GcTrunk* t = ConnectedTrunk();
  ASSERT_NE(t, nullptr) << LastText();
  // Both switches are set before the hang-up, since the data is stored when the end of the call is
  // seen and not when it is asked for.
  for (REGID id : {REGID_R4GcStoreBillingInfo, REGID_R4GcStoreEndOfCallInfo}) ASSERT_TRUE(SetB(t, id, true));
  ASSERT_TRUE(simboard::GcGiveBilling(Slot(0), "1.25 EUR"));
  ASSERT_EQ(simboard::GcGiveElements(Slot(0), {0x28, 0x01, 'X'}), "");
  ASSERT_EQ(simboard::Hangup(1), "");
  ASSERT_TRUE(WaitState(t, DEVSTATE_RemoteDisconnected));
  // Elements arriving after the disconnect do not replace those kept.
  ASSERT_EQ(simboard::GcGiveElements(Slot(0), {0x28, 0x01, 'Y'}), "");
  ASSERT_TRUE(t->Disconnect());
  ASSERT_TRUE(WaitState(t, DEVSTATE_Idle));
  EXPECT_EQ(GetS(t, REGID_R4GcGetBillingInfo), "1.25 EUR");
  // The count 3 with its low byte first, then the three bytes of the first set. A Y at the end
  // would mean that the later elements had replaced them.
  EXPECT_EQ(GetBytes(t, REGID_R4GcCallInfo, 5), std::string("\x03\x00\x28\x01X", 5));
}

// The same event is run with both settings: without call progress on the voice channel the connect
// type byte 3 becomes the detected media, with it the media stays 0 and an error is reported.
TEST_F(GcInfo, MediaDetectedKeepsTheMediaUnlessTheVoiceChannelDoesCallProgress) {
  for (bool dxCpa : {false, true}) {
    SCOPED_TRACE(dxCpa);
    SetProfileBool(REGID_R4GcUseDxDialCPA, dxCpa);
    CR4GcTrunk* t = ConnectedTrunk();
    ASSERT_NE(t, nullptr) << LastText();
    ASSERT_EQ(simboard::GcGiveCallInfo(Slot(0), CONNECT_TYPE, "\x03"), "");
    ASSERT_TRUE(Post(GCEV_MEDIADETECTED));
    ASSERT_TRUE(PumpEvent(t, GCEV_MEDIADETECTED));
    // The condition is never true, so the pump runs for the whole time and anything that still
    // follows the event is handled before the checks.
    devtest::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(t->GetDetectedMediaType(), dxCpa ? 0 : 3);
    if (dxCpa) {
      EXPECT_EQ(LastError(), Report("R4GcTrunk", 105)) << LastText();
    }
    manager.open.erase({t->GetResType(), t->GetResIndex()});
    delete t;
    simboard::Reset();
  }
}

TEST_F(GcInfo, CallInformationItemsComeFromTheCurrentCall) {
  CR4GcTrunk* t = OpenTrunk(0);
  ASSERT_NE(t, nullptr);
  bool ok = true;
  // With no call on the trunk the request fails with 27; further down, a call whose network gave
  // no such item fails with 28. The two cases are told apart by the report only.
  GetI(t, REGID_R4GcCallInfoCategoryDigit, {}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 27));
  manager.open.erase({t->GetResType(), t->GetResIndex()});
  delete t;
  simboard::Reset();

  t = ConnectedTrunk();
  ASSERT_NE(t, nullptr) << LastText();
  ASSERT_EQ(simboard::GcGiveCallInfo(Slot(0), CALLINFOTYPE, "CHARGE"), "");
  ASSERT_EQ(simboard::GcGiveCallInfo(Slot(0), CATEGORY_DIGIT, "\xF1"), "");
  ASSERT_EQ(simboard::GcGiveCallInfo(Slot(0), UUI, "hello"), "");
  EXPECT_EQ(GetS(t, REGID_R4GcCallInfoType), "CHARGE");
  // Read as a signed character the byte 0xF1 would come back as -15 instead of 241.
  EXPECT_EQ(GetI(t, REGID_R4GcCallInfoCategoryDigit), 0xF1) << "one byte, unsigned";
  int needed = 0;
  // The user information comes with its two-byte count in front: 05 00 and the five letters make
  // the 7 bytes asked for. The length reported beside it is the capacity, not the 7.
  EXPECT_EQ(GetBytes(t, REGID_R4GcCallInfoUUI, 7, &needed), std::string("\x05\x00hello", 7));
  EXPECT_EQ(needed, 1023);
  GetI(t, REGID_R4GcCallInfoConnectType, {}, &ok);
  EXPECT_FALSE(ok) << "an item the network did not give";
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 28));
}

// Blocks of one key queue oldest first; beyond the number kept the oldest
// go and their count stays with the oldest that remains.
TEST_F(GcInfo, StoredBlockQueuesKeepTheNewestAndCountWhatWasDropped) {
  CR4GcTrunk* t = WaitingTrunk(0);
  ASSERT_NE(t, nullptr) << LastText();
  bool ok = true;
  // A key that has never had a queue gives the count 0 and also fails, so a caller has to look at
  // the result to tell it from an emptied queue.
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedCallInfoBlkCount, {}, &ok), 0);
  EXPECT_FALSE(ok) << "no queue yet";
  ASSERT_TRUE(SetB(t, REGID_R4GcQueueCallInfoEnable, true));
  // Three is accepted, while the smaller 2 and then 257 are refused, so the limit is still 3 when
  // the blocks arrive.
  ASSERT_TRUE(SetI(t, REGID_R4GcMaxParmBlks, {}, 3));
  EXPECT_FALSE(SetI(t, REGID_R4GcMaxParmBlks, {}, 2)) << "never lowered";
  EXPECT_FALSE(SetI(t, REGID_R4GcMaxParmBlks, {}, 257));
  // Five blocks against a limit of three: 1 and 2 are dropped, 3, 4 and 5 stay, and the overflow
  // count becomes 2.
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(Post(GCEV_CALLINFO, Block({{0x10, 1, Int32(i)}}), kCrn));
  // Waiting for the overflow count makes sure that the fifth event has been handled. The event
  // type would already match after the first.
  ASSERT_TRUE(devtest::PumpUntil([&] { return GetI(t, REGID_R4GcQueuedCallInfoBlkOverflow) == 2; }, 5000));
  ASSERT_EQ(t->GetCrn(), kCrn);
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedCallInfoBlkCount), 3);
  // In spite of its name the request delivers the oldest block. It makes that block current but
  // leaves it in the queue; only the delete below takes it out, which brings the count from 3 to
  // 2.
  EXPECT_EQ(GetI(t, REGID_R4GcRetrieveLastQueuedCallInfoBlk), 2) << "the overflow count comes with the block";
  ASSERT_TRUE(Find(t, 0x10, 1));
  EXPECT_EQ(EntryValue(t), Int32(3)) << "the oldest kept";
  EXPECT_FALSE(SetI(t, REGID_R4GcExtension, {16, 0, 5}, 0)) << "a stored block is not sent";
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 93));
  ASSERT_TRUE(SetI(t, REGID_R4GcDeleteLastQueuedCallInfoBlk, {}, 0));
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedCallInfoBlkCount), 2);
  // The overflow count of 2 went away with block 3. Nothing was dropped directly before block 4,
  // so it comes with 0.
  EXPECT_EQ(GetI(t, REGID_R4GcRetrieveLastQueuedCallInfoBlk), 0);
  ASSERT_TRUE(Find(t, 0x10, 1));
  EXPECT_EQ(EntryValue(t), Int32(4));
  ASSERT_TRUE(SetI(t, REGID_R4GcDeleteLastQueuedCallInfoBlk, {}, 0));
  ASSERT_TRUE(SetI(t, REGID_R4GcDeleteLastQueuedCallInfoBlk, {}, 0));
  // An empty queue answers -1, since 0 is a valid answer meaning a block with nothing dropped
  // before it.
  EXPECT_EQ(GetI(t, REGID_R4GcRetrieveLastQueuedCallInfoBlk, {}, &ok), -1);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedCallInfoBlkOverflow, {}, &ok), -1);
  bool found = true, pending = false;
  EXPECT_FALSE(t->GetBool(REGID_R4GcFindParm, &found, &pending)) << "no current block after a failed retrieve";
}

TEST_F(GcInfo, AnOfferedCallsBlockQueuesUnderItsCallReference) {
  CR4GcTrunk* t = WaitingTrunk(0);
  ASSERT_NE(t, nullptr) << LastText();
  // The switch has to be on before the call is offered, because the block comes with that event.
  ASSERT_TRUE(SetB(t, REGID_R4GcQueueOfferedEnable, true));
  ASSERT_TRUE(Post(GCEV_OFFERED, Block({{0x11, 2, "dn"}}), kCrn));
  ASSERT_TRUE(WaitState(t, DEVSTATE_InboundRinging));
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedOfferedBlkCount), 1);
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedOfferedBlkOverflow), 0);
  // As with the call information, the answer is the overflow count and not a number of blocks, so
  // 0 here is a success.
  EXPECT_EQ(GetI(t, REGID_R4GcRetrieveLastQueuedOfferedBlk), 0);
  ASSERT_TRUE(Find(t, 0x11, 2));
  EXPECT_EQ(EntryValue(t), "dn");
  ASSERT_TRUE(SetI(t, REGID_R4GcDeleteLastQueuedOfferedBlk, {}, 0));
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedOfferedBlkCount), 0);
}

TEST_F(GcInfo, AnOutgoingCallsConnectedBlockQueuesUnderItsCallReference) {
  CR4GcTrunk* t = OpenTrunk(0);
  ASSERT_NE(t, nullptr) << LastText();
  ASSERT_TRUE(SetB(t, REGID_R4GcQueueConnectedEnable, true));
  // The far end only alerts: its own answer, without the block, would
  // otherwise race the one posted here on a slow machine. In real time its
  // no-answer comes 30 s later, not within the 1.5 s a busy machine can
  // starve this test for.
  simboard::AnswerNext(1, "noanswer");
  simboard::SetTimeScale(1);
  ASSERT_TRUE(t->Call("5551234", false)) << LastText();
  // The outgoing call must exist and be alerting before the connected event is posted, or the
  // trunk would have no call to connect.
  ASSERT_TRUE(WaitLine(0, "alerting"));
  ASSERT_TRUE(Post(GCEV_CONNECTED, Block({{0x12, 3, "up"}})));
  ASSERT_TRUE(WaitState(t, DEVSTATE_Connected));
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedConnectedBlkCount), 1);
  EXPECT_EQ(GetI(t, REGID_R4GcRetrieveLastQueuedConnectedBlk), 0);
  ASSERT_TRUE(Find(t, 0x12, 3));
  EXPECT_EQ(EntryValue(t), "up");
  ASSERT_TRUE(SetI(t, REGID_R4GcDeleteLastQueuedConnectedBlk, {}, 0));
  bool ok = true;
  // Deleting the only block leaves a queue without an oldest entry to carry a count, so the
  // request fails with -1.
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedConnectedBlkOverflow, {}, &ok), -1);
  EXPECT_FALSE(ok);
}

TEST_F(GcInfo, ExtensionEventsAndSigInfoQueueUnderTheirKeys) {
  SetProfileInt(REGID_R4GcSigInfoBufCount, 1);
  CR4GcTrunk* t = ConnectedTrunk();
  ASSERT_NE(t, nullptr) << LastText();
  ASSERT_TRUE(Post(GCEV_EXTENSION, Extension(7, Block({{0x20, 2, "abc"}}))));
  ASSERT_TRUE(PumpEvent(t, GCEV_EXTENSION));
  // The key is the extension id, here 7. Id 8 has had no event and therefore has no queue.
  EXPECT_EQ(GetI(t, REGID_R4GcParmBlkCount, {7}), 1);
  bool ok = true;
  EXPECT_EQ(GetI(t, REGID_R4GcParmBlkCount, {8}, &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetI(t, REGID_R4GcRetrieveLastParmBlk, {7}), 0);
  ASSERT_TRUE(Find(t, 0x20, 2));
  EXPECT_EQ(EntryValue(t), "abc");
  // The delete takes its key as the value, whereas the count and the retrieve take it as an index.
  ASSERT_TRUE(SetI(t, REGID_R4GcDeleteLastParmBlk, {}, 7));
  EXPECT_EQ(GetI(t, REGID_R4GcParmBlkCount, {7}), 0);

  // Both are switched on: one makes the trunk keep what a notify carries, the other puts the
  // signalling information into a queue whose key is the event type.
  for (REGID id : {REGID_R4GcStoreNotifyInfo, REGID_R4GcQueueSigInfoEnable}) ASSERT_TRUE(SetB(t, id, true));
  ASSERT_EQ(simboard::GcGiveElements(Slot(0), {0x1E, 0x02, 0x80, 0x88}), "");
  ASSERT_TRUE(Post(GCEV_NOTIFY));
  ASSERT_TRUE(PumpEvent(t, GCEV_NOTIFY));
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedSigInfoBlkCount, {GCEV_NOTIFY}), 1);
  int needed = 0;
  // Ten bytes are read: the count 04 00, the four element bytes and four zeros from the unused
  // part of the buffer.
  EXPECT_EQ(GetBytes(t, REGID_R4GcRetrieveLastQueuedSigInfoBlk, 10, &needed, {GCEV_NOTIFY}),
            std::string("\x04\x00\x1E\x02\x80\x88\0\0\0\0", 10));
  EXPECT_EQ(needed, 1023);
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedSigInfoBlkOverflow, {GCEV_NOTIFY}), 0);
  ASSERT_TRUE(SetI(t, REGID_R4GcDeleteLastQueuedSigInfoBlk, {}, GCEV_NOTIFY));
  EXPECT_EQ(GetI(t, REGID_R4GcQueuedSigInfoBlkCount, {GCEV_NOTIFY}), 0);
}

// The IP records go out whole, as the library lays them out.
TEST_F(GcInfo, IpRecordsTravelWholeInTheBlocksSent) {
  CR4GcTrunk* t = ConnectedTrunk();
  ASSERT_NE(t, nullptr) << LastText();
  EXPECT_EQ(GetI(t, REGID_R4GcIPCapAudioCap), 109) << "the defaults";
  EXPECT_EQ(GetI(t, REGID_R4GcIPCapPayload), 255);
  // Six different fields get values of their own, so a field written to the wrong place shows both
  // here and in the record sent. The 0xFFFF has to read back as 65535 and not as -1.
  const std::pair<REGID, int> caps[] = {{REGID_R4GcIPCapAudioCap, 5}, {REGID_R4GcIPCapType, 1},
                                        {REGID_R4GcIPCapDirection, 3}, {REGID_R4GcIPCapPayload, 8},
                                        {REGID_R4GcIPCapFramesPerPkt, 2}, {REGID_R4GcIPCapVAD, 0xFFFF}};
  for (auto [id, v] : caps) {
    ASSERT_TRUE(SetI(t, id, {}, v));
    EXPECT_EQ(GetI(t, id), v) << RegIdToStr(id);
  }
  // The pair decides which record InsertStruct copies into the block under construction. The order
  // is therefore fields, pair, insert and send.
  ASSERT_TRUE(SetI(t, REGID_R4GcSetupParmIDs, {IPSET_CAPABILITY, 2}, 0));
  ASSERT_TRUE(SetI(t, REGID_R4GcInsertStruct, {}, 0));
  ASSERT_TRUE(SetI(t, REGID_R4GcSetUserInfo, {12}, 0)) << LastText();
  const IP_CAPABILITY cap{5, 1, 3, 8, 2, 0xFFFF, {}};
  ASSERT_EQ(simboard::GcUserInfo(Slot(0)).size(), 1u);
  EXPECT_EQ(simboard::GcUserInfo(Slot(0)).back(), Block({{IPSET_CAPABILITY, 2, Bytes(cap)}}));
  EXPECT_FALSE(SetI(t, REGID_R4GcSetUserInfo, {12}, 0)) << "the block went with the request";
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 88));

  ASSERT_TRUE(SetS(t, REGID_R4GcIpRegisterAddressClient, "client@example.net"));
  ASSERT_TRUE(SetS(t, REGID_R4GcIpRegisterAddressServer, "registrar.example.net"));
  ASSERT_TRUE(SetI(t, REGID_R4GcIpRegisterAddressTimeToLive, {}, 3600));
  ASSERT_TRUE(SetI(t, REGID_R4GcIpRegisterAddressMaxHops, {}, 5));
  // The longest address has 63 characters. The refused one leaves the earlier address in place, as
  // the record sent below shows.
  EXPECT_FALSE(SetS(t, REGID_R4GcIpRegisterAddressServer, std::string(64, 's'))) << "64 bytes and its terminator";
  ASSERT_TRUE(SetI(t, REGID_R4GcSetupParmIDs, {IPSET_REG_INFO, 3}, 0));
  ASSERT_TRUE(SetI(t, REGID_R4GcInsertStruct, {}, 0));
  // Target 13 is refused with 90 before the block is used up, so the next request can send the
  // same block to target 16.
  EXPECT_FALSE(SetI(t, REGID_R4GcSetUserInfo, {13}, 0));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 90));
  ASSERT_TRUE(SetI(t, REGID_R4GcSetUserInfo, {16}, 0)) << "the block stays after an unknown target";
  // Starting from zeros matters because the whole record is compared, including the bytes behind
  // the terminators of the two texts.
  IP_REGISTER_ADDRESS reg{};
  std::strcpy(reg.reg_client, "client@example.net");
  std::strcpy(reg.reg_server, "registrar.example.net");
  reg.time_to_live = 3600;
  reg.max_hops = 5;
  EXPECT_EQ(simboard::GcUserInfo(Slot(0)).back(), Block({{IPSET_REG_INFO, 3, Bytes(reg)}}));

  const std::pair<REGID, const char*> texts[] = {{REGID_R4GcIpAuthenticationRealm, "realm"},
                                                 {REGID_R4GcIpAuthenticationIdentity, "id"},
                                                 {REGID_R4GcIpAuthenticationUserName, "user"},
                                                 {REGID_R4GcIpAuthenticationPassword, "secret"}};
  for (auto [id, text] : texts) ASSERT_TRUE(SetS(t, id, text));
  ASSERT_TRUE(SetI(t, REGID_R4GcSetupParmIDs, {IPSET_CONFIG, 5}, 0));
  ASSERT_TRUE(SetI(t, REGID_R4GcInsertStruct, {}, 0));
  // The value 2 arrives as the target id, and the parameter 5 comes from the pair that was set
  // before the insert.
  ASSERT_TRUE(SetI(t, REGID_R4GcIpSetAuthenticationInfo, {}, 2)) << LastText();
  const auto auth = simboard::GcAuthentications().back();
  EXPECT_EQ(auth.targetType, 9);
  EXPECT_EQ(auth.targetId, 2);
  EXPECT_EQ(auth.parm, 5);
  EXPECT_EQ(auth.realm + "," + auth.identity + "," + auth.userName + "," + auth.password, "realm,id,user,secret");

  // No record belongs to this pair, so the insert has nothing to copy and fails with 92.
  ASSERT_TRUE(SetI(t, REGID_R4GcSetupParmIDs, {0x3000, 1}, 0));
  EXPECT_FALSE(SetI(t, REGID_R4GcInsertStruct, {}, 0));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 92));
  bool ok = true;
  GetI(t, REGID_R4GcIPTBoardDevice, {}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 171));
}

// A block that arrived with an event fills the IP record of its pair.
TEST_F(GcInfo, InsertStructReadsARecordFromTheCurrentEntry) {
  // Here InsertStruct is used as a get, which works the other way round from the set: it copies
  // the current entry into the record fields of the trunk, which are then read one at a time.
  CR4GcTrunk* t = ConnectedTrunk();
  ASSERT_NE(t, nullptr) << LastText();
  IP_RTCPINFO rtcp{};
  rtcp.local.FractionLost = 7;
  rtcp.remote.FractionLost = 9;
  rtcp.local.TxOctets = 123456;
  const IP_H221NONSTANDARD h221{181, 0, 0x1234};
  // Two entries have a pair with a record of its own. The third has none and comes last, so its
  // report is still the latest one when the loop ends.
  ASSERT_TRUE(Post(GCEV_EXTENSION, Extension(4, Block({{IPSET_CALLINFO, 5, Bytes(rtcp)}, {IPSET_VENDORINFO, 1, Bytes(h221)}, {0x10, 1, "x"}}))));
  ASSERT_TRUE(PumpEvent(t, GCEV_EXTENSION));
  ASSERT_EQ(GetI(t, REGID_R4GcRetrieveLastParmBlk, {4}), 0);
  bool ok = true;
  // Retrieving a block makes the block current but no entry in it, so the read fails with 97 until
  // NextParm has chosen one.
  EXPECT_EQ(GetI(t, REGID_R4GcInsertStruct, {}, &ok), 0);
  EXPECT_FALSE(ok) << "no entry chosen";
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 97));
  bool more = false, pending = false;
  // Index 0 starts at the first entry and index 1 moves on from the current one; passing 0 again
  // would return to the start without end.
  std::vector<int> at = {0};
  for (int n = 0; t->GetBool(REGID_R4GcNextParm, at.data(), 1, &more, &pending) && more; ++n) {
    at = {1};
    const int set = GetI(t, REGID_R4GcGetParmBlkDataSetId);
    // The result is 1 where a record was filled and 0, together with a failure, for the pair 0x10.
    EXPECT_EQ(GetI(t, REGID_R4GcInsertStruct, {}, &ok), set == 0x10 ? 0 : 1);
    EXPECT_EQ(ok, set != 0x10);
  }
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 98));
  EXPECT_EQ(GetI(t, REGID_R4GcIPRTCPFractionLost, {1}), 7) << "local half";
  EXPECT_EQ(GetI(t, REGID_R4GcIPRTCPFractionLost, {2}), 9) << "remote half";
  EXPECT_EQ(GetI(t, REGID_R4GcIPRTCPTxOctets, {1}), 123456);
  EXPECT_EQ(GetI(t, REGID_R4GcIPH221CountryCode), 181);
  EXPECT_EQ(GetI(t, REGID_R4GcIPH221ManufacturerCode), 0x1234);
}

TEST_F(GcInfo, OneStepIpRequestsCheckTheirLimitsAndSendTheirBlock) {
  CR4GcTrunk* t = ConnectedTrunk();
  ASSERT_NE(t, nullptr) << LastText();
  struct Row {
    REGID id;
    bool bytes;
    std::string value;
    int error;  // 0: sent
    int parm;
  };
  // The rows stand on both sides of the limits. A display text of 127 characters fills 128 bytes
  // with its terminator and a phone list of 31 fills 32, while the user information is raw bytes
  // and may use all 131. An empty one is refused with a report of its own.
  const Row rows[] = {
      {REGID_R4GcIpDisplay, false, std::string(127, 'd'), 0, 2},
      {REGID_R4GcIpDisplay, false, std::string(128, 'd'), 132, 0},
      {REGID_R4GcIpPhoneList, false, std::string(31, '5'), 0, 4},
      {REGID_R4GcIpPhoneList, false, std::string(32, '5'), 139, 0},
      {REGID_R4GcIpUserUserInfo, true, std::string(131, 'u'), 0, 3},
      {REGID_R4GcIpUserUserInfo, true, std::string(132, 'u'), 136, 0},
      {REGID_R4GcIpUserUserInfo, true, "", 135, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(RegIdToStr(r.id)) + " " + std::to_string(r.value.size()));
    // The number of blocks sent so far shows afterwards that a refused value left the line
    // untouched.
    const size_t sent = simboard::GcUserInfo(Slot(0)).size();
    const bool ok = r.bytes ? SetBytes(t, r.id, r.value) : SetS(t, r.id, r.value);
    EXPECT_EQ(ok, r.error == 0);
    if (r.error) {
      EXPECT_EQ(LastError(), Report("R4GcTrunkGS", r.error)) << LastText();
      EXPECT_EQ(simboard::GcUserInfo(Slot(0)).size(), sent);
      continue;
    }
    // Texts travel with their terminating zero, which counts in the size of the entry; raw bytes
    // travel without one.
    const std::string value = r.bytes ? r.value : r.value + std::string(1, '\0');
    EXPECT_EQ(simboard::GcUserInfo(Slot(0)).back(), Block({{IPSET_CALLINFO, r.parm, value}}));
  }
  // The value 4 goes into the first field and the indexes 3 and 2 into the next two; the remaining
  // fields keep the defaults 255, 1 and 0.
  ASSERT_TRUE(SetI(t, REGID_R4GcIpIpCapability, {3, 2}, 4)) << "the value and the first two fields";
  EXPECT_EQ(simboard::GcUserInfo(Slot(0)).back(), Block({{IPSET_CAPABILITY, 2, Bytes(IP_CAPABILITY{4, 3, 2, 255, 1, 0, {}})}}));
  // The value and six indexes would make seven fields, one more than the record takes.
  EXPECT_FALSE(SetI(t, REGID_R4GcIpIpCapability, {1, 2, 3, 4, 5, 6}, 4));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 142));
}

// A convenience get asks the remote side of the call and completes with
// its answer.
TEST_F(GcInfo, ConvenienceGetsCompleteWithTheRemoteSidesAnswer) {
  CR4GcTrunk* t = OpenTrunk(0);
  ASSERT_NE(t, nullptr);
  char text[64] = {};
  int length = 0;
  bool pending = false;
  // Without a call there is no remote side to ask, so the request fails at once and must also
  // discard the block it had begun.
  EXPECT_FALSE(t->GetStr(REGID_R4GcIpDisplay, text, sizeof text, &length, &pending));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 153));
  bool found = true;
  EXPECT_FALSE(t->GetBool(REGID_R4GcFindParm, &found, &pending)) << "no block left behind";
  manager.open.erase({t->GetResType(), t->GetResIndex()});
  delete t;
  simboard::Reset();

  t = ConnectedTrunk();
  ASSERT_NE(t, nullptr) << LastText();
  // The explicit length 6 keeps the terminator in the value; built from the literal alone, the
  // string would end at the first zero.
  ASSERT_TRUE(simboard::GcSetRemoteIpValue(Slot(0), IPSET_CALLINFO, 2, std::string("Alice\0", 6)));
  ASSERT_TRUE(simboard::GcSetRemoteIpValue(Slot(0), IPSET_NONSTANDARDDATA, 1, "\x01\x02\x03"));
  // The text and its length are written on completion, after the request has returned. They are
  // therefore declared outside the lambda, so that they live until the wait is over.
  EXPECT_TRUE(Completes([&](bool* p) { return t->GetStr(REGID_R4GcIpDisplay, text, sizeof text, &length, p); }));
  EXPECT_STREQ(text, "Alice");
  EXPECT_EQ(t->GetSubState(), DEVSUBSTATE_None);
  unsigned char bytes[8] = {};
  EXPECT_TRUE(Completes([&](bool* p) { return t->GetBin(REGID_R4GcIpNonStandardDataData, bytes, sizeof bytes, &length, p); }));
  EXPECT_EQ(length, 3);
  EXPECT_EQ(bytes[2], 3);

  IP_RTCPINFO rtcp{};
  rtcp.remote.CumulativeLost = 42;
  // This get delivers only whether the answer came. The record itself goes into the trunk's fields
  // and is read from there, as after InsertStruct.
  ASSERT_TRUE(simboard::GcSetRemoteIpValue(Slot(0), IPSET_CALLINFO, 5, Bytes(rtcp)));
  bool answer = false;
  EXPECT_TRUE(Completes([&](bool* p) { return t->GetBool(REGID_R4GcIpRtcpInfo, &answer, p); }));
  EXPECT_TRUE(answer);
  EXPECT_EQ(GetI(t, REGID_R4GcIPRTCPCumulativeLost, {0}), 42);

  // Forty bytes do not make up an RTCP record, so the request is accepted and then completes with
  // a failure.
  ASSERT_TRUE(simboard::GcSetRemoteIpValue(Slot(0), IPSET_CALLINFO, 5, std::string(40, 'r')));
  EXPECT_FALSE(Completes([&](bool* p) { return t->GetBool(REGID_R4GcIpRtcpInfo, &answer, p); }));
  EXPECT_EQ(LastError(), Report("R4GcTrunk", 169)) << LastText();
  ASSERT_TRUE(simboard::GcSetRemoteIpValue(Slot(0), IPSET_VENDORINFO, 2, ""));
  EXPECT_FALSE(Completes([&](bool* p) { return t->GetStr(REGID_R4GcIpVendorProductId, text, sizeof text, &length, p); }));
  EXPECT_EQ(LastError(), Report("R4GcTrunk", 168)) << "the remote side gave no value";
  EXPECT_EQ(t->GetSubState(), DEVSUBSTATE_None);
}

TEST_F(GcInfo, CallRequestsReachTheLibraryOfTheLineAndCall) {
  CR4GcTrunk* t = ConnectedTrunk();
  ASSERT_NE(t, nullptr) << LastText();
  ASSERT_TRUE(SetI(t, REGID_R4GcSetParm, {77}, 4321));
  EXPECT_EQ(GetI(t, REGID_R4GcGetParm, {77}), 4321);
  // Only the low 15 bits of the call reference are compared; a reference of 0x8001, for example,
  // would have to give 1.
  EXPECT_EQ(GetI(t, REGID_R4GcGetNetCRV), static_cast<int>(t->GetCrn() & 0x7FFF));
  ASSERT_TRUE(SetBytes(t, REGID_R4GcSndFrame, "\x01\x02\x03"));
  EXPECT_EQ(simboard::GcSentFrames(Slot(0)), std::vector<std::string>{"\x01\x02\x03"});
  // A frame of 255 bytes is refused with 38, and nothing of it may be cut off and sent.
  EXPECT_FALSE(SetBytes(t, REGID_R4GcSndFrame, std::string(255, 'f')));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 38));

  // Elements set go with the next message; a message carries its own.
  EXPECT_FALSE(SetBytes(t, REGID_R4GcSetIE, std::string(255, 'e')));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 34));
  ASSERT_TRUE(SetBytes(t, REGID_R4GcSetIE, std::string(254, 'e'))) << LastText();
  // The type is set beforehand because SndMsg itself takes only the elements.
  ASSERT_TRUE(SetI(t, REGID_R4GcSetMsgTypeId, {}, SndMsg_Information));
  ASSERT_TRUE(SetBytes(t, REGID_R4GcSndMsg, "\x70\x01\x31")) << LastText();
  const auto seen = simboard::GcSeen(Slot(0));
  ASSERT_FALSE(seen.messages.empty());
  EXPECT_EQ(seen.messages.back().type, SndMsg_Information);
  // The 254 bytes set before and the 3 given with the message add up to 257, so the limit of 254
  // holds for the elements set and not for the sum.
  EXPECT_EQ(seen.messages.back().elements.size(), 257u);

  ASSERT_TRUE(Completes([&](bool* p) {
    const int rate = 0;
    return t->SetInt(REGID_R4GcSetBillingInfo, &rate, 1, 150, p);
  })) << "an ISDN line sets billing asynchronously";
  EXPECT_EQ(simboard::GcSeen(Slot(0)).billing.back(), (simboard::GcBilling{0, 150}));
  EXPECT_EQ(t->GetSubState(), DEVSUBSTATE_None);

  ASSERT_EQ(simboard::GcAskHold(Slot(0), false), "");
  // The rejection answers the request to hold and uses it up, which is why the acknowledgement
  // that follows fails with 122.
  ASSERT_TRUE(SetI(t, REGID_R4GcHoldReject, {17}, static_cast<int>(t->GetCrn())));
  EXPECT_EQ(simboard::GcSeen(Slot(0)).messages.back().type, simboard::kMsgHoldRej);
  EXPECT_FALSE(SetI(t, REGID_R4GcHoldAcknowledge, {}, static_cast<int>(t->GetCrn()))) << "nothing asked any more";
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 122));

  bool held = false;
  EXPECT_TRUE(Completes([&](bool* p) { return t->GetBool(REGID_R4GcHoldCall, &held, p); }));
  EXPECT_TRUE(held);
  // It starts as true, so the false checked below shows that the trunk clears the answer even when
  // it refuses the request.
  bool retrieved = true, pending = false;
  const int crn = static_cast<int>(t->GetCrn());
  EXPECT_FALSE(t->GetBool(REGID_R4GcRetrieveCall, &crn, 1, &retrieved, &pending)) << "only in Idle";
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 118));
  EXPECT_FALSE(retrieved);
}

// Sending requests check their arguments, aim at the call or the line, and
// take the block with them whatever the library answers.
TEST_F(GcInfo, BlockRequestsCheckTheirArgumentsAndTakeTheirBlock) {
  CR4GcTrunk* t = ConnectedTrunk();
  ASSERT_NE(t, nullptr) << LastText();
  const std::string crn = std::to_string(t->GetCrn());
  bool ok = true;
  GetI(t, REGID_R4GcLastEventType, {1}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(LastError(), FileToHelpIndex("R4GcTrunkGS.h", 244)) << "a wrong index count, before any effect";
  GetI(t, REGID_R4DxMediaPerfectCallAnalysisDisable, {}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(LastError(), FileToHelpIndex("R4GcTrunkGS.h", 245));
  EXPECT_NE(LastText().find("R4DxMediaPerfectCallAnalysisDisable"), std::string::npos) << LastText();

  ASSERT_TRUE(SetI(t, REGID_R4GcSetupParmIDs, {0x20, 1}, 4));
  ASSERT_TRUE(SetI(t, REGID_R4GcInsertParmVal, {}, 77));
  // The indexes are the target type, the target id and the extension id. The id 99 is replaced by
  // the current call and only reported, and the request still succeeds.
  ASSERT_TRUE(SetI(t, REGID_R4GcExtension, {16, 99, 3}, 0)) << LastText();
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 107)) << "a call target takes the call";
  EXPECT_EQ(GetI(t, REGID_R4GcParmBlkCount, {3}), 1) << "the answer is kept under the extension id";
  // The first request took the block with it, so repeating it with a valid target id finds nothing
  // to send.
  EXPECT_FALSE(SetI(t, REGID_R4GcExtension, {16, 0, 3}, 0));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 87));

  // Three indexes are one too few and give 188. With four the arguments are complete, and the
  // missing block is reported as 189.
  EXPECT_FALSE(SetI(t, REGID_R4GcSetConfigData, {12, 0, 0}, 0));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 188));
  EXPECT_FALSE(SetI(t, REGID_R4GcSetConfigData, {12, 0, 0, 0}, 0));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 189));
  // The pair set further up is still in force, since a request takes the block but not the pair.
  // One insert is enough to begin a new block.
  ASSERT_TRUE(SetI(t, REGID_R4GcInsertParmVal, {}, 5));
  ASSERT_TRUE(SetI(t, REGID_R4GcSetConfigData, {12, 0, 0, 0}, 0)) << LastText();
  EXPECT_FALSE(SetI(t, REGID_R4GcSetConfigData, {12, 0, 0, 0}, 0)) << "the block went with the request";

  EXPECT_FALSE(SetI(t, REGID_R4GcIpT38FaxConnectOnOff, {}, 0)) << "a digital time slot has no IP media device";
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 173));
}

TEST_F(GcInfo, WaitForAMakeCallEventEndsWithTheEventOrItsTimeOut) {
  CR4GcTrunk* t = OpenTrunk(0);
  ASSERT_NE(t, nullptr) << LastText();
  simboard::AnswerNext(1, "noanswer");  // alerting, and no connection for a while
  EXPECT_FALSE(SetI(t, REGID_R4GcWaitMakeCallEvent, {GCEV_ALERTING}, 5));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 58));
  // Monitoring has to be on before the call is made: the events are noted as they arrive, and a
  // wait without it is refused with 58.
  ASSERT_TRUE(SetB(t, REGID_R4GcMonitorMakeCallEvents, true));
  // The number is not one of the make-call events that can be waited for, so it is refused with 56
  // instead of running into the time-out.
  EXPECT_FALSE(SetI(t, REGID_R4GcWaitMakeCallEvent, {0x999}, 5));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 56));
  ASSERT_TRUE(t->Call("5551234", false)) << LastText();
  EXPECT_TRUE(Completes([&](bool* p) {
    const int event = GCEV_ALERTING;
    return t->SetInt(REGID_R4GcWaitMakeCallEvent, &event, 1, 5, p);
  })) << LastText();
  EXPECT_EQ(t->GetState(), DEVSTATE_Connected) << "a monitored event lets the call be used at once";
  EXPECT_TRUE(SetI(t, REGID_R4GcWaitMakeCallEvent, {GCEV_ALERTING}, 5)) << "already received";
  // A received event stays noted until it is cleared. After that the same wait starts from
  // nothing, and with a time-out of 0 it fails directly.
  ASSERT_TRUE(SetI(t, REGID_R4GcClearMakeCallEvent, {}, GCEV_ALERTING));
  EXPECT_FALSE(SetI(t, REGID_R4GcWaitMakeCallEvent, {GCEV_ALERTING}, 0)) << "a time-out of 0 waits for nothing";
  EXPECT_FALSE(Completes([&](bool* p) {
    const int event = GCEV_PROCEEDING;
    return t->SetInt(REGID_R4GcWaitMakeCallEvent, &event, 1, 1, p);
  })) << "the timer ends the wait";
}

TEST_F(GcInfo, MakeCallBlockFieldsReachTheLibraryWithTheCall) {
  struct Row {
    const char* protocol;
    std::vector<std::pair<REGID, int>> ints;
    std::pair<REGID, const char*> text;
    std::vector<std::pair<int, int>> bytes;  // offset, expected byte
    int textAt;
  };
  // Multi-byte values lie with the low byte first: the completion point 0x01020304 puts 4 at
  // offset 111, 3 at 112 and 1 at 114, and the category 0x1234 puts 0x34 at 40 and 0x12 at 41.
  // Many of the other offsets check fields that were not set, so a shifted layout shows as well.
  const Row rows[] = {
      {"ISDN", {{REGID_R4GcMKBDestNumType, 2}, {REGID_R4GcMKBCompletionPoint, 0x01020304}},
       {REGID_R4GcMKBOrigPhoneNr, "5550100"},
       {{2, 16}, {3, 2}, {5, 2}, {9, 0}, {75, 255}, {111, 4}, {112, 3}, {114, 1}, {115, 255}, {119, 0}, {126, 0}},
       43},
      {"SS7", {{REGID_R4GcMKB7CallPartyCat, 0x1234}, {REGID_R4GcMKB7EchoDeviceInd, 1}},
       {REGID_R4GcMKB7OrigPhoneNr, "5550199"},
       {{0, 0}, {1, 1}, {40, 0x34}, {41, 0x12}, {44, 255}, {45, 1}, {46, 255}, {71, 255}},
       6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.protocol);
    // The protocol chooses which of the two block layouts is used. It is written together with the
    // block switch before the trunk is opened.
    ASSERT_TRUE(profile.SetDevStr(TECHTYPE_R4GcTrunk, 0, REGID_Protocol, r.protocol));
    SetProfileBool(REGID_UseMakeCallBlock, true);
    CR4GcTrunk* t = OpenTrunk(0);
    ASSERT_NE(t, nullptr) << LastText();
    for (auto [id, v] : r.ints) ASSERT_TRUE(SetI(t, id, {}, v)) << RegIdToStr(id);
    ASSERT_TRUE(SetS(t, r.text.first, r.text.second));
    // The longest number has 31 characters. The refused one must not disturb the number set
    // before, which is still expected in the block below.
    EXPECT_FALSE(SetS(t, r.text.first, std::string(32, '9'))) << "32 bytes with the terminator";
    ASSERT_TRUE(t->Call("5551234", false)) << LastText();
    const std::string block = simboard::GcLastMakeCallBlock(Slot(0));
    // The SS7 block has 72 bytes and the ISDN block 127. The size is checked first because the
    // offsets below index straight into the block.
    ASSERT_EQ(block.size(), r.protocol[0] == 'S' ? 72u : 127u);
    for (auto [at, v] : r.bytes) EXPECT_EQ(static_cast<unsigned char>(block[at]), v) << "offset " << at;
    EXPECT_STREQ(block.c_str() + r.textAt, r.text.second);
    // Setting the defaults after the call touches only the block for later calls; the call handle
    // still gives the reference of the current one.
    ASSERT_TRUE(SetI(t, REGID_R4GcMKBSetDefaults, {}, 0));
    EXPECT_EQ(GetI(t, REGID_CallHandle), static_cast<int>(t->GetCrn()));
    manager.open.erase({t->GetResType(), t->GetResIndex()});
    delete t;
    simboard::Reset();
  }
}

// The IP library starts with its virtual boards: the defaults of each
// record and the values of the profile.
TEST_F(GcInfo, IpLibraryStartsWithTheVirtualBoardsOfTheProfile) {
  const TECHTYPE tech = TECHTYPE_R4GcTrunk;
  ASSERT_TRUE(profile.SetTechInt(tech, REGID_R4GcCCLibCount, 2));
  // Moves to one numbered entry of a list below the trunk's section and writes a value there. If
  // the move fails nothing is written, so a value cannot land in the wrong section.
  auto sub = [&](REGID list, int n, REGID id, int value) {
    return profile.Cd(REGID_Techs, ProfileNumber(tech), list, ProfileNumber(n)) && profile.SetInt(id, value);
  };
  // The library entries hold numbers, not names: 2 and 8 have to come out as the ISDN and the H3R
  // library in the start data, in the order of the list.
  ASSERT_TRUE(sub(REGID_R4GcCCLibs, 0, REGID_R4GcCCLibName, 2));
  ASSERT_TRUE(sub(REGID_R4GcCCLibs, 1, REGID_R4GcCCLibName, 8));
  ASSERT_TRUE(profile.SetTechInt(tech, REGID_R4GcVirtBoardCount, 2));
  // The first board gets no call limit, so it shows the default of an unset value beside the
  // second board, which sets its own.
  ASSERT_TRUE(sub(REGID_R4GcVirtBoards, 0, REGID_R4GcVB_sup_serv_mask, 0));
  ASSERT_TRUE(sub(REGID_R4GcVirtBoards, 1, REGID_R4GcVB_total_max_calls, 60));
  ASSERT_TRUE(sub(REGID_R4GcVirtBoards, 1, REGID_R4GcVB_sip_msginfo_mask, 0x11));
  CR4GcTrunk* t = OpenTrunk(0);
  ASSERT_NE(t, nullptr) << LastText();
  const simboard::GcStartRecord start = simboard::GcLastStart();
  EXPECT_EQ(start.libraries, (std::vector<std::string>{"GC_ISDN_LIB", "GC_H3R_LIB"}));
  EXPECT_EQ(start.ipVersion, IPCCLIB_START_VERSION);
  EXPECT_EQ(start.ipDelimiter, ',');
  ASSERT_EQ(start.ipBoards.size(), 2u);
  // Offsets such as 39 are not aligned, so the value is copied instead of being read through a
  // pointer. With width 2 the copy fills only the low half, and the cast restores the sign, so FF
  // FF gives -1 rather than 65535.
  auto at = [&](int board, int offset, int width) {
    int32_t v = 0;
    std::memcpy(&v, start.ipBoards[board].data() + offset, width);
    return width == 2 ? static_cast<int16_t>(v) : v;
  };
  EXPECT_EQ(at(0, 0, 2), 0x0109);
  EXPECT_EQ(at(0, 39, 2), 118);
  EXPECT_EQ(at(0, IPVB_TOTAL_MAX_CALLS, 4), -1) << "not set";
  EXPECT_EQ(at(1, IPVB_TOTAL_MAX_CALLS, 4), 60);
  EXPECT_EQ(at(1, IPVB_SIP_MSGINFO_MASK, 4), 0x11);
  EXPECT_EQ(at(1, 106, 4), 4);
  EXPECT_EQ(static_cast<unsigned char>(start.ipBoards[1][117]), 0xFF);
  manager.open.erase({t->GetResType(), t->GetResIndex()});
  delete t;

  // A profile the library cannot take fails the open before the start.
  const std::function<bool()> bad[] = {
      [&] { return profile.SetTechInt(tech, REGID_R4GcVirtBoardCount, 9); },
      [&] { return profile.SetTechInt(tech, REGID_R4GcVirtBoardCount, 1) && sub(REGID_R4GcVirtBoards, 0, REGID_R4GcVB_localIP, 1); },
  };
  for (const auto& write : bad) {
    ASSERT_TRUE(write());
    // The number of starts is compared before and after, since a failed open alone would not tell
    // whether the library had been started first.
    const int starts = simboard::GcLastStart().starts;
    // The trunk is created directly because its open is meant to fail. The test owns it and
    // deletes it without taking anything out of the manager.
    auto* refused = new CR4GcTrunk();
    EXPECT_FALSE(refused->Open(0, &monitor));
    EXPECT_EQ(simboard::GcLastStart().starts, starts);
    delete refused;
  }
}

}  // namespace
