// The fax channel device on the simulated board: sends of TIFF, raw and
// text documents as the transfer table says, receive and polling, the page
// header and station identifiers, parameters, fonts and the device switch.
#include <filesystem>

#include "fxfax_support.h"
#include "platform/dynlib.h"
#include "velim/enum_names.h"

using namespace fxtest;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class FxFax : public FxFixture {};

TEST_F(FxFax, ThreePageTiffReachesTheOutboxWithItsPageCount) {
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  StreamRef doc = List({{MakeTiff("three.tif", 3)}});
  // Send only starts the transfer and its end arrives as an event, so outbox, page count and last
  // event are examined after the device is back in Idle.
  ASSERT_TRUE(RunTo(DEVSTATE_Idle, [&] { return dev->Send(*doc, false); })) << LastText();
  const std::vector<std::string> sent = simboard::FaxesSent("dxxxB1C1");
  ASSERT_EQ(sent.size(), 1u);
  const auto pages = TiffPages(sent[0]);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2].description, "page 3");
  int count = 0;
  ASSERT_TRUE(dev->GetPageCount(&count));
  EXPECT_EQ(count, 3);
  // The same event number that the trace line below shows as the completed send.
  EXPECT_EQ(Int(dev, REGID_R4FxLastEventType), 0xA1);
  EXPECT_NE(TraceLines().find("Evt 0xa1 Send fax complete"), std::string::npos) << TraceLines();
}

// The entries of the transfer table for lists of members.
TEST_F(FxFax, TransferTableFollowsTheMembers) {
  const std::string tiff = MakeTiff("two.tif", 2);
  WriteBytes("note.txt", mediatest::Bytes{'H', 'i', '\n'});
  WriteBytes("scan.g3", mediatest::Bytes(64, 0x11));
  // The fields of a DF_IOTT entry that depend on the members; the file handle is only checked for
  // being valid.
  struct Entry {
    uint16_t datatype, phdcont, type;
    long length;
  };
  struct Case {
    const char* name;
    std::vector<Member> members;
    bool poll;
    std::vector<Entry> entries;
  };
  // Raw files say nothing about their content, so the format given with the member decides between
  // DF_ASCII and DF_RAW.
  const CDataFormat ascii(CODING_ASCII, 0, 8, 1), g3(CODING_Group3Fax, 0, 8, 1);
  // The last entry has IO_EOT and the ones before it IO_CONT. A member joined to the next gives
  // DFC_MPG with length 1, where other inner members give DFC_AUTO with -1. The last has DFC_EOP,
  // or DFC_EOM when the send asks to be polled.
  const Case cases[] = {
      {"three TIFF members, the middle one joined to the next",
       {{tiff}, {tiff, FILETYPE_TIFF, kTiff, false}, {tiff}},
       false,
       {{DF_TIFF, DFC_AUTO, IO_CONT, -1}, {DF_TIFF, DFC_MPG, IO_CONT, 1}, {DF_TIFF, DFC_EOP, IO_EOT, -1}}},
      {"text and Group 3 data",
       {{Path("note.txt"), FILETYPE_Raw, ascii}, {Path("scan.g3"), FILETYPE_Raw, g3}},
       false,
       {{DF_ASCII, DFC_AUTO, IO_CONT, -1}, {DF_RAW, DFC_EOP, IO_EOT, -1}}},
      {"a send that asks to be polled after it", {{tiff}}, true, {{DF_TIFF, DFC_EOM, IO_EOT, -1}}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A channel of its own for each case, so that each outbox holds exactly one fax at the end. As
    // index has already moved on, the check below uses index - 1.
    CR4FxFax* dev = Open(index++);
    ASSERT_NE(dev, nullptr) << LastText();
    StreamRef doc = List(c.members);
    ASSERT_TRUE(RunTo(DEVSTATE_Idle, [&] { return dev->Send(*doc, c.poll); })) << LastText();
    for (size_t i = 0; i < c.entries.size(); ++i) {
      // The table stays readable after the transfer has ended, which lets the test compare it now.
      const DF_IOTT& e = dev->TransferTable()[i];
      EXPECT_EQ(e.io_datatype, c.entries[i].datatype) << i;
      EXPECT_EQ(e.io_phdcont, c.entries[i].phdcont) << i;
      EXPECT_EQ(e.io_type, c.entries[i].type) << i;
      EXPECT_EQ(e.io_length, c.entries[i].length) << i;
      EXPECT_GE(e.io_fhandle, 0) << i;
    }
    EXPECT_EQ(dev->TransferTable()[c.entries.size()].io_type, 0) << "the rest of the table is clear";
    EXPECT_EQ(simboard::FaxesSent(ChannelName(index - 1)).size(), 1u);
  }
}

TEST_F(FxFax, TextPagesPointAtTheLayoutInTheirResolution) {
  WriteBytes("note.txt", mediatest::Bytes{'H', 'i'});
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr);
  // Both rounds use the same device, so its outbox collects two faxes: the first in low and the
  // second in high resolution.
  for (bool fine : {false, true}) {
    SCOPED_TRACE(fine);
    dev->SetHiTextResolution(fine);
    StreamRef doc = List({{Path("note.txt"), FILETYPE_Raw, CDataFormat(CODING_ASCII, 0, 8, 1)}});
    ASSERT_TRUE(RunTo(DEVSTATE_Idle, [&] { return dev->Send(*doc, false); })) << LastText();
    const DF_IOTT& e = dev->TransferTable()[0];
    EXPECT_EQ(e.io_resln, fine ? DF_RESHI : DF_RESLO);
    EXPECT_EQ(e.io_width, DF_WID1728);
    // The entry refers to the device's own layout and not to a copy, so the layout has to stay
    // valid while the text is being sent.
    EXPECT_EQ(e.io_datap, &dev->Layout());
  }
  const auto sent = simboard::FaxesSent("dxxxB1C1");
  ASSERT_EQ(sent.size(), 2u);
  // The second fax is the one sent with fine set.
  const auto pages = TiffPages(sent[1]);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].description, "Hi") << "the library renders the text page";
  // A limit between the two fax resolutions, about 98 and 196 lines per inch, tells them apart
  // without relying on the exact figure.
  EXPECT_GT(pages[0].yres, 150);
}

TEST_F(FxFax, DocumentsTheTableCannotCarryFailBeforeSending) {
  const std::string tiff = MakeTiff("one.tif", 1);
  WriteBytes("voice.al", mediatest::Bytes(100, 0x55));
  WriteBytes("voice.wav", mediatest::Bytes(100, 0));
  struct Case {
    const char* name;
    std::vector<Member> members;
    int code;
    const char* text;
  };
  // One member more than the 32 that the table can take.
  const std::vector<Member> many(33, Member{tiff});
  // One case each for a coding, a file type and a list length that the table cannot express, with
  // the error code and text each must report.
  const Case cases[] = {
      {"A-law raw data", {{Path("voice.al"), FILETYPE_Raw, CDataFormat(CODING_Alaw, 8000, 8, 1)}}, 35,
       "Invalid coding"},
      {"a wave file", {{Path("voice.wav"), FILETYPE_Wave, CDataFormat(CODING_Mulaw, 8000, 8, 1)}}, 36,
       "cannot send FILETYPE_Wave"},
      {"33 members", many, 34, "Too many file handles (33) in the list, max is 32"},
  };
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamRef doc = List(c.members);
    // The refusal comes from the call itself, so there is no event to wait for.
    EXPECT_FALSE(dev->Send(*doc, false));
    ExpectError("R4FxFax", c.code, c.text);
    // No failed send may leave the device busy; the next case uses the same one.
    EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
  }
  EXPECT_TRUE(simboard::FaxesSent("dxxxB1C1").empty());
}

TEST_F(FxFax, ReceiveWritesTheOfferedDocument) {
  struct Case {
    const char* name;
    bool poll;
    DEVSTATE after;
  };
  // A sender that asks to be polled leaves the receiver in DEVSTATE_Polled instead of Idle, ready
  // to send something back.
  const Case cases[] = {{"plain", false, DEVSTATE_Idle}, {"the sender asks to be polled", true, DEVSTATE_Polled}};
  const std::string offered = MakeTiff("offered.tif", 2, true);
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CR4FxFax* dev = Open(index);
    ASSERT_NE(dev, nullptr) << LastText();
    // The simulator counts channels from 1 and Open from 0. The offer has to be in place before
    // Receive, which otherwise finds nobody sending.
    ASSERT_EQ(simboard::OfferFax(index + 1, offered, c.poll, "REMOTE 7"), "");
    const std::string target = Path("received" + std::to_string(index) + ".tif");
    StreamRef out;
    // The target stream is opened before the transfer, and the pages are read back from its file
    // afterwards.
    ASSERT_TRUE(CStreamMgr::OpenFile(&out.s, target.c_str(), FILETYPE_TIFF, kTiff, true));
    ASSERT_TRUE(RunTo(c.after, [&] { return dev->Receive(*out, CFaxDev::FAXRECEIVEMODE_Normal); })) << LastText();
    EXPECT_EQ(dev->GetState(), c.after);
    const auto pages = TiffPages(target);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].description, "page 2");
    char remote[32] = "";
    int needed = 0;
    ASSERT_TRUE(dev->GetRemoteId(remote, sizeof remote, &needed));
    EXPECT_STREQ(remote, "REMOTE 7");
    int count = 0;
    ASSERT_TRUE(dev->GetPageCount(&count));
    EXPECT_EQ(count, 2);
    if (c.after == DEVSTATE_Polled) {
      StreamRef reply = List({{MakeTiff("reply.tif", 1)}});
      // A send is accepted in the Polled state too, and its completion brings the device back to
      // Idle.
      ASSERT_TRUE(RunTo(DEVSTATE_Idle, [&] { return dev->Send(*reply, false); })) << "the polled side sends back";
      EXPECT_EQ(simboard::FaxesSent(ChannelName(index)).size(), 1u);
    }
    ++index;
  }
}

TEST_F(FxFax, AbortEndsAReceiveWithNobodySending) {
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr);
  StreamRef out;
  ASSERT_TRUE(CStreamMgr::OpenFile(&out.s, Path("none.tif").c_str(), FILETYPE_TIFF, kTiff, true));
  // Called directly and not through RunTo: with no fax offered, nothing but the abort below would
  // end this receive.
  ASSERT_TRUE(dev->Receive(*out, CFaxDev::FAXRECEIVEMODE_Normal)) << LastText();
  EXPECT_EQ(dev->GetState(), DEVSTATE_Receiving);
  // Abort only asks for the end; the device is Idle once the library has reported the stop.
  ASSERT_TRUE(RunTo(DEVSTATE_Idle, [&] { return dev->Abort(); })) << LastText();
  EXPECT_EQ(Int(dev, REGID_R4FxLastEventType), 0xA3);
  // The status tells a requested stop from other failed transfers.
  EXPECT_EQ(Int(dev, REGID_R4FxFaxEStat), EFX_STOPPED);
}

// Phase events belong to a running transfer; elsewhere they reset the device.
TEST_F(FxFax, PhaseEventOutsideATransferResetsTheDevice) {
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr);
  bool (*post)(long, long, const void*, long) = nullptr;
  // The simulated library is loaded under the vendor's name, and its extra function puts an event
  // into the queue as if the library had raised it.
  BindProc(LoadLibrary("LIBSRLMT.DLL"), "simsrl_post", post);
  ASSERT_NE(post, nullptr);
  // Taken before the event, since the test waits for two more errors than there were and not for a
  // fixed total.
  const int before = probe->errors;
  // Addressed to the device's handle while no transfer runs, so the device is Idle when the phase
  // event arrives.
  ASSERT_TRUE(post(dev->Handle(), TFX_PHASED, nullptr, 0));
  ASSERT_TRUE(devtest::PumpUntil([&] { return probe->errors >= before + 2; })) << "the report, then the reset's";
  EXPECT_NE(LastText().find("ResetOnBadState(Unexpected TFX_PHASE, state=DEVSTATE_Idle)"), std::string::npos)
      << LastText();
  // The event is recorded as the last one even though the state did not allow it.
  EXPECT_EQ(Int(dev, REGID_R4FxLastEventType), 0xA5);
  EXPECT_TRUE(devtest::PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }));
}

TEST_F(FxFax, HeaderAndLocalIdReachTheLibrary) {
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr);
  const int attrib = static_cast<int>(0x23000017);
  ASSERT_TRUE(dev->SetHeaderText("QEL fax"));
  // Bit 0x1 means that the header is off and bit 0x10 that the second user header is in use. After
  // a plain header text both must be clear.
  EXPECT_EQ(Int(dev, REGID_R4FxFaxGetParm, {attrib}) & 0x11, 0);
  ASSERT_TRUE(dev->SetHeaderText(""));
  EXPECT_EQ(Int(dev, REGID_R4FxFaxGetParm, {attrib}) & 0x1, 1) << "an empty text turns the header off";
  // One character over the limit of 31.
  EXPECT_FALSE(dev->SetHeaderText(std::string(32, 'x').c_str()));
  ExpectError("R4FxFax", 19, "cannot be longer than 31 characters");
  ASSERT_TRUE(dev->SetLocalId("+1 555 0100"));
  char text[64] = "";
  int length = 0;
  bool pending = false;
  // The id has its top bit set and does not fit a positive int; the cast keeps the bits.
  const int localId = static_cast<int>(0x83000010);
  // The raw parameter's id travels as the one input parameter of the call.
  ASSERT_TRUE(dev->GetStr(REGID_R4FxFaxGetParm, &localId, 1, text, sizeof text, &length, &pending));
  EXPECT_STREQ(text, "+1 555 0100");
  ASSERT_TRUE(dev->GetRemoteId(text, 0, &length));
  EXPECT_EQ(length, 21) << "a zero-sized buffer asks only the size";
}

TEST_F(FxFax, LayoutAndFontSettings) {
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(Int(dev, REGID_R4FxFaxAsciiDataPageLength), 110);
  EXPECT_EQ(Int(dev, REGID_R4FxFaxAsciiDataTabStops), 8);
  bool pending = false;
  struct Case {
    REGID id;
    int value, readBack;
  };
  // Values are cut to the width of their field: 300 leaves 300 - 256 = 44 in eight bits, and 70000
  // leaves 70000 - 65536 = 4464 in sixteen. The flags fit and come back as given.
  const Case cases[] = {{REGID_R4FxFaxAsciiDataUnits, 300, 44},
                        {REGID_R4FxFaxAsciiDataLeftMargin, 70000, 70000 & 0xFFFF},
                        {REGID_R4FxFaxAsciiDataFlags, 7, 7}};
  for (const Case& c : cases) {
    ASSERT_TRUE(dev->SetInt(c.id, c.value, &pending)) << LastText();
    EXPECT_EQ(Int(dev, c.id), c.readBack) << RegIdToStr(c.id);
  }
  // Font 3 is changed and font 0 is checked afterwards, which would show a setter that ignores the
  // font number.
  ASSERT_TRUE(dev->SetInt(REGID_R4FxFaxDSPFont3Height, 20, &pending));
  ASSERT_TRUE(dev->SetInt(REGID_R4FxFaxDSPFont3Italic, 257, &pending));
  EXPECT_EQ(dev->Font(3).height, 20);
  EXPECT_EQ(dev->Font(3).italic, 1);
  EXPECT_EQ(dev->Font(0).height, 16) << "font 0 keeps its own";
  // Thirty characters are the longest face name accepted. One more is refused and not shortened,
  // so the old name stays whole.
  ASSERT_TRUE(dev->SetStr(REGID_R4FxFaxDSPFont0, std::string(30, 'f').c_str(), &pending)) << LastText();
  EXPECT_EQ(std::string(dev->Font(0).faceName), std::string(30, 'f'));
  EXPECT_FALSE(dev->SetStr(REGID_R4FxFaxDSPFont0, std::string(31, 'g').c_str(), &pending));
  EXPECT_EQ(std::string(dev->Font(0).faceName), std::string(30, 'f')) << "a refused face changes nothing";
}

TEST_F(FxFax, SecondUserHeaderOfUpTo132Characters) {
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr);
  const int attrib = static_cast<int>(0x23000017);
  bool pending = false;
  // One character too many. The refusal must come before the header switch is touched, so bit 0x10
  // stays clear.
  EXPECT_FALSE(dev->SetStr(REGID_R4FxFaxUserHeader2, std::string(133, 'h').c_str(), &pending));
  ExpectError("R4FxFaxGs", 7, "cannot be longer than 132 characters");
  EXPECT_EQ(Int(dev, REGID_R4FxFaxGetParm, {attrib}) & 0x10, 0);
  ASSERT_TRUE(dev->SetStr(REGID_R4FxFaxUserHeader2, std::string(132, 'h').c_str(), &pending)) << LastText();
  EXPECT_EQ(Int(dev, REGID_R4FxFaxGetParm, {attrib}) & 0x10, 0x10);
  // Only one of the two user headers is in use at a time: setting the first clears bit 0x10 again.
  ASSERT_TRUE(dev->SetHeaderText("first"));
  EXPECT_EQ(Int(dev, REGID_R4FxFaxGetParm, {attrib}) & 0x10, 0) << "the first user header is back";
}

TEST_F(FxFax, ParametersTheDeviceDoesNotKnowFailInTheDispatch) {
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr);
  int value = 0;
  bool pending = false;
  struct Case {
    const char* name;
    // The calls capture value, buffer, length and pending by reference, so those locals have to
    // exist before the table and outlive it.
    std::function<bool()> call;
    const char* text;
  };
  char buffer[16];
  int length = 0;
  const Case cases[] = {
      {"a status the device does not answer", [&] { return dev->GetInt(REGID_R4FxFaxBadPage, &value, &pending); },
       "'Device RegId not supported' REGID_R4FxFaxBadPage"},
      {"raw parameter without its id", [&] { return dev->GetInt(REGID_R4FxFaxGetParm, &value, &pending); },
       "Bad nr. input params (0)"},
      {"text raw parameter without its id",
       [&] { return dev->GetStr(REGID_R4FxFaxGetParm, buffer, sizeof buffer, &length, &pending); },
       "Bad nr. input params (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.call());
    // All three are reported with the same code, so the text has to show which refusal it was.
    EXPECT_EQ(LastError(), 1000) << LastText();
    EXPECT_NE(LastText().find(c.text), std::string::npos) << LastText();
  }
  // Starts as true, so the false below must have been written by the call.
  bool t38 = true;
  ASSERT_TRUE(dev->GetBool(REGID_R4FxFaxIsT38, &t38, &pending));
  EXPECT_FALSE(t38) << "no profile entry answers false";
  EXPECT_EQ(Int(dev, REGID_R4FxDevHandle), dev->Handle());
}

TEST_F(FxFax, FontFileLoadCompletesWithTheLibrarysEvent) {
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr);
  bool pending = false;
  // A file that is not there fails at once, without an event to wait for.
  EXPECT_FALSE(dev->SetStr(REGID_R4FxFaxLoadFont, Path("missing.fnt").c_str(), &pending));
  ExpectError("R4FxFaxGs", 5, "");
  WriteBytes("courier.fnt", mediatest::Bytes(32, 1));
  // Counted before the load, so that a completion from earlier work is not taken for this one.
  const size_t before = monitor.completions.size();
  ASSERT_TRUE(dev->SetStr(REGID_R4FxFaxLoadFont, Path("courier.fnt").c_str(), &pending)) << LastText();
  // The call returns before the font is loaded; pending says that the result follows through the
  // monitor.
  EXPECT_TRUE(pending);
  ASSERT_TRUE(devtest::PumpUntil([&] { return monitor.completions.size() > before; }, 5000));
  EXPECT_TRUE(monitor.completions.back());
  EXPECT_EQ(Int(dev, REGID_R4FxLastEventType), 0xA6);
}

TEST_F(FxFax, SwitchedOffTheDeviceRefusesAndSwitchedOnItWorksAgain) {
  CR4FxFax* dev = Open(0);
  ASSERT_NE(dev, nullptr);
  bool pending = false;
  const int handle = dev->Handle();
  ASSERT_TRUE(dev->SetBool(REGID_EnableDevice, true, &pending));
  EXPECT_EQ(dev->Handle(), handle) << "switching on a device that is on opens nothing";
  ASSERT_TRUE(dev->SetBool(REGID_EnableDevice, false, &pending));
  EXPECT_TRUE(dev->IsDisabled());
  // While switched off the device refuses each request with the same text but a code of its own,
  // here 51 and below 62.
  EXPECT_FALSE(dev->SetLocalId("x"));
  ExpectError("R4FxFax", 51, "This Resource is disabled");
  StreamRef doc = List({{MakeTiff("one.tif", 1)}});
  EXPECT_FALSE(dev->Send(*doc, false));
  ExpectError("R4FxFax", 62, "This Resource is disabled");
  ASSERT_TRUE(dev->SetBool(REGID_EnableDevice, true, &pending)) << LastText();
  // Succeeds only if switching on has made the device usable again. The document refused above is
  // sent here, and once more below.
  ASSERT_TRUE(RunTo(DEVSTATE_Idle, [&] { return dev->Send(*doc, false); })) << LastText();
  // Not waited for on purpose: the next line needs the device in the middle of a send.
  ASSERT_TRUE(dev->Send(*doc, false));
  EXPECT_FALSE(dev->SetBool(REGID_EnableDevice, false, &pending)) << "not while sending";
  ExpectError("R4FxFaxGs", 18, "only be used on an Idle Resource");
}

}  // namespace
