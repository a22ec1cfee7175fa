// The simulated SpeechPearl recogniser. An engine loads language resources;
// a session on a channel activates one of them, takes the caller's speech
// until the end of the sentence and answers through its event callback with
// the utterance the scenario says on that channel (its number as text). The
// result is read as one block.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "result_block.h"
#include "speech/speechpearl.h"
#include "speechsim.h"
#include "worker.h"

namespace {

constexpr char kVersion[] = "SpeechPearl 8.0 (simulated)";
// How long the end of a sentence waits for the scenario's utterance.
constexpr int kUtteranceWaitMs = 200;

struct Engine {
  std::string systemDir, parameterFile;
  std::set<std::string> resources;  // loaded by requestResources
};

// Activating a resource leads from Idle to Listening, and the end of the sentence from Listening
// to Computing. The worker leads back to Idle when it has an answer; a stop while listening goes
// there directly.
enum class Recognition { Idle, Listening, Computing };

// Held by shared pointers, because a task posted to the worker still needs the session after its
// handle has left the registry. The fields that change during a recognition are written under the
// registry's lock.
struct Session {
  uint32_t engine = 0;
  int channel = 0;
  DS_SP_EVENT_CB callback = nullptr;
  uintptr_t userData = 0;
  std::set<std::string> dynamicResources;
  std::string dynamicGrammar;
  std::map<std::string, std::map<std::string, std::string>> parameters;      // resource -> name -> value
  std::map<std::pair<std::string, std::string>, std::set<std::string>> words;  // (resource, category) -> spellings
  Recognition state = Recognition::Idle;
  std::string active;
  // Only the amount is kept, not the audio: it decides at the end of the sentence whether there
  // was anything to understand.
  std::size_t audioBytes = 0;
  // Atomic because the worker reads it without the lock, and because its address is given to the
  // wait for the utterance.
  std::atomic<bool> stopped{false};
  std::unique_ptr<speechsim::Worker> worker = std::make_unique<speechsim::Worker>();
};

// The names of one request, kept so that they can be released together by one handle, and the
// engine they were loaded into.
struct ResourceSet {
  uint32_t engine = 0;
  std::vector<std::string> names;
};

// Engines, sessions, resource sets and results draw from one counter under one lock. It counts up
// before giving a number, so the first handle is 1, and events with no result can pass 0. Results
// belong to no session: they stay after it closes, until DS_SP_destroyResult.
struct Registry {
  std::mutex lock;
  uint32_t next = 0;
  std::map<uint32_t, Engine> engines;
  std::map<uint32_t, std::shared_ptr<Session>> sessions;
  std::map<uint32_t, ResourceSet> resourceSets;
  std::map<uint32_t, spsim::Result> results;
  uint32_t traceFlag = 0;
  uint32_t NewHandle() { return ++next; }
};

Registry& The() {
  static Registry registry;
  return registry;
}

// Call it with the lock held. The copy of the shared pointer keeps the session alive after the
// lock is released, even if another thread closes it.
std::shared_ptr<Session> SessionOf(uint32_t handle) {
  auto it = The().sessions.find(handle);
  return it == The().sessions.end() ? nullptr : it->second;
}

bool Known(const Engine& engine, const Session& session, const std::string& resource) {
  return engine.resources.count(resource) || session.dynamicResources.count(resource);
}

// Copies a value into a caller's buffer whose size is in and out.
DS_RESULT CopyOut(const std::string& value, unsigned char* buffer, uint32_t* size) {
  if (!size) return DS_SP_INVALID_POINTER;
  // The terminating zero is counted, so "true" needs 5 bytes. The needed size is given back on
  // failure too: a call with a null buffer returns DS_SP_BUFFER_TOO_SMALL and tells the caller how
  // much to provide.
  const uint32_t needed = static_cast<uint32_t>(value.size() + 1);
  // The caller's size must be read before the needed size overwrites it in the same variable.
  const uint32_t room = *size;
  *size = needed;
  if (!buffer || room < needed) return DS_SP_BUFFER_TOO_SMALL;
  std::memcpy(buffer, value.c_str(), needed);
  return DS_SP_OK;
}

// Parameters are kept as text whatever their type. A double gets six decimals, so 0.5 becomes
// "0.500000". A type other than 1, 2 or 3 is read as a string, with null as empty text.
std::string ValueText(const DS_SP_KTV& ktv) {
  switch (ktv.nType) {
    case 1: return std::to_string(ktv.nValue);
    case 2: return std::to_string(ktv.dValue);
    case 3: return ktv.nValue ? "true" : "false";
    default: return ktv.szValue ? ktv.szValue : "";
  }
}

// Called without the registry's lock throughout, because a callback may call back into these
// functions, which take that lock.
void Tell(uint32_t handle, const Session& s, uint32_t data, int32_t type) {
  if (s.callback) s.callback(handle, data, type, s.userData);
}

// The end of one recognition, on the session's worker: the utterance the
// scenario says becomes a result, silence or a rejection nothing understood.
void Conclude(uint32_t handle, const std::shared_ptr<Session>& s) {
  std::optional<speechsim::Utterance> heard;
  // The wait goes on without the lock, so DS_SP_stop can get in and set the flag meanwhile. A stop
  // that came before the task began skips the wait.
  if (!s->stopped) heard = speechsim::Take(std::to_string(s->channel), kUtteranceWaitMs, &s->stopped);
  uint32_t result = 0;
  int32_t type = DS_SP_NOTHING_UNDERSTOOD;
  {
    std::lock_guard guard(The().lock);
    // Idle is set before the callback is told, so the callback can activate a resource for the
    // next sentence at once.
    s->state = Recognition::Idle;
    // Looked at again under the lock: a stop that came during the wait wins over an utterance
    // already heard, and no result is stored for it.
    if (s->stopped) {
      type = DS_SP_STOPPED;
    } else if (heard && !heard->text.empty() && heard->confidence > 0) {
      // A result is made only for text that isn't empty with a confidence above 0. The callback
      // gets its handle as data, and the application reads the result and destroys it.
      result = The().NewHandle();
      The().results[result] = {spsim::HypothesisOf(*heard)};
      type = DS_SP_RESULT_FINAL;
    }
  }
  Tell(handle, *s, result, type);
}

bool Valid(const DS_SP_WORD* words, uint32_t count) {
  // This has to come first, since all_of would read through the null pointer. A count of 0 is
  // valid with or without an array.
  if (count && !words) return false;
  return std::all_of(words, words + count, [](const DS_SP_WORD& w) { return w.szSpelling && *w.szSpelling; });
}

// DS_SP_getErrorText looks codes up here and makes a text with the number for those without an
// entry.
const std::map<DS_RESULT, const char*> kErrorTexts = {
    {DS_SP_OK, "No error"},
    {DS_SP_ERROR, "General error"},
    {DS_SP_INVALID_HANDLE, "Invalid handle"},
    {DS_SP_ADD_WORDS_FAILED, "Words could not be added"},
    {DS_SP_REMOVE_WORDS_FAILED, "Words could not be removed"},
    {DS_SP_INVALID_POINTER, "Invalid pointer"},
    {DS_SP_BUFFER_TOO_SMALL, "Buffer too small"},
    {DS_SP_TOO_MANY_WORDS, "Too many words"},
    {DS_SP_WRONG_STATE, "Function not allowed in this state"},
    {DS_SP_RESOURCE_SHARED, "Resource is in use"},
    {DS_SP_NONTRANSCRIBABLE_WORDS, "Words cannot be transcribed"},
    {DS_SP_NO_SUCH_CATEGORY, "No such category"},
    {DS_SP_NO_SUCH_RESOURCE, "No such resource"},
};

// Ends a session: a recognition under way is stopped, its worker finishes.
// Closed from its own event callback, the worker is ended by a thread of its
// own once the callback has returned.
void Close(uint32_t handle, std::shared_ptr<Session> s) {
  // Set before the worker is ended, so that a recognition in its wait can see the stop.
  s->stopped = true;
  if (s->worker->OnItsThread())
    std::thread([worker = std::move(s->worker)]() mutable { worker.reset(); }).detach();
  else
    s->worker.reset();
  Tell(handle, *s, 0, DS_SP_CLOSED);
}

}  // namespace

extern "C" {

DS_RESULT DS_SP_create(uint32_t* phEngine, const char* szSystemDirName, const char* szPrmFileName) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!phEngine) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  *phEngine = The().NewHandle();
  The().engines[*phEngine] = {szSystemDirName ? szSystemDirName : "", szPrmFileName ? szPrmFileName : "", {}};
  return DS_SP_OK;
}

DS_RESULT DS_SP_destroy(uint32_t hEngine) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  // The engine's sessions are collected here and taken out of the registry under the lock, then
  // closed once it is released, since closing runs callbacks and ends workers.
  std::vector<std::pair<uint32_t, std::shared_ptr<Session>>> closing;
  {
    std::lock_guard guard(The().lock);
    if (!The().engines.erase(hEngine)) return DS_SP_INVALID_HANDLE;
    for (auto it = The().sessions.begin(); it != The().sessions.end();)
      if (it->second->engine == hEngine) {
        closing.emplace_back(*it);
        // erase gives the next element, so the iterator moves on by itself only for sessions that
        // stay.
        it = The().sessions.erase(it);
      } else {
        ++it;
      }
    std::erase_if(The().resourceSets, [&](const auto& r) { return r.second.engine == hEngine; });
  }
  for (auto& [handle, s] : closing) Close(handle, s);
  return DS_SP_OK;
}

// Every name must be a resource the engine can load: a name, not empty. The
// index of the first that is not is given back.
DS_RESULT DS_SP_requestResources(uint32_t hEngine, const char* const* pszResources, uint32_t nResources, int* piIndex,
                                 uint32_t* phHandle) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!phHandle || !piIndex || (nResources && !pszResources)) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto engine = The().engines.find(hEngine);
  if (engine == The().engines.end()) return DS_SP_INVALID_HANDLE;
  *piIndex = -1;
  // The names are gathered apart from the engine, so a bad one changes nothing there. For "de", ""
  // the call ends with index 1, and "de" isn't loaded either; an index of -1 means that all were
  // accepted.
  ResourceSet set{hEngine, {}};
  for (uint32_t i = 0; i < nResources; ++i) {
    if (!pszResources[i] || !*pszResources[i]) {
      *piIndex = static_cast<int>(i);
      return DS_SP_NO_SUCH_RESOURCE;
    }
    set.names.emplace_back(pszResources[i]);
  }
  engine->second.resources.insert(set.names.begin(), set.names.end());
  *phHandle = The().NewHandle();
  The().resourceSets[*phHandle] = std::move(set);
  return DS_SP_OK;
}

DS_RESULT DS_SP_releaseResources(uint32_t hResources) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  auto set = The().resourceSets.find(hResources);
  if (set == The().resourceSets.end()) return DS_SP_INVALID_HANDLE;
  // Destroying an engine removes its resource sets too, so the engine of a set found here exists
  // and the lookup adds no empty one.
  Engine& engine = The().engines[set->second.engine];
  // A session that is listening or computing with one of these names blocks the release. The check
  // goes through the sessions before anything is erased, so a refusal leaves the whole set loaded.
  for (const auto& [handle, s] : The().sessions)
    if (s->engine == set->second.engine && s->state != Recognition::Idle &&
        std::count(set->second.names.begin(), set->second.names.end(), s->active))
      return DS_SP_RESOURCE_SHARED;
  for (const std::string& name : set->second.names) engine.resources.erase(name);
  The().resourceSets.erase(set);
  return DS_SP_OK;
}

DS_RESULT DS_SP_open(uint32_t hEngine, int nChannel, uint32_t* phSession) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!phSession) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  if (!The().engines.count(hEngine)) return DS_SP_INVALID_HANDLE;
  auto s = std::make_shared<Session>();
  s->engine = hEngine;
  // The number is kept as it comes; as text it is the name under which the scenario's utterance is
  // fetched.
  s->channel = nChannel;
  *phSession = The().NewHandle();
  The().sessions[*phSession] = std::move(s);
  return DS_SP_OK;
}

DS_RESULT DS_SP_close(uint32_t hSession) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::shared_ptr<Session> s;
  {
    std::lock_guard guard(The().lock);
    // The session is held here before its entry is erased, which would otherwise be free to
    // destroy it before Close could use it.
    s = SessionOf(hSession);
    if (!s) return DS_SP_INVALID_HANDLE;
    The().sessions.erase(hSession);
  }
  Close(hSession, s);
  return DS_SP_OK;
}

DS_RESULT DS_SP_registerOnEvent(uint32_t hSession, DS_SP_EVENT_CB pfnCallback, uintptr_t ulUserData) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hSession);
  if (!s) return DS_SP_INVALID_HANDLE;
  // Events read the callback when they are told, so a new one also gets those of a recognition
  // already under way. Null turns the events off.
  s->callback = pfnCallback;
  s->userData = ulUserData;
  return DS_SP_OK;
}

DS_RESULT DS_SP_activateResource(uint32_t hRecognition, const char* szLangResName) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!szLangResName) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hRecognition);
  if (!s) return DS_SP_INVALID_HANDLE;
  // An unknown resource is reported even when the session is busy, since this comes before the
  // state check. The name may be one of the engine's or one loaded for this session alone.
  if (!Known(The().engines[s->engine], *s, szLangResName)) return DS_SP_NO_SUCH_RESOURCE;
  if (s->state != Recognition::Idle) return DS_SP_WRONG_STATE;
  s->state = Recognition::Listening;
  s->active = szLangResName;
  s->audioBytes = 0;
  // A stop leaves the flag set, so it must be cleared here, or the next recognition would end at
  // once as stopped.
  s->stopped = false;
  return DS_SP_OK;
}

DS_RESULT DS_SP_putAudioData(uint32_t hRecognition, const void* pData, uint32_t nLength) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (nLength && !pData) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hRecognition);
  if (!s) return DS_SP_INVALID_HANDLE;
  if (s->state != Recognition::Listening) return DS_SP_WRONG_STATE;
  // A chunk of length 0 is accepted but adds nothing, so a sentence made only of such chunks
  // counts as one without audio.
  s->audioBytes += nLength;
  return DS_SP_OK;
}

// Without any audio there was nothing to understand; otherwise the result is
// worked out on the session's worker and told through the callback.
DS_RESULT DS_SP_putEndOfSentence(uint32_t hRecognition) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hRecognition);
  if (!s) return DS_SP_INVALID_HANDLE;
  if (s->state != Recognition::Listening) return DS_SP_WRONG_STATE;
  // Set before the task is posted, so more audio or a second end of sentence gets
  // DS_SP_WRONG_STATE while the answer is worked out.
  s->state = Recognition::Computing;
  if (s->audioBytes == 0) {
    // Even this answer goes through the worker, because the lock is held here and the callback
    // must run without it. The task's own lock waits until this function has returned. The
    // captured pointer keeps the session alive until then.
    s->worker->Post([hRecognition, s] {
      {
        std::lock_guard inner(The().lock);
        s->state = Recognition::Idle;
      }
      Tell(hRecognition, *s, 0, DS_SP_NOTHING_UNDERSTOOD);
    });
  } else {
    s->worker->Post([hRecognition, s] { Conclude(hRecognition, s); });
  }
  return DS_SP_OK;
}

DS_RESULT DS_SP_stop(uint32_t hRecognition) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hRecognition);
  if (!s) return DS_SP_INVALID_HANDLE;
  if (s->state == Recognition::Idle) return DS_SP_WRONG_STATE;
  // While computing, the flag is all that is needed: Conclude sees it and tells DS_SP_STOPPED
  // itself.
  s->stopped = true;
  // While listening, no task is there to tell of the stop, so one is posted for it. The state is
  // Idle at once, and the session can be activated again before the event arrives.
  if (s->state == Recognition::Listening) {
    s->state = Recognition::Idle;
    s->worker->Post([hRecognition, s] { Tell(hRecognition, *s, 0, DS_SP_STOPPED); });
  }
  return DS_SP_OK;
}

DS_RESULT DS_SP_retrieveResultBufferSize(uint32_t hResult, uint32_t* pnSize) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!pnSize) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto r = The().results.find(hResult);
  if (r == The().results.end()) return DS_SP_INVALID_HANDLE;
  *pnSize = static_cast<uint32_t>(spsim::BlockSize(r->second));
  return DS_SP_OK;
}

DS_RESULT DS_SP_retrieveResult(uint32_t hResult, void* pBuffer, uint32_t nSize) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!pBuffer) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto r = The().results.find(hResult);
  if (r == The().results.end()) return DS_SP_INVALID_HANDLE;
  // Reading doesn't use the result up: after a buffer that was too small, the caller can ask for
  // the size and try again with the same handle.
  if (nSize < spsim::BlockSize(r->second)) return DS_SP_BUFFER_TOO_SMALL;
  // The block is written as structures straight into the caller's memory, so its address must suit
  // the alignment of DS_SP_ATTRIBUTE.
  if (reinterpret_cast<uintptr_t>(pBuffer) % alignof(DS_SP_ATTRIBUTE)) return DS_SP_INVALID_POINTER;
  spsim::WriteBlock(r->second, pBuffer);
  return DS_SP_OK;
}

DS_RESULT DS_SP_destroyResult(uint32_t hResult) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  return The().results.erase(hResult) ? DS_SP_OK : DS_SP_INVALID_HANDLE;
}

DS_RESULT DS_SP_addLocalWords(uint32_t hSession, const char* szLangResName, const char* szCategoryName,
                              const DS_SP_WORD* pWords, uint32_t nWords, uint32_t* pnAdded) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!szLangResName || !szCategoryName || !pnAdded) return DS_SP_INVALID_POINTER;
  if (!Valid(pWords, nWords)) return DS_SP_NONTRANSCRIBABLE_WORDS;
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hSession);
  if (!s) return DS_SP_INVALID_HANDLE;
  if (!Known(The().engines[s->engine], *s, szLangResName)) return DS_SP_NO_SUCH_RESOURCE;
  if (!*szCategoryName) return DS_SP_NO_SUCH_CATEGORY;
  // Creates the category if it is new, even when no words are given, so a later removal finds it.
  auto& words = s->words[{szLangResName, szCategoryName}];
  *pnAdded = 0;
  // Only spellings not there before are counted: adding "Ulm" and "Bonn" to a category that holds
  // "Ulm" gives 1. A spelling given twice in one call counts once.
  for (uint32_t i = 0; i < nWords; ++i) *pnAdded += words.insert(pWords[i].szSpelling).second ? 1 : 0;
  return DS_SP_OK;
}

DS_RESULT DS_SP_removeLocalWords(uint32_t hSession, const char* szLangResName, const char* szCategoryName,
                                 const DS_SP_WORD* pWords, uint32_t nWords) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!szLangResName || !szCategoryName || (nWords && !pWords)) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hSession);
  if (!s) return DS_SP_INVALID_HANDLE;
  auto words = s->words.find({szLangResName, szCategoryName});
  if (words == s->words.end()) return DS_SP_NO_SUCH_CATEGORY;
  // All words are checked before the first is erased, so one unknown spelling leaves the category
  // as it was. A category that loses its last word stays, empty.
  for (uint32_t i = 0; i < nWords; ++i)
    if (!pWords[i].szSpelling || !words->second.count(pWords[i].szSpelling)) return DS_SP_REMOVE_WORDS_FAILED;
  for (uint32_t i = 0; i < nWords; ++i) words->second.erase(pWords[i].szSpelling);
  return DS_SP_OK;
}

// A learnt word joins its category as a local word would.
DS_RESULT DS_SP_learnWord(uint32_t hSession, const char* szLangResName, const char* szCategoryName,
                          const DS_SP_WORD* pWord, int) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  // Checked here because the function below would report a null word as
  // DS_SP_NONTRANSCRIBABLE_WORDS. That function takes the lock itself, so it must not be held at
  // the call. The count is dropped: learning a known word succeeds as well.
  if (!pWord) return DS_SP_INVALID_POINTER;
  uint32_t added = 0;
  return DS_SP_addLocalWords(hSession, szLangResName, szCategoryName, pWord, 1, &added);
}

DS_RESULT DS_SP_loadDynamicResources(uint32_t hSession, const DS_SP_DYNRES* pResources, uint32_t nResources) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (nResources && !pResources) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hSession);
  if (!s) return DS_SP_INVALID_HANDLE;
  // The names are all checked before the first is added, so a bad one leaves the session's
  // resources unchanged.
  for (uint32_t i = 0; i < nResources; ++i)
    if (!pResources[i].szLangResName || !*pResources[i].szLangResName) return DS_SP_NO_SUCH_RESOURCE;
  for (uint32_t i = 0; i < nResources; ++i) s->dynamicResources.insert(pResources[i].szLangResName);
  return DS_SP_OK;
}

DS_RESULT DS_SP_destroyDynamicResources(uint32_t hSession) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hSession);
  if (!s) return DS_SP_INVALID_HANDLE;
  // A recognition under way with one of these resources blocks their removal. Otherwise they go
  // together with the dynamic grammar, while the session's parameters and local words stay.
  if (s->state != Recognition::Idle && s->dynamicResources.count(s->active)) return DS_SP_RESOURCE_SHARED;
  s->dynamicResources.clear();
  s->dynamicGrammar.clear();
  return DS_SP_OK;
}

DS_RESULT DS_SP_loadDynamicGrammarFromString(uint32_t hSession, const char* pstGrammarString, uint32_t nLength,
                                             const DS_SP_KTV* pKtv, uint32_t nKtv) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!pstGrammarString || (nKtv && !pKtv)) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hSession);
  if (!s) return DS_SP_INVALID_HANDLE;
  // Reads up to nLength bytes or the first zero byte, whichever comes first, so the text needs no
  // terminating zero: "abcdef" with a length of 3 gives "abc". An empty grammar is refused and the
  // earlier one kept.
  const std::string grammar(pstGrammarString, strnlen(pstGrammarString, nLength));
  if (grammar.empty()) return DS_SP_ERROR;
  s->dynamicGrammar = grammar;
  return DS_SP_OK;
}

DS_RESULT DS_SP_setResourceParam(uint32_t hSession, const char* szLangResName, const DS_SP_KTV* pParam) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!szLangResName || !pParam || !pParam->szName) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hSession);
  if (!s) return DS_SP_INVALID_HANDLE;
  if (!Known(The().engines[s->engine], *s, szLangResName)) return DS_SP_NO_SUCH_RESOURCE;
  // Creates the entries for the resource and the name as needed; setting the same name again
  // replaces its value.
  s->parameters[szLangResName][pParam->szName] = ValueText(*pParam);
  return DS_SP_OK;
}

DS_RESULT DS_SP_getResourceParam(uint32_t hSession, const char* szLangResName, const char* szName,
                                 unsigned char* pucBuffer, uint32_t* pnSize) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!szLangResName || !szName) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto s = SessionOf(hSession);
  if (!s) return DS_SP_INVALID_HANDLE;
  auto resource = s->parameters.find(szLangResName);
  // Only values set before on this session can be read; there are no defaults. The test also keeps
  // the lookup below from adding an empty entry.
  if (resource == s->parameters.end() || !resource->second.count(szName)) return DS_SP_ERROR;
  return CopyOut(resource->second[szName], pucBuffer, pnSize);
}

// The engine's own values: "systemDir", "parameterFile" and "version".
DS_RESULT DS_SP_getEngineParam(uint32_t hEngine, const char* szName, unsigned char* pucBuffer, uint32_t* pnSize) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!szName) return DS_SP_INVALID_POINTER;
  std::lock_guard guard(The().lock);
  auto engine = The().engines.find(hEngine);
  if (engine == The().engines.end()) return DS_SP_INVALID_HANDLE;
  // Names are compared exactly, in upper and lower case too; an unknown one gives DS_SP_ERROR and
  // leaves the size untouched.
  const std::string name = szName;
  if (name == "systemDir") return CopyOut(engine->second.systemDir, pucBuffer, pnSize);
  if (name == "parameterFile") return CopyOut(engine->second.parameterFile, pucBuffer, pnSize);
  if (name == "version") return CopyOut(kVersion, pucBuffer, pnSize);
  return DS_SP_ERROR;
}

DS_RESULT DS_SP_getErrorText(uint32_t ulError, char* szTextBuffer, uint32_t nSize) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  auto text = kErrorTexts.find(ulError);
  // CopyOut writes the needed size back, but this caller passed its size by value, so a local copy
  // takes it. A buffer that is too small is told only by the status.
  uint32_t size = nSize;
  return CopyOut(text == kErrorTexts.end() ? "Unknown error " + std::to_string(ulError) : text->second,
                 reinterpret_cast<unsigned char*>(szTextBuffer), &size);
}

DS_RESULT DS_SP_getVersion(unsigned char* pucBuffer, uint32_t nSize) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  // The text needs 28 bytes with its terminating zero; with less room nothing is copied.
  uint32_t size = nSize;
  return CopyOut(kVersion, pucBuffer, &size);
}

// Returns the flag itself, not a status. There is one for all engines, as it is kept in the
// registry and not with an engine.
uint32_t DS_SP_getTraceFlag() {
  std::lock_guard guard(The().lock);
  return The().traceFlag;
}

DS_RESULT DS_SP_setTraceFlag(uint32_t ulFlag) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  The().traceFlag = ulFlag;
  return DS_SP_OK;
}
}
