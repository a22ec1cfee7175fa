// The simulated SpeechPearl detector and recogniser, driven as the SpeechPearl
// device drives them: audio analysed by a detector channel, the speech it
// kept put into a recognition of the session on the same channel, the result
// told through the event callback and read as one block.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "speech/speech_scenario.h"
#include "speech/speechpearl.h"
#include "test_audio.h"

namespace {

using speechtest::Audio;

// Events of one callback, as they came.
struct Events {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<int32_t, uint32_t>> got;  // type, data

  void Add(int32_t type, uint32_t data) {
    std::lock_guard guard(lock);
    got.emplace_back(type, data);
    changed.notify_all();
  }
  // The first event, waited for at most two seconds; -1 when none came.
  std::pair<int32_t, uint32_t> Next() {
    // The wait gives up the lock while it sleeps, so Add can get in, and it tests got before
    // sleeping, so an event that came earlier is returned at once. Taking it out of the list makes
    // repeated calls step through the events in order.
    std::unique_lock guard(lock);
    if (!changed.wait_for(guard, std::chrono::seconds(2), [&] { return !got.empty(); })) return {-1, 0};
    auto first = got.front();
    got.erase(got.begin());
    return first;
  }
  // Copies the types without waiting or removing anything, so a test that checks several searches
  // has to empty the list between them.
  std::vector<int32_t> Types() {
    std::lock_guard guard(lock);
    std::vector<int32_t> types;
    for (const auto& e : got) types.push_back(e.first);
    return types;
  }
};

// The user value is the address of the Events object given at registration, so one function serves
// whichever list a test hands in.
int32_t OnRecognizer(uint32_t, uint32_t data, int32_t type, uintptr_t user) {
  reinterpret_cast<Events*>(user)->Add(type, data);
  return 0;
}

void OnDetector(uint32_t, int32_t event, uintptr_t user) { reinterpret_cast<Events*>(user)->Add(event, 0); }

// Sets up both halves of the device: detector channel 0, whose events go to heard, and an engine
// with the resources digits and names and a session on channel 2, whose events go to told.
// TearDown closes the session and the channel before it destroys the engine and the detector they
// were opened on.
class SpeechPearl : public ::testing::Test {
 protected:
  void SetUp() override {
    SpeechSimClear();
    ASSERT_EQ(DS_VADQ_create(nullptr, &detector), DS_VADQ_OK);
    DS_VADQ_CHANNEL_SETTINGS settings{sizeof settings, DS_VADQ_MULAW, 16384, 100, 20000, 800, 80,
                                      reinterpret_cast<uintptr_t>(&heard)};
    ASSERT_EQ(DS_VADQ_open(detector, 0, &channel, &OnDetector, &settings), DS_VADQ_OK);
    ASSERT_EQ(DS_SP_create(&engine, "/opt/sp", "en-US.prm"), DS_SP_OK);
    const char* names[] = {"digits", "names"};
    // Starts at a value the call must replace, so the -1 expected below, meaning that no name
    // failed, can't be left over.
    int failed = 7;
    ASSERT_EQ(DS_SP_requestResources(engine, names, 2, &failed, &resources), DS_SP_OK);
    EXPECT_EQ(failed, -1);
    ASSERT_EQ(DS_SP_open(engine, 2, &session), DS_SP_OK);
    ASSERT_EQ(DS_SP_registerOnEvent(session, &OnRecognizer, reinterpret_cast<uintptr_t>(&told)), DS_SP_OK);
  }
  void TearDown() override {
    EXPECT_EQ(DS_SP_close(session), DS_SP_OK);
    // Next takes the oldest event, so a test has to read what its recognitions told before it
    // ends; an unread one would come up here in place of the close.
    EXPECT_EQ(told.Next().first, DS_SP_CLOSED);
    EXPECT_EQ(DS_SP_releaseResources(resources), DS_SP_OK);
    EXPECT_EQ(DS_SP_destroy(engine), DS_SP_OK);
    EXPECT_EQ(DS_VADQ_close(channel), DS_VADQ_OK);
    EXPECT_EQ(DS_VADQ_destroy(detector), DS_VADQ_OK);
    SpeechSimClear();
  }

  // The audio through the detector in chunks of 1600 bytes until it ends
  // its search; the speech it kept.
  std::vector<uint8_t> Detect(const std::vector<uint8_t>& audio) {
    EXPECT_EQ(DS_VADQ_start(channel), DS_VADQ_OK);
    for (std::size_t at = 0; at < audio.size(); at += 1600) {
      // The last chunk takes what is left: 2000 bytes go in as 1600 and 400. A search that has
      // ended refuses further audio, which stops the loop early.
      const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(1600, audio.size() - at));
      if (DS_VADQ_analyze(channel, audio.data() + at, n) != DS_VADQ_OK) break;
    }
    std::vector<uint8_t> speech;
    uint8_t buffer[4096];
    uint32_t length = sizeof buffer;
    // length goes in as the room in the buffer and comes back as the bytes written, so it is set
    // again after each block; a short block would otherwise shrink the room offered for the next
    // one.
    while (DS_VADQ_getAudioData(channel, buffer, &length) == DS_VADQ_OK) {
      speech.insert(speech.end(), buffer, buffer + length);
      length = sizeof buffer;
    }
    return speech;
  }

  // The result block of a final result.
  std::vector<uint64_t> Block(uint32_t result) {
    uint32_t size = 0;
    EXPECT_EQ(DS_SP_retrieveResultBufferSize(result, &size), DS_SP_OK);
    // Elements of 64 bits align the block for the structures, pointers and doubles read from it.
    // The size is rounded up, so 20 bytes take (20 + 7) / 8 = 3 elements.
    std::vector<uint64_t> block((size + 7) / 8);
    EXPECT_EQ(DS_SP_retrieveResult(result, block.data(), size - 1), DS_SP_BUFFER_TOO_SMALL);
    EXPECT_EQ(DS_SP_retrieveResult(result, block.data(), size), DS_SP_OK);
    // The texts are reached by pointers into this storage. Returning the vector keeps the same
    // heap memory, but in a copy the pointers would still lead to the first vector.
    return block;
  }

  uint32_t detector = 0, channel = 0, engine = 0, resources = 0, session = 0;
  // The callbacks hold the addresses of both until TearDown closes the channel and the session,
  // which it does before the fixture goes.
  Events heard, told;
};

TEST_F(SpeechPearl, SpeechFoundRecognisedAndReadAsOneBlock) {
  const std::vector<uint8_t> speech = Detect(Audio(500, 1000, 1200));
  EXPECT_EQ(heard.Types(), (std::vector<int32_t>{DS_VADQ_EVENT_DATA_READY, DS_VADQ_EVENT_END_OF_SENTENCE}));
  // The lead-in kept before the speech, the speech and its closing silence.
  EXPECT_GE(speech.size(), 8u * 1800);
  EXPECT_LE(speech.size(), 8u * 2200);

  // The words come from this script, not from the audio, and are queued for "2", the channel the
  // session was opened on. The text after the confidence becomes the attributes, in the order
  // given.
  SpeechSimSay("2", "pay twelve pounds", 80, "action=pay amount=12 rate=1.5");
  ASSERT_EQ(DS_SP_activateResource(session, "digits"), DS_SP_OK);
  EXPECT_EQ(DS_SP_activateResource(session, "digits"), DS_SP_WRONG_STATE) << "one recognition at a time";
  ASSERT_EQ(DS_SP_putAudioData(session, speech.data(), static_cast<uint32_t>(speech.size())), DS_SP_OK);
  ASSERT_EQ(DS_SP_putEndOfSentence(session), DS_SP_OK);
  // For a final result the event's data is the handle under which the result is fetched and later
  // destroyed.
  const auto [type, result] = told.Next();
  ASSERT_EQ(type, DS_SP_RESULT_FINAL);

  const std::vector<uint64_t> block = Block(result);
  const auto* data = reinterpret_cast<const DS_SP_RESULT_DATA*>(block.data());
  ASSERT_EQ(data->nHypotheses, 1u);
  const DS_SP_HYPOTHESIS& h = data->pHypotheses[0];
  // The script's confidence of 80 comes back ten times as large.
  EXPECT_EQ(h.nConfidence, 800);
  ASSERT_EQ(h.nWords, 3u);
  EXPECT_STREQ(h.pWords[2].szText, "pounds");
  // Word numbers run from 1, so the word at index 2 has 3.
  EXPECT_EQ(h.pWords[2].nId, 3);
  ASSERT_EQ(h.nAttributes, 3u);
  EXPECT_STREQ(h.pAttributes[0].szName, "action");
  EXPECT_EQ(h.pAttributes[0].nType, DS_SP_TYPE_STRING);
  EXPECT_STREQ(h.pAttributes[0].szValue, "pay");
  // The type follows from how the value is written: 12 is an integer, 1.5 a float, and pay, being
  // neither, a string.
  EXPECT_EQ(h.pAttributes[1].nType, DS_SP_TYPE_INTEGER);
  EXPECT_EQ(h.pAttributes[1].nValue, 12);
  EXPECT_EQ(h.pAttributes[2].nType, DS_SP_TYPE_FLOAT);
  EXPECT_DOUBLE_EQ(h.pAttributes[2].dValue, 1.5);
  for (const char* p : {h.pWords[0].szText, h.pAttributes[2].szName}) {
    EXPECT_GE(p, reinterpret_cast<const char*>(block.data()));
    EXPECT_LT(p, reinterpret_cast<const char*>(block.data() + block.size())) << "texts lie inside the block";
  }
  EXPECT_EQ(DS_SP_destroyResult(result), DS_SP_OK);
  EXPECT_EQ(DS_SP_destroyResult(result), DS_SP_INVALID_HANDLE);
}

// Words true and false and a {year month day} become Boolean and Date
// attributes; an incomplete date stays a String.
TEST_F(SpeechPearl, BooleanAndDateAttributes) {
  const std::vector<uint8_t> speech = Detect(Audio(500, 1000, 1200));
  SpeechSimSay("2", "yes on leap day", 90, "ok=true day={year=2004 month=2 day=29} part={year=2004}");
  ASSERT_EQ(DS_SP_activateResource(session, "digits"), DS_SP_OK);
  ASSERT_EQ(DS_SP_putAudioData(session, speech.data(), static_cast<uint32_t>(speech.size())), DS_SP_OK);
  ASSERT_EQ(DS_SP_putEndOfSentence(session), DS_SP_OK);
  const auto [type, result] = told.Next();
  ASSERT_EQ(type, DS_SP_RESULT_FINAL);
  const std::vector<uint64_t> block = Block(result);
  const auto* data = reinterpret_cast<const DS_SP_RESULT_DATA*>(block.data());
  ASSERT_EQ(data->nHypotheses, 1u);
  const DS_SP_HYPOTHESIS& h = data->pHypotheses[0];
  ASSERT_EQ(h.nAttributes, 3u);
  EXPECT_EQ(h.pAttributes[0].nType, DS_SP_TYPE_BOOLEAN);
  EXPECT_EQ(h.pAttributes[0].nValue, 1);
  EXPECT_EQ(h.pAttributes[1].nType, DS_SP_TYPE_DATE);
  EXPECT_EQ(h.pAttributes[1].date.year, 2004);
  EXPECT_EQ(h.pAttributes[1].date.month, 2);
  EXPECT_EQ(h.pAttributes[1].date.day, 29);
  EXPECT_EQ(h.pAttributes[2].nType, DS_SP_TYPE_STRING);
  EXPECT_EQ(DS_SP_destroyResult(result), DS_SP_OK);
}

// The outcomes without a result: silence, a rejection, no audio, an
// utterance said on another channel, a recognition stopped.
TEST_F(SpeechPearl, OutcomesWithoutAResult) {
  // A confidence of 0 stands for a rejection and an empty text for silence. audio tells whether
  // any sound is put, and stop ends the run by DS_SP_stop in place of the end of sentence.
  struct Case {
    const char* label;
    const char* channel;
    const char* text;
    int confidence;
    bool audio, stop;
    int32_t event;
  } cases[] = {
      {"silence", "2", "", 90, true, false, DS_SP_NOTHING_UNDERSTOOD},
      {"rejected", "2", "maybe", 0, true, false, DS_SP_NOTHING_UNDERSTOOD},
      {"no audio put", "2", "yes", 90, false, false, DS_SP_NOTHING_UNDERSTOOD},
      {"said on another channel", "3", "yes", 90, true, false, DS_SP_NOTHING_UNDERSTOOD},
      {"stopped while listening", "2", "yes", 90, true, true, DS_SP_STOPPED},
  };
  const uint8_t audio[800] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Drops what the previous case left queued, so a case meets only its own utterance and the
    // count after the loop covers the last case alone.
    SpeechSimClear();
    SpeechSimSay(c.channel, c.text, c.confidence, nullptr);
    ASSERT_EQ(DS_SP_activateResource(session, "names"), DS_SP_OK);
    if (c.audio) {
      ASSERT_EQ(DS_SP_putAudioData(session, audio, sizeof audio), DS_SP_OK);
    }
    ASSERT_EQ(c.stop ? DS_SP_stop(session) : DS_SP_putEndOfSentence(session), DS_SP_OK);
    EXPECT_EQ(told.Next(), std::make_pair(c.event, 0u));
  }
  EXPECT_EQ(SpeechSimPending(), 1) << "the other channel's utterance stays queued";
}

// A recognition stopped after the end of its sentence, while it waits for
// the caller's words: stopped, not nothing understood.
TEST_F(SpeechPearl, StopWhileComputing) {
  const uint8_t audio[800] = {};
  ASSERT_EQ(DS_SP_activateResource(session, "digits"), DS_SP_OK);
  ASSERT_EQ(DS_SP_putAudioData(session, audio, sizeof audio), DS_SP_OK);
  // No words are scripted, so the recognition is still waiting when the stop comes. The stop has
  // to bring the only event: TearDown would meet a second one in place of its close.
  ASSERT_EQ(DS_SP_putEndOfSentence(session), DS_SP_OK);
  EXPECT_EQ(DS_SP_stop(session), DS_SP_OK);
  EXPECT_EQ(told.Next().first, DS_SP_STOPPED);
  EXPECT_EQ(DS_SP_stop(session), DS_SP_WRONG_STATE) << "nothing left to stop";
}

// The detector's other ways to end a search, by its channel parameters.
TEST_F(SpeechPearl, DetectorEndsOnSilenceOrOverlongSpeech) {
  struct Case {
    const char* label;
    const char* parameter;
    int32_t value;
    std::vector<uint8_t> audio;
    std::vector<int32_t> events;
  } cases[] = {
      {"nothing said", "LeadingSilence", 50, Audio(1000, 0, 0), {DS_VADQ_EVENT_NOTHING_RECORDED}},
      {"speech too long", "MaxSpeech", 500, Audio(100, 2000, 0),
       {DS_VADQ_EVENT_DATA_READY, DS_VADQ_EVENT_TOO_LONG}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Types leaves its events in the list, so those of the case before are dropped here.
    heard.got.clear();
    DS_VADQ_PARAM p{c.parameter, 1, c.value};
    ASSERT_EQ(DS_VADQ_setChannelParam(channel, &p), DS_VADQ_OK);
    DS_VADQ_PARAM back{c.parameter, 0, 0};
    ASSERT_EQ(DS_VADQ_getChannelParam(channel, &back), DS_VADQ_OK);
    EXPECT_EQ(back.nValue, c.value);
    Detect(c.audio);
    EXPECT_EQ(heard.Types(), c.events);
    EXPECT_EQ(DS_VADQ_analyze(channel, c.audio.data(), 80), DS_VADQ_ERROR) << "the search has ended";
    ASSERT_EQ(DS_VADQ_reset(channel), DS_VADQ_OK);
  }
  DS_VADQ_PARAM unknown{"Loudness", 1, 3};
  EXPECT_EQ(DS_VADQ_setChannelParam(channel, &unknown), DS_VADQ_ERROR);
}

TEST_F(SpeechPearl, ResourcesWordsAndParameters) {
  const char* bad[] = {"digits", ""};
  int failed = -1;
  uint32_t handle = 0;
  EXPECT_EQ(DS_SP_requestResources(engine, bad, 2, &failed, &handle), DS_SP_NO_SUCH_RESOURCE);
  // The index of the name refused: digits at 0 passes, the empty one at 1 does not.
  EXPECT_EQ(failed, 1);
  // cities is unknown here and again at the end; it can be used only between loading and
  // destroying the dynamic resources.
  EXPECT_EQ(DS_SP_activateResource(session, "cities"), DS_SP_NO_SUCH_RESOURCE);
  EXPECT_EQ(DS_SP_putAudioData(session, "x", 1), DS_SP_WRONG_STATE) << "no recognition started";

  DS_SP_DYNRES dynamic{"cities", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "en-US", nullptr, 0};
  ASSERT_EQ(DS_SP_loadDynamicResources(session, &dynamic, 1), DS_SP_OK);
  DS_SP_WORD words[] = {{"Leeds", nullptr, nullptr, nullptr}, {"York", nullptr, nullptr, nullptr}};
  uint32_t added = 0;
  EXPECT_EQ(DS_SP_addLocalWords(session, "cities", "north", words, 2, &added), DS_SP_OK);
  EXPECT_EQ(added, 2u);
  EXPECT_EQ(DS_SP_learnWord(session, "cities", "north", &words[0], 1), DS_SP_OK);
  // Both words are already in the category from the first call, so added goes from 2 to 0 and the
  // call still succeeds.
  EXPECT_EQ(DS_SP_addLocalWords(session, "cities", "north", words, 2, &added), DS_SP_OK);
  EXPECT_EQ(added, 0u) << "known words are not added twice";
  DS_SP_WORD unknown{"Bath", nullptr, nullptr, nullptr};
  EXPECT_EQ(DS_SP_removeLocalWords(session, "cities", "north", &unknown, 1), DS_SP_REMOVE_WORDS_FAILED);
  EXPECT_EQ(DS_SP_removeLocalWords(session, "cities", "south", words, 1), DS_SP_NO_SUCH_CATEGORY);
  EXPECT_EQ(DS_SP_removeLocalWords(session, "cities", "north", words, 2), DS_SP_OK);
  EXPECT_EQ(DS_SP_removeLocalWords(session, "cities", "north", words, 1), DS_SP_REMOVE_WORDS_FAILED);

  DS_SP_KTV threshold{"Threshold", 1, nullptr, 450, 0};
  ASSERT_EQ(DS_SP_setResourceParam(session, "cities", &threshold), DS_SP_OK);
  unsigned char value[4];
  // The text "450" needs 4 bytes with its terminator. With 2 offered the call fails but writes the
  // need into size, which the second call then passes on as the room in value.
  uint32_t size = 2;
  EXPECT_EQ(DS_SP_getResourceParam(session, "cities", "Threshold", value, &size), DS_SP_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(DS_SP_getResourceParam(session, "cities", "Threshold", value, &size), DS_SP_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(value), "450");

  unsigned char dir[32];
  size = sizeof dir;
  EXPECT_EQ(DS_SP_getEngineParam(engine, "systemDir", dir, &size), DS_SP_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(dir), "/opt/sp");
  char text[64];
  EXPECT_EQ(DS_SP_getErrorText(DS_SP_WRONG_STATE, text, sizeof text), DS_SP_OK);
  EXPECT_STREQ(text, "Function not allowed in this state");
  EXPECT_EQ(DS_SP_destroyDynamicResources(session), DS_SP_OK);
  EXPECT_EQ(DS_SP_activateResource(session, "cities"), DS_SP_NO_SUCH_RESOURCE);
}

// A device may close the session from the callback its end of sentence
// brought; the close tells its own event before it returns.
int32_t CloseOnResult(uint32_t handle, uint32_t data, int32_t type, uintptr_t user) {
  auto* events = reinterpret_cast<Events*>(user);
  events->Add(type, data);
  // Add has let go of the lock by now, so the close event can be added while DS_SP_close is still
  // running. The -2 is this test's own mark for the status of the close, stored last.
  if (type == DS_SP_NOTHING_UNDERSTOOD) events->Add(-2, DS_SP_close(handle));
  return 0;
}

TEST_F(SpeechPearl, SessionClosedFromItsOwnCallback) {
  static Events events;  // outlives the callback's last touch
  uint32_t other = 0;
  ASSERT_EQ(DS_SP_open(engine, 5, &other), DS_SP_OK);
  ASSERT_EQ(DS_SP_registerOnEvent(other, &CloseOnResult, reinterpret_cast<uintptr_t>(&events)), DS_SP_OK);
  ASSERT_EQ(DS_SP_activateResource(other, "digits"), DS_SP_OK);
  // With no audio and no words scripted the recognition ends as nothing understood, the event
  // CloseOnResult acts on.
  ASSERT_EQ(DS_SP_putEndOfSentence(other), DS_SP_OK);
  EXPECT_EQ(events.Next(), std::make_pair(DS_SP_NOTHING_UNDERSTOOD, 0u));
  EXPECT_EQ(events.Next().first, DS_SP_CLOSED);
  EXPECT_EQ(events.Next(), std::make_pair(-2, DS_SP_OK));
  EXPECT_EQ(DS_SP_close(other), DS_SP_INVALID_HANDLE);
}

TEST_F(SpeechPearl, UnknownHandlesAreRefused) {
  const uint32_t none = 999999;
  // The fixture's own session and channel are output arguments of refused calls here. TearDown
  // still closes both, so a refusal has to leave them unchanged.
  EXPECT_EQ(DS_SP_open(none, 1, &session), DS_SP_INVALID_HANDLE);
  EXPECT_EQ(DS_SP_activateResource(none, "digits"), DS_SP_INVALID_HANDLE);
  EXPECT_EQ(DS_SP_close(none), DS_SP_INVALID_HANDLE);
  EXPECT_EQ(DS_SP_retrieveResultBufferSize(none, &channel), DS_SP_INVALID_HANDLE);
  EXPECT_EQ(DS_VADQ_start(none), DS_VADQ_INVALID_HANDLE);
  EXPECT_EQ(DS_SP_open(engine, 1, nullptr), DS_SP_INVALID_POINTER);
}

}  // namespace
