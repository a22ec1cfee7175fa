// What every single-resource object does alike, one row per object, through
// IDispatch::Invoke: assignment (an index held by another process, the
// Channel property in both modes), the state wait's time limit, the
// asynchronous mode's refusals, binary parameters as hexadecimal text.
#include "object_rows.h"
#include "resource_board.h"

#include "com/connpoint.h"
#include "platform/process.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace srtest {
namespace {

// The parameter is an index into ObjectRows(), so each test runs once per row. SetUp leaves the
// object created but unassigned; a test that needs the device calls Assigned first.
class SharedMembers : public ResourceBoardTest, public ::testing::WithParamInterface<std::size_t> {
 protected:
  void SetUp() override {
    ResourceBoardTest::SetUp();
    WriteRowFiles(Windir());
    object_ = Create(Row().progId);
    ASSERT_TRUE(object_);
  }
  void TearDown() override {
    object_.Reset();
    ResourceBoardTest::TearDown();
  }
  const ObjectRow& Row() const { return ObjectRows()[GetParam()]; }
  HRESULT Do(const char16_t* name, std::vector<com::Variant> args = {}, com::Variant* result = nullptr) {
    return Call(object_.Get(), name, std::move(args), result);
  }
  long Channel() {
    com::Variant v;
    EXPECT_EQ(Get(object_.Get(), u"Channel", &v), S_OK) << LastErrorText();
    return v.lVal;
  }
  // Opens the row's index and connects the partner it listens to; a negative listenType marks a
  // row that needs none. A failed ASSERT returns from this helper alone, so the calling test still
  // runs its next lines.
  void Assigned() {
    ASSERT_EQ(Do(u"Assign", {I(Row().index)}), S_OK) << LastErrorText();
    if (Row().listenType >= 0) {
      ASSERT_EQ(Do(u"ListenTo", {I(Row().listenType), I(Row().listenIndex)}), S_OK) << LastErrorText();
    }
  }

  com::ComPtr<IDispatch> object_;
};

// The events an object fired, by dispatch id, with their arguments.
class EventSink final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // The interface of the object's events is looked up per row at run time, so 'events' must be
    // filled in before Advise, or a query for that interface is refused.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == events) return *out = this, S_OK;
    return *out = nullptr, E_NOINTERFACE;
  }
  // Fixed counts, because the sink lives on the test's stack and no Release may delete it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    std::vector<long> args;
    // Automation passes arguments last one first, so counting down restores the written order: of
    // two arguments, rgvarg[1] is the first and is stored first. Null params count as no
    // arguments.
    for (UINT i = params ? params->cArgs : 0; i > 0; --i) args.push_back(params->rgvarg[i - 1].lVal);
    seen.push_back({id, args});
    return S_OK;
  }
  bool Saw(long id) const {
    for (const auto& e : seen)
      if (e.first == id) return true;
    return false;
  }
  IID events{};
  std::vector<std::pair<long, std::vector<long>>> seen;
};

TEST_P(SharedMembers, BothProgIdsMakeTheObjectAndItStartsUnassigned) {
  EXPECT_TRUE(Create(Row().versionedProgId));
  EXPECT_EQ(Channel(), -1);
  com::Variant state;
  EXPECT_EQ(Do(u"GetState", {}, &state), ObjectError(20004));
  EXPECT_EQ(LastErrorText(), Row().notAssignedText);
  com::Variant count;
  ASSERT_EQ(Do(u"GetCount", {}, &count), S_OK) << LastErrorText();
  EXPECT_EQ(count.lVal, Row().resourceCount);
}

TEST_P(SharedMembers, AssignOpensTheResourceAndUnassignClosesIt) {
  Assigned();
  EXPECT_EQ(Channel(), Row().index);
  com::Variant name;
  ASSERT_EQ(Do(u"GetStateName", {}, &name), S_OK) << LastErrorText();
  EXPECT_EQ(Text(name), "Idle");
  EXPECT_EQ(Do(u"Assign", {I(Row().index)}), S_OK) << "the same index again does nothing";
  ASSERT_EQ(Do(u"Unassign"), S_OK) << LastErrorText();
  EXPECT_EQ(Channel(), -1);
  // Outside design mode putting Channel assigns just as Assign does, and further down the index -1
  // unassigns just as Unassign does.
  ASSERT_EQ(Put(object_.Get(), u"Channel", I(Row().index)), S_OK) << LastErrorText();
  EXPECT_EQ(Channel(), Row().index);
  ASSERT_EQ(Do(u"Assign", {I(-1)}), S_OK) << LastErrorText();
  EXPECT_EQ(Channel(), -1);
}

TEST_P(SharedMembers, AnIndexHeldByAnotherProcessIsRefusedNamingIt) {
  // The holder runs a board of its own; the resources' locks are the machine's.
  const std::string board = Path("holder.ini");
  ASSERT_TRUE(WriteFile(board, BoardText()));
  int in[2], out[2];
  // Close-on-exec keeps the parent's ends out of the child: a copy of in[1] there would keep the
  // child's own stdin from ever reaching end of file.
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  plat::SpawnOptions options;
  options.stdinFd = in[0];
  options.stdoutFd = out[1];
  options.extraEnv = {"QEL_SIMBOARD=" + board};
  std::string progId(Row().progId, Row().progId + std::char_traits<char16_t>::length(Row().progId));
  HANDLE holder = plat::Spawn({std::string(getenv("QEL_TEST_HELPERS")) + "/single_resource_holder", progId,
                               std::to_string(Row().heldIndex), std::to_string(Row().holderMedia)},
                              options);
  // The child has its copies by now. Were out[1] still open here, the read below would block for
  // good if the child ended without a word, instead of returning 0.
  close(in[0]);
  close(out[1]);
  ASSERT_NE(holder, nullptr);
  char buf[8] = {};
  // Blocks until the child reports that it holds the resource, so the Assign below can't run too
  // early.
  ASSERT_EQ(read(out[0], buf, 5), 5);
  EXPECT_STREQ(buf, "held\n");

  EXPECT_EQ(Do(u"Assign", {I(Row().heldIndex)}), ObjectError(Row().alreadyAssignedCode));
  char text[96];
  std::snprintf(text, sizeof text, Row().heldText, Row().heldIndex);
  EXPECT_EQ(LastErrorText(), text);
  EXPECT_EQ(Channel(), -1);
  com::Variant state;
  EXPECT_EQ(Do(u"GetState", {}, &state), ObjectError(20004)) << "still unassigned";
  close(in[1]);
  WaitForSingleObject(holder, 20000);
  CloseHandle(holder);
  close(out[0]);
}

TEST_P(SharedMembers, AStateWaitWithoutChangeTimesOut) {
  Assigned();
  com::Variant state;
  const auto start = std::chrono::steady_clock::now();
  // The limit is in seconds: 2 must keep the call waiting for about 2000 ms, and the check below
  // accepts 1900 to leave room for timer granularity. The state given back on a timeout is 0.
  EXPECT_EQ(Do(u"WaitForStateChange", {I(2)}, &state), ObjectError(20012));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_EQ(LastErrorText(), "WaitForStateChange timed out.");
  EXPECT_EQ(state.lVal, 0);
}

TEST_P(SharedMembers, AsynchronousModeRefusesWhatDoesNotFit) {
  EXPECT_EQ(Do(u"WaitAsync"), ObjectError(Row().notAsyncModeCode));
  EXPECT_EQ(LastErrorText(), "Async mode not enabled");
  Assigned();
  ASSERT_EQ(Do(u"EnableAsync"), S_OK) << LastErrorText();
  EXPECT_EQ(Do(u"WaitAsync"), ObjectError(20018));
  EXPECT_EQ(LastErrorText(), "No Async function pending");
  ASSERT_EQ(Do(u"EnableAsyncCompleteEvent"), S_OK) << LastErrorText();
  // Nothing is pending at this point either, yet the answer is 20014 and not 20018: the complete
  // event is checked before the pending command.
  EXPECT_EQ(Do(u"WaitAsync"), ObjectError(20014));
  EXPECT_EQ(LastErrorText(), "Async complete event terminates the async operation");
  ASSERT_EQ(Do(u"DisableAsyncCompleteEvent"), S_OK) << LastErrorText();
  EXPECT_EQ(Do(u"Assign", {I(Row().index)}), ObjectError(20017));
  EXPECT_EQ(LastErrorText(), "A resource can only be assigned/unassigned in synchronous mode.");

  ASSERT_EQ(Row().startCommand(object_.Get()), S_OK) << LastErrorText();
  EXPECT_EQ(Row().startCommand(object_.Get()), ObjectError(20015));
  EXPECT_EQ(LastErrorText(), "Already executing async function");
  // Abort only cuts the command short; it stays pending until WaitAsync collects it. A row that
  // can't abort waits below for the command's own end.
  if (Row().abortable) {
    ASSERT_EQ(Do(u"Abort"), S_OK) << LastErrorText();
  }
  ASSERT_EQ(Do(u"WaitAsync"), S_OK) << LastErrorText();
  EXPECT_EQ(Do(u"WaitAsync"), ObjectError(20018)) << "nothing pending any more";
  ASSERT_EQ(Do(u"DisableAsync"), S_OK) << LastErrorText();
}

TEST_P(SharedMembers, WithTheAsyncCompleteEventTheStateChangeEndsTheCommand) {
  EventSink sink;
  ASSERT_EQ(CLSIDFromString(Row().eventsIid, &sink.events), S_OK);
  com::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(object_->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()), S_OK);
  com::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(sink.events, point.Put()), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  Assigned();
  ASSERT_EQ(Do(u"EnableAsync"), S_OK) << LastErrorText();
  ASSERT_EQ(Do(u"EnableAsyncCompleteEvent"), S_OK) << LastErrorText();
  ASSERT_EQ(Row().startCommand(object_.Get()), S_OK) << LastErrorText();
  EXPECT_TRUE(PumpUntil([&] { return sink.Saw(Row().asyncCompleteId); }, 20000));
  ASSERT_TRUE(sink.Saw(Row().stateChangeId));
  for (const auto& [id, args] : sink.seen) {
    if (id == Row().stateChangeId) {
      EXPECT_EQ(args.size(), 2u) << "old and new state";
    }
  }
  // Still refused although the command is over, because this refusal depends on the mode. Only
  // with the event switched off does WaitAsync get as far as telling that nothing is pending.
  EXPECT_EQ(Do(u"WaitAsync"), ObjectError(20014));
  ASSERT_EQ(Do(u"DisableAsyncCompleteEvent"), S_OK) << LastErrorText();
  EXPECT_EQ(Do(u"WaitAsync"), ObjectError(20018)) << "the event ended the command";
  ASSERT_EQ(Do(u"DisableAsync"), S_OK) << LastErrorText();
  // The connection point must let go of the sink before it leaves the stack, since the sink's
  // fixed counts can't keep it alive.
  point->Unadvise(cookie);
}

TEST_P(SharedMembers, BinaryParametersTravelAsHexadecimalText) {
  const long regId = Row().binaryRegId;
  EXPECT_EQ(Do(u"SetBinaryString", {I(regId), S("0a1B")}), ObjectError(20004)) << "unassigned";
  Assigned();
  struct BadText {
    const char* hex;
    const char* text;
  } bad[] = {{"ABC", "Invalid hex string passed to SetBinaryString"}, {"0G", "Invalid hex string passed"}};
  // Two different refusals: "ABC" has an odd number of digits, "0G" has an even number but a
  // character that is no hexadecimal digit.
  for (const BadText& b : bad) {
    EXPECT_EQ(Do(u"SetBinaryString", {I(regId), S(b.hex)}), ObjectError(20011)) << b.hex;
    EXPECT_EQ(LastErrorText(), b.text) << b.hex;
  }
  EXPECT_EQ(Do(u"SetBinaryString", {I(regId), S("")}), S_OK) << "nothing to write";
  HRESULT set = Do(u"SetBinaryString", {I(regId), S("0a1B")});
  const std::string setText = LastErrorText();
  com::Variant hex;
  HRESULT get = Do(u"GetBinaryString", {I(regId), I(2)}, &hex);
  if (*Row().binaryRefusal) {
    // The text passed the object's checks and reached the device, which
    // keeps no binary parameters.
    EXPECT_EQ(set, ObjectError(20004));
    EXPECT_NE(setText.find(Row().binaryRefusal), std::string::npos) << setText;
    EXPECT_EQ(get, ObjectError(20004));
    return;
  }
  ASSERT_EQ(set, S_OK) << setText;
  ASSERT_EQ(get, S_OK) << LastErrorText();
  // "0a1B" is the two bytes 0A and 1B; asking for 2 bytes gives four digits back, in capitals
  // whatever the case written.
  EXPECT_EQ(Text(hex), "0A1B");
}

TEST_P(SharedMembers, InDesignModeTheChannelIsOnlyStored) {
  simboardtest::DesignModeSite site;
  com::ComPtr<IOleObject> ole;
  ASSERT_EQ(object_->QueryInterface(IID_IOleObject, ole.PutVoid()), S_OK);
  ASSERT_EQ(ole->SetClientSite(&site), S_OK);
  com::Variant channel;
  EXPECT_EQ(Get(object_.Get(), u"Channel", &channel), static_cast<HRESULT>(0x800A018A));
  EXPECT_EQ(Put(object_.Get(), u"Channel", I(Row().index)), S_OK);
  // object_ outlives this test's stack, where the site lives, so it has to drop the site first.
  ole->SetClientSite(nullptr);
}

// googletest wants these names unique and made of letters, digits and underscores, so rows may not
// differ in punctuation alone: "A-B" and "A B" would both become A_B. The cast is needed because
// isalnum is undefined for negative char values.
std::string RowName(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name = ObjectRows()[info.param].name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Objects, SharedMembers, ::testing::Range<std::size_t>(0, ObjectRows().size()), RowName);

}  // namespace
}  // namespace srtest
