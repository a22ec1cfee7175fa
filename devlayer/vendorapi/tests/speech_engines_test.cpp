// The simulated SpeechPearl and SpeechWorks libraries behind the traced
// wrappers: loaded by their names as the real ones would be, answering with
// what the scenario says, the calls and the channel block traced.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/dynlib.h"
#include "vendorapi_support.h"
#include "wrapper_headers.inc"

namespace {

using SayFn = void (*)(const char*, const char*, int, const char*);

// Looks the entry point up afresh on each call. The pointer starts as null and both callers test
// it before use, so an unbound name skips the scenario line instead of calling through null.
SayFn Say() {
  SayFn say = nullptr;
  BindProc(LoadLibrary("speechsim.dll"), "SpeechSimSay", say);
  return say;
}

// The recogniser's first event, waited for.
struct FirstEvent {
  std::mutex lock;
  std::condition_variable came;
  int32_t type = -1;
  uint32_t data = 0;
};

// Runs as the session's callback, with the address of a FirstEvent as its user value, so that
// object has to outlive the session. A type of -1 means nothing has come yet; once a type of zero
// or more is stored, later events leave type and data alone.
int32_t OnEvent(uint32_t, uint32_t data, int32_t type, uintptr_t user) {
  auto* first = reinterpret_cast<FirstEvent*>(user);
  std::lock_guard guard(first->lock);
  if (first->type < 0) {
    first->type = type;
    first->data = data;
  }
  first->came.notify_all();
  return 0;
}

// The child half: it asserts nothing itself but prints name=value lines, which the end-to-end test
// below picks out of the output and judges.
TEST(Child, SpeechPearlRecognition) {
  VAPI_CHILD_ONLY();
  SetDialogicAPILog(LOG_EXIT);
  uint32_t engine = 0, resources = 0, session = 0, size = 0;
  int failed = 0;
  const char* names[] = {"digits"};
  FirstEvent event;
  VAPI_WRAPPER(DS_SP_create)(&engine, "/opt/sp", "en.prm");
  VAPI_WRAPPER(DS_SP_requestResources)(engine, names, 1, &failed, &resources);
  VAPI_WRAPPER(DS_SP_open)(engine, 3, &session);
  // Registered before any audio is put, so that the first event cannot come before there is a
  // callback to record it.
  VAPI_WRAPPER(DS_SP_registerOnEvent)(session, &OnEvent, reinterpret_cast<uintptr_t>(&event));
  VAPI_WRAPPER(DS_SP_activateResource)(session, "digits");
  const uint8_t audio[800] = {};
  VAPI_WRAPPER(DS_SP_putAudioData)(session, audio, sizeof audio);
  // The key "3" is the number given to DS_SP_open, as "chanA" is the session's name in the other
  // scenario. The words are set before the sentence is ended.
  if (SayFn say = Say()) say("3", "four two", 90, nullptr);
  VAPI_WRAPPER(DS_SP_putEndOfSentence)(session);
  {
    std::unique_lock guard(event.lock);
    // The predicate covers an event that came before the wait began. After five seconds without
    // one the type is still -1, so the child prints event=-1 and goes on rather than hanging.
    event.came.wait_for(guard, std::chrono::seconds(5), [&] { return event.type >= 0; });
  }
  std::printf("event=%d\n", event.type);
  VAPI_WRAPPER(DS_SP_retrieveResultBufferSize)(event.data, &size);
  // The size is rounded up to whole 8-byte elements, which also gives the block the alignment its
  // pointers need: a size of 13 gives (13 + 7) / 8 = 2 elements, 16 bytes.
  std::vector<uint64_t> block((size + 7) / 8);
  std::string words;
  if (VAPI_WRAPPER(DS_SP_retrieveResult)(event.data, block.data(), size) == DS_SP_OK) {
    const auto* result = reinterpret_cast<const DS_SP_RESULT_DATA*>(block.data());
    for (uint32_t i = 0; i < result->pHypotheses[0].nWords; ++i)
      words += std::string(i ? " " : "") + result->pHypotheses[0].pWords[i].szText;
  }
  std::printf("words=%s\n", words.c_str());
  VAPI_WRAPPER(DS_SP_destroyResult)(event.data);
  VAPI_WRAPPER(DS_SP_close)(session);
  VAPI_WRAPPER(DS_SP_releaseResources)(resources);
  VAPI_WRAPPER(DS_SP_destroy)(engine);
  SetDialogicAPILog(0);
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

TEST(SpeechEnginesEndToEnd, SpeechPearlRecognition) {
  const std::string dir = vapitest::EnvOr("QEL_BUILD_DIR", "") + "/lib/qel";
  vapitest::ChildRun run = vapitest::RunChild("Child.SpeechPearlRecognition", dir);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(vapitest::Value(run.out, "event"), std::to_string(DS_SP_RESULT_FINAL));
  EXPECT_EQ(vapitest::Value(run.out, "words"), "four two");
  const std::string trace = vapitest::Value(run.out, "trace");
  EXPECT_EQ(vapitest::Count(trace, "DialAPI:" + dir + "/libdsspsa08r.so found.|"), 1) << trace;
  // The first text stops at "0x" because the argument after it is an address that differs from run
  // to run.
  for (const char* line : {"@D DS_SP_activateResource(3, 0x", "@D DS_SP_putEndOfSentence(3)=0|",
                           "@D DS_SP_close(3)=0|"})
    EXPECT_EQ(vapitest::Count(trace, line), 1) << line << "\n" << trace;
  EXPECT_EQ(vapitest::Count(trace, "@X "), 0) << "every call succeeded: " << trace;
}

TEST(Child, SpeechWorksModuleRun) {
  VAPI_CHILD_ONLY();
  ALThwData hw{sizeof(ALThwData), nullptr, nullptr, nullptr, 6, 0, 0};
  ALTdmDialogFactory* factory = nullptr;
  ALTdmDialogSession* session = nullptr;
  ALTdmDialogModule* module = nullptr;
  // Dumps are on for this one call only, so the block is dumped once and the parent's counts of 1
  // can hold.
  SetDialogicAPILog(LOG_STRUCTS);
  std::printf("cc=%d\n", VAPI_WRAPPER(ALThwCCCreate)(&hw));
  SetDialogicAPILog(0);
  VAPI_WRAPPER(ALTdmFactoryCreate)(&factory, "/opt/alt", nullptr);
  VAPI_WRAPPER(ALTdmFactoryAddService)(factory, "bank", "/opt/alt/bank.svc");
  VAPI_WRAPPER(ALTdmSessionCreate)(factory, "chanA", &hw, &session);
  VAPI_WRAPPER(ALTdmSessionBeginCall)(session);
  VAPI_WRAPPER(ALTdmModuleCreate)(factory, "bank", "Digits", &module, nullptr);
  if (SayFn say = Say()) say("chanA", "five", 80, "value=5");
  std::printf("run=%d\n", VAPI_WRAPPER(ALTdmModuleExecute)(module, session));
  char answer[8] = "";
  int length = 0;
  VAPI_WRAPPER(ALTdmGetAnswer)(module, 1, nullptr, nullptr, answer, sizeof answer, &length);
  std::printf("answer=%s\n", answer);
  uint32_t none = 0;
  // The event is given to hw, not to the session; the two are tied because ALTdmSessionCreate was
  // passed the same block.
  VAPI_WRAPPER(ALThwDLGCEventNotify)(&hw, ALThw_DLGC_HANGUP, &none);
  std::printf("after=%d\n", VAPI_WRAPPER(ALTdmModuleExecute)(module, session));
  VAPI_WRAPPER(ALTdmModuleDestroy)(module);
  VAPI_WRAPPER(ALTdmSessionEndCall)(session);
  VAPI_WRAPPER(ALTdmSessionDestroy)(session);
  VAPI_WRAPPER(ALTdmFactoryDestroy)(factory);
  // Printed before ALThwCCDestroy, while the field still holds the address that the dump is
  // compared with.
  std::printf("ccfield=%s\n", vapitest::Hex(hw.cc).c_str());
  VAPI_WRAPPER(ALThwCCDestroy)(&hw);
  std::printf("trace=%s\n", vapitest::TakeAsLine().c_str());
}

// The call-control object the layer made shows in the block's dump; the
// dialog library finds the hang-up the layer was told of.
TEST(SpeechEnginesEndToEnd, SpeechWorksModuleRun) {
  const std::string dir = vapitest::EnvOr("QEL_BUILD_DIR", "") + "/lib/qel";
  vapitest::ChildRun run = vapitest::RunChild("Child.SpeechWorksModuleRun", dir);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(vapitest::Value(run.out, "cc"), "0");
  EXPECT_EQ(vapitest::Value(run.out, "run"), std::to_string(ALTdm_EXECUTE_RESULT_SUCCESS));
  EXPECT_EQ(vapitest::Value(run.out, "answer"), "5");
  EXPECT_EQ(vapitest::Value(run.out, "after"), std::to_string(ALTdm_EXECUTE_RESULT_HUNG_UP));
  const std::string trace = vapitest::Value(run.out, "trace");
  EXPECT_EQ(vapitest::Count(trace, "DialAPI:" + dir + "/libaltcc.so found.|"), 1) << trace;
  EXPECT_EQ(vapitest::Count(trace, "@S      cc          = 0x" + vapitest::Value(run.out, "ccfield") + "|"), 1)
      << trace;
  EXPECT_EQ(vapitest::Count(trace, "@S      dev         = 6|"), 1) << trace;
}

}  // namespace
