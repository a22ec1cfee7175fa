// The simulated OpenSpeech endpointer and recogniser, driven as the OSR
// device drives them: audio through the endpointer into the recogniser, the
// computation on a thread of its own, the XML result.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "speech/osr.h"
#include "speech/speech_scenario.h"
#include "test_audio.h"
#include "testing/waits.h"

namespace {

using speechtest::Audio;

// Keeps the low byte of each UTF-16 unit, which is enough for the ASCII texts compared here but
// would garble others. A null pointer gives an empty string, so a missing result fails a
// comparison rather than crashing.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

class Osr : public ::testing::Test {
 protected:
  // Starts each test from an empty scenario with both libraries up and the digits grammar loaded
  // and active. Tests that expect a duplicate grammar or no active grammar build on exactly this
  // state.
  void SetUp() override {
    SpeechSimClear();
    ASSERT_EQ(SWIrecInit(nullptr), SWIrec_SUCCESS);
    ASSERT_EQ(SWIepInit(), SWIep_RESULT_SUCCESS);
    ASSERT_EQ(SWIepDetectorCreate(&detector), SWIep_RESULT_SUCCESS);
    ASSERT_EQ(SWIrecRecognizerCreate(&rec, nullptr, nullptr), SWIrec_SUCCESS);
    ASSERT_EQ(SWIrecGrammarLoad(rec, &grammar), SWIrec_SUCCESS);
    ASSERT_EQ(SWIrecGrammarActivate(rec, &grammar, 1, "digits"), SWIrec_SUCCESS);
    // The session name links the recogniser to the scenario: what SpeechSimSay queues for "2_3" is
    // what this recogniser hears.
    ASSERT_EQ(SWIrecRecognizerSetSessionName(rec, u"2_3", u"Velim"), SWIrec_SUCCESS);
  }
  // The recogniser and the detector are destroyed before their libraries are terminated, and the
  // scenario is cleared so that nothing queued reaches the next test.
  void TearDown() override {
    EXPECT_EQ(SWIrecRecognizerDestroy(rec), SWIrec_SUCCESS);
    EXPECT_EQ(SWIepDetectorDestroy(detector), SWIep_RESULT_SUCCESS);
    SWIrecTerminate();
    SWIepTerminate();
    SpeechSimClear();
  }

  // One recognition: the computation on its thread, the audio fed in chunks
  // of 4000 bytes; the statuses the computation gave and the XML result.
  std::string Recognize(const std::vector<uint8_t>& audio, std::vector<int>* statuses) {
    EXPECT_EQ(SWIepStart(detector), SWIep_RESULT_SUCCESS);
    EXPECT_EQ(SWIrecRecognizerStart(rec), SWIrec_SUCCESS);
    std::string xml;
    // The async policy is needed for a real second thread. A deferred task would not start until
    // it was waited for, after all the audio had been written.
    auto computing = std::async(std::launch::async, [&] {
      for (;;) {
        SWIrecRecognizerStatus status = 1;
        SWIrecResultType type = 2;
        SWIrecRecognizerResult* result = nullptr;
        if (SWIrecRecognizerCompute(rec, -1, &status, &type, &result) != SWIrec_SUCCESS) return;
        // The computing thread alone fills 'statuses' and 'xml'. The test reads them once the
        // future is ready, so they need no lock.
        statuses->push_back(status);
        // These three statuses end a recognition. Others, such as SPEECH_DETECTED, are recorded
        // and the loop computes again.
        if (status == SWIrec_STATUS_SUCCESS || status == SWIrec_STATUS_NO_MATCH || status == SWIrec_STATUS_STOPPED) {
          const char16_t* text = nullptr;
          EXPECT_EQ(SWIrecGetXMLResult(result, u"application/x-vnd.speechworks.emma+xml", &text), SWIrec_SUCCESS);
          xml = Narrow(text);
          return;
        }
      }
    });
    uint8_t out[4000];
    // The last chunk may be shorter: 9000 bytes go in as 4000, 4000 and 1000.
    for (std::size_t at = 0; at < audio.size(); at += 4000) {
      SWIAudioSamples in{const_cast<uint8_t*>(audio.data() + at),
                         static_cast<unsigned>(std::min<std::size_t>(4000, audio.size() - at)), u"audio/basic", 0};
      SWIepState state = 0;
      EXPECT_EQ(SWIepWrite(detector, &in, &state, nullptr, nullptr), SWIep_RESULT_SUCCESS);
      // The endpointer has given up, so no more audio will come. Stopping the recogniser is what
      // lets the computing thread finish, with the status STOPPED. The break leaves lastState as
      // the previous chunk set it.
      if (state == SWIep_TIMEOUT || state == SWIep_MAX_SPEECH) {
        SWIrecRecognizerStop(rec);
        break;
      }
      // The length starts at 0 and the room is passed separately as sizeof out; the read sets the
      // length to what it delivered.
      SWIAudioSamples read{out, 0, nullptr, 0};
      EXPECT_EQ(SWIepRead(detector, &read, &state, sizeof out), SWIep_RESULT_SUCCESS);
      // The endpointer may have nothing to pass on for a chunk, and an empty read is not written
      // to the recogniser.
      if (read.len) {
        EXPECT_EQ(SWIrecAudioWrite(rec, &read), SWIrec_SUCCESS);
      }
      lastState = state;
    }
    // A computation that never ends is stopped, and one that does not end
    // then either holds the test for ever.
    if (!qeltest::WaitReady(computing, "the recognition's result")) {
      SWIrecRecognizerStop(rec);
      // Returning is no way out here: the task uses this function's locals, and the destructor of
      // a future from std::async waits for its task, so the test would hang.
      if (!qeltest::WaitReady(computing, "the recognition's end once stopped"))
        qeltest::EndTestProgram("a recognition that never ends");
    }
    EXPECT_EQ(SWIepStop(detector), SWIep_RESULT_SUCCESS);
    return xml;
  }

  SWIepDetector* detector = nullptr;
  SWIrecRecognizer* rec = nullptr;
  SWIrecGrammarData grammar{u"uri/2.0", u"builtin:grammar/digits", nullptr, 0, nullptr, nullptr};
  SWIepState lastState = 0;
};

TEST_F(Osr, SpeechFoundAndAnswered) {
  SpeechSimSay("2_3", "four two", 90, "digits=42");
  std::vector<int> statuses;
  const std::string xml = Recognize(Audio(500, 1000, 1200), &statuses);
  EXPECT_EQ(statuses, (std::vector<int>{SWIrec_STATUS_SPEECH_DETECTED, SWIrec_STATUS_SUCCESS}));
  EXPECT_EQ(lastState, SWIep_AFTER_SPEECH);
  // The one pair digits=42 shows up twice in the instance, as SWI_meaning and under its own name.
  EXPECT_EQ(xml,
            "<?xml version='1.0'?><result><interpretation grammar=\"builtin:grammar/digits\" confidence=\"90\">"
            "<input mode=\"speech\">four two</input><instance><SWI_meaning>42</SWI_meaning><digits>42</digits>"
            "</instance></interpretation></result>");
}

TEST_F(Osr, NoSpeechAndNoMatch) {
  struct Case {
    const char* label;
    const char* text;
    int confidence;
    std::vector<uint8_t> audio;
    std::vector<int> statuses;
    const char* xml;
  } cases[] = {
      {"silence until the timeout", "unused", 90, Audio(1500, 0, 0), {SWIrec_STATUS_STOPPED},
       "<?xml version='1.0'?><result><noinput/></result>"},
      {"rejected", "maybe", 20, Audio(300, 800, 1000), {SWIrec_STATUS_SPEECH_DETECTED, SWIrec_STATUS_NO_MATCH},
       "<?xml version='1.0'?><result><nomatch/></result>"},
      {"said on another session", nullptr, 0, Audio(300, 800, 1000),
       {SWIrec_STATUS_SPEECH_DETECTED, SWIrec_STATUS_NO_MATCH}, "<?xml version='1.0'?><result><nomatch/></result>"},
  };
  // A limit of 1000 ms is shorter than the silence in the first case, so the endpointer times out
  // before that audio runs out.
  ASSERT_EQ(SWIepSetParameter(detector, u"swiep_timeout_ms", u"1000"), SWIep_RESULT_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Utterances can be left over from the case before, such as the one queued for another
    // session, and would otherwise answer this one.
    SpeechSimClear();
    // A case without text queues "nine" for session "9_9". The recogniser is named "2_3", so it
    // detects the speech in the audio but finds no match.
    SpeechSimSay(c.text ? "2_3" : "9_9", c.text ? c.text : "nine", c.confidence, nullptr);
    std::vector<int> statuses;
    EXPECT_EQ(Recognize(c.audio, &statuses), c.xml);
    EXPECT_EQ(statuses, c.statuses);
  }
}

TEST_F(Osr, RefusedCallsAndParameters) {
  SWIAudioSamples in{nullptr, 0, u"audio/basic", 0};
  SWIepState state;
  EXPECT_EQ(SWIepWrite(detector, &in, &state, nullptr, nullptr), SWIep_ERROR_INACTIVE) << "not started";
  EXPECT_EQ(SWIrecRecognizerStop(rec), SWIrec_ERROR_INACTIVE) << "the device counts 19 as success";
  SWIrecGrammarData unknown{u"uri/2.0", u"builtin:grammar/boolean", nullptr, 0, nullptr, nullptr};
  EXPECT_EQ(SWIrecGrammarActivate(rec, &unknown, 1, "boolean"), SWIrec_ERROR_URI_NOT_FOUND);
  // SetUp has loaded this grammar already, so loading it again is a duplicate.
  EXPECT_EQ(SWIrecGrammarLoad(rec, &grammar), SWIrec_ERROR_DUPLICATE_GRAMMAR);
  // This was the one active grammar, which is why the start that follows is refused.
  EXPECT_EQ(SWIrecGrammarDeactivate(rec, &grammar), SWIrec_SUCCESS);
  EXPECT_EQ(SWIrecRecognizerStart(rec), SWIrec_ERROR_NO_ACTIVE_GRAMMARS);
  char16_t value[8];
  // The length carries the room in and the need out, counted in characters with the terminator:
  // "en-US" needs 5 + 1 = 6, so 3 is refused and 6 comes back. It must be set again before each
  // call.
  unsigned int len = 3;
  EXPECT_EQ(SWIrecRecognizerGetParameter(rec, u"swirec_language", value, &len), SWIrec_ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(len, 6u);
  len = 8;
  EXPECT_EQ(SWIrecRecognizerGetParameter(rec, u"swirec_language", value, &len), SWIrec_SUCCESS);
  EXPECT_EQ(Narrow(value), "en-US");
  EXPECT_EQ(SWIepSetParameter(detector, u"swiep_timeout_ms", u"soon"), SWIep_ERROR_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(SWIepSetParameter(detector, u"no_such_parameter", u"1"), SWIep_ERROR_INVALID_PARAMETER);
  len = 2;
  EXPECT_EQ(SWIepGetParameter(detector, u"swiep_trailing_ms", value, &len), SWIep_ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(len, 4u);
}

TEST_F(Osr, KeysInPlaceOfSpeech) {
  SWIrecParseStatus status;
  SWIrecRecognizerResult* result = nullptr;
  // Keys are parsed without starting a recognition or writing audio, and the result is read with
  // the same kind of calls as one from speech.
  ASSERT_EQ(SWIrecParseDTMFResults(rec, "1234#", &status, &result), SWIrec_SUCCESS);
  EXPECT_EQ(status, SWIrec_PARSE_COMPLETE);
  unsigned int answers = 0;
  EXPECT_EQ(SWIrecGetNumAnswers(result, &answers), SWIrec_SUCCESS);
  EXPECT_EQ(answers, 1u);
  const char16_t* value = nullptr;
  int score = 0;
  EXPECT_EQ(SWIrecGetKeyValue(result, 0, u"SWI_literal", &value, &score), SWIrec_SUCCESS);
  EXPECT_EQ(Narrow(value), "1234#");
  EXPECT_EQ(score, 1000);
  // Answers count from 0, so with one answer index 1 is already out of range.
  EXPECT_EQ(SWIrecGetKeyValue(result, 1, u"SWI_literal", &value, &score), SWIrec_ERROR_INVALID_NBEST_INDEX);
  // The call itself succeeds even though "12a" can't be parsed; the refusal is in the parse
  // status.
  ASSERT_EQ(SWIrecParseDTMFResults(rec, "12a", &status, &result), SWIrec_SUCCESS);
  EXPECT_EQ(status, SWIrec_PARSE_INVALID);
}

}  // namespace
