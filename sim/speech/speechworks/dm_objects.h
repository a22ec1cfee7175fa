// The objects of the simulated SpeechWorks dialog-module library, and the
// registry that tells live objects from stale or foreign pointers.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "speech/altdm.h"
#include "speechsim.h"

// A vendor text argument that may be null.
inline std::string TextOrEmpty(const char* text) { return text ? text : ""; }

struct ALTdmDialogFactory {
  std::string baselinePath, systemPath;
  std::map<std::string, std::string> services;  // name -> file
};

struct ALTdmDialogPrompt {
  ALTdmDialogFactory* factory = nullptr;
  std::string service, name;
  struct Segment {
    int type;  // ALTdm_PROMPT_CONSTANT or ALTdm_PROMPT_VARIABLE
    std::string kind, content, format;
  };
  std::vector<Segment> segments;
  ALTdmPromptCallback callback = nullptr;
  std::map<std::string, std::string> parameters;
};

struct ALTdmDialogSession {
  ALTdmDialogFactory* factory = nullptr;
  std::string name;  // the scenario's channel
  ALThwData* hw = nullptr;
  std::map<std::string, std::string> strings;
  std::map<std::string, bool> truths;
  bool inCall = false;
  bool executing = false;
  std::atomic<bool> halted{false};
  int haltReason = ALTdm_HALT_NONE;
  std::string transaction;
  std::vector<std::string> queued;  // texts of prompts waiting to be played
};

// The parse data a module's callbacks read and change: the answer's keys.
struct ALTdmParseCallbackSysData {
  std::map<std::string, std::string> keys;
};

struct ALTdmDialogModule {
  ALTdmDialogFactory* factory = nullptr;
  std::string service, type;
  using Key = std::pair<std::string, std::string>;  // context, name
  std::map<Key, std::string> strings;
  std::map<Key, int> numbers;
  std::map<Key, bool> truths;
  struct Item {
    std::string item, secondary, returned;
    int confirm = ALTdm_CONFIRM_DEFAULT;
    std::map<std::string, int> attributes;
  };
  std::map<std::string, std::vector<Item>> vocabulary;  // by context
  std::map<std::tuple<std::string, std::string, int>, ALTdmDialogPrompt*> prompts;
  struct Parser {
    ALTdmParseCallback func;
    void* userData;
  };
  std::map<Key, Parser> parsers;  // (context, callback name)
  // The last run's answers, best first, and its score.
  std::vector<std::map<std::string, std::string>> answers;
  int score = 0;
  int failure = ALTdm_FAILURE_NONE;
  bool running = false;
};

namespace altsim {

// Every live object of the library, by kind.
struct Registry {
  std::recursive_mutex lock;
  std::set<const ALTdmDialogFactory*> factories;
  std::set<const ALTdmDialogSession*> sessions;
  std::set<const ALTdmDialogModule*> modules;
  std::set<const ALTdmDialogPrompt*> prompts;
  std::set<const ALTdmParseCallbackSysData*> parses;
};
Registry& Objects();

template <class T>
bool Live(const std::set<const T*>& set, const T* object) {
  return object && set.count(object);
}

// Copies 'value' into a caller's buffer of 'length' bytes.
ALTdmFuncResult CopyOut(const std::string& value, char* buffer, int length);

// The module types the factory makes.
const std::vector<std::string>& ModuleTypes();

}  // namespace altsim
