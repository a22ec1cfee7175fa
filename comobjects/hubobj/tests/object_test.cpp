// Hub objects created by ProgID, as customers' programs and the plug-in use
// them: messages between objects on two threads and in two processes,
// priorities, the full queue, variables, semaphores with their events,
// connection loss, and the errors each member reports.
#include "hub_test_support.h"

#include "net/socket.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "testing/waits.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace hubtest;

// The failure bit with FACILITY_ITF. Code() puts a CSE_ number in the low bits, so a failed call
// returns Code(CSE_NotFound), while MsgGet on an empty queue returns S_OK and hands out the bare
// CSE_NotFound through its result.
constexpr HRESULT kBase = static_cast<HRESULT>(0x80040000);
HRESULT Code(int code) { return kBase | code; }

std::uint16_t FreePort() {
  int fd = net::TcpListen(0x7F000001, 0, 1);
  int port = net::BoundPort(fd);
  net::Close(fd);
  return static_cast<std::uint16_t>(port);
}

// Counts the events a hub object fires.
class Sink final : public _IHubObjEventsSink {
 public:
  // Answers for exactly the three interfaces a dispatch sink has to offer, with one pointer for
  // them all. As COM requires, a reference is counted for the caller on success and the out
  // pointer is null on refusal.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IHubObjEvents) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes: the sinks are locals of the tests, so their scope ends them,
  // not the last Release.
  ULONG Release() override { return --refs; }
  // Recorded as "sender:text", the reverse of the parameter order and the same form Get() returns,
  // e.g. "ev-b:x". The strings are copied because the BSTRs belong to the caller.
  HRESULT MessageReceived(BSTR text, BSTR sender) override {
    messages.push_back(std::u16string(com::BstrView(sender)) + u":" + std::u16string(com::BstrView(text)));
    return S_OK;
  }
  HRESULT SemaphoreAcquired(BSTR name) override {
    semaphores.push_back(std::u16string(com::BstrView(name)));
    return S_OK;
  }
  HRESULT ConnectionLost() override {
    ++lost;
    return S_OK;
  }
  // Starts at 1 for the test that owns the sink.
  ULONG refs = 1;
  // Without a lock: the tests read these on the thread that pumps the messages.
  std::vector<std::u16string> messages, semaphores;
  int lost = 0;
};

// A sink advised to a hub object's events while it lives.
class Advised {
 public:
  // Uses EXPECT because the fatal ASSERT macros return from the function and cannot be used in a
  // constructor. Declare an Advised after its sink, so that it is destroyed first and Unadvise
  // runs while the sink still exists.
  Advised(IHubObj* hub, Sink& sink) {
    com::ComPtr<IConnectionPointContainer> cpc;
    EXPECT_EQ(hub->QueryInterface(IID_IConnectionPointContainer, cpc.PutVoid()), S_OK);
    EXPECT_EQ(cpc->FindConnectionPoint(DIID__IHubObjEvents, point_.Put()), S_OK);
    EXPECT_EQ(point_->Advise(&sink, &cookie_), S_OK);
  }
  ~Advised() { point_->Unadvise(cookie_); }

 private:
  com::ComPtr<IConnectionPoint> point_;
  // Given out by Advise and needed by Unadvise to name this one subscription.
  DWORD cookie_ = 0;
};

class HubObjectTest : public ::testing::Test {
 protected:
  // Runs once, before any hub object exists. The environment is set ahead of the first IniSet and
  // of the registration, so that whatever they derive from these variables lands in the fresh
  // directory. The suite needs QEL_HUBOBJ_LIB to name the library that serves the ProgID.
  static void SetUpTestSuite() {
    // A writable array, since mkdtemp replaces the X's in place.
    char dir[] = "/tmp/qel-hubobj-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("QEL_WINDIR", dir, 1);
    setenv("QEL_RUNDIR", dir, 1);
    setenv("XDG_CONFIG_HOME", dir, 1);
    ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "ErrorPopup", "No"));
    ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "No"));
    ASSERT_TRUE(plat::IniSet("WYX.INI", "NetworkHub", "HubServerConnectionAttempts", "1"));
    ASSERT_TRUE(plat::IniSet("WYX.INI", "NetworkHub", "HubSocketConnectionTimeOut", "2"));
    const char* lib = std::getenv("QEL_HUBOBJ_LIB");
    ASSERT_NE(lib, nullptr);
    char full[PATH_MAX];
    // Registered by absolute path, so that loading it does not depend on the working directory.
    ASSERT_NE(realpath(lib, full), nullptr);
    ASSERT_EQ(com::RegisterServerLibrary(full), S_OK);
  }

  // Each test gets a server of its own on a new port. The variables and semaphores belong to the
  // process and stay from one test to the next, so every test must pick names for them that no
  // other test uses.
  void SetUp() override {
    port_ = FreePort();
    server_ = CreateHub();
    ASSERT_TRUE(server_);
    ASSERT_EQ(server_->StartHubServer(Int(port_)), S_OK) << plat::U16ToUtf8(LastErrorText());
  }
  // Google Test calls this even after a failed SetUp, when there may be no server object.
  void TearDown() override {
    if (server_) server_->StopHubServer();
  }

  // A new object connected to this test's server under 'name'.
  com::ComPtr<IHubObj> Client(const std::u16string& name, bool events = false) {
    com::ComPtr<IHubObj> hub = CreateHub();
    EXPECT_TRUE(hub);
    EXPECT_EQ(Connect(hub.Get()), S_OK) << plat::U16ToUtf8(LastErrorText());
    EXPECT_EQ(hub->SetName(Text(name)), S_OK) << plat::U16ToUtf8(LastErrorText());
    EXPECT_EQ(hub->put_MsgEventsEnabled(events ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    return hub;
  }
  HRESULT Connect(IHubObj* hub) {
    VARIANT addr;
    VariantInit(&addr);
    addr.vt = VT_BSTR;
    addr.bstrVal = com::BstrFromU16(u"127.0.0.1");
    HRESULT hr = hub->HubServerConnect(addr, Int(port_));
    VariantClear(&addr);
    return hr;
  }
  // Takes one message and returns it as "sender:text", or an empty string if there was none. The
  // result tells the cases apart: 0 for a message, CSE_NotFound for an empty queue, and -1 if the
  // call failed without setting it.
  static std::u16string Get(IHubObj* hub, long timeout, LONG* result) {
    *result = -1;
    if (FAILED(hub->MsgGet(Int(timeout), result)) || *result != 0) return {};
    BSTR sender = nullptr, text = nullptr;
    hub->get_MsgSender(&sender);
    hub->get_MsgString(&text);
    return Take(sender) + u":" + Take(text);
  }

  std::uint16_t port_ = 0;
  com::ComPtr<IHubObj> server_;
};

TEST_F(HubObjectTest, ObjectsOnTwoThreadsExchangeMessages) {
  std::atomic<bool> registered{false};
  std::u16string got;
  LONG result = -1;
  std::thread receiver([&] {
    com::ComPtr<IHubObj> a = Client(u"thread-a");
    // Set only after Client() has registered the name; a message sent earlier would be answered
    // with 404.
    registered = true;
    got = Get(a.Get(), 50, &result);
  });
  // An ASSERT would return here with the receiver still joinable, and destroying a joinable
  // std::thread calls std::terminate.
  if (!qeltest::WaitUntil([&] { return registered.load(); }, "the receiver's registration"))
    qeltest::EndTestProgram("a receiver that does not register");
  std::thread sender([&] {
    com::ComPtr<IHubObj> b = Client(u"thread-b");
    EXPECT_EQ(b->MsgSend(Text(u"thread-a"), Text(u"hi")), S_OK) << plat::U16ToUtf8(LastErrorText());
  });
  sender.join();
  receiver.join();
  // Plain variables written by the receiver, so they may be read only after the join.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(got, u"thread-b:hi");
}

TEST_F(HubObjectTest, ObjectsInTwoProcessesExchangeMessages) {
  com::ComPtr<IHubObj> a = Client(u"proc-a");
  HANDLE peer = plat::Spawn({std::getenv("QEL_HUB_PEER"), std::to_string(port_), "proc-b"});
  ASSERT_NE(peer, nullptr);
  HRESULT sent = E_FAIL;
  // The peer registers in its own time, so the send is repeated for up to 200 x 50 ms, about ten
  // seconds. Not found is the only refusal expected meanwhile.
  for (int i = 0; i < 200 && sent != S_OK; ++i) {
    sent = a->MsgSend(Text(u"proc-b"), Text(u"ping"));
    if (sent != S_OK) {
      EXPECT_EQ(sent, Code(CSE_NotFound));   // not registered yet
      Sleep(50);
    }
  }
  ASSERT_EQ(sent, S_OK);
  LONG result = -1;
  // The peer answers "ping" with "echo:ping", and Get() puts the sender in front.
  EXPECT_EQ(Get(a.Get(), 100, &result), u"proc-b:echo:ping");
  ASSERT_EQ(WaitForSingleObject(peer, 10000), WAIT_OBJECT_0);
  // Starts at a value the peer never returns, so a code that was not fetched fails the check. The
  // peer's own codes 2 to 7 tell which of its steps failed.
  DWORD code = 99;
  plat::GetExitCode(peer, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(peer);
}

TEST_F(HubObjectTest, UrgentMessagesOvertakeAndTheSixtyFifthIsRefused) {
  com::ComPtr<IHubObj> a = Client(u"queue-a");
  com::ComPtr<IHubObj> b = Client(u"queue-b");
  for (const char16_t* text : {u"one", u"two", u"three"})
    ASSERT_EQ(b->MsgSend(Text(u"queue-a"), Text(text)), S_OK);
  ASSERT_EQ(b->PriorityMsgSend(Text(u"queue-a"), Text(u"urgent"), Priority_High), S_OK);
  LONG result = -1;
  std::vector<std::u16string> order;
  // The urgent message was sent last but comes out first; the three others keep the order they
  // were sent in.
  for (int i = 0; i < 4; ++i) order.push_back(Get(a.Get(), 0, &result));
  EXPECT_EQ(order, (std::vector<std::u16string>{u"queue-b:urgent", u"queue-b:one", u"queue-b:two", u"queue-b:three"}));
  ASSERT_EQ(a->MsgGet(Int(0), &result), S_OK);
  EXPECT_EQ(result, CSE_NotFound);

  // The queue was emptied just above, so exactly 64 messages fit. The 65th is answered with 499,
  // which the sender sees as CSE_Err.
  for (int i = 1; i <= 64; ++i) ASSERT_EQ(b->MsgSend(Text(u"queue-a"), Text(u"m")), S_OK) << i;
  EXPECT_EQ(b->MsgSend(Text(u"queue-a"), Text(u"sixty-fifth")), Code(CSE_Err));
  EXPECT_NE(LastErrorText().find(u"Received 499 failure response"), std::u16string::npos);
  LONG count = 0;
  ASSERT_EQ(a->MsgQueueCount(&count), S_OK);
  EXPECT_EQ(count, 64);
  ASSERT_EQ(a->MsgQueueFlush(), S_OK);
  ASSERT_EQ(a->MsgQueueCount(&count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(HubObjectTest, MessageEventsAndSemaphoreEvents) {
  com::ComPtr<IHubObj> a = Client(u"ev-a", true);
  com::ComPtr<IHubObj> b = Client(u"ev-b");
  Sink sink;
  Advised advised(a.Get(), sink);

  LONG result = 0;
  EXPECT_EQ(a->MsgGet(Int(0), &result), Code(CSE_Illegal));   // events are on
  ASSERT_EQ(b->MsgSend(Text(u"ev-a"), Text(u"x")), S_OK);
  // The test thread has to dispatch its messages for the event to arrive; a plain sleep would not
  // do.
  EXPECT_TRUE(PumpUntil([&] { return !sink.messages.empty(); }, 5000));
  EXPECT_EQ(sink.messages, std::vector<std::u16string>{u"ev-b:x"});

  VARIANT_BOOL acquired = VARIANT_FALSE;
  // The semaphore goes free, held by b, a queued behind it, held by a, free. While a is only
  // queued, a second request is CSE_AlreadySet and a release is CSE_NotOwner. S_OK with acquired
  // false means queued, not failed.
  ASSERT_EQ(b->SemSetNoWait(Text(u"ev-sem"), &acquired), S_OK);
  EXPECT_EQ(acquired, VARIANT_TRUE);
  ASSERT_EQ(a->SemSetNoWait(Text(u"ev-sem"), &acquired), S_OK);
  EXPECT_EQ(acquired, VARIANT_FALSE);
  EXPECT_EQ(a->SemSetNoWait(Text(u"ev-sem"), &acquired), Code(CSE_AlreadySet));
  EXPECT_EQ(a->SemClear(Text(u"ev-sem")), Code(CSE_NotOwner));
  ASSERT_EQ(b->SemClear(Text(u"ev-sem")), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return !sink.semaphores.empty(); }, 5000));
  EXPECT_EQ(sink.semaphores, std::vector<std::u16string>{u"ev-sem"});
  ASSERT_EQ(a->SemClear(Text(u"ev-sem")), S_OK);

  // A queued acquire given up: no event follows the owner's release.
  ASSERT_EQ(b->SemSetNoWait(Text(u"ev-sem2"), &acquired), S_OK);
  ASSERT_EQ(a->SemSetNoWait(Text(u"ev-sem2"), &acquired), S_OK);
  EXPECT_EQ(acquired, VARIANT_FALSE);
  EXPECT_EQ(a->SemAbortWait(Text(u"ev-sem2")), S_OK) << plat::U16ToUtf8(LastErrorText());
  EXPECT_EQ(a->SemAbortWait(Text(u"ev-sem2")), Code(CSE_NotWaiting));
  ASSERT_EQ(b->SemClear(Text(u"ev-sem2")), S_OK);
  // The condition never holds, so this pumps for the full 200 ms and gives an unwanted event time
  // to show up. The size stays 1 from ev-sem.
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(sink.semaphores.size(), 1u);
}

TEST_F(HubObjectTest, BlockingSemaphoreWaitsForTheRelease) {
  com::ComPtr<IHubObj> a = Client(u"blk-a");
  ASSERT_EQ(a->SemSetWait(Text(u"blk")), S_OK);
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    com::ComPtr<IHubObj> b = Client(u"blk-b");
    EXPECT_EQ(b->SemSetWait(Text(u"blk")), S_OK) << plat::U16ToUtf8(LastErrorText());
    got = true;
  });
  // Gives the waiter time to reach its wait. If it is slower than this, got is still false, so a
  // slow machine cannot fail the check.
  Sleep(300);
  EXPECT_FALSE(got);
  ASSERT_EQ(a->SemClear(Text(u"blk")), S_OK);
  waiter.join();
  EXPECT_TRUE(got);
}

TEST_F(HubObjectTest, Variables) {
  com::ComPtr<IHubObj> a = Client(u"var-a");
  ASSERT_EQ(a->VarDim(Text(u"colours"), Int(3)), S_OK);
  // Declaring a variable again with the same size is accepted; another size is refused.
  ASSERT_EQ(a->VarDim(Text(u"colours"), Int(3)), S_OK);
  EXPECT_EQ(a->VarDim(Text(u"colours"), Int(4)), Code(CSE_NotUnique));
  ASSERT_EQ(a->VarSet(Text(u"colours"), Text(u"gr\u00fcn"), Int(2)), S_OK);
  BSTR value = nullptr;
  ASSERT_EQ(a->VarGet(Text(u"colours"), Int(2), &value), S_OK);
  EXPECT_EQ(Take(value), u"gr\u00fcn");
  // Indexes run from 1 to the declared size, so 3 is the last valid one here.
  EXPECT_EQ(a->VarSet(Text(u"colours"), Text(u"x"), Int(4)), Code(CSE_Err));   // beyond the size: 400
  EXPECT_EQ(a->VarGet(Text(u"nothing"), Int(1), &value), Code(CSE_NotFound));

  // Through IDispatch by name, the optional index and count take their defaults.
  com::Variant r;
  com::Variant name = com::Variant::Str(u"single");
  ASSERT_EQ(com::CallByName(a.Get(), u"VarDim", DISPATCH_METHOD, &name, 1, &r), S_OK);
  // In the order of the declaration, name then value, unlike the reversed array IDispatch::Invoke
  // itself takes.
  com::Variant args[2] = {com::Variant::Str(u"single"), com::Variant::Str(u"only")};
  ASSERT_EQ(com::CallByName(a.Get(), u"VarSet", DISPATCH_METHOD, args, 2, &r), S_OK);
  ASSERT_EQ(com::CallByName(a.Get(), u"VarGet", DISPATCH_METHOD, &name, 1, &r), S_OK);
  EXPECT_EQ(r.Text(), u"only");
}

TEST_F(HubObjectTest, EachMemberReportsItsErrors) {
  com::ComPtr<IHubObj> a = Client(u"err-a");
  // Never gets connected: its connection attempts below all fail, so the "not connected" cases
  // hold in any order.
  com::ComPtr<IHubObj> idle = CreateHub();
  // Connected but without a name, so that it can ask for the one a holds and be refused with 409.
  com::ComPtr<IHubObj> other = CreateHub();
  ASSERT_EQ(Connect(other.Get()), S_OK);
  BSTR value = nullptr;
  VARIANT_BOOL flag = VARIANT_FALSE;
  LONG result = 0;
  VARIANT localhost;
  VariantInit(&localhost);
  localhost.vt = VT_BSTR;
  localhost.bstrVal = com::BstrFromU16(u"localhost");
  // One refused call with the bare code it reports and a part of its error text. The message limit
  // counts name and text together: "n" and 4096 characters make the 4097 in the text.
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    int code;
    const char16_t* text;
  } cases[] = {
      {"message to nobody", [&] { return a->MsgSend(Text(u"nobody"), Text(u"x")); }, CSE_NotFound, u"Received 404"},
      {"empty message", [&] { return a->MsgSend(Text(u"err-b"), Text(u"")); }, CSE_BadPar, u"Cannot send an empty message"},
      {"name and text of 4097", [&] { return a->MsgSend(Text(u"n"), Text(std::u16string(4096, u'x'))); }, CSE_BadPar,
       u"Message too long (4097)"},
      {"a name with a blank", [&] { return a->SetName(Text(u"two words")); }, CSE_BadPar, u"contains invalid characters"},
      {"a name with '@'", [&] { return a->SetName(Text(u"a@b")); }, CSE_BadPar, u"contains invalid characters"},
      {"a name too long", [&] { return a->SetName(Text(std::u16string(1281, u'n'))); }, CSE_BadPar, u"Name too large"},
      {"a name someone holds", [&] { return other->SetName(Text(u"err-a")); }, CSE_NotUnique, u"received 409 failure"},
      {"index 0", [&] { return a->VarGet(Text(u"v"), Int(0), &value); }, CSE_BadPar, u"Invalid Variable Index 0"},
      {"no values", [&] { return a->VarDim(Text(u"v"), Int(0)); }, CSE_BadPar, u"Invalid Number of Values 0"},
      {"optional argument not a number", [&] { return a->VarDim(Text(u"v"), localhost); }, CSE_OPTTYPE,
       u"not a integer"},
      {"release without owning", [&] { return a->SemClear(Text(u"never-held")); }, CSE_NotFound, u"Received 404"},
      {"abort without a queued acquire", [&] { return a->SemAbortWait(Text(u"s")); }, CSE_NotWaiting,
       u"No outstanding SemSetNoWait request"},
      {"blocking wait with events on", [&] {
         // Events are on for this one call only; left on, the MsgGet calls that follow would be
         // refused for the wrong reason.
         a->put_MsgEventsEnabled(VARIANT_TRUE);
         HRESULT hr = a->SemSetWait(Text(u"s"));
         a->put_MsgEventsEnabled(VARIANT_FALSE);
         return hr;
       }, CSE_Illegal, u"cannot be invoked when Message Events are enabled"},
      {"negative time-out", [&] { return a->MsgGet(Int(-1), &result); }, CSE_BadPar, u"Invalid timeout parameter"},
      {"not connected: send", [&] { return idle->MsgSend(Text(u"err-a"), Text(u"x")); }, CSE_NoInit, u"not connected"},
      {"not connected: get", [&] { return idle->MsgGet(Int(0), &result); }, CSE_NoInit, u"Not Connected"},
      {"not connected: semaphore", [&] { return idle->SemSetNoWait(Text(u"s"), &flag); }, CSE_NoInit, u"No Connection"},
      {"a host name", [&] { return idle->HubServerConnect(localhost, Int(port_)); }, CSE_BadPar,
       u"Invalid Server IP Address"},
      {"a port too large", [&] { return idle->HubServerConnect(Missing(), Int(70000)); }, CSE_BadPar, u"Invalid Server IP Port"},
      {"nobody listening", [&] { return idle->HubServerConnect(Missing(), Int(FreePort())); }, CSE_Err, u"refused"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), Code(c.code)) << c.what;
    // Read straight after the call, since the error information belongs to the thread and the next
    // call may replace it.
    EXPECT_NE(LastErrorText().find(c.text), std::u16string::npos) << c.what;
  }
  VariantClear(&localhost);
  // Nothing was sent for the refused names: the registered one is unchanged.
  EXPECT_EQ(a->MsgSend(Text(u"err-a"), Text(u"to myself")), S_OK);
  EXPECT_EQ(Get(a.Get(), 0, &result), u"err-a:to myself");
}

TEST_F(HubObjectTest, InstanceCountKeepAliveAndReset) {
  com::ComPtr<IHubObj> a = Client(u"count-a");
  com::ComPtr<IHubObj> b = CreateHub();
  ASSERT_EQ(Connect(b.Get()), S_OK);
  LONG count = 0;
  ASSERT_EQ(b->GetInstanceCount(&count), S_OK);
  // An object counts once connected, even without a name as b is; the server object has no client
  // connection of its own.
  EXPECT_EQ(count, 2);   // the two connections of this test
  DWORD keepAlive = 0;
  ASSERT_TRUE(plat::RegGetDword(HKEY_CURRENT_USER, "Software\\Halvern\\Velim\\NetworkHub", "KeepAliveTime", keepAlive));
  EXPECT_EQ(keepAlive, 90000u);

  ASSERT_EQ(a->Reset(), S_OK);
  // After Reset the object reports the same error as one that was never connected.
  EXPECT_EQ(a->MsgSend(Text(u"count-a"), Text(u"x")), Code(CSE_NoInit));
  // Client() expects SetName to succeed, which a name still held would turn into CSE_NotUnique.
  com::ComPtr<IHubObj> again = Client(u"count-a");   // the name is free again
  EXPECT_TRUE(again);
}

TEST_F(HubObjectTest, LosingTheServerFiresConnectionLostOnce) {
  com::ComPtr<IHubObj> a = Client(u"lost-a");
  Sink sink;
  Advised advised(a.Get(), sink);
  VARIANT on;
  VariantInit(&on);
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  // The loss is reported as an event only on request, so this comes before the server stops.
  ASSERT_EQ(a->HubServerConnectionEvents(on), S_OK);
  ASSERT_EQ(server_->StopHubServer(), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return sink.lost > 0; }, 5000));
  // Pumps on after the first event, so that a second one would be counted.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(sink.lost, 1);
  EXPECT_EQ(a->MsgSend(Text(u"lost-a"), Text(u"x")), Code(CSE_NoInit));
  // Variables and semaphores outlive the server.
  ASSERT_EQ(server_->StartHubServer(Int(port_)), S_OK);
}

}  // namespace
