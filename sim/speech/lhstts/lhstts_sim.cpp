// The simulated L&H RealSpeak engine library: engine servers, instances that
// speak through espeak-ng, parameters, user dictionaries, dictionary lists,
// maps and vectors.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine.h"
#include "platform/text.h"

using lhsim::Alive;
using lhsim::TheRegistry;

namespace {

// The address may fill its array without a terminating zero, so its length is bounded by the array
// size. Address "host" with port 5000 gives "host:5000".
std::string ServerKey(const TTS_SERVER* server) {
  return std::string(server->szAddress, strnlen(server->szAddress, sizeof server->szAddress)) + ":" +
         std::to_string(server->nPort);
}

// The instance behind a handle, or null; the registry's lock is not held
// afterwards, so calls on an instance must not race with its removal.
TtsInstance* Instance(HTTSINSTANCE handle) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  return Alive(r.instances, handle) ? handle : nullptr;
}

// The parameter code is judged before the value, so an unknown code gives TTS_E_PARAMERROR
// whatever the value is.
TTSRETVAL CheckParam(uint16_t param, uint16_t value) {
  if (param != TTS_VOLUME_PARAM && param != TTS_RATE_PARAM && param != TTS_PITCH_PARAM) return TTS_E_PARAMERROR;
  return value >= 1 && value <= 9 ? TTS_SUCCESS : TTS_E_INVALIDPARM;
}

// A code that is neither volume nor rate lands on pitch, so callers must run CheckParam first.
int& ParamOf(TtsInstance& instance, uint16_t param) {
  return param == TTS_VOLUME_PARAM ? instance.voice.volume
                                   : param == TTS_RATE_PARAM ? instance.voice.rate : instance.voice.pitch;
}

// Reads the whole text through the source callback.
std::string PullText(TtsInstance& instance) {
  std::string text;
  char chunk[4096];
  for (;;) {
    // Reset each round, so a callback that leaves the count alone adds no text.
    uint32_t count = 0;
    const TTSRETVAL status = instance.source(instance.appData, chunk, sizeof chunk, &count);
    // Appended before the status is looked at, because the call that ends the text may still carry
    // some. The count is capped at the chunk: a reported 5000 takes 4096 bytes.
    text.append(chunk, std::min<uint32_t>(count, sizeof chunk));
    if (status != TTS_SUCCESS || instance.stop) return text;
  }
}

// From the insertion on, Alive accepts the handle. The registry holds the object until
// TtsUninitialize deletes it.
TTSRETVAL NewInstance(HTTSINSTANCE* handle, TtsInstance* instance) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.instances.insert(instance);
  *handle = instance;
  return TTS_SUCCESS;
}

// The dictionary list names an instance holds, for loading and unloading.
TTSRETVAL ChangeG2PLists(HTTSINSTANCE handle, uint32_t count, const char* const* names, bool load) {
  TtsInstance* instance = Instance(handle);
  if (!instance) return TTS_E_INVALIDINST;
  if (count && !names) return TTS_E_NULL_POINTER;
  // Names are handled in order with no rollback: unloading "a" and "x" when just "a" is held
  // removes "a", then returns TTS_E_NOT_FOUND. Loading a name already held changes nothing.
  for (uint32_t i = 0; i < count; ++i) {
    if (!names[i]) return TTS_E_NULL_STRING;
    auto& lists = instance->g2pLists;
    auto it = std::find(lists.begin(), lists.end(), names[i]);
    if (load && it == lists.end()) lists.push_back(names[i]);
    // Must come before the erase, which needs an iterator to a real element.
    if (!load && it == lists.end()) return TTS_E_NOT_FOUND;
    if (!load) lists.erase(it);
  }
  return TTS_SUCCESS;
}

// As with Instance, the lock is released on return, so the map must not be destroyed while the
// caller uses the pointer.
TtsMap* Map(HTTSMAP handle) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  return Alive(r.maps, handle) ? handle : nullptr;
}

// The result points into the map itself: it changes when the key is set again and dies with the
// map. Null covers a bad handle, a null key and a missing key alike.
const std::string* MapValue(HTTSMAP handle, const char* key) {
  TtsMap* map = Map(handle);
  if (!map || !key) return nullptr;
  auto it = map->values.find(key);
  return it == map->values.end() ? nullptr : &it->second;
}

}  // namespace

extern "C" {

// Servers are a set, so creating the same one twice leaves one entry, and one removal ends it.
TTSRETVAL TtsCreateEngine(TTS_SERVER* pServer) {
  if (!pServer) return TTS_E_NULL_POINTER;
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.servers.insert(ServerKey(pServer));
  return TTS_SUCCESS;
}

// Instances set up against this server are left alone; the server list is consulted just when an
// instance is initialised.
TTSRETVAL TtsRemoveEngine(TTS_SERVER* pServer) {
  if (!pServer) return TTS_E_NULL_POINTER;
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  return r.servers.erase(ServerKey(pServer)) ? TTS_SUCCESS : TTS_E_ENGINE_NOT_FOUND;
}

// Each check comes before the allocation, so no error return has an instance to free.
TTSRETVAL TtsInitialize(HTTSINSTANCE* phTtsInst, TTS_SERVER* pServer, TTS_INIT* pInit, void* lpAppData) {
  if (!phTtsInst || !pInit) return TTS_E_NULL_POINTER;
  // Both callbacks are needed later: PullText reads through the source and Speak writes through
  // the destination.
  if (pInit->nCallbacks < 2 || !pInit->pfnSource || !pInit->pfnDest) return TTS_E_INVALIDPARM;
  if (pInit->nOutputType > TTS_ALAW_8BIT) return TTS_E_BAD_OUTPUT;
  if (!lhsim::RateOf(pInit->nFrequency)) return TTS_E_BAD_FREQ;
  // Without a server the lookup is skipped. The guard ends with this block, since NewInstance
  // takes the same non-recursive lock again.
  if (pServer) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    if (!r.servers.count(ServerKey(pServer))) return TTS_E_ENGINE_NOT_FOUND;
  }
  const std::string voice = lhsim::VoiceName(pInit->nLanguage, pInit->szLanguage, pInit->nVoice, pInit->szVoice);
  if (voice.empty()) return TTS_E_BAD_LANG;
  auto* instance = new TtsInstance;
  instance->source = pInit->pfnSource;
  instance->destination = pInit->pfnDest;
  instance->appData = lpAppData;
  instance->outputType = pInit->nOutputType;
  instance->frequency = pInit->nFrequency;
  instance->voice.name = voice;
  return NewInstance(phTtsInst, instance);
}

TTSRETVAL TtsUninitialize(HTTSINSTANCE tts_handle) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.instances, tts_handle)) return TTS_E_INVALIDINST;
  // TtsProcess keeps using the object without the registry's lock, so an instance that is
  // processing must not be deleted.
  if (tts_handle->processing) return TTS_E_WRONG_STATE;
  r.instances.erase(tts_handle);
  delete tts_handle;
  return TTS_SUCCESS;
}

TTSRETVAL TtsProcess(HTTSINSTANCE tts_handle) {
  TtsInstance* instance = Instance(tts_handle);
  if (!instance) return TTS_E_INVALIDINST;
  // The exchange tests and claims the instance in one step, so of two simultaneous calls one gets
  // TTS_E_WRONG_STATE.
  if (instance->processing.exchange(true)) return TTS_E_WRONG_STATE;
  // Cleared after the claim, so a rejected second call can't wipe out a stop meant for the running
  // one.
  instance->stop = false;
  // The whole text is pulled before any is spoken, so a word split between two source chunks is
  // still matched by the dictionaries.
  const TTSRETVAL status = lhsim::Speak(*instance, PullText(*instance));
  instance->processing = false;
  return status;
}

// Sets the flag without waiting for the synthesis to end. The running call notices it after a
// source chunk, in the espeak-ng callback or between destination buffers. With nothing running,
// the next TtsProcess clears it again.
TTSRETVAL TtsStop(HTTSINSTANCE tts_handle) {
  TtsInstance* instance = Instance(tts_handle);
  if (!instance) return TTS_E_INVALIDINST;
  instance->stop = true;
  return TTS_SUCCESS;
}

TTSRETVAL TtsGetParam(HTTSINSTANCE tts_handle, uint16_t nParam, uint16_t* nParamVal) {
  TtsInstance* instance = Instance(tts_handle);
  if (!instance) return TTS_E_INVALIDINST;
  if (!nParamVal) return TTS_E_NULL_POINTER;
  // 5 is merely a value within range, so this tests the parameter code alone.
  if (const TTSRETVAL bad = CheckParam(nParam, 5)) return bad;
  *nParamVal = static_cast<uint16_t>(ParamOf(*instance, nParam));
  return TTS_SUCCESS;
}

TTSRETVAL TtsSetParam(HTTSINSTANCE tts_handle, uint16_t nParam, uint16_t nValue) {
  TtsInstance* instance = Instance(tts_handle);
  if (!instance) return TTS_E_INVALIDINST;
  if (const TTSRETVAL bad = CheckParam(nParam, nValue)) return bad;
  // Synthesize reads the settings as it starts, so a change made while it runs counts from the
  // next synthesis.
  ParamOf(*instance, nParam) = nValue;
  return TTS_SUCCESS;
}

// Applied one by one without rollback: if the third of three is refused, the first two stay set.
TTSRETVAL TtsSetParams(HTTSINSTANCE tts_handle, const TTS_PARAM* pParams, uint16_t nParams) {
  if (nParams && !pParams) return TTS_E_NULL_POINTER;
  for (uint16_t i = 0; i < nParams; ++i)
    if (const TTSRETVAL bad = TtsSetParam(tts_handle, pParams[i].nParam, pParams[i].nValue)) return bad;
  // With a count of zero the loop checks nothing, so the handle is checked here.
  return Instance(tts_handle) ? TTS_SUCCESS : TTS_E_INVALIDINST;
}

// Each value goes into its own entry, next to the code asked for. When a code is refused, the
// entries before it are already filled.
TTSRETVAL TtsGetParams(HTTSINSTANCE tts_handle, TTS_PARAM* pParams, uint16_t nParams) {
  if (nParams && !pParams) return TTS_E_NULL_POINTER;
  for (uint16_t i = 0; i < nParams; ++i)
    if (const TTSRETVAL bad = TtsGetParam(tts_handle, pParams[i].nParam, &pParams[i].nValue)) return bad;
  return Instance(tts_handle) ? TTS_SUCCESS : TTS_E_INVALIDINST;
}

// The server argument is ignored. The new dictionary affects no instance until TtsEnableUsrDict
// adds it to one.
TTSRETVAL TtsLoadUsrDict(TTS_SERVER*, HTTSUSRDICT* phUsrDict, const char* szUsrDict) {
  if (!phUsrDict || !szUsrDict) return TTS_E_NULL_POINTER;
  auto* dict = new TtsUsrDict;
  // The file is read before the lock is taken, so a slow read doesn't hold up other calls.
  if (!lhsim::LoadDictionary(szUsrDict, dict)) {
    delete dict;
    return TTS_E_UDCT_COULDNOTOPENFILE;
  }
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.dicts.insert(dict);
  *phUsrDict = dict;
  return TTS_SUCCESS;
}

TTSRETVAL TtsUnloadUsrDict(HTTSUSRDICT hUsrDict) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.dicts, hUsrDict)) return TTS_E_UDCT_INVALIDHNDL;
  // Instances hold plain pointers, so the dictionary must leave each instance's list before it is
  // deleted.
  for (TtsInstance* instance : r.instances)
    std::erase(instance->userDicts, hUsrDict);
  r.dicts.erase(hUsrDict);
  delete hUsrDict;
  return TTS_SUCCESS;
}

TTSRETVAL TtsEnableUsrDict(HTTSINSTANCE hTtsInst, HTTSUSRDICT hUsrDict) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.instances, hTtsInst)) return TTS_E_INVALIDINST;
  if (!Alive(r.dicts, hUsrDict)) return TTS_E_UDCT_INVALIDHNDL;
  auto& dicts = hTtsInst->userDicts;
  // Enabling twice keeps the first position. Position matters, since ApplyDictionaries takes the
  // earliest dictionary that knows a word.
  if (std::find(dicts.begin(), dicts.end(), hUsrDict) == dicts.end()) dicts.push_back(hUsrDict);
  return TTS_SUCCESS;
}

// The dictionary stays loaded. Enabling it again puts it behind the others enabled on this
// instance.
TTSRETVAL TtsDisableUsrDict(HTTSINSTANCE hTtsInst, HTTSUSRDICT hUsrDict) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.instances, hTtsInst)) return TTS_E_INVALIDINST;
  if (!Alive(r.dicts, hUsrDict)) return TTS_E_UDCT_INVALIDHNDL;
  std::erase(hTtsInst->userDicts, hUsrDict);
  return TTS_SUCCESS;
}

// The names are just recorded and reported back; ApplyDictionaries and Speak don't read them.
TTSRETVAL TtsLoadG2PDictList(HTTSINSTANCE hTtsInst, uint32_t u32Count, const char* const* pszNames) {
  return ChangeG2PLists(hTtsInst, u32Count, pszNames, true);
}

TTSRETVAL TtsUnloadG2PDictList(HTTSINSTANCE hTtsInst, uint32_t u32Count, const char* const* pszNames) {
  return ChangeG2PLists(hTtsInst, u32Count, pszNames, false);
}

// Gives the number of entries a caller needs for the full list from TtsGetG2PDictList.
TTSRETVAL TtsGetG2PDictTotal(HTTSINSTANCE hTtsInst, uint32_t* pu32Total) {
  TtsInstance* instance = Instance(hTtsInst);
  if (!instance) return TTS_E_INVALIDINST;
  if (!pu32Total) return TTS_E_NULL_POINTER;
  *pu32Total = static_cast<uint32_t>(instance->g2pLists.size());
  return TTS_SUCCESS;
}

// Fills the smaller of the room given and the names held: room for 2 with 3 names held returns the
// first 2. A null array is accepted when the count is zero.
TTSRETVAL TtsGetG2PDictList(HTTSINSTANCE hTtsInst, uint32_t u32Count, TTS_G2PDICT_ENTRY* pEntries,
                            uint32_t* pu32NumRetreived) {
  TtsInstance* instance = Instance(hTtsInst);
  if (!instance) return TTS_E_INVALIDINST;
  if (!pu32NumRetreived || (u32Count && !pEntries)) return TTS_E_NULL_POINTER;
  uint32_t n = 0;
  for (; n < u32Count && n < instance->g2pLists.size(); ++n) {
    // string::copy writes no terminator. Zeroing the field first and keeping its last byte free
    // ends the name, and a longer name is cut to fit.
    std::memset(pEntries[n].szName, 0, sizeof pEntries[n].szName);
    instance->g2pLists[n].copy(pEntries[n].szName, sizeof pEntries[n].szName - 1);
  }
  *pu32NumRetreived = n;
  return TTS_SUCCESS;
}

// The extended forms: an instance set up from a map ("language", "voice",
// "frequency", "outputtype"), speaking the "text" of an input map into the
// file its "audiofile" names, and dictionaries with priorities.
TTSRETVAL TtsInitializeEx(HTTSINSTANCE* phTtsInst, HTTSMAP hServer, HTTSMAP hParams, void* lpAppData) {
  if (!phTtsInst) return TTS_E_NULL_POINTER;
  // A server map is optional and its contents aren't read; a handle that is given must still be
  // alive.
  if (hServer && !Map(hServer)) return TTS_E_BAD_HANDLE;
  if (!Map(hParams)) return TTS_E_BAD_HANDLE;
  const std::string* language = MapValue(hParams, "language");
  const std::string* voice = MapValue(hParams, "voice");
  const std::string* frequency = MapValue(hParams, "frequency");
  const std::string* output = MapValue(hParams, "outputtype");
  // A missing language falls back to "en-us", and a missing voice leaves the language's own voice
  // without a variant.
  const std::string name = lhsim::VoiceName(TTS_USE_NAME, language ? language->c_str() : "en-us", TTS_USE_NAME,
                                            voice ? voice->c_str() : nullptr);
  if (name.empty()) return TTS_E_BAD_LANG;
  auto* instance = new TtsInstance;
  instance->appData = lpAppData;
  instance->voice.name = name;
  instance->frequency = static_cast<uint16_t>(frequency ? std::stoul(*frequency) : TTS_FREQ_8KHZ);
  instance->outputType = static_cast<uint16_t>(output ? std::stoul(*output) : TTS_LINEAR_16BIT);
  // The instance isn't registered yet, so deleting it here is enough.
  if (!lhsim::RateOf(instance->frequency) || instance->outputType > TTS_ALAW_8BIT) {
    delete instance;
    return TTS_E_INVALIDPARM;
  }
  return NewInstance(phTtsInst, instance);
}

// Needs no callbacks: the text comes from the input map and the audio goes to a file.
TTSRETVAL TtsProcessEx(HTTSINSTANCE tts_handle, HTTSMAP hInput) {
  TtsInstance* instance = Instance(tts_handle);
  if (!instance) return TTS_E_INVALIDINST;
  const std::string* text = MapValue(hInput, "text");
  const std::string* file = MapValue(hInput, "audiofile");
  // A bad input handle ends here too, since MapValue returns null for it. Returning before the
  // claim below leaves the processing flag clear.
  if (!text || !file) return TTS_E_NO_KEY;
  if (instance->processing.exchange(true)) return TTS_E_WRONG_STATE;
  instance->stop = false;
  std::vector<int16_t> samples;
  const bool spoken = lhsim::Synthesize(plat::AnsiToUtf8(lhsim::ApplyDictionaries(*instance, *text)), instance->voice,
                                        instance->stop, &samples);
  instance->processing = false;
  // A false result covers both a stop and a failure; the stop flag tells them apart.
  if (!spoken) return instance->stop ? TTS_SUCCESS : TTS_ERROR;
  const auto audio = lhsim::Encode(lhsim::Resample(samples, lhsim::kSynthesisRate, lhsim::RateOf(instance->frequency)),
                                   instance->outputType);
  // Opened after the synthesis succeeded, so a stopped or failed one leaves an existing file as it
  // was. The encoded samples are written without a header.
  std::FILE* out = std::fopen(file->c_str(), "wb");
  if (!out) return TTS_ERROR;
  const bool written = std::fwrite(audio.data(), 1, audio.size(), out) == audio.size();
  // fclose comes first in the condition so that the file is closed even after a short write. It
  // can also report an error in data that was still buffered.
  return std::fclose(out) == 0 && written ? TTS_SUCCESS : TTS_ERROR;
}

TTSRETVAL TtsLoadUsrDictEx(HTTSINSTANCE hTtsInst, const TTS_USRDICT_DATA* pData, HTTSDCTEG* phDctEg) {
  if (!pData || !phDctEg) return TTS_E_NULL_POINTER;
  if (!Instance(hTtsInst)) return TTS_E_INVALIDINST;
  // A loaded dictionary starts disabled, and ApplyDictionaries skips it until TtsEnableUsrDictEx
  // is called.
  auto* engine = new TtsDictEngine;
  engine->priority = pData->u32Priority;
  if (!lhsim::LoadDictionary(pData->szPath, &engine->dict)) {
    delete engine;
    return TTS_E_UDCT_COULDNOTOPENFILE;
  }
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  // The set makes the handle valid, while the instance's list makes its words reachable. New
  // entries go last, and priorities order the list when one is enabled.
  r.dictEngines.insert(engine);
  hTtsInst->dictEngines.push_back(engine);
  *phDctEg = engine;
  return TTS_SUCCESS;
}

TTSRETVAL TtsUnloadUsrDictEx(HTTSINSTANCE hTtsInst, HTTSDCTEG hDctEg) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.instances, hTtsInst)) return TTS_E_INVALIDINST;
  if (!Alive(r.dictEngines, hDctEg)) return TTS_E_UDCT_INVALIDHNDL;
  std::erase(hTtsInst->dictEngines, hDctEg);
  r.dictEngines.erase(hDctEg);
  delete hDctEg;
  return TTS_SUCCESS;
}

// Sorts the instance's whole list, disabled entries too. Priorities 5, 1, 5 become 1, 5, 5, with
// the two fives in their former order. Plain user dictionaries still come before all of these.
TTSRETVAL TtsEnableUsrDictEx(HTTSINSTANCE hTtsInst, HTTSDCTEG hDctEg, uint32_t u32Priority) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.instances, hTtsInst)) return TTS_E_INVALIDINST;
  if (!Alive(r.dictEngines, hDctEg)) return TTS_E_UDCT_INVALIDHNDL;
  hDctEg->enabled = true;
  hDctEg->priority = u32Priority;
  // A lower number is looked up first.
  std::stable_sort(hTtsInst->dictEngines.begin(), hTtsInst->dictEngines.end(),
                   [](const TtsDictEngine* a, const TtsDictEngine* b) { return a->priority < b->priority; });
  return TTS_SUCCESS;
}

// The dictionary stays loaded and keeps its place in the list; enabling it again gives it a new
// priority.
TTSRETVAL TtsDisableUsrDictEx(HTTSINSTANCE hTtsInst, HTTSDCTEG hDctEg) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.instances, hTtsInst)) return TTS_E_INVALIDINST;
  if (!Alive(r.dictEngines, hDctEg)) return TTS_E_UDCT_INVALIDHNDL;
  hDctEg->enabled = false;
  return TTS_SUCCESS;
}

// Touches just the extended dictionaries; those enabled with TtsEnableUsrDict stay in use.
TTSRETVAL TtsDisableUsrDictsEx(HTTSINSTANCE hTtsInst) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.instances, hTtsInst)) return TTS_E_INVALIDINST;
  for (TtsDictEngine* engine : hTtsInst->dictEngines) engine->enabled = false;
  return TTS_SUCCESS;
}

TTSRETVAL TtsMapCreate(HTTSMAP* phTtsMap) {
  if (!phTtsMap) return TTS_E_NULL_POINTER;
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  *phTtsMap = *r.maps.insert(new TtsMap).first;
  return TTS_SUCCESS;
}

// Texts from TtsMapGetChar that were not freed go with the map, so a caller must not use them
// afterwards.
TTSRETVAL TtsMapDestroy(HTTSMAP hTtsMap) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.maps, hTtsMap)) return TTS_E_BAD_HANDLE;
  for (const char* text : hTtsMap->handedOut) delete[] text;
  r.maps.erase(hTtsMap);
  delete hTtsMap;
  return TTS_SUCCESS;
}

TTSRETVAL TtsMapSetChar(HTTSMAP hTtsMap, const char* szKey, const char* szValue) {
  TtsMap* map = Map(hTtsMap);
  if (!map) return TTS_E_BAD_HANDLE;
  if (!szKey || !szValue) return TTS_E_NULL_POINTER;
  // An existing key gets the new value. Copies handed out earlier by TtsMapGetChar keep the old
  // text.
  map->values[szKey] = szValue;
  return TTS_SUCCESS;
}

// The temporary text lives until the call returns, which is long enough because TtsMapSetChar
// stores its own copy.
TTSRETVAL TtsMapSetU32(HTTSMAP hTtsMap, const char* szKey, uint32_t u32Value) {
  return TtsMapSetChar(hTtsMap, szKey, std::to_string(u32Value).c_str());
}

// Stored as a number in text form, which TtsMapGetBool reads back through TtsMapGetU32.
TTSRETVAL TtsMapSetBool(HTTSMAP hTtsMap, const char* szKey, int bValue) {
  return TtsMapSetChar(hTtsMap, szKey, bValue ? "1" : "0");
}

TTSRETVAL TtsMapGetChar(HTTSMAP hTtsMap, const char* szKey, const char** pszValue) {
  TtsMap* map = Map(hTtsMap);
  if (!map) return TTS_E_BAD_HANDLE;
  if (!szKey || !pszValue) return TTS_E_NULL_POINTER;
  const std::string* value = MapValue(hTtsMap, szKey);
  if (!value) return TTS_E_NO_KEY;
  // The caller gets a copy with its terminator, so a later change of the key doesn't alter it. It
  // stays valid until TtsMapFreeChar or TtsMapDestroy.
  char* copy = new char[value->size() + 1];
  std::memcpy(copy, value->c_str(), value->size() + 1);
  // Locked only now, because Map and MapValue above take the same non-recursive lock themselves.
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  map->handedOut.insert(copy);
  *pszValue = copy;
  return TTS_SUCCESS;
}

TTSRETVAL TtsMapFreeChar(HTTSMAP hTtsMap, const char* pszValue) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.maps, hTtsMap)) return TTS_E_BAD_HANDLE;
  // The pointer is looked up as an address before it is freed, so a second free, or a text from
  // another map, gives TTS_E_INVALIDPARM.
  if (!hTtsMap->handedOut.erase(pszValue)) return TTS_E_INVALIDPARM;
  delete[] pszValue;
  return TTS_SUCCESS;
}

TTSRETVAL TtsMapGetU32(HTTSMAP hTtsMap, const char* szKey, uint32_t* pnValue) {
  if (!Map(hTtsMap)) return TTS_E_BAD_HANDLE;
  if (!szKey || !pnValue) return TTS_E_NULL_POINTER;
  const std::string* value = MapValue(hTtsMap, szKey);
  if (!value) return TTS_E_NO_KEY;
  char* end = nullptr;
  const unsigned long number = std::strtoul(value->c_str(), &end, 10);
  // The whole text must be a number: "12" passes, while "12x" stops at the 'x' and gives
  // TTS_E_BAD_TYPE. An empty value needs its own test, since the end is already a zero there.
  if (value->empty() || *end) return TTS_E_BAD_TYPE;
  *pnValue = static_cast<uint32_t>(number);
  return TTS_SUCCESS;
}

TTSRETVAL TtsMapGetBool(HTTSMAP hTtsMap, const char* szKey, int* pbValue) {
  if (!pbValue) return TTS_E_NULL_POINTER;
  uint32_t value = 0;
  const TTSRETVAL status = TtsMapGetU32(hTtsMap, szKey, &value);
  // Any number but zero is true, so "7" gives 1. On failure the caller's variable is left
  // untouched.
  if (status == TTS_SUCCESS) *pbValue = value != 0;
  return status;
}

// Insertion returns an iterator to the stored pointer, and that pointer becomes the handle.
TTSRETVAL TtsVectorCreate(HTTSVECTOR* phTtsVector) {
  if (!phTtsVector) return TTS_E_NULL_POINTER;
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  *phTtsVector = *r.vectors.insert(new TtsVector).first;
  return TTS_SUCCESS;
}

// Erasing the handle before the delete makes a second destroy fail with TTS_E_BAD_HANDLE.
TTSRETVAL TtsVectorDestroy(HTTSVECTOR hTtsVector) {
  auto& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!Alive(r.vectors, hTtsVector)) return TTS_E_BAD_HANDLE;
  r.vectors.erase(hTtsVector);
  delete hTtsVector;
  return TTS_SUCCESS;
}
}
