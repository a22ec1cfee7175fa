// The traced proxies of the recognition client's engine and dispatcher, and
// the notification adapter's dispatch by notification type.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dynlib.h"

#include "recording_dispatcher.h"
#include "recording_rcengine.h"
#include "vendorapi/dispatcher_proxy.h"
#include "vendorapi/notifiable_adapter.h"
#include "vendorapi/rcengine_proxy.h"
#include "vendorapi_support.h"

namespace {

using vapitest::Fill;
using vapitest::Hex;
using vapitest::Take;

// Checks that the RCEngine and Dispatcher proxies trace and forward calls, and that
// VelimNotifiableAdapter picks a handler by notification type. The fixture makes the factory fakes
// hand out its own recording objects, so a proxy built in a test forwards into them. A typical
// test sets results on the fakes, turns trace flags on, makes the calls, turns the flags off and
// compares the exact text that Take() returns. The last two tests work as a pair: one runs in a
// child process and prints key=value lines, the other starts that child and checks the values.
class Proxies : public vapitest::VendorTest {
 protected:
  void SetUp() override {
    VendorTest::SetUp();
    // The factories return the addresses of these members, which outlive the proxies because a
    // test body's locals are destroyed before its fixture.
    vapitest::FakeReturns("NewRCEngineNIA", &engine);
    vapitest::FakeReturns("NewDispatcherNIA", &dispatcher);
  }
  RecordingRCEngineInterface engine;
  RecordingDispatcherInterface dispatcher;
  NuanceStatus status = 0;
};

TEST_F(Proxies, EngineLifeWritesItsOwnLinesAroundTheFactoryLines) {
  VelimNotifiableAdapter sink;
  SetDialogicAPILog(LOG_EXIT | LOG_ONENTRY);
  // Built on the heap so that the destructor's lines are written while the flags are still on and
  // before the trace is taken.
  auto* proxy = new RCEngine(nullptr, nullptr, &sink, &status);
  delete proxy;
  SetDialogicAPILog(0);
  // The proxy's own line comes before the factory wrapper's in both construction and destruction.
  // The last factory argument appears as 0x0 although the pointer is not null: the trace shows the
  // status value, which is 0 here.
  EXPECT_EQ(Take(), Fill("@O RCEngine::RCEngine ON ENTRY\n"
                         "@O NewRCEngineNIA(0x0000000000000000, 0x0000000000000000, 0x{sink}, 0x0) ON ENTRY\n"
                         "@D NewRCEngineNIA(0x0000000000000000, 0x0000000000000000, 0x{sink}, 0x0)=0x{engine}\n"
                         "@O RCEngine::~RCEngine ON ENTRY\n"
                         "@O DeleteRCEngineNIA(0x{engine}) ON ENTRY\n"
                         "@D DeleteRCEngineNIA(0x{engine})=void\n",
                         {{"sink", Hex(&sink)}, {"engine", Hex(&engine)}}));
  // The fake's record shows the status address itself, which proves that the caller's own pointer
  // went through. A null pointer is 0x0 here but sixteen zeros in the trace.
  EXPECT_EQ(std::string(vfake_calls()),
            Fill("NewRCEngineNIA(0x0, 0x0, 0x{sink}, 0x{status})\nDeleteRCEngineNIA(0x{engine})\n",
                 {{"sink", vapitest::LowerHex(&sink)},
                  {"status", vapitest::LowerHex(&status)},
                  {"engine", vapitest::LowerHex(&engine)}}));
}

// Each call gives one entry line with entry lines on and none without; no
// result line; arguments and results pass unchanged, each overload reaching
// its own.
TEST_F(Proxies, EngineMethodsForwardWithOneEntryLine) {
  RCEngine proxy(nullptr, nullptr, nullptr, &status);
  // Resetting after the construction keeps the factory call out of the record. The results are set
  // after the reset so that it cannot undo them.
  vfake_reset();
  vfake_set_result("RCEngine::GetUniqueID", 41);
  vfake_set_result("RCEngine::RecognizeUtterance", NUANCE_NOT_FOUND);
  const char* prompts[] = {"welcome.wav", nullptr};
  const char* pruning = "rec.Pruning";
  // The first round also turns result lines and structure dumps on, to show that these methods
  // write neither. The second leaves entry lines off and expects an empty trace.
  for (int flags : {LOG_EXIT | LOG_ONENTRY | LOG_STRUCTS, LOG_EXIT}) {
    SCOPED_TRACE(flags);
    SetDialogicAPILog(flags);
    EXPECT_EQ(proxy.GetUniqueID(), 41u);
    EXPECT_EQ(proxy.RecognizeUtterance(".Digits", 41), NUANCE_NOT_FOUND);
    // The argument types choose the overloads: double, int, then string. All three write the same
    // trace line, so only the fake's record can tell them apart.
    proxy.SetParameter(pruning, 2.5, 42);
    proxy.SetParameter(pruning, 3, 43);
    proxy.SetParameter("client.Prompt", "beep", 44);
    proxy.PlayPrompts(prompts, 45);
    proxy.Abort(0);
    SetDialogicAPILog(0);
    const std::string lines = flags & LOG_ONENTRY ? "@O RCEngine::GetUniqueID ON ENTRY\n"
                                                    "@O RCEngine::RecognizeUtterance ON ENTRY\n"
                                                    "@O RCEngine::SetParameter ON ENTRY\n"
                                                    "@O RCEngine::SetParameter ON ENTRY\n"
                                                    "@O RCEngine::SetParameter ON ENTRY\n"
                                                    "@O RCEngine::PlayPrompts ON ENTRY\n"
                                                    "@O RCEngine::Abort ON ENTRY\n"
                                                  : "";
    EXPECT_EQ(Take(), lines);
  }
  // The record holds the calls of both rounds, since nothing resets it inside the loop; each
  // search needs just one match.
  const std::string calls = vfake_calls();
  EXPECT_NE(calls.find("RCEngine::SetParameter(0x" + vapitest::LowerHex(pruning) + ", 2.5, 42)"), std::string::npos)
      << calls;
  EXPECT_NE(calls.find("RCEngine::SetParameter(0x" + vapitest::LowerHex(pruning) + ", 3, 43)"), std::string::npos)
      << calls;
  // The array is compared by address, so a proxy that copied the prompts would fail here.
  EXPECT_NE(calls.find("RCEngine::PlayPrompts(0x" + vapitest::LowerHex(prompts) + ", 45)"), std::string::npos) << calls;
  EXPECT_NE(calls.find("RCEngine::Abort(0)"), std::string::npos) << calls;
}

// Without an object (the library gave none) a method answers a failure.
TEST_F(Proxies, MethodsWithoutAnObjectFail) {
  // A result of 0 replaces the object address given in SetUp, so both factories return null and
  // the proxies hold no object.
  vfake_set_result("NewRCEngineNIA", 0);
  vfake_set_result("NewDispatcherNIA", 0);
  RCEngine engineProxy(nullptr, nullptr, nullptr, &status);
  Dispatcher dispatcherProxy(nullptr, &status);
  // The failure value depends on the method's return type and meaning: NUANCE_ERROR for this
  // status, -1 for the format and the entry number, 0 for the unique ID, false or null for the
  // others.
  EXPECT_EQ(engineProxy.RecognizeUtterance(".Digits", 1), NUANCE_ERROR);
  EXPECT_EQ(engineProxy.GetAudioFormat(), -1);
  EXPECT_EQ(engineProxy.GetUniqueID(), 0u);
  EXPECT_FALSE(engineProxy.IsConnected());
  EXPECT_EQ(dispatcherProxy.AddEntry(3, nullptr, nullptr, "x"), -1);
  EXPECT_EQ(dispatcherProxy.GetEntryDescription(1), nullptr);
  // There is no result to compare; the check is that the call returns at all.
  dispatcherProxy.Dispatch();
}

// The action below captures nothing, so it shares its state with the test through these globals.
// They are atomic because the dispatching thread and the test thread both use them.
std::atomic<bool> g_dispatching{false};
std::atomic<bool> g_stop{false};

// Dispatch writes its entry line at the start and its "=void" line only when
// it returns, with result lines on.
TEST_F(Proxies, DispatchLinesAroundTheLoop) {
  Dispatcher proxy(nullptr, &status);
  g_dispatching = false;
  g_stop = false;
  // Holds Dispatch inside the fake until the test lets it go, as a real dispatch loop would block.
  vfake_set_action("Dispatcher::Dispatch", [](const uint64_t*, int) {
    g_dispatching = true;
    while (!g_stop) std::this_thread::yield();
  });
  vfake_set_result("Dispatcher::IsDispatching", 1);
  SetDialogicAPILog(LOG_EXIT | LOG_ONENTRY);
  // The wait that follows ensures Dispatch has passed its entry line and reached the fake, which
  // fixes the order of the two lines expected below.
  std::thread loop([&] { proxy.Dispatch(); });
  while (!g_dispatching) std::this_thread::yield();
  EXPECT_TRUE(proxy.IsDispatching());
  EXPECT_EQ(Take(), "@O Dispatcher::Dispatch ON ENTRY\n@O Dispatcher::IsDispatching ON ENTRY\n");
  g_stop = true;
  // The result line is written on the other thread as Dispatch returns, so the trace may be read
  // only after the join.
  loop.join();
  EXPECT_EQ(Take(), "@D Dispatcher::Dispatch=void\n");
  SetDialogicAPILog(LOG_ONENTRY);
  // With the stop flag set, the same action returns at once; otherwise this call would block the
  // test's own thread for good.
  g_stop = true;
  proxy.Dispatch();
  SetDialogicAPILog(0);
  EXPECT_EQ(Take(), "@O Dispatcher::Dispatch ON ENTRY\n") << "no result line with result lines off";
}

// A notification of a given type, number and name.
class TestNotification : public Notification {
 public:
  // Keeps the name pointer without copying the text, so the string must outlive the notification.
  // The callers here pass literals.
  TestNotification(int type, int number, const char* name) : m_type(type), m_number(number), m_name(name) {}
  int GetType() const override { return m_type; }
  int GetNumber() const override { return m_number; }
  const char* GetName() const override { return m_name; }
  unsigned GetID() const override { return 0; }
  NuanceStatus GetStatus() const override { return NUANCE_OK; }
  bool GetSuccess() const override { return true; }
  int GetRequestType() const override { return 0; }
  const char* GetRequestName() const override { return ""; }
  const RecResult* GetRecResult() const override { return nullptr; }
  const char* GetParameterName() const override { return ""; }
  const char* GetValueTypeName() const override { return ""; }
  int GetIntValue() const override { return 0; }
  double GetFloatValue() const override { return 0; }
  const char* GetStringValue() const override { return ""; }

 private:
  int m_type, m_number;
  const char* m_name;
};

// Records which of its handlers a notification reached.
class RecordingAdapter : public VelimNotifiableAdapter {
 public:
  // Handlers append rather than assign, so a notification that reached two of them would show both
  // names and fail the comparison.
  std::string reached;
#define VELIM_RECORD_HANDLER(name, first, last) \
  void name(const Notification&) override { reached += #name; }
  // Expands to one override for each row of the handler list, so a handler added to the list is
  // recorded without a change here.
  VELIM_NOTIFICATION_HANDLERS(VELIM_RECORD_HANDLER)
#undef VELIM_RECORD_HANDLER
};

// The handler each type must reach; empty for the dropped types.
std::string ExpectedHandler(int type) {
  // The tests run in order and the first match wins: 16 gives HandleAcknowledgment, 17 falls
  // through to HandleType17, 61 and 65 give the empty string.
  if (type >= 0 && type <= 16) return "HandleAcknowledgment";
  if (type == 27) return "HandleRecordingStopped";
  if (type == 29) return "HandleRecognitionStopped";
  if (type == 57 || type == 58 || type == 61 || type < 0 || type > 64) return "";
  return "HandleType" + std::to_string(type);
}

using Adapter = vapitest::VendorTest;

TEST_F(Adapter, EveryTypeReachesItsHandler) {
  RecordingAdapter adapter;
  adapter.SetName("chan1");
  // Runs one past each end of the range 0 to 64, so that types out of range are seen to be
  // dropped.
  for (int type = -1; type <= 65; ++type) {
    SCOPED_TRACE(type);
    adapter.reached.clear();
    SetDialogicAPILog(LOG_ONENTRY);
    // The trace shows the number, not the type: type 27 is sent with number 127 and must be logged
    // as 127. Process returns 0 for dropped types too.
    EXPECT_EQ(adapter.Process(TestNotification(type, 100 + type, "Note")), 0);
    SetDialogicAPILog(0);
    EXPECT_EQ(adapter.reached, ExpectedHandler(type));
    EXPECT_EQ(Take(), "@O [chan1] NotifiableAdapter::Process(" + std::to_string(100 + type) + ", Note) ON ENTRY\n");
  }
}

// The adapter's own handlers report that nothing handles the notification.
TEST_F(Adapter, UnhandledNotificationsWithAndWithoutEntryLines) {
  VelimNotifiableAdapter adapter;
  adapter.SetName("chan2");
  struct Case {
    int type;
    int flags;
    const char* lines;
  } cases[] = {
      {16, LOG_ONENTRY,
       "@O [chan2] NotifiableAdapter::Process(7, Ack) ON ENTRY\n"
       "@O [chan2] NotifiableAdapter::Process(7, Ack). No Handler ON ENTRY\n"},
      {37, LOG_ONENTRY,
       "@O [chan2] NotifiableAdapter::Process(7, Ack) ON ENTRY\n"
       "@O [chan2] NotifiableAdapter::Process(7, Ack). No Handler ON ENTRY\n"},
      {61, LOG_ONENTRY, "@O [chan2] NotifiableAdapter::Process(7, Ack) ON ENTRY\n"},
      {16, LOG_EXIT | LOG_STRUCTS, ""},
  };
  // Types 16 and 37 reach a handler of the base class, which adds the second line. Type 61 is
  // dropped before any handler, so it has only the entry line. The last case shows that both lines
  // depend on LOG_ONENTRY.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetDialogicAPILog(c.flags);
    EXPECT_EQ(adapter.Process(TestNotification(c.type, 7, "Ack")), 0);
    SetDialogicAPILog(0);
    EXPECT_EQ(Take(), c.lines);
  }
}

TEST(AdapterName, CutToThirtyOneCharacters) {
  VelimNotifiableAdapter adapter;
  EXPECT_STREQ(adapter.GetName(), "");
  adapter.SetName("0123456789012345678901234567890123456789");
  // Of the 40 characters given, indexes 0 to 30 remain, so the name ends in the 0 at index 30.
  EXPECT_STREQ(adapter.GetName(), "0123456789012345678901234567890");
  adapter.SetName(nullptr);
  EXPECT_STREQ(adapter.GetName(), "");
  EXPECT_EQ(adapter.SetValue(12), 12);
  EXPECT_EQ(adapter.GetValue(), 12);
}

}  // namespace

namespace {

// A speech channel in small: records the end of each recognition.
class Channel : public VelimNotifiableAdapter {
 public:
  void HandleType62(const Notification& n) override { Note("init", n); }
  void HandleRecognitionStopped(const Notification& n) override {
    char text[64] = "";
    // Without a result object the text stays empty and the event is just "stopped", the status and
    // a trailing space.
    if (n.GetRecResult()) VAPI_WRAPPER(RecResultString)(n.GetRecResult(), 0, text, sizeof text);
    Note(std::string("stopped ") + std::to_string(n.GetStatus()) + " " + text, n);
  }
  // Returns the oldest event that starts with the prefix, or an empty string after ten seconds.
  // Events are not removed, so a second call with the same prefix finds the same one.
  std::string Wait(const std::string& prefix) {
    std::unique_lock guard(m_lock);
    std::string found;
    // The condition is tested under the lock before any waiting, so an event recorded before this
    // call is still found.
    m_changed.wait_for(guard, std::chrono::seconds(10), [&] {
      for (const std::string& e : m_events)
        if (e.rfind(prefix, 0) == 0) return !(found = e).empty();
      return false;
    });
    return found;
  }

 private:
  void Note(const std::string& what, const Notification&) {
    // Handlers run on the dispatching thread while Wait runs on the test's thread, so the list is
    // changed only under the lock.
    std::lock_guard guard(m_lock);
    m_events.push_back(what);
    m_changed.notify_all();
  }
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
};

// The simulated client behind the traced wrappers and proxies: the library
// calls the dispatcher proxy it was given, its notifications reach the
// adapter's handlers on the dispatching thread.
TEST(Child, RecognitionThroughTheProxies) {
  VAPI_CHILD_ONLY();
  using SayFn = void (*)(const char*, const char*, int, const char*);
  // Stays null unless the binding fills it, in which case the simulated speech below is skipped.
  SayFn say = nullptr;
  BindProc(LoadLibrary("speechsim.dll"), "SpeechSimSay", say);
  const char* args[] = {"audio.Device=chanE"};
  int argc = 1;
  SetDialogicAPILog(LOG_EXIT | LOG_ONENTRY);
  NuanceConfig* config = VAPI_WRAPPER(NuanceConfigBuildSimple)(&argc, args);
  // Starts as an error so that a printed 0 shows the factory wrote it.
  NuanceStatus status = NUANCE_ERROR;
  Dispatcher dispatcher(config, &status);
  std::printf("dispatcher=%d\n", status);
  // The loop must be running before the engine is created, because the initialisation notification
  // awaited below is delivered on this thread.
  std::thread loop([&] { dispatcher.Dispatch(); });
  Channel channel;
  channel.SetName("chanE");
  auto* engine = new RCEngine(config, &dispatcher, &channel, &status);
  std::printf("engine=%d\ninit=%s\n", status, channel.Wait("init").c_str());
  if (say) say("chanE", "check balance", 75, nullptr);
  engine->RecognizeUtterance(".Banking", 9);
  std::printf("result=%s\n", channel.Wait("stopped").c_str());
  // The order matters: the engine goes while the loop still runs and before its channel, Return
  // then ends the loop, the join lets the dispatcher be destroyed with no thread inside it, and
  // the configuration is freed once the loop has ended.
  delete engine;
  dispatcher.Return();
  loop.join();
  VAPI_WRAPPER(NuanceConfigFree)(config);
  SetDialogicAPILog(0);
  // The trace is put on one line, with a bar ending each entry, so that it fits the key=value
  // output.
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

TEST(NuanceEndToEnd, RecognitionThroughTheProxies) {
  vapitest::ChildRun run =
      vapitest::RunChild("Child.RecognitionThroughTheProxies", vapitest::EnvOr("QEL_BUILD_DIR", "") + "/lib/qel");
  // Stops here if the child failed, since the values below would then mean nothing.
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(vapitest::Value(run.out, "dispatcher"), "0");
  EXPECT_EQ(vapitest::Value(run.out, "engine"), "0");
  EXPECT_EQ(vapitest::Value(run.out, "init"), "init");
  EXPECT_EQ(vapitest::Value(run.out, "result"), "stopped 0 check balance");
  const std::string trace = vapitest::Value(run.out, "trace");
  // Each line must appear exactly once. The AddEntry and RemoveEntry lines come from no call in
  // the child test itself; they show the library calling back into the dispatcher proxy.
  for (const char* line : {"@O Dispatcher::AddEntry ON ENTRY|", "@O RCEngine::RCEngine ON ENTRY|",
                           "@O RCEngine::RecognizeUtterance ON ENTRY|", "@O Dispatcher::RemoveEntry ON ENTRY|",
                           "@O [chanE] NotifiableAdapter::Process(1, InitializationCompleted) ON ENTRY|",
                           "@D Dispatcher::Dispatch=void|"})
    EXPECT_EQ(vapitest::Count(trace, line), 1) << line << "\n" << trace;
  // A No Handler line contains this text too, so six notifications and four such lines make 10.
  EXPECT_EQ(vapitest::Count(trace, "NotifiableAdapter::Process("), 10)
      << "initialisation and five answers, four of them with their No Handler line: " << trace;
  EXPECT_EQ(vapitest::Count(trace, ". No Handler ON ENTRY|"), 4)
      << "acknowledgment, start of speech, recording stopped and result have no handler here: " << trace;
}

}  // namespace
