// The GammaLink fax channel on the simulated GammaFax library: the queue
// record a send or receive submits, the events polled until the call ends,
// the page count, the header and station ids, the SC-bus entry shared by
// the channels, the parameters and the scanner.
#include <string>

#include "../src/gfax/r4grtfax.h"
#include "fxfax_support.h"
#include "sim/gfax_scenario.h"
#include "velim/r4grtfaxscanner.h"

using namespace fxtest;

namespace {

// Each test gets two simulated channels, transmitting on slots 60 and 61, and a profile filled by
// the real scanner rather than by hand. Devices count from 0 and the simulator from 1, so
// OpenGrt(0) shows up as channel 1 in the simgfax calls.
class GrtFax : public FxFixture {
 protected:
  void SetUp() override {
    FxFixture::SetUp();
    // The simulator's state outlives a test, so it is cleared before the channels and slots are
    // set. Both must be set before the scan, which copies the slots into the profile.
    simgfax_reset();
    simgfax_set_channels(2);
    simgfax_set_slot(1, 60);
    simgfax_set_slot(2, 61);
    manager.techs[TECHTYPE_R4GrtFax] = {RESTYPE_Fax, 0, 2};
    CR4GrtFaxScanner scanner;
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an empty
    // profile.
    ASSERT_TRUE(scanner.Scan(profile)) << LastText();
  }
  void TearDown() override {
    FxFixture::TearDown();
    simgfax_reset();
  }
  CR4GrtFax* OpenGrt(int index) { return OpenDevice<CR4GrtFax>(index); }
  bool Calls(const std::string& call) { return std::string(simgfax_calls()).find(call) != std::string::npos; }
  // The record's texts are fixed-size arrays; strnlen stops at the array's end should a text fill
  // it without a terminator.
  static std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }
};

// The record is read back from the simulator after the call, so the checks cover what was really
// submitted. Only the retry count, header, local id and file are set here; the other expected
// values, such as the delay of 30, come without the test setting them.
TEST_F(GrtFax, SendSubmitsTheRecordAndEndsInIdleWithThePageCount) {
  CR4GrtFax* dev = OpenGrt(0);
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(dev->SetHeaderText("ACME SALES")) << LastText();
  ASSERT_TRUE(dev->SetLocalId("+1 555 0100"));
  bool pending = false;
  ASSERT_TRUE(dev->SetInt(REGID_R4GrtFaxRetryCount, 5, &pending));
  const std::string tiff = MakeTiff("three.tif", 3);
  StreamRef doc = List({{tiff}});
  ASSERT_TRUE(RunTo(DEVSTATE_Idle, [&] { return dev->Send(*doc, false); })) << LastText();
  EXPECT_TRUE(monitor.changes.back().success);

  GFQRECORD r{};
  ASSERT_TRUE(simgfax_submitted(1, &r));
  EXPECT_EQ(r.operation, 1);
  EXPECT_EQ(r.retry_counter, 5);
  EXPECT_EQ(r.retry_delay, 30);
  EXPECT_EQ(r.retry_strategy, 1);
  EXPECT_EQ(r.cd_timeout, 30);
  // The cast makes the comparison independent of the field's sign: a signed 16-bit -1 would
  // otherwise not equal 0xFFFF.
  EXPECT_EQ(static_cast<uint16_t>(r.notify), 0xFFFF);
  EXPECT_EQ(r.source_type, 0) << "no file list";
  EXPECT_EQ(Text(r.fn_send, sizeof r.fn_send), tiff);
  EXPECT_EQ(Text(r.header, sizeof r.header), "ACME SALES");
  // Tests the one bit, leaving the others in the field free.
  EXPECT_TRUE(r.transmit_control & 0x02);
  EXPECT_EQ(Text(r.csid, sizeof r.csid), "+1 555 0100");
  EXPECT_EQ(Text(r.phone_no, sizeof r.phone_no), "") << "only a stand-alone send dials";

  int pages = 0;
  ASSERT_TRUE(dev->GetPageCount(&pages));
  EXPECT_EQ(pages, 3);
  char remote[32] = "";
  int length = 0;
  ASSERT_TRUE(dev->GetRemoteId(remote, sizeof remote, &length));
  EXPECT_STREQ(remote, "SIM REMOTE FAX");
  // Starts at -1 so that the 0 below must have been written by the call.
  int last = -1;
  ASSERT_TRUE(dev->GetInt(REGID_R4GrtLastError, &last, &pending));
  EXPECT_EQ(last, 0);
}

// Uses the second channel, hence simulator channel 2. Stand-alone mode has to be set before
// Receive, as it decides the operation code in the record.
TEST_F(GrtFax, ReceiveWritesTheFileAndCountsItsPage) {
  CR4GrtFax* dev = OpenGrt(1);
  ASSERT_NE(dev, nullptr) << LastText();
  bool pending = false;
  ASSERT_TRUE(dev->SetBool(REGID_R4GrtFaxStandAloneMode, true, &pending));
  const std::string path = Path("in.tif");
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_TIFF, kTiff, true));
  ASSERT_TRUE(RunTo(DEVSTATE_Idle, [&] { return dev->Receive(*s, CFaxDev::FAXRECEIVEMODE_Normal); })) << LastText();
  GFQRECORD r{};
  ASSERT_TRUE(simgfax_submitted(2, &r));
  EXPECT_EQ(r.operation, 4) << "stand-alone receive";
  EXPECT_EQ(Text(r.fn_received, sizeof r.fn_received), path);
  // The file on disk is counted independently of the device's own page count.
  EXPECT_EQ(TiffPages(path).size(), 1u);
  int pages = 0;
  ASSERT_TRUE(dev->GetPageCount(&pages));
  EXPECT_EQ(pages, 1) << "the count of the way the fax went";
}

TEST_F(GrtFax, RefusedDocumentsAndFailedCalls) {
  CR4GrtFax* dev = OpenGrt(0);
  ASSERT_NE(dev, nullptr) << LastText();
  const std::string tiff = MakeTiff("one.tif", 1);
  // The same file listed twice still counts as two files.
  StreamRef two = List({{tiff}, {tiff}});
  EXPECT_FALSE(dev->Send(*two, false));
  EXPECT_EQ(LastError(), FileToHelpIndex("R4GrtFax", 9)) << LastText();
  EXPECT_NE(LastText().find("Can send only 1 file at the time, but 2 requested"), std::string::npos);
  GFQRECORD r{};
  EXPECT_FALSE(simgfax_submitted(1, &r)) << "nothing submitted";
  // The refused send must have settled in Idle before the next one starts on the same device.
  ASSERT_TRUE(devtest::PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }));

  // Makes the next call on channel 1 end with status 17. Send itself still succeeds and the device
  // still returns to Idle; the failure shows in the change's success flag, the last error and the
  // device's error value.
  simgfax_next_status(1, 17);
  StreamRef one = List({{tiff}});
  ASSERT_TRUE(RunTo(DEVSTATE_Idle, [&] { return dev->Send(*one, false); })) << LastText();
  EXPECT_FALSE(monitor.changes.back().success);
  EXPECT_EQ(LastError(), FileToHelpIndex("R4GrtFax", 4)) << LastText();
  EXPECT_NE(LastText().find("Fax failed with code=17."), std::string::npos);
  bool pending = false;
  int last = 0;
  ASSERT_TRUE(dev->GetInt(REGID_R4GrtLastError, &last, &pending));
  EXPECT_EQ(last, 17);

  // The header text's limit.
  EXPECT_TRUE(dev->SetHeaderText(std::string(20, 'h').c_str()));
  EXPECT_FALSE(dev->SetHeaderText(std::string(21, 'h').c_str()));
  EXPECT_NE(LastText().find("Max text length is 22, requested 21"), std::string::npos) << LastText();
}

// The file list setting is used up by a send: it is set once, the first record carries source type
// 1 and the second is back to 0.
TEST_F(GrtFax, TheFileListServesOneSend) {
  CR4GrtFax* dev = OpenGrt(0);
  ASSERT_NE(dev, nullptr) << LastText();
  bool pending = false;
  ASSERT_TRUE(dev->SetBool(REGID_R4GrtFaxUseFileList, true, &pending));
  const std::string tiff = MakeTiff("one.tif", 1);
  GFQRECORD r{};
  for (int expected : {1, 0}) {
    StreamRef doc = List({{tiff}});
    ASSERT_TRUE(RunTo(DEVSTATE_Idle, [&] { return dev->Send(*doc, false); })) << LastText();
    ASSERT_TRUE(simgfax_submitted(1, &r));
    EXPECT_EQ(r.source_type, expected);
  }
}

TEST_F(GrtFax, ParametersAndTheirRefusals) {
  CR4GrtFax* dev = OpenGrt(0);
  ASSERT_NE(dev, nullptr) << LastText();
  bool pending = false;
  // 30 characters go in and 21 come back; the set call succeeds and gives no sign of the cut.
  ASSERT_TRUE(dev->SetStr(REGID_R4FaxLocalId, std::string(30, 'L').c_str(), &pending));
  char text[64] = "";
  int length = 0;
  ASSERT_TRUE(dev->GetStr(REGID_R4FaxLocalId, text, sizeof text, &length, &pending));
  EXPECT_EQ(std::string(text), std::string(21, 'L')) << "cut by the copy";
  bool b = false;
  // The setting can be written, as the file list test does, but not read.
  EXPECT_FALSE(dev->GetBool(REGID_R4GrtFaxUseFileList, &b, &pending));
  EXPECT_NE(LastText().find("'Device RegId not supported'"), std::string::npos);
  const int one = 1;
  // The array form of SetInt with a single value is refused, while the plain form sets the listen
  // slot below.
  EXPECT_FALSE(dev->SetInt(REGID_R4GrtFaxRetryDelay, &one, 1, 5, &pending));
  EXPECT_NE(LastText().find("Bad nr. input params (1)"), std::string::npos) << LastText();
  ASSERT_TRUE(dev->SetInt(REGID_ScBusListenSlot, 33, &pending)) << LastText();
  EXPECT_EQ(simgfax_listening(1), 33);
  int slot = 0;
  ASSERT_TRUE(dev->GetInt(REGID_ScBusTransmitSlot, &slot, &pending));
  EXPECT_EQ(slot, 60);
}

TEST_F(GrtFax, TheLastChannelToCloseLeavesTheBus) {
  CR4GrtFax* first = OpenGrt(0);
  CR4GrtFax* second = OpenGrt(1);
  ASSERT_TRUE(first && second) << LastText();
  // Counts each "exit" in the simulator's call log by searching on from one character past the
  // last hit.
  const auto exits = [] {
    const std::string calls = simgfax_calls();
    size_t n = 0;
    for (size_t at = calls.find("exit"); at != std::string::npos; at = calls.find("exit", at + 1)) ++n;
    return n;
  };
  // The scan in SetUp may already have logged exits, so the test compares against this count and
  // not against zero.
  const size_t before = exits();
  ASSERT_TRUE(first->CloseCommand());
  // Closing finishes asynchronously; counting before the Closed state could miss an exit made on
  // the way.
  ASSERT_TRUE(devtest::PumpUntil([&] { return first->GetState() == DEVSTATE_Closed; }));
  EXPECT_EQ(exits(), before) << "a channel is still open";
  ASSERT_TRUE(second->CloseCommand());
  ASSERT_TRUE(devtest::PumpUntil([&] { return second->GetState() == DEVSTATE_Closed; }));
  EXPECT_EQ(exits(), before + 1);
  EXPECT_EQ(simgfax_running_channels(), 0);
}

// Names and descriptions count from 1 while profile indexes count from 0, so index 1 is
// "R4GrtFax2" and has slot 61.
TEST_F(GrtFax, ScannerWritesOneDevicePerChannel) {
  char text[64] = "";
  int needed = 0, v = 0;
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4GrtFax, 1, REGID_DevName, text, sizeof text, &needed));
  EXPECT_STREQ(text, "R4GrtFax2");
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4GrtFax, 0, REGID_Description, text, sizeof text, &needed));
  EXPECT_STREQ(text, "GammaLink Fax Channel 1");
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4GrtFax, 1, REGID_ScBusTransmitSlot, &v));
  EXPECT_EQ(v, 61);
  // A repeated scan overwrites the entries: the count stays 2 and does not grow to 4.
  CR4GrtFaxScanner again;
  ASSERT_TRUE(again.Scan(profile));
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_R4GrtFax, REGID_DevCount, &v));
  EXPECT_EQ(v, 2) << "the same indexes again";

  simgfax_set_channels(0);
  // A new profile keeps the entries of the earlier scans out of this case.
  CTechProfile none;
  ASSERT_TRUE(none.Create());
  CR4GrtFaxScanner scanner;
  EXPECT_TRUE(scanner.Scan(none)) << "no GammaFax service: nothing written";
  EXPECT_EQ(simgfax_running_channels(), 0);
}

}  // namespace
