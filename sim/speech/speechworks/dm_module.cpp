// The simulated dialog modules: parameters, vocabularies, prompts and parse
// callbacks, and the run that listens on the session's channel. A run ends
// with the utterance the scenario says (matched against the module's
// vocabulary when it has one), a digit or the hang-up the call-control layer
// reports, a halt of the session, or silence until the module's
// "NoSpeechTimeout" (ms).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <optional>

#include "dm_objects.h"

namespace {

using altsim::Live;
using altsim::Objects;
using Guard = std::lock_guard<std::recursive_mutex>;
using Key = ALTdmDialogModule::Key;

// The wait Listen gives each speechsim::Take. Hang-up, digits and the deadline are looked at
// between these waits, so a longer step makes a run slower to notice them.
constexpr int kListenStepMs = 20;


// Compares without regard to letter case. Passing both end iterators makes texts of different
// length unequal instead of reading past the shorter one.
bool Same(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Replaces all three parameter maps. ALTdmModuleExecute reads the two numbers set here with
// operator[], which would give 0 if they were missing: no time to speak and no threshold.
void Defaults(ALTdmDialogModule& m) {
  m.numbers = {{{"", "NoSpeechTimeout"}, 5000}, {{"", "ConfidenceThreshold"}, 1}};
  m.strings.clear();
  m.truths.clear();
}

// Finds only the exact pair of context and name; a name missing in one context is not looked up in
// another. On failure the caller's value is left as it was.
template <class T>
ALTdmFuncResult Get(const std::map<Key, T>& values, const char* context, const char* name, T* value) {
  if (!name || !value) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  auto it = values.find({TextOrEmpty(context), name});
  if (it == values.end()) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *value = it->second;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// Adds or overwrites. Names and values are not checked against a list or range, so a misspelt name
// is stored without an error and simply has no effect on a run.
template <class T>
ALTdmFuncResult Set(std::map<Key, T>& values, const char* context, const char* name, T value) {
  if (!name || !*name) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  values[{TextOrEmpty(context), name}] = value;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// The vocabulary item an utterance names, by its item or secondary phrase.
const ALTdmDialogModule::Item* Match(const ALTdmDialogModule& m, const std::string& text) {
  // The first hit over all contexts wins, since a run is not tied to one context. The pointer
  // leads into the vocabulary, so it must be used before the lock is released.
  for (const auto& [context, items] : m.vocabulary)
    for (const auto& item : items)
      if (Same(item.item, text) || (!item.secondary.empty() && Same(item.secondary, text))) return &item;
  return nullptr;
}

// What ended a run: the utterance is set only with SUCCESS, the digit only with DTMF.
struct Heard {
  ALTdmExecuteResult result;
  std::optional<speechsim::Utterance> utterance;
  char digit = 0;
};

// Listens until something ends the run; called without the lock.
Heard Listen(ALTdmDialogSession* s, int timeoutMs) {
  // The deadline is fixed once, on a clock that does not jump with the system time, so the steps
  // of the loop cannot stretch it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The order of checks sets the priority when several things are pending: halt, hang-up, digit,
    // speech, then silence.
    if (s->halted) return {ALTdm_EXECUTE_RESULT_HALTED, {}};
    if (s->hw->cc) {
      int hungUp = 0;
      // The call-control layer keeps its hang-up flag set once raised, so later runs on the same
      // hardware data end here at once too.
      if (ALThwCCGetParam(s->hw, "HangUp", &hungUp) == ALThw_RESULT_SUCCESS && hungUp)
        return {ALTdm_EXECUTE_RESULT_HUNG_UP, {}};
      char digit = 0;
      // Reading takes one digit off the layer's queue. Digits typed before the run count as well,
      // and further ones wait for the next run: with 1 and 2 queued, this run ends with 1 and the
      // next with 2.
      if (ALThwCCReadOneDTMF(s->hw, &digit) == ALThw_RESULT_SUCCESS) return {ALTdm_EXECUTE_RESULT_DTMF, {}, digit};
    }
    if (auto u = speechsim::Take(s->name, kListenStepMs, &s->halted)) return {ALTdm_EXECUTE_RESULT_SUCCESS, u};
    // Tested after the wait, so even a timeout of 0 gets one full pass and can still pick up a
    // waiting utterance.
    if (std::chrono::steady_clock::now() >= deadline) return {ALTdm_EXECUTE_RESULT_FAILURE, {}};
  }
}

// The keys of an utterance's answer: its words, its interpretation, and the
// vocabulary item's return phrase as its value.
std::map<std::string, std::string> KeysOf(const speechsim::Utterance& u, const ALTdmDialogModule::Item* item) {
  // Later writes win: a slot named "literal" replaces the words, and a matched item replaces a
  // "value" slot. For an item "yeah" with the return phrase "yes", literal is "yeah" and value is
  // "yes"; without a return phrase the value is the item itself.
  std::map<std::string, std::string> keys{{"literal", u.text}};
  for (const auto& [name, value] : speechsim::SlotsOf(u, "value")) keys[name] = value.Text();
  if (item) keys["value"] = item->returned.empty() ? item->item : item->returned;
  return keys;
}

// Runs the module's parse callbacks over the keys; false when one refuses.
bool Parse(ALTdmDialogModule* m, std::map<std::string, std::string>* keys) {
  // The parsers are copied under the lock and called without it, so a callback may register or
  // remove callbacks without disturbing this loop, and other threads are not held up while it
  // runs.
  std::vector<ALTdmDialogModule::Parser> parsers;
  {
    Guard guard(Objects().lock);
    for (const auto& [key, parser] : m->parsers) parsers.push_back(parser);
  }
  for (const auto& parser : parsers) {
    // Each callback works on its own copy, which is taken over only when it succeeds. The next one
    // therefore sees the changes of those before it.
    ALTdmParseCallbackSysData data{*keys};
    {
      Guard guard(Objects().lock);
      // Registers the data's address so that the three key functions accept it. It is taken out
      // again right after the call, because the data lives on this stack frame; a pointer the
      // callback kept is then no longer found among the live ones.
      Objects().parses.insert(&data);
    }
    const ALTdmParseCallbackResult r = parser.func(&data, parser.userData);
    {
      Guard guard(Objects().lock);
      Objects().parses.erase(&data);
    }
    if (r != ALTdm_PARSE_CALLBACK_SUCCESS) return false;
    *keys = data.keys;
  }
  return true;
}

// Only the "Name" type has a failure of its own. For other types a failed run also reports
// ALTdm_FAILURE_NONE, so callers must judge by the result of the run.
int FailureOf(const ALTdmDialogModule& m) {
  return m.type == "Name" ? ALTdm_FAILURE_NAME_CAPTURE_FAILED : ALTdm_FAILURE_NONE;
}

}  // namespace

extern "C" {

ALTdmFuncResult ALTdmModuleCreate(ALTdmDialogFactory* factory, const char* serviceName, const char* moduleName,
                                  ALTdmDialogModule** module, SWIsrResourceManager*) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  // On any refusal the caller's module pointer is left unwritten.
  if (!Live(Objects().factories, factory) || !serviceName || !moduleName || !module)
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  const auto& types = altsim::ModuleTypes();
  // Both an unknown service of this factory and an unknown module type count as inapplicable. The
  // caller owns the new module and gives it back through ALTdmModuleDestroy.
  if (!factory->services.count(serviceName) || std::find(types.begin(), types.end(), moduleName) == types.end())
    return ALTdm_FUNC_RESULT_INAPPLICABLE_MODULE;
  *module = new ALTdmDialogModule;
  (*module)->factory = factory;
  (*module)->service = serviceName;
  (*module)->type = moduleName;
  Defaults(**module);
  // From here on Live accepts the pointer; the other functions refuse a module that is not in this
  // set.
  Objects().modules.insert(*module);
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmModuleDestroy(ALTdmDialogModule* module) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // A run uses the module while it does not hold the lock, so deleting it now would leave
  // ALTdmModuleExecute with a dangling pointer.
  if (module->running) return ALTdm_FUNC_RESULT_NON_FATAL_ERROR;
  Objects().modules.erase(module);
  delete module;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmModuleReset(ALTdmDialogModule* module, ALTdmDialogFactory* factory, void*) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !Live(Objects().factories, factory))
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // Service and type stay as created; only the factory, settings and contents are renewed. The
  // prompts are dropped from the map but not deleted. The old score stays too, yet cannot be read
  // while there are no answers.
  module->factory = factory;
  Defaults(*module);
  module->vocabulary.clear();
  module->prompts.clear();
  module->parsers.clear();
  module->answers.clear();
  module->failure = ALTdm_FAILURE_NONE;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmModuleGetName(ALTdmDialogModule* module, char* name, int nameLen) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // The name is composed as service, slash, type.
  return altsim::CopyOut(module->service + "/" + module->type, name, nameLen);
}

ALTdmFuncResult ALTdmModuleGetType(ALTdmDialogModule* module, char* type, int typeLen) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  return altsim::CopyOut(module->type, type, typeLen);
}

// Works in turns with and without the lock: it claims module and session, listens unlocked,
// matches the utterance locked, runs the callbacks unlocked, then publishes the outcome locked.
// Holding the lock throughout would block every other call that needs it for as long as the caller
// is silent.
ALTdmExecuteResult ALTdmModuleExecute(ALTdmDialogModule* module, ALTdmDialogSession* session) {
  SPEECHSIM_SCRIPTED(ALTdmExecuteResult);
  int timeoutMs, threshold;
  {
    Guard guard(Objects().lock);
    if (!Live(Objects().modules, module) || !Live(Objects().sessions, session))
      return ALTdm_EXECUTE_RESULT_INVALID_PARAMETER;
    if (!session->inCall) return ALTdm_EXECUTE_RESULT_FAILURE;
    // Test and claim happen under one lock, so two threads cannot both start a run on the same
    // module or session. Once claimed, there must be no return before both flags are cleared
    // below.
    if (session->executing || module->running) return ALTdm_EXECUTE_RESULT_ALREADY_EXECUTING;
    session->executing = module->running = true;
    // The old outcome goes first, so a run that fails, is halted or hung up leaves no answers from
    // the run before.
    module->answers.clear();
    module->score = 0;
    module->failure = ALTdm_FAILURE_NONE;
    // Both settings are copied while locked; a change made during the run applies to the next one.
    timeoutMs = module->numbers[{"", "NoSpeechTimeout"}];
    threshold = module->numbers[{"", "ConfidenceThreshold"}];
  }
  Heard heard = Listen(session, timeoutMs);
  std::map<std::string, std::string> keys;
  // A digit is certain, so it keeps the full score of 1000.
  int score = 1000;
  if (heard.result == ALTdm_EXECUTE_RESULT_DTMF) keys = {{"value", std::string(1, heard.digit)}};
  if (heard.utterance) {
    const speechsim::Utterance& u = *heard.utterance;
    Guard guard(Objects().lock);
    // Without a vocabulary any words are accepted; with one, the utterance must name an item.
    const ALTdmDialogModule::Item* item = module->vocabulary.empty() ? nullptr : Match(*module, u.text);
    // The threshold is compared with the utterance's own confidence, not with the per-mille score:
    // at a threshold of 50, a confidence of 49 fails although its score would be 490. The default
    // of 1 turns away a confidence of 0.
    if (u.text.empty() || u.confidence < threshold || (!module->vocabulary.empty() && !item))
      heard.result = ALTdm_EXECUTE_RESULT_FAILURE;
    else
      keys = KeysOf(u, item);
    // A confidence of 87 gives 870. A "confidence_score" slot then replaces it, and text that does
    // not start with a number gives 0. This happens before the parse callbacks, so their changes
    // to that key do not alter the score.
    score = u.confidence * 10;
    // The scenario may give the engine's own per-mille score.
    if (auto it = keys.find("confidence_score"); it != keys.end()) score = std::atoi(it->second.c_str());
  }
  // Digits pass through the callbacks as well. Silence, a halt, a hang-up and refused speech have
  // no keys and skip them.
  if (!keys.empty() && !Parse(module, &keys)) heard.result = ALTdm_EXECUTE_RESULT_FAILURE;
  Guard guard(Objects().lock);
  // Every path after the claim arrives here, which frees module and session for the next run.
  session->executing = module->running = false;
  if (heard.result == ALTdm_EXECUTE_RESULT_FAILURE) module->failure = FailureOf(*module);
  if (heard.result == ALTdm_EXECUTE_RESULT_SUCCESS || heard.result == ALTdm_EXECUTE_RESULT_DTMF) {
    // One run gives one answer, so the only nbest that can be asked for afterwards is 1.
    module->answers = {keys};
    module->score = score;
  }
  return heard.result;
}

// Gives 0 before the first run, while a run is going on and after one without an accepted
// utterance or digit.
ALTdmFuncResult ALTdmGetNumAnswers(ALTdmDialogModule* module, int* numAnswers) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !numAnswers) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *numAnswers = static_cast<int>(module->answers.size());
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// The answer's value by its key in any letter case ("value" when none is
// given); the length it needs is given back also when the buffer is too small.
ALTdmFuncResult ALTdmGetAnswer(ALTdmDialogModule* module, int nbest, const char*, const char* key, char* result,
                               int resultLen, int* answerLen) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  // nbest counts from 1; with no answers every value is refused.
  if (!Live(Objects().modules, module) || nbest < 1 || nbest > static_cast<int>(module->answers.size()))
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  const auto& answer = module->answers[nbest - 1];
  const std::string wanted = key && *key ? key : "value";
  // A linear search, because the map's own find minds letter case. Of keys differing only in case
  // the first in map order is taken, so "Value" comes before "value".
  auto it = std::find_if(answer.begin(), answer.end(), [&](const auto& kv) { return Same(kv.first, wanted); });
  if (it == answer.end()) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // The length leaves out the terminating null: "yes" gives 3. It is written before the copy so
  // that it is known even if the copy fails.
  if (answerLen) *answerLen = static_cast<int>(it->second.size());
  return altsim::CopyOut(it->second, result, resultLen);
}

// The score belongs to the whole run; the unnamed arguments are accepted but do not select
// anything.
ALTdmFuncResult ALTdmGetScore(ALTdmDialogModule* module, const char*, int nbest, const char*, const char*, int* score) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !score || nbest < 1 || nbest > static_cast<int>(module->answers.size()))
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *score = module->score;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmGetFailureDetails(ALTdmDialogModule* module, int* failure_type) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !failure_type) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *failure_type = module->failure;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// The simulation hears utterances, not audio: the waveform is empty.
ALTdmFuncResult ALTdmGetSpeechWaveform(ALTdmDialogModule* module, const char*, void*, unsigned int* bufferLen) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !bufferLen) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *bufferLen = 0;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmSetParameterString(ALTdmDialogModule* module, const char* context, const char* name,
                                        const char* value) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !value) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // Strings, numbers and truths are separate maps: a "NoSpeechTimeout" set here as a string does
  // not change the timeout of a run. The explicit std::string is needed for T to be deduced the
  // same from map and value.
  return Set(module->strings, context, name, std::string(value));
}

ALTdmFuncResult ALTdmGetParameterString(ALTdmDialogModule* module, const char* context, const char* name, char* value,
                                        int valueLen) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  std::string text;
  if (!Live(Objects().modules, module)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // A missing parameter returns the code of Get; otherwise the code of the copy into the caller's
  // buffer decides.
  const ALTdmFuncResult r = Get(module->strings, context, name, &text);
  return r != ALTdm_FUNC_RESULT_SUCCESS ? r : altsim::CopyOut(text, value, valueLen);
}

ALTdmFuncResult ALTdmSetParameterInt(ALTdmDialogModule* module, const char* context, const char* name, int value) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  return Set(module->numbers, context, name, value);
}

ALTdmFuncResult ALTdmGetParameterInt(ALTdmDialogModule* module, const char* context, const char* name, int* value) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  return Get(module->numbers, context, name, value);
}

ALTdmFuncResult ALTdmSetParameterBool(ALTdmDialogModule* module, const char* context, const char* name, int value) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // Any nonzero value is stored as true, so a 7 reads back as 1.
  return Set(module->truths, context, name, value != 0);
}

ALTdmFuncResult ALTdmGetParameterBool(ALTdmDialogModule* module, const char* context, const char* name, int* value) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  // Get needs a bool to match the map while the caller's variable is an int. Get sees only this
  // local, so the caller's pointer has to be checked here.
  bool truth = false;
  if (!Live(Objects().modules, module) || !value) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  const ALTdmFuncResult r = Get(module->truths, context, name, &truth);
  if (r == ALTdm_FUNC_RESULT_SUCCESS) *value = truth;
  return r;
}

ALTdmFuncResult ALTdmAddVocabulary(ALTdmDialogModule* module, const char* context, const char*, const char* item,
                                   const char* secondaryPhrase, const char* returnPhrase, const void*, const char*,
                                   int confirm) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !item || !*item || confirm < ALTdm_CONFIRM_DEFAULT ||
      confirm > ALTdm_CONFIRM_NEVER)
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // Items are appended without a check for duplicates. Match takes the earlier one, and
  // ALTdmModuleVerify reports the pair.
  module->vocabulary[TextOrEmpty(context)].push_back({item, TextOrEmpty(secondaryPhrase), TextOrEmpty(returnPhrase), confirm, {}});
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmRemoveVocabulary(ALTdmDialogModule* module, const char* context, const char*, const char* item,
                                      const char*, const char*) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !item) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  auto& items = module->vocabulary[TextOrEmpty(context)];
  // Removes every item spelt exactly like this, letter case included, although matching an
  // utterance ignores case.
  const auto removed = std::erase_if(items, [&](const auto& i) { return i.item == item; });
  // The lookup above creates a context that was not there, and the removal may empty one. An empty
  // context left behind would make the vocabulary count as non-empty, and every utterance would
  // then fail to match.
  if (items.empty()) module->vocabulary.erase(TextOrEmpty(context));
  return removed ? ALTdm_FUNC_RESULT_SUCCESS : ALTdm_FUNC_RESULT_INVALID_PARAMETER;
}

ALTdmFuncResult ALTdmSetVocabularyAttribute(ALTdmDialogModule* module, const char* context, const char*,
                                            const char* attribute, const char* item, const char*, const char*,
                                            int value) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !attribute || !item) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // Uses find so that a wrong context is refused and not created.
  auto context_items = module->vocabulary.find(TextOrEmpty(context));
  if (context_items == module->vocabulary.end()) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  for (auto& i : context_items->second)
    if (i.item == item) {
      // Only the first item of this spelling gets the attribute; later duplicates stay unchanged.
      i.attributes[attribute] = value;
      return ALTdm_FUNC_RESULT_SUCCESS;
    }
  return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
}

// Conflicts are items of one context that sound alike (the same words); the
// first is described by its context and its two return phrases.
ALTdmFuncResult ALTdmModuleVerify(ALTdmDialogModule* module, int* numConflicts, char* context, int contextLen,
                                  char* param1, int param1Len, char* param2, int param2Len) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !numConflicts) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *numConflicts = 0;
  for (const auto& [name, items] : module->vocabulary)
    for (std::size_t i = 0; i < items.size(); ++i)
      for (std::size_t j = i + 1; j < items.size(); ++j) {
        // Only the items themselves are compared, not their secondary phrases.
        if (!Same(items[i].item, items[j].item)) continue;
        // Counts pairs, not items: three alike items give (0,1), (0,2) and (1,2), so 3. The old
        // count is tested, so only the first pair goes on to be described.
        if ((*numConflicts)++ > 0) continue;
        const auto returned = [](const ALTdmDialogModule::Item& x) { return x.returned.empty() ? x.item : x.returned; };
        // Each text is optional, and a copy that fails does not change the result of the check.
        if (context) altsim::CopyOut(name, context, contextLen);
        if (param1) altsim::CopyOut(returned(items[i]), param1, param1Len);
        if (param2) altsim::CopyOut(returned(items[j]), param2, param2Len);
      }
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmSetPrompt(ALTdmDialogModule* module, const char* context, const char* name, int promptIndex,
                               ALTdmDialogPrompt* prompt) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !name || promptIndex < 0 || (prompt && !Live(Objects().prompts, prompt)))
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // Stores the pointer, not a copy. A null prompt is stored too: ALTdmGetPrompt then succeeds and
  // gives null, whereas an entry never set is refused.
  module->prompts[{TextOrEmpty(context), name, promptIndex}] = prompt;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmGetPrompt(ALTdmDialogModule* module, const char* context, const char* name, int promptIndex,
                               ALTdmDialogPrompt** prompt) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !name || !prompt) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  auto it = module->prompts.find({TextOrEmpty(context), name, promptIndex});
  if (it == module->prompts.end()) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *prompt = it->second;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// A null function takes the callback back.
ALTdmFuncResult ALTdmModuleCallbackRegisterFunc(ALTdmDialogModule* module, const char* context, const char* callback,
                                                const char*, ALTdmParseCallback func, void* userData) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().modules, module) || !callback) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // A second registration under the same context and name replaces the first. Changes made while
  // callbacks are running count from the next run, since Parse works on its copy.
  if (func)
    module->parsers[{TextOrEmpty(context), callback}] = {func, userData};
  else
    module->parsers.erase({TextOrEmpty(context), callback});
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmParseCallbackResult ALTdmModuleCallbackGetValueForKey(ALTdmParseCallbackSysData* parseData, const char* key,
                                                           char* getValue, int getValueLen) {
  Guard guard(Objects().lock);
  if (!Live(Objects().parses, parseData)) return ALTdm_PARSE_CALLBACK_INVALID_PARSE_DATA;
  // Keys must match exactly here, unlike in ALTdmGetAnswer.
  auto it = key ? parseData->keys.find(key) : parseData->keys.end();
  if (it == parseData->keys.end()) return ALTdm_PARSE_CALLBACK_INVALID_KEY;
  return altsim::CopyOut(it->second, getValue, getValueLen) == ALTdm_FUNC_RESULT_SUCCESS ? ALTdm_PARSE_CALLBACK_SUCCESS
                                                                                        : ALTdm_PARSE_CALLBACK_ERROR;
}

ALTdmParseCallbackResult ALTdmModuleCallbackSetValueForKey(ALTdmParseCallbackSysData* parseData, const char* key,
                                                           const char* setValue) {
  Guard guard(Objects().lock);
  if (!Live(Objects().parses, parseData)) return ALTdm_PARSE_CALLBACK_INVALID_PARSE_DATA;
  if (!key || !*key || !setValue) return ALTdm_PARSE_CALLBACK_INVALID_KEY;
  // Writes to the callback's copy, adding the key if it is new. The change reaches the answer only
  // when this callback and those after it succeed.
  parseData->keys[key] = setValue;
  return ALTdm_PARSE_CALLBACK_SUCCESS;
}

ALTdmParseCallbackResult ALTdmModuleCallbackDeleteKey(ALTdmParseCallbackSysData* parseData, const char* key) {
  Guard guard(Objects().lock);
  if (!Live(Objects().parses, parseData)) return ALTdm_PARSE_CALLBACK_INVALID_PARSE_DATA;
  // Deleting "value" leaves an answer for which ALTdmGetAnswer without a key is refused.
  return key && parseData->keys.erase(key) ? ALTdm_PARSE_CALLBACK_SUCCESS : ALTdm_PARSE_CALLBACK_INVALID_KEY;
}
}
