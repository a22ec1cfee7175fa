/*
 * Runs the process-wide side of the Nuance client: one configuration, one dispatcher with its
 * thread, and a count of live speech channels. A new channel creates the dispatcher when there is
 * none, and the first one starts the thread and waits for the engine's initialisation report.
 * Releasing the last channel stops both again, while the configuration stays with the manager. A
 * static lock guards the singleton, channel creation and release, and a failed creation returns
 * the shared null channel.
 */
#include <chrono>
#include <system_error>
#include <thread>

#include "nu8vrspeechchan.h"
#include "platform/debug.h"
#include "velim/critsec.h"
#include "velim/errors.h"

#define MGRSTORE() ErrStore("Nu8VrSpeechChanMgr", __LINE__)

namespace {

// Ten polls of 100 ms give a dispatcher about one second to return.
constexpr int kStopPolls = 10;
constexpr auto kStopPause = std::chrono::milliseconds(100);

CStaticCritSec s_lock;
CNu8VrSpeechChanMgr* s_instance = nullptr;
// Shared by all devices without an open channel, so it is never deleted or counted.
INu8VrSpeechChan s_null;

}  // namespace

NuanceConfig* BuildNuanceConfig(const ParamList& params) {
  std::vector<const char*> argv;
  for (const std::string& p : params) {
    // Parameters beyond the limit are dropped without a message. The pointers refer to the strings
    // in params, which must outlive the call.
    if (static_cast<int>(argv.size()) == CNu8VrSpeechChan::kMaxParams) break;
    argv.push_back(p.c_str());
  }
  int argc = static_cast<int>(argv.size());
  // Added after argc was taken, so the count leaves it out: three parameters give argc 3 and four
  // array entries.
  argv.push_back(nullptr);
  return NuanceConfigBuildSimple(&argc, argv.data());
}

// The parameters matter only to the call that creates the manager. A failed build leaves no
// instance behind, so the next call tries again.
CNu8VrSpeechChanMgr* CNu8VrSpeechChanMgr::GetInstance(const ParamList& params) {
  CCritSecLock lock(s_lock);
  if (s_instance) return s_instance;
  auto* made = new CNu8VrSpeechChanMgr;
  if (!made->BuildConfig(params)) {
    delete made;
    return nullptr;
  }
  s_instance = made;
  return s_instance;
}

// Pointers obtained from GetInstance are invalid after this.
void CNu8VrSpeechChanMgr::DeleteInstance() {
  CCritSecLock lock(s_lock);
  delete s_instance;
  s_instance = nullptr;
}

bool CNu8VrSpeechChanMgr::HasInstance() {
  CCritSecLock lock(s_lock);
  return s_instance != nullptr;
}

INu8VrSpeechChan* CNu8VrSpeechChanMgr::GetNullSpeechChan() { return &s_null; }

CNu8VrSpeechChanMgr::~CNu8VrSpeechChanMgr() {
  StopDispatcher();
  if (config) NuanceConfigFree(config);
}

bool CNu8VrSpeechChanMgr::BuildConfig(const ParamList& params) {
  config = BuildNuanceConfig(params);
  if (!config) return MGRSTORE(), Err_(1, "Failed to create NuanceConfig");
  return true;
}

void CNu8VrSpeechChanMgr::CreateDispatcher() {
  if (dispatcher) return;
  NuanceStatus status = NUANCE_OK;
  dispatcher = std::make_unique<Dispatcher>(config, &status);
  if (status != NUANCE_OK) {
    // A null dispatcher marks the failure for StartDispatchThread and lets the next channel try
    // again.
    dispatcher.reset();
    MGRSTORE(), Err_(2, "Failed to create Dispatcher");
  }
}

INu8VrSpeechChan* CNu8VrSpeechChanMgr::NewSpeechChan(const ParamList& params) {
  CCritSecLock lock(s_lock);
  CreateDispatcher();
  NuanceStatus status = NUANCE_OK;
  auto* chan = new CNu8VrSpeechChan(params, *this, &status);
  // The count rises only when the channel and the thread are both ready. After a failure the
  // StopDispatcher below therefore removes an unused dispatcher but leaves one that other channels
  // use.
  if (status == NUANCE_OK && StartDispatchThread()) {
    ++channelCount;
    return chan;
  }
  delete chan;
  StopDispatcher();
  return &s_null;
}

void CNu8VrSpeechChanMgr::ReleaseSpeechChan(INu8VrSpeechChan** chan) {
  CCritSecLock lock(s_lock);
  // The null channel is skipped, and the caller's pointer is set to it afterwards, so a second
  // release changes no count.
  if (!(*chan)->IsNull()) {
    delete *chan;
    --channelCount;
  }
  *chan = &s_null;
  StopDispatcher();
}

// The first channel starts the thread and waits for its engine's
// initialisation; a failure there is final for the process.
bool CNu8VrSpeechChanMgr::StartDispatchThread() {
  if (failed) return false;
  if (thread.joinable()) return true;
  if (!dispatcher) {
    // Called directly on this thread, it returns at once; its purpose is the error 4 it records.
    DispatchThread(nullptr);
    return false;
  }
  // Both are set before the thread exists, because the engine may report as soon as it dispatches.
  awaitingInit = true;
  Expect(0);
  try {
    thread = std::thread(&CNu8VrSpeechChanMgr::DispatchThread, dispatcher.get());
  } catch (const std::system_error&) {
    awaitingInit = false;
    return MGRSTORE(), Err_(3, "Failed to create Dispatcher thread");
  }
  if (WaitResult()) return true;
  failed = true;
  return false;
}

void CNu8VrSpeechChanMgr::OnInitializationCompleted(bool ok) {
  // The exchange lets only the first report through; later ones find the flag down and are
  // ignored.
  if (awaitingInit.exchange(false)) SetResult(ok);
}

int CNu8VrSpeechChanMgr::DispatchThread(DispatcherInterface* d) {
  if (!d) return MGRSTORE(), Err_(4, "Bad argument passed to DispatchThread"), -1;
  OutputDebugString("CNu8VrSpeechChanMgr::DispatchThread enter\n");
  d->Dispatch();
  OutputDebugString("CNu8VrSpeechChanMgr::DispatchThread exit\n");
  return 0;
}

// With no channel left the dispatcher is asked to return and, once it has,
// the thread and the dispatcher go; one that keeps dispatching stays.
bool CNu8VrSpeechChanMgr::StopDispatcher() {
  if (!dispatcher) return false;
  if (channelCount >= 1) return true;
  if (thread.joinable()) {
    // Joining waits for the thread without a time limit, so it is done only after polling has
    // shown that dispatching ended. The callers hold s_lock meanwhile, so other opens can wait for
    // about a second.
    dispatcher->Return();
    bool dispatching = true;
    for (int i = 0; i < kStopPolls && (dispatching = dispatcher->IsDispatching()); ++i)
      std::this_thread::sleep_for(kStopPause);
    if (dispatching) return true;
    thread.join();
  }
  dispatcher.reset();
  return true;
}
