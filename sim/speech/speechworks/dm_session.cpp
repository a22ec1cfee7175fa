// The simulated dialog-module library's factory, sessions and prompts. A
// session runs on a channel block and is named after the scenario's channel;
// prompts played on it are texts, kept until they are waited for.
#include <algorithm>
#include <cstring>

#include "dm_objects.h"

namespace altsim {

// Puts the library's factory, session and prompt calls on top of one process-wide registry. Each
// call holds the registry's recursive lock while it looks its handle up among the live objects, so
// an unregistered pointer is refused by its address before it is followed. A factory comes first,
// sessions and prompts are created from it, and a prompt can play only on a session that is in a
// call. Playing adds a text to the session's queue; playing the queue or waiting for it empties it
// and keeps the last text as a readable parameter.
Registry& Objects() {
  static Registry registry;
  return registry;
}

// The length must exceed the text's size, because the terminator is copied too: "Digits" has 6
// characters, so a length of 7 succeeds and 6 is refused. A refusal leaves the buffer untouched,
// with no shortened copy. Even an empty text needs one byte.
ALTdmFuncResult CopyOut(const std::string& value, char* buffer, int length) {
  if (!buffer || length <= static_cast<int>(value.size())) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// The position in this list is the index that ALTdmFactoryModuleAvailableList takes, so a type
// inserted in the middle shifts the index of those after it. Names are matched exactly, including
// case.
const std::vector<std::string>& ModuleTypes() {
  // The simulation's own modules, then the standard ones a recogniser's
  // profile names for each kind of recognition.
  static const std::vector<std::string> types{
      "YesNo",
      "Digits",
      "Date",
      "Currency",
      "Name",
      "Alphanum",
      "Custom",
      "Standard_ALTdmYesNo",
      "Standard_ALTdmDigit",
      "Standard_ALTdmDigits",
      "Standard_ALTdmInt",
      "Standard_ALTdmDate",
      "Standard_ALTdmTimeOfDay",
      "Standard_ALTdmPhoneNumber",
      "Standard_ALTdmAlpha",
      "Standard_ALTdmAlphanum",
      "Standard_ALTdmCurrency",
      "Standard_ALTdmRaw"};
  return types;
}

}  // namespace altsim

namespace {

using altsim::Live;
using altsim::Objects;
using Guard = std::lock_guard<std::recursive_mutex>;

// Reported for any listed module type; a caller's buffer needs 4 bytes for it.
constexpr char kVersion[] = "1.0";
constexpr char kLastPrompt[] = "LastPrompt";  // read-only: the text last played

// A missing block, a block without a call-control object and a failed query all count as not hung
// up, so a session without call control can still play its prompts.
bool HungUp(ALThwData* hw) {
  int hungUp = 0;
  return hw && hw->cc && ALThwCCGetParam(hw, "HangUp", &hungUp) == ALThw_RESULT_SUCCESS && hungUp;
}

// The queued prompts count as played.
ALTdmExecuteResult PlayQueued(ALTdmDialogSession* s) {
  // The halt is tested first, so a session both halted and hung up reports HALTED. Either early
  // return leaves the queue as it was.
  if (s->halted) return ALTdm_EXECUTE_RESULT_HALTED;
  if (HungUp(s->hw)) return ALTdm_EXECUTE_RESULT_HUNG_UP;
  // Just the last text is kept: after "Welcome" and "Enter your number" the parameter reads "Enter
  // your number". An empty queue leaves the earlier value in place and still succeeds.
  if (!s->queued.empty()) s->strings[kLastPrompt] = s->queued.back();
  s->queued.clear();
  return ALTdm_EXECUTE_RESULT_SUCCESS;
}


}  // namespace

extern "C" {

// Without a baseline path the installation's own is used.
ALTdmFuncResult ALTdmFactoryCreate(ALTdmDialogFactory** factory, const char* baselinePath, const char* systemPath) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  if (!factory) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  Guard guard(Objects().lock);
  *factory = new ALTdmDialogFactory{baselinePath ? baselinePath : "baseline", TextOrEmpty(systemPath), {}};
  // Later calls accept the factory only because its address is in this set.
  Objects().factories.insert(*factory);
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// Erasing by address is both the check and the removal, so null or a factory already destroyed is
// refused without being followed. Sessions and prompts made from the factory stay registered until
// their own destroy calls.
ALTdmFuncResult ALTdmFactoryDestroy(ALTdmDialogFactory* factory) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Objects().factories.erase(factory)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  delete factory;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// An empty name is refused because ALTdmPromptCreate takes "" to mean no service.
ALTdmFuncResult ALTdmFactoryAddService(ALTdmDialogFactory* factory, const char* serviceName, const char* filePath) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().factories, factory) || !serviceName || !*serviceName) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // emplace does not overwrite: adding a name a second time keeps the first file and returns
  // NON_FATAL_ERROR. To change the file, remove the service first.
  if (!factory->services.emplace(serviceName, TextOrEmpty(filePath)).second) return ALTdm_FUNC_RESULT_NON_FATAL_ERROR;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// Prompts already created for the service keep their own copy of its name, since the service is
// looked up only when a prompt is created.
ALTdmFuncResult ALTdmFactoryRemoveService(ALTdmDialogFactory* factory, const char* serviceName) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().factories, factory) || !serviceName) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  return factory->services.erase(serviceName) ? ALTdm_FUNC_RESULT_SUCCESS : ALTdm_FUNC_RESULT_INVALID_PARAMETER;
}

// An unknown type is an answer, not an error: it sets 'available' to 0.
ALTdmFuncResult ALTdmFactoryModuleAvailable(ALTdmDialogFactory* factory, const char* type, int* available,
                                            char* version, int versionLen) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().factories, factory) || !type || !available) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  const auto& types = altsim::ModuleTypes();
  *available = std::find(types.begin(), types.end(), type) != types.end();
  // The version is optional and is empty for an unknown type. If its buffer is too short the call
  // fails, although 'available' has been written by then.
  return version ? altsim::CopyOut(*available ? kVersion : "", version, versionLen) : ALTdm_FUNC_RESULT_SUCCESS;
}

// Callers can list the types by counting up from 0 until the call is refused. A buffer too short
// for a name gives the same result code as an index past the end.
ALTdmFuncResult ALTdmFactoryModuleAvailableList(ALTdmDialogFactory* factory, int index, char* type, int typeLen,
                                                char* version, int versionLen) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  const auto& types = altsim::ModuleTypes();
  if (!Live(Objects().factories, factory) || index < 0 || index >= static_cast<int>(types.size()))
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  const ALTdmFuncResult r = altsim::CopyOut(types[index], type, typeLen);
  // The type buffer is required and the version buffer is optional; a failed type copy skips the
  // version.
  return r != ALTdm_FUNC_RESULT_SUCCESS || !version ? r : altsim::CopyOut(kVersion, version, versionLen);
}

ALTdmFuncResult ALTdmSessionCreate(ALTdmDialogFactory* factory, const char* name, ALThwData* hwData,
                                   ALTdmDialogSession** session) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  // The size field must match this build's structure, the same test the hardware layers make. The
  // session keeps the pointer and does not own the block, so the block has to outlive it: HungUp
  // reads it on later plays.
  if (!Live(Objects().factories, factory) || !name || !session || !hwData || hwData->size != sizeof(ALThwData))
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *session = new ALTdmDialogSession;
  (*session)->factory = factory;
  (*session)->name = name;
  (*session)->hw = hwData;
  Objects().sessions.insert(*session);
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmSessionDestroy(ALTdmDialogSession* session) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // A session in use by a run must stay registered, which is why the lookup and the erase are
  // separate steps here, unlike in ALTdmFactoryDestroy.
  if (session->executing) return ALTdm_FUNC_RESULT_NON_FATAL_ERROR;
  Objects().sessions.erase(session);
  delete session;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// A new call clears what a halt left.
ALTdmFuncResult ALTdmSessionBeginCall(ALTdmDialogSession* session) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // A second begin without an end changes nothing, so it cannot wipe a halt or the prompts of the
  // call in progress.
  if (session->inCall) return ALTdm_FUNC_RESULT_NON_FATAL_ERROR;
  session->inCall = true;
  session->halted = false;
  session->haltReason = ALTdm_HALT_NONE;
  // ALTdmSessionEndCall leaves unplayed texts behind; without this they would be played in the
  // next call. String and bool parameters carry over from call to call.
  session->queued.clear();
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// Drops a transaction left open, which would otherwise make the next call's first
// ALTdmSessionBeginTransaction fail. The halt reason stays readable until the next call begins.
ALTdmFuncResult ALTdmSessionEndCall(ALTdmDialogSession* session) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  if (!session->inCall) return ALTdm_FUNC_RESULT_NON_FATAL_ERROR;
  session->inCall = false;
  session->transaction.clear();
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmSessionBeginTransaction(ALTdmDialogSession* session, const char* name) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session) || !name || !*name) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // An empty transaction string means that none is open, hence the refusal of empty names above.
  // Transactions do not nest.
  if (!session->inCall || !session->transaction.empty()) return ALTdm_FUNC_RESULT_NON_FATAL_ERROR;
  session->transaction = name;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// The name must be that of the open transaction. The result is only checked against its range, and
// the last two texts are ignored.
ALTdmFuncResult ALTdmSessionEndTransaction(ALTdmDialogSession* session, const char* name, int result, const char*,
                                           const char*) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session) || !name || result < ALTdm_TRXRESULT_SUCCESS || result > ALTdm_TRXRESULT_CPFL)
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  if (session->transaction != name) return ALTdm_FUNC_RESULT_NON_FATAL_ERROR;
  session->transaction.clear();
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// Ends a module's run or a wait for prompts, now or when one starts.
ALTdmFuncResult ALTdmSessionHalt(ALTdmDialogSession* session, int reason) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // The reason is stored before the atomic flag, so code that sees the flag set finds the reason
  // already there. A later halt replaces the reason.
  session->haltReason = reason;
  session->halted = true;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmSessionGetHaltReason(ALTdmDialogSession* session, int* reason) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session) || !reason) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *reason = session->haltReason;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// Writes the same "BargeIn" entry that ALTdmSessionSetParameterBool can set, so the later of the
// two calls wins.
ALTdmFuncResult ALTdmSessionListenForBargeIn(ALTdmDialogSession* session, int listen) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  session->truths["BargeIn"] = listen != 0;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmSessionSetParameterString(ALTdmDialogSession* session, const char* param, const char* value) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  // PlayQueued writes the last prompt's text straight into this map, so a caller may read that
  // name but not set it.
  if (!Live(Objects().sessions, session) || !param || !value || std::strcmp(param, kLastPrompt) == 0)
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  session->strings[param] = value;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmSessionGetParameterString(ALTdmDialogSession* session, const char* param, char* value,
                                               int valueLen) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session) || !param) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  auto it = session->strings.find(param);
  // A name never set is refused, while one set to "" is found and copied as an empty text.
  if (it == session->strings.end()) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  return altsim::CopyOut(it->second, value, valueLen);
}

ALTdmFuncResult ALTdmSessionSetParameterBool(ALTdmDialogSession* session, const char* param, int value) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session) || !param) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // Any non-zero value becomes true: 5 is stored, and 1 is read back. Bools and strings live in
  // separate maps, so one name can have a value in each.
  session->truths[param] = value != 0;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmSessionGetParameterBool(ALTdmDialogSession* session, const char* param, int* value) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session) || !param || !value) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  auto it = session->truths.find(param);
  // An unset name is an error rather than false, and 'value' is left unwritten.
  if (it == session->truths.end()) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *value = it->second;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// Folds halted and hung up into one NON_FATAL_ERROR; ALTdmSessionWaitForPrompts tells them apart.
ALTdmFuncResult ALTdmSessionPlayQueuedPrompts(ALTdmDialogSession* session) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  return PlayQueued(session) == ALTdm_EXECUTE_RESULT_SUCCESS ? ALTdm_FUNC_RESULT_SUCCESS
                                                              : ALTdm_FUNC_RESULT_NON_FATAL_ERROR;
}

// No playing time is simulated, so the wait returns at once, and a second wait succeeds on the
// empty queue.
ALTdmExecuteResult ALTdmSessionWaitForPrompts(ALTdmDialogSession* session) {
  SPEECHSIM_SCRIPTED(ALTdmExecuteResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().sessions, session)) return ALTdm_EXECUTE_RESULT_INVALID_PARAMETER;
  return PlayQueued(session);
}

ALTdmFuncResult ALTdmPromptCreate(ALTdmDialogFactory* factory, const char* serviceName, const char* promptName,
                                  ALTdmDialogPrompt** prompt) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().factories, factory) || !serviceName || !promptName || !prompt)
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // A prompt of no service ("") stands alone: its segments name their files.
  if (*serviceName && !factory->services.count(serviceName)) return ALTdm_FUNC_RESULT_INAPPLICABLE_MODULE;
  *prompt = new ALTdmDialogPrompt;
  (*prompt)->factory = factory;
  (*prompt)->service = serviceName;
  (*prompt)->name = promptName;
  Objects().prompts.insert(*prompt);
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmPromptDestroy(ALTdmDialogPrompt* prompt) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  // Modules hold plain pointers to prompts; once the address leaves the registry, Live can tell
  // that the prompt is gone.
  if (!Objects().prompts.erase(prompt)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  delete prompt;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmPromptAdd(ALTdmDialogPrompt* prompt, int promptType, const char* type, const char* content,
                               const char* format) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().prompts, prompt) || (promptType != ALTdm_PROMPT_CONSTANT && promptType != ALTdm_PROMPT_VARIABLE))
    return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // A variable segment may come without content, because its text is supplied at play time.
  if (promptType == ALTdm_PROMPT_CONSTANT && !content) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  prompt->segments.push_back({promptType, TextOrEmpty(type), TextOrEmpty(content), TextOrEmpty(format)});
  return ALTdm_FUNC_RESULT_SUCCESS;
}

// The prompt's text, its variable segments filled from the data in order, is
// queued on the session; the prompt's callback is told.
ALTdmFuncResult ALTdmPromptPlay(ALTdmDialogPrompt* prompt, ALTdmDialogSession* session, const char* data1,
                                const char* data2, const char* data3) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  // Copied out under the lock and called after its release, so a slow callback does not hold up
  // other threads' calls into the library.
  ALTdmPromptCallback callback;
  {
    Guard guard(Objects().lock);
    if (!Live(Objects().prompts, prompt) || !Live(Objects().sessions, session))
      return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
    if (!session->inCall || prompt->segments.empty()) return ALTdm_FUNC_RESULT_NON_FATAL_ERROR;
    const char* data[] = {data1, data2, data3};
    std::size_t next = 0;
    std::string text;
    // Only variable segments use up data, so a fourth variable adds nothing. The segments "You
    // have", a variable and "messages" with data1 "3" give "You have 3 messages".
    for (const auto& segment : prompt->segments) {
      const std::string part = segment.type == ALTdm_PROMPT_CONSTANT ? segment.content
                               : next < std::size(data)           ? TextOrEmpty(data[next++])
                                                                  : "";
      // A space is added only between two non-empty pieces, so a null data1 in that example gives
      // "You have messages" with a single space.
      text += (text.empty() || part.empty() ? "" : " ") + part;
    }
    session->queued.push_back(text);
    callback = prompt->callback;
  }
  if (callback) callback(prompt, nullptr);
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmPromptSetCallbackFunc(ALTdmDialogPrompt* prompt, ALTdmPromptCallback func) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().prompts, prompt)) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // A null function removes the callback, and ALTdmPromptPlay then skips the call.
  prompt->callback = func;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmPromptGetCallbackFunc(ALTdmDialogPrompt* prompt, ALTdmPromptCallback* func) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().prompts, prompt) || !func) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  *func = prompt->callback;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmPromptSetParameterString(ALTdmDialogPrompt* prompt, const char* param, const char* value) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().prompts, prompt) || !param || !value) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  // Kept to be read back; ALTdmPromptPlay does not consult these when it builds the text.
  prompt->parameters[param] = value;
  return ALTdm_FUNC_RESULT_SUCCESS;
}

ALTdmFuncResult ALTdmPromptGetParameterString(ALTdmDialogPrompt* prompt, const char* param, char* value,
                                              int valueLen) {
  SPEECHSIM_SCRIPTED(ALTdmFuncResult);
  Guard guard(Objects().lock);
  if (!Live(Objects().prompts, prompt) || !param) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  auto it = prompt->parameters.find(param);
  if (it == prompt->parameters.end()) return ALTdm_FUNC_RESULT_INVALID_PARAMETER;
  return altsim::CopyOut(it->second, value, valueLen);
}
}
