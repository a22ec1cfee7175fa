// The simulated SpeechWorks dialog modules on a channel's hardware layers,
// driven as the SpeechWorks recogniser device drives them: a session on the
// channel's block, a module run that answers with what the scenario says, a
// digit or a hang-up from the call-control layer, prompts played as texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "speech/altdm.h"
#include "speech/speech_scenario.h"

namespace {

// Events a layer's callback was told.
std::vector<std::pair<int, std::string>> g_events;

// A digit's data points at one character, which is stored as text; a null data pointer is stored
// as an empty text.
void OnEvent(int event, void* data, void*) {
  g_events.emplace_back(event, data ? std::string(1, *static_cast<char*>(data)) : "");
}

// Builds what a run needs in order: the channel's hardware block, a factory with the service bank,
// a session on channel 4 using that block, and a call. A test adds its module with Make. TearDown
// goes back the other way, and its EndCall must succeed, so a test that ends the call has to begin
// another.
class DialogModules : public ::testing::Test {
 protected:
  void SetUp() override {
    SpeechSimClear();
    g_events.clear();
    ASSERT_EQ(ALThwCCCreate(&hw), ALThw_RESULT_SUCCESS);
    ASSERT_EQ(ALTdmFactoryCreate(&factory, "/opt/alt/baseline", nullptr), ALTdm_FUNC_RESULT_SUCCESS);
    ASSERT_EQ(ALTdmFactoryAddService(factory, "bank", "/opt/alt/bank.svc"), ALTdm_FUNC_RESULT_SUCCESS);
    ASSERT_EQ(ALTdmSessionCreate(factory, "4", &hw, &session), ALTdm_FUNC_RESULT_SUCCESS);
    ASSERT_EQ(ALTdmSessionBeginCall(session), ALTdm_FUNC_RESULT_SUCCESS);
  }
  void TearDown() override {
    if (module) {
      EXPECT_EQ(ALTdmModuleDestroy(module), ALTdm_FUNC_RESULT_SUCCESS);
    }
    EXPECT_EQ(ALTdmSessionEndCall(session), ALTdm_FUNC_RESULT_SUCCESS);
    EXPECT_EQ(ALTdmSessionDestroy(session), ALTdm_FUNC_RESULT_SUCCESS);
    EXPECT_EQ(ALTdmFactoryDestroy(factory), ALTdm_FUNC_RESULT_SUCCESS);
    EXPECT_EQ(ALThwCCDestroy(&hw), ALThw_RESULT_SUCCESS);
    SpeechSimClear();
  }

  void Make(const char* type) {
    ASSERT_EQ(ALTdmModuleCreate(factory, "bank", type, &module, nullptr), ALTdm_FUNC_RESULT_SUCCESS);
    // Replaces the default of 5000, which FactoryModulesAndVerification reads back, so a run in
    // which nobody speaks ends soon.
    ASSERT_EQ(ALTdmSetParameterInt(module, "", "NoSpeechTimeout", 300), ALTdm_FUNC_RESULT_SUCCESS);
  }

  std::string Answer(const char* key) {
    char text[64] = "";
    // Starts at -1 so that a length the call fails to write can't pass. The length told leaves out
    // the terminator.
    int length = -1;
    EXPECT_EQ(ALTdmGetAnswer(module, 1, nullptr, key, text, sizeof text, &length), ALTdm_FUNC_RESULT_SUCCESS);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
    return text;
  }

  // The first field holds the structure's size, which session creation and the layers check; a
  // block with another size is refused.
  ALThwData hw{sizeof(ALThwData), nullptr, nullptr, nullptr, 4, 0, 0};
  ALTdmDialogFactory* factory = nullptr;
  ALTdmDialogSession* session = nullptr;
  ALTdmDialogModule* module = nullptr;
};

TEST_F(DialogModules, RunAnswersWithTheUtterance) {
  Make("Digits");
  // The text after the confidence gives the answer's keys: value is what a null key reads, and the
  // quotes round savings are dropped. The words said are found under literal.
  SpeechSimSay("4", "one two three", 85, "value=123 account=\"savings\"");
  ASSERT_EQ(ALTdmModuleExecute(module, session), ALTdm_EXECUTE_RESULT_SUCCESS);
  int answers = 0;
  ASSERT_EQ(ALTdmGetNumAnswers(module, &answers), ALTdm_FUNC_RESULT_SUCCESS);
  ASSERT_EQ(answers, 1);
  EXPECT_EQ(Answer(nullptr), "123");
  EXPECT_EQ(Answer("literal"), "one two three");
  EXPECT_EQ(Answer("account"), "savings");
  int score = 0;
  EXPECT_EQ(ALTdmGetScore(module, "", 1, nullptr, nullptr, &score), ALTdm_FUNC_RESULT_SUCCESS);
  // With no confidence_score in the script the score is ten times the confidence: 85 gives 850.
  EXPECT_EQ(score, 850);
  // The answer 123 needs four bytes with its terminator and finds three, so the call fails, yet it
  // tells the length 3, again without the terminator.
  char small[3];
  int length = 0;
  EXPECT_EQ(ALTdmGetAnswer(module, 1, nullptr, "value", small, sizeof small, &length),
            ALTdm_FUNC_RESULT_INVALID_PARAMETER);
  EXPECT_EQ(length, 3) << "the length needed";
  EXPECT_EQ(ALTdmGetAnswer(module, 2, nullptr, "value", small, sizeof small, &length),
            ALTdm_FUNC_RESULT_INVALID_PARAMETER)
      << "one answer only";
}

// The standard modules a recogniser's profile names; the scenario may give
// the engine's own score; answer keys in any letter case.
TEST_F(DialogModules, StandardModulesAndTheScenariosScore) {
  Make("Standard_ALTdmDigits");
  // The scripted 873 takes the place of the 850 that a confidence of 85 would give.
  SpeechSimSay("4", "one two three", 85, "value=123 confidence_score=873");
  ASSERT_EQ(ALTdmModuleExecute(module, session), ALTdm_EXECUTE_RESULT_SUCCESS);
  int score = 0;
  EXPECT_EQ(ALTdmGetScore(module, "confidence_score", 1, nullptr, "VALUE", &score), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(score, 873);
  EXPECT_EQ(Answer("VALUE"), "123");
}

// How a run ends: by a vocabulary item, out of vocabulary, a rejection,
// silence, a digit, a hang-up, a halt.
TEST_F(DialogModules, HowARunEnds) {
  // vocabulary adds the Yes and No items before the run. value is what a null key must then read:
  // yeah is the second wording of Yes and gives its return phrase yes, while No has none and gives
  // its own text. failure is told apart from the result: only the rejected name sets one.
  struct Case {
    const char* label;
    const char* type;
    bool vocabulary;
    const char* text;  // null: nothing said
    int confidence;
    // Called on a second thread during the run, for the endings that come from outside; null in
    // the rows where the caller's words or silence decide.
    std::function<void(ALThwData*, ALTdmDialogSession*)> meanwhile;
    ALTdmExecuteResult result;
    const char* value;  // null: no answer
    int failure;
  } cases[] = {
      {"secondary phrase", "YesNo", true, "yeah", 90, nullptr, ALTdm_EXECUTE_RESULT_SUCCESS, "yes", ALTdm_FAILURE_NONE},
      {"item without return phrase", "YesNo", true, "No", 90, nullptr, ALTdm_EXECUTE_RESULT_SUCCESS, "No",
       ALTdm_FAILURE_NONE},
      {"out of vocabulary", "YesNo", true, "perhaps", 90, nullptr, ALTdm_EXECUTE_RESULT_FAILURE, nullptr,
       ALTdm_FAILURE_NONE},
      {"rejected name", "Name", false, "smith", 0, nullptr, ALTdm_EXECUTE_RESULT_FAILURE, nullptr,
       ALTdm_FAILURE_NAME_CAPTURE_FAILED},
      {"silence", "Digits", false, nullptr, 0, nullptr, ALTdm_EXECUTE_RESULT_FAILURE, nullptr, ALTdm_FAILURE_NONE},
      {"digit", "Digits", false, nullptr, 0,
       [](ALThwData* hw, ALTdmDialogSession*) {
         char digit = '7';
         ALThwDLGCEventNotify(hw, ALThw_DLGC_DTMF, &digit);
       },
       ALTdm_EXECUTE_RESULT_DTMF, "7", ALTdm_FAILURE_NONE},
      {"hang-up", "Digits", false, nullptr, 0,
       [](ALThwData* hw, ALTdmDialogSession*) { ALThwDLGCEventNotify(hw, ALThw_DLGC_HANGUP, nullptr); },
       ALTdm_EXECUTE_RESULT_HUNG_UP, nullptr, ALTdm_FAILURE_NONE},
      {"halted", "Digits", false, nullptr, 0,
       [](ALThwData*, ALTdmDialogSession* s) { ALTdmSessionHalt(s, 9); }, ALTdm_EXECUTE_RESULT_HALTED, nullptr,
       ALTdm_FAILURE_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case on a fresh call and channel block.
    TearDown();
    // TearDown destroyed the module but left the pointer. Without this, a SetUp or Make that fails
    // would let the fixture's own TearDown destroy it twice.
    module = nullptr;
    SetUp();
    Make(c.type);
    if (c.vocabulary) {
      ASSERT_EQ(ALTdmAddVocabulary(module, "", "", "Yes", "yeah", "yes", nullptr, nullptr, ALTdm_CONFIRM_NEVER),
                ALTdm_FUNC_RESULT_SUCCESS);
      ASSERT_EQ(ALTdmAddVocabulary(module, "", "", "No", nullptr, nullptr, nullptr, nullptr, ALTdm_CONFIRM_DEFAULT),
                ALTdm_FUNC_RESULT_SUCCESS);
    }
    // A null text queues nothing, so the run waits until something from outside ends it or its
    // NoSpeechTimeout passes.
    if (c.text) SpeechSimSay("4", c.text, c.confidence, nullptr);
    std::thread meanwhile([&] {
      // Calling an empty std::function would throw, and an exception leaving a thread ends the
      // program.
      if (!c.meanwhile) return;
      // Gives the run time to begin, so that the event arrives while it listens and before the
      // timeout that Make set.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      c.meanwhile(&hw, session);
    });
    // An EXPECT and not an ASSERT, because an early return would destroy a thread not yet joined,
    // which ends the program. The join also keeps c, hw and session valid for as long as the
    // thread uses them.
    EXPECT_EQ(ALTdmModuleExecute(module, session), c.result);
    meanwhile.join();
    int answers = -1, failure = -1;
    ASSERT_EQ(ALTdmGetNumAnswers(module, &answers), ALTdm_FUNC_RESULT_SUCCESS);
    EXPECT_EQ(answers, c.value ? 1 : 0);
    if (c.value) {
      EXPECT_EQ(Answer(nullptr), c.value);
    }
    ASSERT_EQ(ALTdmGetFailureDetails(module, &failure), ALTdm_FUNC_RESULT_SUCCESS);
    EXPECT_EQ(failure, c.failure);
  }
  int reason = 0;
  // The last row halted the session with 9, and the loop leaves that session in place, so its
  // reason can still be read.
  EXPECT_EQ(ALTdmSessionGetHaltReason(session, &reason), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(reason, 9);
}

ALTdmParseCallbackResult Rewrite(ALTdmParseCallbackSysData* data, void* refuse) {
  // The user data serves as a mere flag: null lets the rewrite go on, and an address refuses the
  // answer whatever it points to.
  if (refuse) return ALTdm_PARSE_CALLBACK_ERROR;
  char literal[32];
  if (ALTdmModuleCallbackGetValueForKey(data, "literal", literal, sizeof literal) != ALTdm_PARSE_CALLBACK_SUCCESS)
    return ALTdm_PARSE_CALLBACK_ERROR;
  ALTdmModuleCallbackSetValueForKey(data, "value", (std::string("parsed ") + literal).c_str());
  // literal was copied out above, so it can go now. Both changes reach the answer the module
  // keeps: after "north" the test reads "parsed north" and finds no literal. The status of the
  // deletion becomes the callback's own.
  return ALTdmModuleCallbackDeleteKey(data, "literal");
}

TEST_F(DialogModules, ParseCallbacksRewriteOrRefuseTheAnswer) {
  Make("Custom");
  int refuse = 1;
  for (void* userData : {static_cast<void*>(nullptr), static_cast<void*>(&refuse)}) {
    SCOPED_TRACE(userData ? "refused" : "rewritten");
    ASSERT_EQ(ALTdmModuleCallbackRegisterFunc(module, "", "parse", nullptr, &Rewrite, userData),
              ALTdm_FUNC_RESULT_SUCCESS);
    SpeechSimSay("4", "north", 90, nullptr);
    const ALTdmExecuteResult r = ALTdmModuleExecute(module, session);
    if (userData) {
      EXPECT_EQ(r, ALTdm_EXECUTE_RESULT_FAILURE);
      continue;
    }
    ASSERT_EQ(r, ALTdm_EXECUTE_RESULT_SUCCESS);
    EXPECT_EQ(Answer("value"), "parsed north");
    char text[8];
    EXPECT_EQ(ALTdmGetAnswer(module, 1, nullptr, "literal", text, sizeof text, nullptr),
              ALTdm_FUNC_RESULT_INVALID_PARAMETER);
  }
  EXPECT_EQ(ALTdmModuleCallbackGetValueForKey(nullptr, "value", nullptr, 0), ALTdm_PARSE_CALLBACK_INVALID_PARSE_DATA)
      << "parse data lives only during its callback";
}

void OnPrompt(ALTdmDialogPrompt*, void*) { g_events.emplace_back(-1, "prompt"); }

TEST_F(DialogModules, PromptsPlayAsTexts) {
  ALTdmDialogPrompt* prompt = nullptr;
  EXPECT_EQ(ALTdmPromptCreate(factory, "shop", "owe", &prompt), ALTdm_FUNC_RESULT_INAPPLICABLE_MODULE);
  ASSERT_EQ(ALTdmPromptCreate(factory, "bank", "owe", &prompt), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(ALTdmPromptPlay(prompt, session, nullptr, nullptr, nullptr), ALTdm_FUNC_RESULT_NON_FATAL_ERROR)
      << "an empty prompt";
  ASSERT_EQ(ALTdmPromptAdd(prompt, ALTdm_PROMPT_CONSTANT, "text", "You owe", nullptr), ALTdm_FUNC_RESULT_SUCCESS);
  // The variable piece has no text of its own. It takes the 12 handed to the play call, and the
  // pieces are joined with spaces to "You owe 12 pounds".
  ASSERT_EQ(ALTdmPromptAdd(prompt, ALTdm_PROMPT_VARIABLE, "number", nullptr, "cardinal"), ALTdm_FUNC_RESULT_SUCCESS);
  ASSERT_EQ(ALTdmPromptAdd(prompt, ALTdm_PROMPT_CONSTANT, "text", "pounds", nullptr), ALTdm_FUNC_RESULT_SUCCESS);
  // A refused piece must not stay behind: the text read back below holds only the three pieces
  // added before it.
  EXPECT_EQ(ALTdmPromptAdd(prompt, 7, "text", "x", nullptr), ALTdm_FUNC_RESULT_INVALID_PARAMETER);
  ASSERT_EQ(ALTdmPromptSetCallbackFunc(prompt, &OnPrompt), ALTdm_FUNC_RESULT_SUCCESS);
  ASSERT_EQ(ALTdmPromptPlay(prompt, session, "12", nullptr, nullptr), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(g_events, (std::vector<std::pair<int, std::string>>{{-1, "prompt"}}));
  EXPECT_EQ(ALTdmSessionWaitForPrompts(session), ALTdm_EXECUTE_RESULT_SUCCESS);
  char played[64];
  ASSERT_EQ(ALTdmSessionGetParameterString(session, "LastPrompt", played, sizeof played), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_STREQ(played, "You owe 12 pounds");
  // LastPrompt is written by the session itself and can be read but not set.
  EXPECT_EQ(ALTdmSessionSetParameterString(session, "LastPrompt", "x"), ALTdm_FUNC_RESULT_INVALID_PARAMETER);
  // The wait before this one succeeded, but after a hang-up it tells the hang-up instead. The
  // session can still end its call in TearDown.
  ALThwDLGCEventNotify(&hw, ALThw_DLGC_HANGUP, nullptr);
  EXPECT_EQ(ALTdmSessionWaitForPrompts(session), ALTdm_EXECUTE_RESULT_HUNG_UP);
  EXPECT_EQ(ALTdmPromptDestroy(prompt), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(ALTdmPromptDestroy(prompt), ALTdm_FUNC_RESULT_INVALID_PARAMETER);
}

TEST_F(DialogModules, FactoryModulesAndVerification) {
  EXPECT_EQ(ALTdmModuleCreate(factory, "bank", "Weather", &module, nullptr), ALTdm_FUNC_RESULT_INAPPLICABLE_MODULE);
  EXPECT_EQ(ALTdmModuleCreate(factory, "shop", "Digits", &module, nullptr), ALTdm_FUNC_RESULT_INAPPLICABLE_MODULE);
  // The calls above made nothing, and TearDown destroys a module pointer that isn't null, so it
  // must not find a leftover.
  module = nullptr;
  int available = -1;
  char version[8], type[16];
  EXPECT_EQ(ALTdmFactoryModuleAvailable(factory, "Date", &available, version, sizeof version),
            ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(available, 1);
  EXPECT_EQ(ALTdmFactoryModuleAvailableList(factory, 1, type, sizeof type, nullptr, 0), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_STREQ(type, "Digits");
  EXPECT_EQ(ALTdmFactoryModuleAvailableList(factory, 99, type, sizeof type, nullptr, 0),
            ALTdm_FUNC_RESULT_INVALID_PARAMETER);
  // bank was added in SetUp. A second path for the same name is refused without being fatal, and
  // Make can still use the service.
  EXPECT_EQ(ALTdmFactoryAddService(factory, "bank", "/elsewhere"), ALTdm_FUNC_RESULT_NON_FATAL_ERROR);

  Make("Custom");
  ASSERT_EQ(ALTdmModuleGetName(module, type, sizeof type), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_STREQ(type, "bank/Custom");
  ALTdmAddVocabulary(module, "city", "", "York", nullptr, "YRK", nullptr, nullptr, 0);
  ALTdmAddVocabulary(module, "city", "", "Leeds", nullptr, nullptr, nullptr, nullptr, 0);
  // Phrases are compared without regard to case, so york meets York, and since NYC differs from
  // YRK the two conflict. Leeds stands alone, which leaves the count at 1.
  ALTdmAddVocabulary(module, "city", "", "york", nullptr, "NYC", nullptr, nullptr, 0);
  int conflicts = 0;
  char context[8], first[8], second[8];
  ASSERT_EQ(ALTdmModuleVerify(module, &conflicts, context, sizeof context, first, sizeof first, second, sizeof second),
            ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(conflicts, 1);
  EXPECT_STREQ(context, "city");
  EXPECT_STREQ(first, "YRK");
  EXPECT_STREQ(second, "NYC");
  // After one removal nothing is left under york, so the second is refused and the check below
  // finds no conflict.
  EXPECT_EQ(ALTdmRemoveVocabulary(module, "city", "", "york", nullptr, nullptr), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(ALTdmRemoveVocabulary(module, "city", "", "york", nullptr, nullptr), ALTdm_FUNC_RESULT_INVALID_PARAMETER);
  ASSERT_EQ(ALTdmModuleVerify(module, &conflicts, nullptr, 0, nullptr, 0, nullptr, 0), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(conflicts, 0);

  int truth = -1;
  // Confirm has no default here, so it can't be read before it is set. The 5 is taken as a truth
  // value and read back as 1.
  EXPECT_EQ(ALTdmGetParameterBool(module, "", "Confirm", &truth), ALTdm_FUNC_RESULT_INVALID_PARAMETER);
  EXPECT_EQ(ALTdmSetParameterBool(module, "", "Confirm", 5), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(ALTdmGetParameterBool(module, "", "Confirm", &truth), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(truth, 1);
  // The reset drops what was set: Confirm is unknown again, and the 300 from Make gives way to the
  // default.
  ASSERT_EQ(ALTdmModuleReset(module, factory, nullptr), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(ALTdmGetParameterBool(module, "", "Confirm", &truth), ALTdm_FUNC_RESULT_INVALID_PARAMETER);
  int timeout = 0;
  EXPECT_EQ(ALTdmGetParameterInt(module, "", "NoSpeechTimeout", &timeout), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(timeout, 5000) << "back to its default";
}

TEST_F(DialogModules, SessionCallsAndTransactions) {
  EXPECT_EQ(ALTdmSessionBeginCall(session), ALTdm_FUNC_RESULT_NON_FATAL_ERROR) << "already in a call";
  EXPECT_EQ(ALTdmSessionEndTransaction(session, "pay", ALTdm_TRXRESULT_SUCCESS, nullptr, nullptr),
            ALTdm_FUNC_RESULT_NON_FATAL_ERROR);
  ASSERT_EQ(ALTdmSessionBeginTransaction(session, "pay"), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(ALTdmSessionBeginTransaction(session, "pay"), ALTdm_FUNC_RESULT_NON_FATAL_ERROR);
  // An unknown result refuses the call but leaves the transaction open, so the next call can still
  // end it.
  EXPECT_EQ(ALTdmSessionEndTransaction(session, "pay", 17, nullptr, nullptr), ALTdm_FUNC_RESULT_INVALID_PARAMETER);
  EXPECT_EQ(ALTdmSessionEndTransaction(session, "pay", ALTdm_TRXRESULT_CPFL, "busy", nullptr),
            ALTdm_FUNC_RESULT_SUCCESS);
  ALThwData wrongSize{8, nullptr, nullptr, nullptr, 1, 0, 0};
  ALTdmDialogSession* other = nullptr;
  EXPECT_EQ(ALTdmSessionCreate(factory, "5", &wrongSize, &other), ALTdm_FUNC_RESULT_INVALID_PARAMETER);
  Make("Digits");
  ASSERT_EQ(ALTdmSessionEndCall(session), ALTdm_FUNC_RESULT_SUCCESS);
  EXPECT_EQ(ALTdmModuleExecute(module, session), ALTdm_EXECUTE_RESULT_FAILURE) << "no call";
  ASSERT_EQ(ALTdmSessionBeginCall(session), ALTdm_FUNC_RESULT_SUCCESS);
}

// Three layers share one hardware block and report to the same OnEvent, so g_events shows the
// order of events across them.
class HardwareLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    ASSERT_EQ(ALThwCCCreate(&hw), ALThw_RESULT_SUCCESS);
    ASSERT_EQ(ALThwPromptCreate(&hw), ALThw_RESULT_SUCCESS);
    ASSERT_EQ(ALThwRecordCreate(&hw), ALThw_RESULT_SUCCESS);
    ASSERT_EQ(ALThwCCSetCallback(&hw, &info), ALThw_RESULT_SUCCESS);
    ASSERT_EQ(ALThwPromptSetCallback(&hw, &info), ALThw_RESULT_SUCCESS);
    ASSERT_EQ(ALThwRecordSetCallback(&hw, &info), ALThw_RESULT_SUCCESS);
  }
  void TearDown() override {
    EXPECT_EQ(ALThwRecordDestroy(&hw), ALThw_RESULT_SUCCESS);
    EXPECT_EQ(ALThwPromptDestroy(&hw), ALThw_RESULT_SUCCESS);
    EXPECT_EQ(ALThwCCDestroy(&hw), ALThw_RESULT_SUCCESS);
    EXPECT_EQ(ALThwCCDestroy(&hw), ALThw_ERROR_BAD_PARM) << "destroyed once";
  }
  ALThwData hw{sizeof(ALThwData), nullptr, nullptr, nullptr, 2, 0, 0};
  // The layers are given its address, so it lives in the fixture until TearDown has destroyed
  // them.
  ALThwEventInfo info{&OnEvent, nullptr};
};

TEST_F(HardwareLayers, DigitsOneAtATimeOrThroughTheCallback) {
  char digit = 0;
  EXPECT_EQ(ALThwCCReadOneDTMF(&hw, &digit), ALThw_ERROR_BUSY) << "no digit yet";
  // With no request pending the digits wait in order of arrival.
  for (char d : {'1', '2'}) ASSERT_EQ(ALThwDLGCEventNotify(&hw, ALThw_DLGC_DTMF, &d), ALThw_RESULT_SUCCESS);
  EXPECT_TRUE(g_events.empty()) << "no event unless asked for";
  // A waiting digit answers the request at once: 1 goes to the callback and leaves 2 to be read.
  ASSERT_EQ(ALThwCCRequestOneDTMFEvent(&hw), ALThw_RESULT_SUCCESS);
  ASSERT_EQ(ALThwCCReadOneDTMF(&hw, &digit), ALThw_RESULT_SUCCESS);
  EXPECT_EQ(digit, '2') << "the first went to the callback";
  // Nothing waits now, so the request stays open and takes the next digit, #. The hang-up after it
  // needs no request.
  ASSERT_EQ(ALThwCCRequestOneDTMFEvent(&hw), ALThw_RESULT_SUCCESS);
  const char hash = '#';
  ALThwDLGCEventNotify(&hw, ALThw_DLGC_DTMF, const_cast<char*>(&hash));
  ALThwDLGCEventNotify(&hw, ALThw_DLGC_HANGUP, nullptr);
  EXPECT_EQ(g_events, (std::vector<std::pair<int, std::string>>{
                          {ALThw_EVENT_DTMF, "1"}, {ALThw_EVENT_DTMF, "#"}, {ALThw_EVENT_HANGUP, ""}}));
  int hungUp = 0;
  ASSERT_EQ(ALThwCCGetParam(&hw, "HangUp", &hungUp), ALThw_RESULT_SUCCESS);
  EXPECT_EQ(hungUp, 1);
  EXPECT_EQ(ALThwCCGetParam(&hw, "Volume", &hungUp), ALThw_ERROR_INVALID_TYPE);
  EXPECT_EQ(ALThwDLGCEventNotify(&hw, 5, nullptr), ALThw_ERROR_INVALID_TYPE);
}

TEST_F(HardwareLayers, PromptsAndRecordingTellTheirEnd) {
  EXPECT_EQ(ALThwPromptPlay(&hw), ALThw_ERROR_INVALID_PROMPT) << "nothing queued";
  ASSERT_EQ(ALThwPromptQueue(&hw), ALThw_RESULT_SUCCESS);
  ASSERT_EQ(ALThwPromptPlay(&hw), ALThw_RESULT_SUCCESS);
  EXPECT_TRUE(g_events.empty()) << "no done event unless asked for";
  ALThwPromptQueue(&hw);
  // The done event is asked for before the play, so the two plays give one event, the second's.
  // The recording below tells its end without being asked.
  ALThwPromptRequestDoneEvent(&hw);
  ASSERT_EQ(ALThwPromptPlay(&hw), ALThw_RESULT_SUCCESS);

  uint32_t beep = 1, got = 0;
  ASSERT_EQ(ALThwRecordSetParam(&hw, "beep", &beep), ALThw_RESULT_SUCCESS);
  ASSERT_EQ(ALThwRecordGetParam(&hw, "beep", &got), ALThw_RESULT_SUCCESS);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(ALThwRecordStop(&hw), ALThw_ERROR_BAD_PARM) << "not recording";
  ASSERT_EQ(ALThwRecordStart(&hw), ALThw_RESULT_SUCCESS);
  EXPECT_EQ(ALThwRecordStart(&hw), ALThw_ERROR_BUSY);
  ASSERT_EQ(ALThwRecordStop(&hw), ALThw_RESULT_SUCCESS);
  EXPECT_EQ(g_events, (std::vector<std::pair<int, std::string>>{{ALThw_EVENT_PROMPT_DONE, ""},
                                                                 {ALThw_EVENT_RECORD_DONE, ""}}));
  int supported = -1;
  ASSERT_EQ(ALThwPromptSupported("tts", "en-US", &supported), ALThw_RESULT_SUCCESS);
  EXPECT_EQ(supported, 0);
  EXPECT_EQ(ALThwCCCreate(&hw), ALThw_ERROR_BUSY) << "one call control per block";
  ALThwData wrongSize{4, nullptr, nullptr, nullptr, 0, 0, 0};
  EXPECT_EQ(ALThwPromptCreate(&wrongSize), ALThw_ERROR_BAD_PARM);
}

}  // namespace
