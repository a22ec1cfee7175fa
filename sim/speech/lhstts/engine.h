// The simulated engine's objects: servers, instances, user dictionaries,
// maps and vectors. Handles are the objects' addresses; every call checks a
// handle against the objects alive before it uses it.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "speech/lhstts.h"
#include "synthesis.h"

struct TtsUsrDict {
  std::map<std::string, std::string> words;  // lower-case word -> its replacement
};
struct TtsDictEngine {
  TtsUsrDict dict;
  uint32_t priority = 0;
  bool enabled = false;
};
struct TtsMap {
  std::map<std::string, std::string> values;
  std::set<const char*> handedOut;  // texts TtsMapGetChar gave, until freed
};
struct TtsVector {
  std::vector<std::string> items;
};

struct TtsInstance {
  uint32_t marker = 0x1F7A5E;  // read through the handle by tracing
  TTS_SOURCE_CB source = nullptr;
  TTS_DEST_CB destination = nullptr;
  void* appData = nullptr;
  uint16_t outputType = TTS_LINEAR_16BIT;
  uint16_t frequency = TTS_FREQ_8KHZ;
  lhsim::Voice voice;
  std::atomic<bool> stop{false};
  std::atomic<bool> processing{false};
  std::vector<TtsUsrDict*> userDicts;      // enabled, in order of enabling
  std::vector<TtsDictEngine*> dictEngines;  // loaded with the extended form
  std::vector<std::string> g2pLists;
};

namespace lhsim {

// Every object alive, under one lock.
struct Registry {
  std::mutex lock;
  std::set<std::string> servers;  // "address:port" of engines created
  std::set<TtsInstance*> instances;
  std::set<TtsUsrDict*> dicts;
  std::set<TtsDictEngine*> dictEngines;
  std::set<TtsMap*> maps;
  std::set<TtsVector*> vectors;
};
Registry& TheRegistry();

template <class T>
bool Alive(const std::set<T*>& set, T* object) {
  return object && set.count(object) != 0;
}

// Output rate of a rate code; 0 for none.
int RateOf(uint16_t frequency);
// Loads "word=replacement" lines; false when the file cannot be read.
bool LoadDictionary(const char* path, TtsUsrDict* dict);
// The text with the enabled dictionaries' words replaced, whole words only.
std::string ApplyDictionaries(const TtsInstance& instance, const std::string& text);
// Runs one synthesis of 'text' and hands the audio to the destination
// callback; a status of the engine.
TTSRETVAL Speak(TtsInstance& instance, const std::string& ansiText);

}  // namespace lhsim
