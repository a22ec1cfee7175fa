// The fax object on the simulated board's fax resources: documents collected
// into the send list and sent, the board's outbox received by another
// channel, the ranges of text documents, the receive modes reaching the
// device, the send list's lifetime and the properties.
#include "com/typeinfo.h"
#include "platform/text.h"
#include "fax_pages.h"
#include "faxobj.h"
#include "resource_board.h"
#include "sim/board.h"
#include "velim/devmgr.h"
#include "velim/faxdev.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

using boardtest::ObjectError;

// Numbers that ObjectError turns into the HRESULT of a failed call: kOrvel when no channel is
// assigned, kInvalidArg for a null file name or an empty send list, kBusy while an asynchronous
// operation runs.
constexpr int kOrvel = 20004;
constexpr int kInvalidArg = 20011;
constexpr int kBusy = 20015;
// The one member without a CTLDISPID constant, so the dispatch id test leaves it out of its count.
constexpr DISPID DISPID_FAXOBJ_ABOUT = -552;
// The standard control error for writing a read-only property: 0x17F is 383.
constexpr HRESULT kSetNotSupported = static_cast<HRESULT>(0x800A017F);

// A left-out optional argument as automation passes it, so the member falls back to its default.
com::Variant Omitted() { return com::Variant::Missing(); }

// Gives each test its own fax object and notes how many faxes each channel had sent before, so
// that the counts in a test cover only its own sends.
class FaxObject : public boardtest::ResourceBoardTest {
 protected:
  // The base sets up first because creating the object relies on it.
  void SetUp() override {
    ResourceBoardTest::SetUp();
    for (int channel = 1; channel <= kChannels; ++channel)
      sentBefore_[channel] = simboard::FaxesSent(ChannelName(channel)).size();
    fax_ = NewFax();
    ASSERT_TRUE(fax_);
  }
  // The reverse of SetUp: the object is released while the board is still there.
  void TearDown() override {
    fax_.Reset();
    ResourceBoardTest::TearDown();
  }

  com::ComPtr<IFaxObj> NewFax() { return Create<IFaxObj>(u"Halvern.FaxObj", IID_IFaxObj); }

  // Waits until the channel is back in Idle after a send or receive.
  bool BackToIdle(IFaxObj* fax) {
    // A GetState call that fails counts as not idle yet, so an error shows up as a wait that ends
    // in false.
    return PumpUntil([&] {
      DEV_STATE state = DEV_STATE_Undefined;
      return fax->GetState(&state) == S_OK && state == DEV_STATE_Idle;
    });
  }

  // Binary mode keeps the bytes as given, so offsets into the text stay exact. The temporary
  // stream closes at the end of its statement, so the file is complete when the path is returned.
  static std::string WriteText(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  // A write that fails marks the test as failed but does not stop it, since the helper has to
  // return a path.
  static std::string TwoPageTiff() {
    std::string why;
    EXPECT_TRUE(faxtest::WriteFaxTiff(Path("two.tif"), {"first page", "second page"}, &why)) << why;
    return Path("two.tif");
  }

  // Widens the path byte by byte, which is right for ASCII only; the test with umlauts converts
  // from UTF-8 instead.
  HRESULT AddText(IFaxObj* fax, const std::string& path, long offset = 0, long length = -1) {
    return fax->AddTextFile(com::Bstr(std::u16string(path.begin(), path.end())).Get(), Omitted(),
                            com::Variant::I4(offset), com::Variant::I4(length));
  }
  HRESULT AddTiff(IFaxObj* fax, const std::string& path) {
    return fax->AddTiffFile(com::Bstr(std::u16string(path.begin(), path.end())).Get(), Omitted(), Omitted(), Omitted());
  }

  // Board channels count from 1 and fax resources from 0: what is sent after Assign(0) turns up
  // under dxxxB1C1, that is SentCount(1).
  static std::string ChannelName(int channel) { return "dxxxB1C" + std::to_string(channel); }
  // The files voice channel 'channel' sent since the test began.
  size_t SentCount(int channel) { return simboard::FaxesSent(ChannelName(channel)).size() - sentBefore_[channel]; }
  // The one file it sent.
  std::string SentFile(int channel) {
    // A wrong count does not end the helper, so the case of no file at all still needs the empty
    // answer below.
    EXPECT_EQ(SentCount(channel), 1u);
    const auto sent = simboard::FaxesSent(ChannelName(channel));
    return sent.empty() ? std::string() : sent.back();
  }

  // The text range test uses a fresh channel for each of its four cases, so it needs all of these.
  static constexpr int kChannels = 4;
  com::ComPtr<IFaxObj> fax_;
  std::map<int, size_t> sentBefore_;
};

// Follows one fax from sender to receiver: two TIFF pages and one page made from the text give the
// 3 expected at each stop.
TEST_F(FaxObject, ATwoPageTiffAndATextFileArriveAsThreePages) {
  const std::string tiff = TwoPageTiff();
  const std::string text = WriteText("note.txt", "Hello from the fax object");
  ASSERT_EQ(fax_->Assign(0), S_OK) << LastErrorText();
  ASSERT_EQ(AddTiff(fax_.Get(), tiff), S_OK) << LastErrorText();
  ASSERT_EQ(AddText(fax_.Get(), text), S_OK) << LastErrorText();
  ASSERT_EQ(fax_->SetLocalID(com::Bstr(u"SENDER 1").Get()), S_OK) << LastErrorText();
  ASSERT_EQ(fax_->Send(Omitted(), Omitted()), S_OK) << LastErrorText();
  ASSERT_TRUE(BackToIdle(fax_.Get()));
  LONG pages = 0;
  ASSERT_EQ(fax_->GetPageCount(&pages), S_OK);
  EXPECT_EQ(pages, 3);
  const std::string sent = SentFile(1);
  EXPECT_EQ(faxtest::TiffinfoPageCount(sent), 3);

  // Another channel receives what the first one sent.
  auto receiver = NewFax();
  ASSERT_EQ(receiver->Assign(1), S_OK) << LastErrorText();
  // Channel 2 here is the receiver's resource 1. The fax is offered before Receive, so it is
  // already waiting when the device starts.
  ASSERT_EQ(simboard::OfferFax(2, sent, false, "SENDER 1"), "");
  const std::string received = Path("received.tif");
  ASSERT_EQ(receiver->Receive(com::Bstr(std::u16string(received.begin(), received.end())).Get(), Omitted()), S_OK)
      << LastErrorText();
  ASSERT_TRUE(BackToIdle(receiver.Get()));
  EXPECT_EQ(faxtest::TiffinfoPageCount(received), 3);
  // The text document was added after the TIFF, so it is page index 2, and its description is the
  // text itself. This checks the order as well as the count.
  const auto descriptions = faxtest::PageDescriptions(received);
  ASSERT_EQ(descriptions.size(), 3u);
  EXPECT_EQ(descriptions[0], "first page");
  EXPECT_EQ(descriptions[2], "Hello from the fax object");
  // The ID expected here is the one handed to OfferFax above.
  BSTR remote = nullptr;
  ASSERT_EQ(receiver->GetRemoteID(&remote), S_OK) << LastErrorText();
  EXPECT_EQ(com::BstrToUtf8(remote), "SENDER 1");
  SysFreeString(remote);
  ASSERT_EQ(receiver->GetPageCount(&pages), S_OK);
  EXPECT_EQ(pages, 3);
}

// Documents and received files are found as the engine finds file names:
// either separator, any letter case, letters beyond ASCII.
TEST_F(FaxObject, FileNamesResolveWhateverTheirSeparatorsAndCase) {
  // The folder and file are created in one spelling and asked for in another, with a backslash and
  // the letter case changed, umlaut included.
  std::filesystem::create_directories(Path("Faxes"));
  WriteText("Faxes/Grüße.txt", "Greetings from the fax object");
  // Converts from UTF-8, because ü and ß take two bytes each and would be torn apart by the
  // byte-wise widening in AddText.
  const auto named = [](const std::string& utf8) { return com::Bstr(plat::Utf8ToU16(utf8)); };
  ASSERT_EQ(fax_->Assign(0), S_OK) << LastErrorText();
  ASSERT_EQ(fax_->AddTextFile(named(Path("FAXES\\grüße.TXT")).Get(), Omitted(), Omitted(), Omitted()), S_OK)
      << LastErrorText();
  ASSERT_EQ(fax_->Send(Omitted(), Omitted()), S_OK) << LastErrorText();
  ASSERT_TRUE(BackToIdle(fax_.Get()));
  const std::string sent = SentFile(1);

  auto receiver = NewFax();
  ASSERT_EQ(receiver->Assign(1), S_OK) << LastErrorText();
  ASSERT_EQ(simboard::OfferFax(2, sent, false, "SENDER 1"), "");
  // The target does not exist yet, so only its folder can be matched: the file must appear in
  // Faxes under the name given here.
  ASSERT_EQ(receiver->Receive(named(Path("faxes\\Empfang.tif")).Get(), Omitted()), S_OK) << LastErrorText();
  ASSERT_TRUE(BackToIdle(receiver.Get()));
  const auto pages = faxtest::PageDescriptions(Path("Faxes/Empfang.tif"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], "Greetings from the fax object");
}

// In the 15 bytes of the text, fax starts at byte 6, so offset 6 with length 3 takes bytes 6 to 8,
// and offset 0 with length 5 takes Hello.
TEST_F(FaxObject, TextRangesCountBytesAndANegativeLengthSendsToTheEnd) {
  const std::string text = WriteText("range.txt", "Hello fax world");
  const struct {
    long offset, length;
    const char* page;
  } cases[] = {{0, -1, "Hello fax world"}, {6, -1, "fax world"}, {0, 5, "Hello"}, {6, 3, "fax"}};
  int channel = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // Each case has its own object and channel, so every send list holds one document and SentFile
    // finds exactly one fax.
    auto fax = NewFax();
    ASSERT_EQ(fax->Assign(channel), S_OK) << LastErrorText();
    ASSERT_EQ(AddText(fax.Get(), text, c.offset, c.length), S_OK) << LastErrorText();
    ASSERT_EQ(fax->Send(Omitted(), Omitted()), S_OK) << LastErrorText();
    ASSERT_TRUE(BackToIdle(fax.Get()));
    // The increment does two jobs: it turns the resource just used, say 0, into board channel 1,
    // and it moves the next case on to resource 1.
    const auto pages = faxtest::PageDescriptions(SentFile(++channel));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], c.page);
  }
}

// The 7 stands for a number without a meaning of its own and must end as a plain receive, just
// like POLL_DISABLED.
TEST_F(FaxObject, PollModesReachTheDeviceAsReceiveModes) {
  const std::string offered = TwoPageTiff();
  const struct {
    long pollMode;
    CFaxDev::FAXRECEIVEMODE mode;
  } cases[] = {{POLL_AFTERRECEIVE, CFaxDev::FAXRECEIVEMODE_Alternate},
               {7, CFaxDev::FAXRECEIVEMODE_Normal},
               {POLL_DISABLED, CFaxDev::FAXRECEIVEMODE_Normal}};
  ASSERT_EQ(fax_->Assign(2), S_OK) << LastErrorText();
  CDev* dev = nullptr;
  // Index 2 matches Assign(2), so this is the device behind the fax object, and its receive mode
  // can be read directly.
  ASSERT_TRUE(CDevMgr::GetDevPtr(RESTYPE_Fax, 2, &dev));
  auto* device = dynamic_cast<CFaxDev*>(dev);
  ASSERT_NE(device, nullptr);
  // The device forgets the mode when the call ends: it is read while the
  // receive runs.
  ASSERT_EQ(fax_->EnableAsync(), S_OK) << LastErrorText();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pollMode);
    // Board channel 3 is resource 2. Each round offers the fax again, so every receive has one to
    // take.
    ASSERT_EQ(simboard::OfferFax(3, offered, false, ""), "");
    const std::string target = Path("poll" + std::to_string(c.pollMode) + ".tif");
    ASSERT_EQ(
        fax_->Receive(com::Bstr(std::u16string(target.begin(), target.end())).Get(), com::Variant::I4(c.pollMode)),
        S_OK)
        << LastErrorText();
    CFaxDev::FAXRECEIVEMODE mode{};
    ASSERT_TRUE(device->GetReceiveMode(&mode));
    EXPECT_EQ(mode, c.mode);
    // Ends this receive before the next round; a Receive during a running one would be refused as
    // busy.
    ASSERT_EQ(fax_->WaitAsync(), S_OK) << LastErrorText();
    ASSERT_TRUE(BackToIdle(fax_.Get()));
    EXPECT_EQ(faxtest::TiffinfoPageCount(target), 2);
  }
}

// Takes the list through empty, filled, sent twice, cleared, filled again and unassigned. Only the
// two accepted sends reach the board, hence the count of 2 at the end.
TEST_F(FaxObject, TheSendListLastsUntilClearedOrUnassigned) {
  const std::string text = WriteText("list.txt", "list");
  EXPECT_EQ(fax_->ClearFiles(), S_OK) << "nothing to clear is no error";
  ASSERT_EQ(fax_->Assign(0), S_OK) << LastErrorText();
  // A channel is already assigned, so the refusal can only be about the empty list.
  EXPECT_EQ(fax_->Send(Omitted(), Omitted()), ObjectError(kInvalidArg));
  ASSERT_EQ(AddText(fax_.Get(), text), S_OK) << "a document needs no channel";
  ASSERT_EQ(fax_->Send(Omitted(), Omitted()), S_OK) << LastErrorText();
  ASSERT_TRUE(BackToIdle(fax_.Get()));
  ASSERT_EQ(fax_->Send(Omitted(), Omitted()), S_OK) << "the list is kept across sends: " << LastErrorText();
  ASSERT_TRUE(BackToIdle(fax_.Get()));
  ASSERT_EQ(fax_->ClearFiles(), S_OK);
  EXPECT_EQ(fax_->Send(Omitted(), Omitted()), ObjectError(kInvalidArg));
  ASSERT_EQ(AddText(fax_.Get(), text), S_OK);
  ASSERT_EQ(fax_->Unassign(), S_OK) << LastErrorText();
  // Send checks the channel before the list, so without this Assign the test would meet the
  // channel error and learn nothing about the list.
  ASSERT_EQ(fax_->Assign(0), S_OK) << LastErrorText();
  EXPECT_EQ(fax_->Send(Omitted(), Omitted()), ObjectError(kInvalidArg)) << "Unassign released the list";
  EXPECT_EQ(SentCount(1), 2u);
}

// Both adds are refused before a file is opened: one for its null name, the other for its page
// break argument.
TEST_F(FaxObject, ADocumentThatCannotBeOpenedLeavesTheListAsItWas) {
  ASSERT_EQ(fax_->Assign(0), S_OK) << LastErrorText();
  EXPECT_EQ(fax_->AddTiffFile(nullptr, Omitted(), Omitted(), Omitted()), ObjectError(kInvalidArg));
  EXPECT_EQ(LastErrorText(), "Internal error.  Attempting to access a NULL filename.\n");
  // The text cannot be read as a boolean, and the arguments are checked first, so the error is
  // about the argument and not about a file named x.
  EXPECT_EQ(fax_->AddTextFile(com::Bstr(u"x").Get(), com::Variant::Str(u"yes please"), Omitted(), Omitted()),
            ObjectError(20001));
  // An empty list left behind by a failed add would get past Send's check, so this error shows
  // that none was made.
  EXPECT_EQ(fax_->Send(Omitted(), Omitted()), ObjectError(kInvalidArg)) << "nothing was added";
}

TEST_F(FaxObject, AsyncSendReturnsAtOnceAndRefusesASecondCommand) {
  const std::string text = WriteText("async.txt", "async");
  ASSERT_EQ(fax_->Assign(0), S_OK) << LastErrorText();
  ASSERT_EQ(AddText(fax_.Get(), text), S_OK);
  ASSERT_EQ(fax_->EnableAsync(), S_OK) << LastErrorText();
  ASSERT_EQ(fax_->Send(Omitted(), Omitted()), S_OK) << LastErrorText();
  // Nothing waits between the two sends, because the second has to meet the first while it still
  // runs.
  EXPECT_EQ(fax_->Send(Omitted(), Omitted()), ObjectError(kBusy));
  EXPECT_EQ(LastErrorText(), "Already executing async function");
  EXPECT_EQ(fax_->DisableAsync(), ObjectError(kBusy));
  EXPECT_EQ(LastErrorText(), "Async cannot be disabled while another operation is in process.");
  ASSERT_EQ(fax_->put_AsyncMode(VARIANT_FALSE), S_OK) << "the property switches without the checks";
  VARIANT_BOOL on = VARIANT_TRUE;
  ASSERT_EQ(fax_->get_AsyncMode(&on), S_OK);
  EXPECT_EQ(on, VARIANT_FALSE);
  // Lets the fax finish before TearDown releases the object.
  ASSERT_TRUE(BackToIdle(fax_.Get()));
}

TEST_F(FaxObject, PropertiesReadTheChannelAndRefuseWrites) {
  // Starts as Idle, so the Undefined seen after the refused call must come from get_State itself.
  DEV_STATE state = DEV_STATE_Idle;
  EXPECT_EQ(fax_->get_State(&state), ObjectError(kOrvel));
  EXPECT_EQ(LastErrorText(), "You must set the channel number before calling this method.");
  EXPECT_EQ(state, DEV_STATE_Undefined);
  TECH_TYPE type = TECH_TYPE_R4FxFax;
  EXPECT_EQ(fax_->GetTechType(5, &type), ObjectError(kOrvel)) << "an index does not spare the resource";
  ASSERT_EQ(fax_->Assign(1), S_OK) << LastErrorText();
  ASSERT_EQ(fax_->get_State(&state), S_OK);
  EXPECT_EQ(state, DEV_STATE_Idle);
  BSTR name = nullptr;
  ASSERT_EQ(fax_->get_StateName(&name), S_OK);
  EXPECT_EQ(com::BstrToUtf8(name), "Idle");
  SysFreeString(name);
  EXPECT_EQ(fax_->put_State(DEV_STATE_Idle), kSetNotSupported);
  EXPECT_EQ(fax_->put_StateName(com::Bstr(u"Idle").Get()), kSetNotSupported);
  EXPECT_EQ(fax_->put_Technology(TECH_TYPE_R4FxFax), kSetNotSupported);
  EXPECT_EQ(fax_->put_TechIndex(1), kSetNotSupported);
  // Both variables start with values other than those expected, so the checks below prove that the
  // getters wrote them.
  TECH_TYPE technology = TECH_TYPE_R4FxFax;
  LONG techIndex = 0;
  ASSERT_EQ(fax_->get_Technology(&technology), S_OK);
  ASSERT_EQ(fax_->get_TechIndex(&techIndex), S_OK);
  EXPECT_EQ(technology, TECH_TYPE_Undefined);
  EXPECT_EQ(techIndex, -1);
  ASSERT_EQ(fax_->GetTechType(-1, &type), S_OK) << LastErrorText();
  EXPECT_EQ(type, TECH_TYPE_R4FxFax) << "the members report the assigned resource";
  // What is read back is the level asked for, even where LogForce keeps the log itself at a higher
  // one.
  ASSERT_EQ(fax_->put_Log(LOG_Disabled), S_OK);
  LOG_LEVEL log = LOG_Detailed;
  ASSERT_EQ(fax_->get_Log(&log), S_OK);
  EXPECT_EQ(log, LOG_Disabled);
}

// Compares the CTLDISPID constants with the interface twice: by their number, then by looking up
// each name on the live object.
TEST_F(FaxObject, EveryPublishedDispatchIdIsTheMembersOwn) {
  com::ComPtr<ITypeInfo> info;
  ASSERT_EQ(fax_->GetTypeInfo(0, 0, info.Put()), S_OK);
  com::ComPtr<ITypeLib> lib;
  UINT index = 0;
  ASSERT_EQ(info->GetContainingTypeLib(lib.Put(), &index), S_OK);
  const com::TypeEnum* ids = lib->Library()->FindEnum("CTLDISPID");
  ASSERT_NE(ids, nullptr);
  const com::TypeInterface* iface = lib->Library()->FindInterface("IFaxObj");
  ASSERT_NE(iface, nullptr);
  // A set, because the getter and setter of a property share one dispatch id and must count once.
  std::set<DISPID> memberIds;
  for (const com::TypeMember& m : iface->members)
    if (m.id != DISPID_FAXOBJ_ABOUT) memberIds.insert(m.id);
  EXPECT_EQ(ids->values.size(), memberIds.size()) << "one constant per member but About";
  for (const auto& [constant, id] : ids->values) {
    // Cuts off the 10 characters of the prefix, leaving the member name that GetIDsOfNames looks
    // up.
    const std::string member = constant.substr(std::string("CTLDISPID_").size());
    const std::u16string name(member.begin(), member.end());
    // Reset for each name, so a failed lookup cannot pass with the id found in the round before.
    DISPID found = DISPID_UNKNOWN;
    // The interface takes names through non-const pointers, hence the cast; name stays alive until
    // the call returns.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
    EXPECT_EQ(fax_->GetIDsOfNames(IID_NULL, names, 1, 0, &found), S_OK) << member;
    EXPECT_EQ(found, id) << member;
  }
}

}  // namespace
