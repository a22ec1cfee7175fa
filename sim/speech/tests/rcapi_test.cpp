// The simulated recognition client: configurations, engines answering their
// requests through the dispatcher, results of the utterances the scenario
// says, their interpretations and text results.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "speech/rcapi.h"
#include "speech/speech_scenario.h"
#include "testing/waits.h"

// The library's exports under the names it gives them.
#define PW(name) name##PublicWrapper
extern "C" {
// Taking each type from the header's plain name keeps the wrapper's signature equal to the
// declared one, and the C linkage makes the linker look for the unmangled name.
decltype(NuanceConfigBuildSimple) PW(NuanceConfigBuildSimple);
decltype(NuanceConfigGetStringParameter) PW(NuanceConfigGetStringParameter);
decltype(NuanceConfigGetIntParameter) PW(NuanceConfigGetIntParameter);
decltype(NuanceConfigFree) PW(NuanceConfigFree);
decltype(NuanceStatusMessage) PW(NuanceStatusMessage);
decltype(RecResultNew) PW(RecResultNew);
decltype(RecResultDelete) PW(RecResultDelete);
decltype(RecResultCopy) PW(RecResultCopy);
decltype(RecResultNumAnswers) PW(RecResultNumAnswers);
decltype(RecResultString) PW(RecResultString);
decltype(RecResultOverallConfidence) PW(RecResultOverallConfidence);
decltype(RecResultNumWords) PW(RecResultNumWords);
decltype(RecResultNLResult) PW(RecResultNLResult);
decltype(RecResultGetTextResult) PW(RecResultGetTextResult);
decltype(RecResultFormatTextResult) PW(RecResultFormatTextResult);
decltype(CheckTextResultFormat) PW(CheckTextResultFormat);
decltype(RecResultGetType) PW(RecResultGetType);
decltype(RecResultNewWithTextResult) PW(RecResultNewWithTextResult);
decltype(NLInitializeResult) PW(NLInitializeResult);
decltype(NLFreeResult) PW(NLFreeResult);
decltype(NLNewValue) PW(NLNewValue);
decltype(NLFreeValue) PW(NLFreeValue);
decltype(NLGetNumberOfFilledSlots) PW(NLGetNumberOfFilledSlots);
decltype(NLGetIthSlotNameAndType) PW(NLGetIthSlotNameAndType);
decltype(NLGetSlotValue) PW(NLGetSlotValue);
decltype(NLGetIntFromValue) PW(NLGetIntFromValue);
decltype(NLGetStringFromValue) PW(NLGetStringFromValue);
decltype(NLGetIthFeatureNameAndType) PW(NLGetIthFeatureNameAndType);
decltype(NLGetFeatureValue) PW(NLGetFeatureValue);
decltype(NLGetFeatureValueAsString) PW(NLGetFeatureValueAsString);
decltype(NLGetIthValueAndTypeInList) PW(NLGetIthValueAndTypeInList);
}

namespace {

using namespace std::chrono_literals;

// Takes the vector by value because the library wants a changeable count and pointer array. The
// caller owns the configuration and frees it; arguments that can't be read give null.
NuanceConfig* Config(std::vector<const char*> args) {
  int argc = static_cast<int>(args.size());
  return PW(NuanceConfigBuildSimple)(&argc, args.data());
}

TEST(RcapiSim, ConfigurationsFromArguments) {
  // Two spellings are mixed on purpose: "name=value" in one argument, and "-name" followed by its
  // value in the next. The second is stored without its dash, so it is looked up as "package".
  NuanceConfig* config = Config({"audio.Device=chan1", "-package", "/opt/pkg", "client.NoSpeechTimeoutSecs=3"});
  ASSERT_NE(config, nullptr);
  char buffer[16];
  EXPECT_EQ(PW(NuanceConfigGetStringParameter)(config, "audio.Device", buffer, sizeof buffer), NUANCE_OK);
  EXPECT_STREQ(buffer, "chan1");
  EXPECT_EQ(PW(NuanceConfigGetStringParameter)(config, "package", buffer, sizeof buffer), NUANCE_OK);
  EXPECT_STREQ(buffer, "/opt/pkg");
  // "chan1" takes 6 bytes with its terminator, so 5 are one too few.
  EXPECT_EQ(PW(NuanceConfigGetStringParameter)(config, "audio.Device", buffer, 5), NUANCE_BUFFER_TOO_SMALL);
  EXPECT_EQ(PW(NuanceConfigGetStringParameter)(config, "absent", buffer, sizeof buffer), NUANCE_NOT_FOUND);
  int seconds = 0;
  EXPECT_EQ(PW(NuanceConfigGetIntParameter)(config, "client.NoSpeechTimeoutSecs", &seconds), NUANCE_OK);
  EXPECT_EQ(seconds, 3);
  // The parameter exists but "chan1" is no number, which is reported differently from an absent
  // name.
  EXPECT_EQ(PW(NuanceConfigGetIntParameter)(config, "audio.Device", &seconds), NUANCE_WRONG_TYPE);
  PW(NuanceConfigFree)(config);
  // Null comes back, so there is nothing to free.
  EXPECT_EQ(Config({"no-equals-sign"}), nullptr);
  EXPECT_STREQ(NuanceStatusToString(NUANCE_BUFFER_TOO_SMALL), "NUANCE_BUFFER_TOO_SMALL");
  EXPECT_EQ(NuanceStatusToString(999), nullptr);
  EXPECT_STREQ(PW(NuanceStatusMessage)(NUANCE_NO_MORE_ITEMS), "No more items");
}

// What the sink received, kept as copies.
struct Received {
  int type;
  // The number the test gave its request, by which the notifications of one request are told from
  // those of another.
  unsigned id;
  NuanceStatus status;
  bool success;
  int requestType;
  std::string valueType, value;
  RecResult* result = nullptr;  // a copy, owned by the test's sink
};

// Collects notifications for a test to wait on. Process runs on the dispatcher's thread while the
// test thread waits, so the lock guards the list. Entries are kept until the sink dies, and the
// Received values handed out share the sink's result pointers: they must not be deleted by a test
// or used after the sink is gone.
class Sink : public Notifiable {
 public:
  // The engine must be deleted and the dispatcher's thread joined before this runs, so that no
  // notification arrives while the results are being freed.
  ~Sink() override {
    for (Received& r : m_received)
      if (r.result) PW(RecResultDelete)(r.result);
  }
  int Process(const Notification& n) override {
    Received r{n.GetType(), n.GetID(), n.GetStatus(), n.GetSuccess(), n.GetRequestType(), n.GetValueTypeName(),
               n.GetStringValue()};
    // Many notifications carry no result. Where there is one, it is copied into an object of the
    // sink's own, which stays readable after this call returns.
    if (n.GetRecResult()) {
      r.result = PW(RecResultNew)();
      PW(RecResultCopy)(n.GetRecResult(), r.result);
    }
    // The copying is done before the lock is taken; just the append and the wake-up need it.
    std::lock_guard guard(m_lock);
    m_received.push_back(r);
    m_changed.notify_all();
    return 0;
  }
  // The first notification of 'type' (and 'id' when not 0), waiting for it.
  Received Wait(int type, unsigned id = 0) {
    // The search starts from the oldest entry each time, so a notification that came before the
    // call is found too. Nothing is removed: a second wait for the same type and id gives the same
    // entry again.
    std::unique_lock guard(m_lock);
    // Points into the vector, which may move when it grows. That is why the entry is copied out
    // below while the lock is still held.
    const Received* found = nullptr;
    m_changed.wait_for(guard, 10s, [&] {
      for (const Received& r : m_received)
        if (r.type == type && (id == 0 || r.id == id)) return (found = &r) != nullptr;
      return false;
    });
    // After 10 s without a match the test gets type and status -1 and no result, so its
    // comparisons fail instead of the test hanging.
    return found ? *found : Received{-1, 0, -1, false, 0, "", ""};
  }
  // Gives the types in order of arrival. It doesn't wait, so call it after Wait has seen the last
  // notification of the request.
  std::vector<int> Types(unsigned id) {
    std::lock_guard guard(m_lock);
    std::vector<int> types;
    for (const Received& r : m_received)
      if (r.id == id) types.push_back(r.type);
    return types;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Received> m_received;
};

// A dispatcher running on its own thread and one engine on channel "chan1".
class EngineTest : public ::testing::Test {
 protected:
  // The order counts: the dispatcher's loop must be running before the engine is made, because the
  // engine reports that it is ready through it. Waiting for that report means each test starts
  // with a usable engine.
  void SetUp() override {
    SpeechSimClear();
    config = Config(Arguments());
    NuanceStatus status = NUANCE_ERROR;
    dispatcher = NewDispatcherNIA(config, &status);
    ASSERT_EQ(status, NUANCE_OK);
    loop = std::thread([this] { dispatcher->Dispatch(); });
    engine = NewRCEngineNIA(config, dispatcher, &sink, &status);
    ASSERT_EQ(status, NUANCE_OK);
    ASSERT_EQ(sink.Wait(NT_INITIALIZATION_COMPLETED).status, NUANCE_OK);
  }
  virtual std::vector<const char*> Arguments() {
    // The 0.3 s limit keeps the tests of silence short. With the threshold of 30 an utterance of
    // confidence 20 is rejected and one of 80 is accepted.
    return {"audio.Device=chan1", "client.NoSpeechTimeoutSecs=0.3", "rec.ConfidenceRejectionThreshold=30"};
  }
  // Takes things down from the user to the used: the engine first, while its dispatcher still
  // runs, then the loop is told to return and joined, and after that the dispatcher and the
  // configuration can go. Joining without Return would wait for ever.
  void TearDown() override {
    DeleteRCEngineNIA(engine);
    dispatcher->Return();
    loop.join();
    DeleteDispatcherNIA(dispatcher);
    PW(NuanceConfigFree)(config);
    SpeechSimClear();
  }
  NuanceConfig* config = nullptr;
  DispatcherInterface* dispatcher = nullptr;
  RCEngineInterface* engine = nullptr;
  Sink sink;
  std::thread loop;
};

TEST_F(EngineTest, UtteranceBecomesTheResult) {
  // The last argument is the interpretation: "digits" becomes an integer slot, and the braces make
  // "caller" a structure whose quoted name may hold a space.
  SpeechSimSay("chan1", "one two three", 80, "digits=123 caller={name=\"Ann Lee\" age=42}");
  const unsigned id = engine->GetUniqueID();
  EXPECT_EQ(engine->RecognizeUtterance(".Digits", id), NUANCE_OK);
  // This is the last notification of a recognition, so once it is here the whole sequence can be
  // compared below.
  const Received stopped = sink.Wait(NT_RECOGNITION_STOPPED, id);
  EXPECT_EQ(stopped.status, NUANCE_OK);
  EXPECT_TRUE(stopped.success);
  EXPECT_EQ(sink.Types(id), (std::vector<int>{NT_ACKNOWLEDGMENT, NT_START_OF_SPEECH, NT_RECORDING_STOPPED,
                                              NT_REC_RESULT, NT_RECOGNITION_STOPPED}));
  EXPECT_EQ(sink.Wait(NT_ACKNOWLEDGMENT, id).requestType, NR_RECOGNIZE_UTTERANCE);
  ASSERT_NE(stopped.result, nullptr);
  int n = 0;
  EXPECT_EQ(PW(RecResultNumAnswers)(stopped.result, &n), NUANCE_OK);
  EXPECT_EQ(n, 1);
  char text[64];
  EXPECT_EQ(PW(RecResultString)(stopped.result, 0, text, sizeof text), NUANCE_OK);
  EXPECT_STREQ(text, "one two three");
  EXPECT_EQ(PW(RecResultOverallConfidence)(stopped.result, 0, &n), NUANCE_OK);
  EXPECT_EQ(n, 80);
  EXPECT_EQ(PW(RecResultNumWords)(stopped.result, 0, &n), NUANCE_OK);
  EXPECT_EQ(n, 3);
  // Answers count from 0 and there is one, so index 1 is the first that doesn't exist.
  EXPECT_EQ(PW(RecResultString)(stopped.result, 1, text, sizeof text), NUANCE_ARGUMENT_OUT_OF_RANGE);

  // The interpretation: an integer slot and a structure of a string and an integer.
  NuanceStatus status;
  // The test allocates the interpretation and the values, the library calls fill them, and each is
  // freed at the end.
  NLResult* nl = PW(NLInitializeResult)(&status);
  NLValue* value = PW(NLNewValue)(&status);
  NLValue* feature = PW(NLNewValue)(&status);
  ASSERT_EQ(PW(RecResultNLResult)(stopped.result, 0, nl), NUANCE_OK);
  EXPECT_EQ(PW(NLGetNumberOfFilledSlots)(nl, &status), 2);
  int type = -1;
  EXPECT_EQ(PW(NLGetIthSlotNameAndType)(nl, 0, text, sizeof text, &type), NUANCE_OK);
  EXPECT_STREQ(text, "digits");
  EXPECT_EQ(type, NL_INT_VALUE);
  // Two slots are filled, at 0 and 1. The answer at index 2 is how a loop over the slots finds its
  // end.
  EXPECT_EQ(PW(NLGetIthSlotNameAndType)(nl, 2, text, sizeof text, &type), NUANCE_NO_MORE_ITEMS);
  ASSERT_EQ(PW(NLGetSlotValue)(nl, "digits", value), NUANCE_OK);
  EXPECT_EQ(PW(NLGetIntFromValue)(value, &n), NUANCE_OK);
  EXPECT_EQ(n, 123);
  // The value object is filled anew, so the integer it held before is gone.
  ASSERT_EQ(PW(NLGetSlotValue)(nl, "caller", value), NUANCE_OK);
  EXPECT_EQ(PW(NLGetIthFeatureNameAndType)(value, 0, text, sizeof text, &type), NUANCE_OK);
  EXPECT_STREQ(text, "name");
  EXPECT_EQ(type, NL_STRING_VALUE);
  // The age is an integer in the structure; this call turns it into text.
  EXPECT_EQ(PW(NLGetFeatureValueAsString)(value, "age", text, sizeof text), NUANCE_OK);
  EXPECT_STREQ(text, "42");
  EXPECT_EQ(PW(NLGetIthFeatureNameAndType)(value, 2, text, sizeof text, &type), NUANCE_NO_MORE_ITEMS);
  // The name goes into a second object, so that the structure in 'value' is not overwritten.
  ASSERT_EQ(PW(NLGetFeatureValue)(value, "name", feature), NUANCE_OK);
  // "Ann Lee" needs 8 bytes with its terminator, so 4 are refused. The value is unharmed, and the
  // next call with more room succeeds.
  EXPECT_EQ(PW(NLGetStringFromValue)(feature, text, 4), NUANCE_BUFFER_TOO_SMALL);
  EXPECT_EQ(PW(NLGetStringFromValue)(feature, text, sizeof text), NUANCE_OK);
  EXPECT_STREQ(text, "Ann Lee");
  PW(NLFreeValue)(feature);
  PW(NLFreeValue)(value);
  PW(NLFreeResult)(nl);
}

TEST_F(EngineTest, SilenceRejectionAbortAndOtherChannels) {
  struct Case {
    const char* label;
    // The engine listens on "chan1". An utterance queued with an empty channel name is taken by it
    // as well, while one for "chan2" stays in the queue.
    const char* channel;
    const char* text;
    int confidence;
    bool abort;
    NuanceStatus status;
    int left;  // utterances still queued afterwards
  } cases[] = {
      {"nothing said", nullptr, nullptr, 0, false, NUANCE_NO_SPEECH, 0},
      {"silence said", "chan1", "", 90, false, NUANCE_NO_SPEECH, 0},
      {"below the threshold", "", "maybe", 20, false, NUANCE_REJECTED, 0},
      {"said on another channel", "chan2", "yes", 90, false, NUANCE_NO_SPEECH, 1},
      {"aborted", nullptr, nullptr, 0, true, NUANCE_ABORTED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The case of the other channel leaves its utterance behind, so the queue is emptied before
    // each case.
    SpeechSimClear();
    if (c.text) SpeechSimSay(c.channel, c.text, c.confidence, nullptr);
    const unsigned id = engine->GetUniqueID();
    ASSERT_EQ(engine->RecognizeUtterance(".Any", id), NUANCE_OK);
    // The abort follows the request at once. Left alone, the recognition would end after the 0.3 s
    // limit with NUANCE_NO_SPEECH instead of NUANCE_ABORTED.
    if (c.abort) {
      EXPECT_EQ(engine->Abort(0), NUANCE_OK);
    }
    const Received stopped = sink.Wait(NT_RECOGNITION_STOPPED, id);
    EXPECT_EQ(stopped.status, c.status);
    EXPECT_FALSE(stopped.success);
    // Checked after the recognition has stopped, when the engine has taken whatever it was going
    // to take.
    EXPECT_EQ(SpeechSimPending(), c.left);
  }
}

TEST_F(EngineTest, ParametersAreSetAndRead) {
  struct Case {
    const char* name;
    // SetParameter has a form for each type of value. Wrapping the call lets one table cover them,
    // with the literal's type choosing the form: 800 is an Int and 0.25 a Float.
    std::function<void(unsigned)> set;
    const char* type;
    const char* value;
  } cases[] = {
      {"rec.Pruning", [&](unsigned id) { engine->SetParameter("rec.Pruning", 800, id); }, "Int", "800"},
      {"rec.Threshold", [&](unsigned id) { engine->SetParameter("rec.Threshold", 0.25, id); }, "Float", "0.250000"},
      {"client.Prompt", [&](unsigned id) { engine->SetParameter("client.Prompt", "beep.wav", id); }, "String",
       "beep.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned setId = engine->GetUniqueID();
    c.set(setId);
    EXPECT_EQ(sink.Wait(NT_PARAMETER_SET, setId).status, NUANCE_OK);
    const unsigned getId = engine->GetUniqueID();
    engine->GetParameter(c.name, getId);
    const Received value = sink.Wait(NT_PARAMETER_VALUE, getId);
    EXPECT_EQ(value.valueType, c.type);
    // Values are compared as text, so the number 0.25 is expected with six decimals as "0.250000".
    EXPECT_EQ(value.value, c.value);
  }
  const unsigned id = engine->GetUniqueID();
  engine->GetParameter("no.such.parameter", id);
  // An unknown name fails in the acknowledgment, so waiting for NT_PARAMETER_VALUE here would just
  // run into the sink's time limit.
  const Received ack = sink.Wait(NT_ACKNOWLEDGMENT, id);
  EXPECT_EQ(ack.status, NUANCE_NOT_FOUND);
  EXPECT_EQ(ack.requestType, NR_GET_PARAMETER);
  // This id hides the fixture's member of the same name for the rest of the test.
  const unsigned config = engine->GetUniqueID();
  engine->GetParameter("audio.Device", config);
  EXPECT_EQ(sink.Wait(NT_PARAMETER_VALUE, config).value, "chan1") << "the configuration's values";
}

TEST_F(EngineTest, PromptsPlayForTheirLengthUnlessAborted) {
  const std::string prompt = testing::TempDir() + "prompt.ul";
  // At 8000 bytes a second, 1600 bytes last 0.2 s. The unnamed stream closes with the statement,
  // so the file is complete before it is played.
  std::ofstream(prompt) << std::string(1600, '\x7f');  // 0.2 s
  const char* prompts[] = {prompt.c_str(), nullptr};
  const char* missing[] = {"/no/such/prompt.ul", nullptr};
  unsigned id = engine->GetUniqueID();
  engine->PlayPrompts(missing, id);
  EXPECT_EQ(sink.Wait(NT_ACKNOWLEDGMENT, id).status, NUANCE_NOT_FOUND);
  id = engine->GetUniqueID();
  // Taken before the request, so the measured time covers the whole playback. The check asks for
  // 150 ms of the 200 to leave some room for timing.
  const auto start = std::chrono::steady_clock::now();
  engine->PlayPrompts(prompts, id);
  EXPECT_TRUE(sink.Wait(NT_PLAYBACK_STOPPED, id).success);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  // The same path is written over with 80000 / 8000 = 10 s of audio, long enough that the abort
  // comes well before the natural end.
  std::ofstream(prompt) << std::string(80000, '\x7f');  // 10 s
  id = engine->GetUniqueID();
  engine->PlayPrompts(prompts, id);
  engine->AbortPlayback(0);
  // An aborted prompt still ends with NT_PLAYBACK_STOPPED; the success flag is what tells it from
  // one that played out.
  EXPECT_FALSE(sink.Wait(NT_PLAYBACK_STOPPED, id).success);
}

TEST_F(EngineTest, AudioChannelResetAndUnsupportedRequests) {
  unsigned id = engine->GetUniqueID();
  engine->ResetAudioChannel(id, NSessionId::GetNull());
  EXPECT_TRUE(sink.Wait(NT_AUDIO_CHANNEL_RESET, id).success);
  id = engine->GetUniqueID();
  engine->PlaceCall("5551234", id);
  // The refusal arrives as a notification with the request's id, not as something this test reads
  // from the call.
  EXPECT_EQ(sink.Wait(NT_ACKNOWLEDGMENT, id).status, NUANCE_NOT_SUPPORTED);
  id = engine->GetUniqueID();
  // No utterance is queued for this: the text passed in takes the place of speech and ends in the
  // same notification as a recognition.
  engine->Interpret("two", ".Digits", id);
  EXPECT_EQ(sink.Wait(NT_RECOGNITION_STOPPED, id).status, NUANCE_OK) << "a text read as heard";
}

TEST(RcapiSim, TextResults) {
  RecResult* result = PW(RecResultNewWithTextResult)("first answer\nsecond answer", nullptr, "%t", 5);
  ASSERT_NE(result, nullptr);
  char text[64];
  EXPECT_EQ(PW(RecResultGetTextResult)(result, text, sizeof text), NUANCE_OK);
  EXPECT_STREQ(text, "first answer\nsecond answer");
  // The whole text is 12 + 1 + 13 = 26 characters, 27 bytes with the terminator, so 10 are too
  // few.
  EXPECT_EQ(PW(RecResultGetTextResult)(result, text, 10), NUANCE_BUFFER_TOO_SMALL);
  // The result holds two answers, but this asks for 1, so just the first is written: %n gives its
  // number, %t its text and %c its confidence, which is 100 though none was given with the text.
  EXPECT_EQ(PW(RecResultFormatTextResult)(result, "%n: %t (%c)", 1, text, sizeof text), NUANCE_OK);
  EXPECT_STREQ(text, "1: first answer (100)");
  int index = -1;
  EXPECT_EQ(PW(CheckTextResultFormat)("%t %c", &index), NUANCE_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(PW(CheckTextResultFormat)("%t %x", &index), NUANCE_INVALID_FORMAT);
  // The index points at the letter that isn't known, not at its percent sign: in "%t %x" the
  // second % is at 3 and the x at 4.
  EXPECT_EQ(index, 4);
  EXPECT_EQ(PW(RecResultFormatTextResult)(result, "%q", 1, text, sizeof text), NUANCE_INVALID_FORMAT);
  int type = -1;
  EXPECT_EQ(PW(RecResultGetType)(result, &type), NUANCE_OK);
  EXPECT_EQ(type, REC_RESULT_RECOGNITION);
  EXPECT_EQ(PW(RecResultDelete)(result), NUANCE_OK);
}

// A list of structures, as a caller's interpretation may hold, reached
// through an engine.
TEST(RcapiSim, ListsOfStructures) {
  SpeechSimClear();
  NuanceStatus status;
  NuanceConfig* config = Config({"audio.Device=c9"});
  DispatcherInterface* dispatcher = NewDispatcherNIA(config, &status);
  std::thread loop([&] { dispatcher->Dispatch(); });
  Sink sink;
  RCEngineInterface* engine = NewRCEngineNIA(config, dispatcher, &sink, &status);
  // Brackets make a list and braces a structure within it. The utterance is queued before the
  // recognition starts, so it is there to be heard.
  SpeechSimSay("c9", "two flights", 90, "flights=[{from=BOS to=SFO} {from=SFO to=JFK}]");
  // The id is picked by hand; it has to match the one waited for below.
  engine->RecognizeUtterance(".Flights", 5);
  const Received stopped = sink.Wait(NT_RECOGNITION_STOPPED, 5);
  ASSERT_NE(stopped.result, nullptr);
  NLResult* nl = PW(NLInitializeResult)(&status);
  NLValue* list = PW(NLNewValue)(&status);
  NLValue* item = PW(NLNewValue)(&status);
  ASSERT_EQ(PW(RecResultNLResult)(stopped.result, 0, nl), NUANCE_OK);
  ASSERT_EQ(PW(NLGetSlotValue)(nl, "flights", list), NUANCE_OK);
  int type = -1;
  // List items count from 0, so 1 is the second flight, SFO to JFK. Index 2 further down is past
  // the end and gives NUANCE_NO_MORE_ITEMS.
  ASSERT_EQ(PW(NLGetIthValueAndTypeInList)(list, 1, item, &type), NUANCE_OK);
  EXPECT_EQ(type, NL_STRUCTURE_VALUE);
  char text[16];
  EXPECT_EQ(PW(NLGetFeatureValueAsString)(item, "to", text, sizeof text), NUANCE_OK);
  EXPECT_STREQ(text, "JFK");
  EXPECT_EQ(PW(NLGetIthValueAndTypeInList)(list, 2, item, &type), NUANCE_NO_MORE_ITEMS);
  PW(NLFreeValue)(item);
  PW(NLFreeValue)(list);
  PW(NLFreeResult)(nl);
  // The engine goes and the loop is joined before the function ends, since both use the sink and
  // the dispatcher declared here.
  DeleteRCEngineNIA(engine);
  dispatcher->Return();
  loop.join();
  DeleteDispatcherNIA(dispatcher);
  PW(NuanceConfigFree)(config);
}

// A periodic entry fires until it is disabled or removed; Return ends the loop.
TEST(RcapiSim, DispatcherEntries) {
  NuanceStatus status;
  NuanceConfig* config = Config({});
  DispatcherInterface* d = NewDispatcherNIA(config, &status);
  // The entry's callback is a plain function pointer, so the lambda can't capture and the counter
  // must be static. A static outlives one run of the test, hence the reset when the test is
  // repeated.
  static std::atomic<int> ticks{0};
  ticks = 0;
  const int entry = d->AddEntry(10, [](int, void*) { ++ticks; }, nullptr, "ticker");
  ASSERT_GT(entry, 0);
  EXPECT_EQ(d->GetEntryTrigger(entry), 10);
  EXPECT_FALSE(d->EntryUsesATriggerable(entry));
  EXPECT_STREQ(d->GetEntryDescription(entry), "ticker");
  EXPECT_FALSE(d->IsDispatching());
  std::thread loop([&] { d->Dispatch(); });
  EXPECT_TRUE(qeltest::WaitUntil([] { return ticks >= 3; }, "three ticks of the timed entry"));
  EXPECT_TRUE(d->IsDispatching());
  EXPECT_TRUE(d->DisableEntry(entry));
  EXPECT_FALSE(d->EntryIsEnabled(entry));
  // Lets a call that was already under way when the entry was disabled finish before the count is
  // taken; otherwise it could still raise the count afterwards.
  std::this_thread::sleep_for(20ms);
  const int held = ticks;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ticks, held);
  // The entry below keeps a pointer to this local, so it is removed again before the function
  // ends.
  Triggerable trigger;
  static std::atomic<int> fired{0};
  fired = 0;
  const int triggered = d->AddEntry(&trigger, [](int, void*) { ++fired; }, nullptr, "trigger");
  EXPECT_EQ(d->GetEntryTriggerable(triggered), &trigger);
  // The entry is added while the loop is already running on the other thread, and this trigger
  // must reach it there.
  trigger.Trigger();
  EXPECT_TRUE(qeltest::WaitUntil([] { return fired >= 1; }, "the triggered entry's call"));
  EXPECT_TRUE(d->RemoveEntry(triggered));
  EXPECT_FALSE(d->EntryIsValid(triggered));
  // Removing it a second time finds no valid entry and answers false, without harm to the
  // dispatcher.
  EXPECT_FALSE(d->RemoveEntry(triggered));
  // Return must come before the join, since Dispatch doesn't end by itself.
  d->Return();
  loop.join();
  EXPECT_FALSE(d->IsDispatching());
  DeleteDispatcherNIA(d);
  PW(NuanceConfigFree)(config);
}

}  // namespace
