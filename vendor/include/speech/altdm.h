// The SpeechWorks dialog-module library ("ALTdm.dll"): a factory of
// ready-made dialog modules (yes/no, digits, dates, ...), the dialog session
// on one board channel, prompts, vocabularies and the answers a module
// collected. Our own declarations of the library's interface, with values the
// callers leave open chosen once here. One declaration per function, each on
// its own line, every parameter named: the wrapper generator reads them.
//
// ALTdmModuleExecute runs one module on its session: it listens to the
// caller and keeps the answers (n-best, numbered from 1) until the next run.
#pragma once
#include "speech/althw.h"

extern "C" {

// Declares a C interface for building telephone dialogs and running them. A factory comes first:
// services are added to it, and modules, prompts and sessions are created from it.
// ALTdmModuleExecute then joins one module to one session, and the answer, score and waveform
// calls read the outcome from the module. Handles are opaque pointers, handed out by a create call
// and given back to the matching destroy call. Statuses come from three separate int code sets, so
// a number has a meaning only together with the function that returned it.
typedef int ALTdmFuncResult;
// Failures lie on both sides of zero: -2 and -1, but also 1 to 4. A test such as "result < 0"
// would let an invalid parameter (2) pass, so compare with ALTdm_FUNC_RESULT_SUCCESS.
constexpr ALTdmFuncResult ALTdm_FUNC_RESULT_FATAL_ERROR = -2;
constexpr ALTdmFuncResult ALTdm_FUNC_RESULT_OUT_OF_MEMORY = -1;
constexpr ALTdmFuncResult ALTdm_FUNC_RESULT_SUCCESS = 0;
constexpr ALTdmFuncResult ALTdm_FUNC_RESULT_INAPPLICABLE_MODULE = 1;
constexpr ALTdmFuncResult ALTdm_FUNC_RESULT_INVALID_PARAMETER = 2;
constexpr ALTdmFuncResult ALTdm_FUNC_RESULT_NON_FATAL_ERROR = 3;
constexpr ALTdmFuncResult ALTdm_FUNC_RESULT_VERSION_MISMATCH = 4;

// Returned by ALTdmModuleExecute and ALTdmSessionWaitForPrompts. Both result types are plain int,
// so the compiler accepts a constant of the wrong set: 2 is an invalid parameter in
// ALTdmFuncResult but ALTdm_EXECUTE_RESULT_FAILURE here, and 4 is a version mismatch there but a
// hang-up here.
typedef int ALTdmExecuteResult;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_THREAD_EXCEPTION = -3;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_FATAL_SYSTEM_ERROR = -2;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_OUT_OF_MEMORY = -1;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_SUCCESS = 0;
// The positive codes mix events of a call (command, hang-up, DTMF) with errors such as 3, 7 and 8.
// Neither "not 0" nor "above 0" tells the two apart, so callers have to test for single codes.
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_COMMAND = 1;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_FAILURE = 2;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_INVALID_PARAMETER = 3;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_HUNG_UP = 4;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_DTMF = 5;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_HALTED = 6;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_SYSTEM_ERROR = 7;
constexpr ALTdmExecuteResult ALTdm_EXECUTE_RESULT_ALREADY_EXECUTING = 8;

// Used in both directions: a registered callback returns it, and so do the key functions called
// with the callback's parse data. A callback can therefore return a failed key function's status
// as its own without converting it.
typedef int ALTdmParseCallbackResult;
constexpr ALTdmParseCallbackResult ALTdm_PARSE_CALLBACK_SUCCESS = 0;
constexpr ALTdmParseCallbackResult ALTdm_PARSE_CALLBACK_INVALID_KEY = 1;
constexpr ALTdmParseCallbackResult ALTdm_PARSE_CALLBACK_INVALID_PARSE_DATA = 2;
constexpr ALTdmParseCallbackResult ALTdm_PARSE_CALLBACK_ERROR = 3;

// Zero selects the default, not "no confirmation"; that is ALTdm_CONFIRM_NEVER (3). A bool
// converted to int therefore misleads: false becomes 0, the default, and true becomes 1, always.
constexpr int ALTdm_CONFIRM_DEFAULT = 0;
constexpr int ALTdm_CONFIRM_ALWAYS = 1;
constexpr int ALTdm_CONFIRM_IF_NECESSARY = 2;
constexpr int ALTdm_CONFIRM_NEVER = 3;

// The numbers start at 350, so an int left at zero matches neither kind of prompt.
constexpr int ALTdm_PROMPT_CONSTANT = 350;
constexpr int ALTdm_PROMPT_VARIABLE = 351;

// Zero is success, so a result variable that merely starts at zero already reads as a successful
// transaction. Start it at ALTdm_TRXRESULT_UNKNOWN (2) if the outcome is still open.
constexpr int ALTdm_TRXRESULT_SUCCESS = 0;
constexpr int ALTdm_TRXRESULT_FAILURE = 1;
constexpr int ALTdm_TRXRESULT_UNKNOWN = 2;
constexpr int ALTdm_TRXRESULT_CPFL = 3;

// Values for the failure_type that ALTdmGetFailureDetails fills in. Nonzero does not by itself
// mean that the capture failed: 1 stands for a captured name.
constexpr int ALTdm_FAILURE_NONE = 0;
constexpr int ALTdm_FAILURE_NAME_CAPTURED = 1;
constexpr int ALTdm_FAILURE_NAME_CAPTURE_FAILED = 2;
constexpr int ALTdm_FAILURE_NAME_CONFIRMATION_FAILED = 3;
constexpr int ALTdm_FAILURE_NAME_SPELLLAST_FAILED = 4;
constexpr int ALTdm_FAILURE_NAME_SAYLAST_FAILED = 5;
constexpr int ALTdm_FAILURE_NAME_SPELLFIRST_FAILED = 6;
constexpr int ALTdm_FAILURE_NAME_SAYFIRST_FAILED = 7;
constexpr int ALTdm_FAILURE_NAME_CAPTURE_NOT_ACTIVATED = 8;

// Why a session was halted (ALTdmSessionHalt's reason, given back by
// ALTdmSessionGetHaltReason).
constexpr int ALTdm_HALT_NONE = 0;

// The handle types are declared without a body, so callers can hold pointers but cannot create or
// copy the objects themselves. Having a distinct type for each lets the compiler reject a prompt
// passed where a module is wanted, which void* would not.
struct ALTdmDialogFactory;
struct ALTdmDialogModule;
struct ALTdmDialogSession;
struct ALTdmDialogPrompt;
// Reaches a program as the first argument of its parse callback. It has no create or destroy
// function, so the callback borrows it and must not free it.
struct ALTdmParseCallbackSysData;
struct SWIsrResourceManager;

// A module's parse callback: reads and writes the parse data's keys.
typedef ALTdmParseCallbackResult (*ALTdmParseCallback)(ALTdmParseCallbackSysData* parseData, void* userData);
// A prompt's play callback.
typedef void (*ALTdmPromptCallback)(ALTdmDialogPrompt* prompt, void* userData);

// The texts context, vocabType, item, secondaryPhrase and returnPhrase come back in
// ALTdmRemoveVocabulary and ALTdmSetVocabularyAttribute, so a caller that wants to change or
// remove an entry later should keep them.
ALTdmFuncResult ALTdmAddVocabulary(ALTdmDialogModule* module, const char* context, const char* vocabType, const char* item, const char* secondaryPhrase, const char* returnPhrase, const void* attributes, const char* special, int confirm);
// The serviceName registered here is the kind of name that ALTdmModuleCreate and ALTdmPromptCreate
// take, so add the service before creating from it.
ALTdmFuncResult ALTdmFactoryAddService(ALTdmDialogFactory* factory, const char* serviceName, const char* filePath);
ALTdmFuncResult ALTdmFactoryCreate(ALTdmDialogFactory** factory, const char* baselinePath, const char* systemPath);
ALTdmFuncResult ALTdmFactoryDestroy(ALTdmDialogFactory* factory);
ALTdmFuncResult ALTdmFactoryModuleAvailable(ALTdmDialogFactory* factory, const char* type, int* available, char* version, int versionLen);
ALTdmFuncResult ALTdmFactoryModuleAvailableList(ALTdmDialogFactory* factory, int index, char* type, int typeLen, char* version, int versionLen);
ALTdmFuncResult ALTdmFactoryRemoveService(ALTdmDialogFactory* factory, const char* serviceName);
// The nbest loop starts at 1 and includes the count: if ALTdmGetNumAnswers gives 3, ask for 1, 2
// and 3. A loop from 0 to 2 would begin below the first answer and miss the last.
ALTdmFuncResult ALTdmGetAnswer(ALTdmDialogModule* module, int nbest, const char* path, const char* key, char* result, int resultLen, int* answerLen);
ALTdmFuncResult ALTdmGetFailureDetails(ALTdmDialogModule* module, int* failure_type);
ALTdmFuncResult ALTdmGetNumAnswers(ALTdmDialogModule* module, int* numAnswers);
ALTdmFuncResult ALTdmGetScore(ALTdmDialogModule* module, const char* type, int nbest, const char* path, const char* key, int* score);
// Unlike the text getters, this takes the length by pointer, so the library can change it. Set the
// variable again before each call rather than reusing what the last call left there.
ALTdmFuncResult ALTdmGetSpeechWaveform(ALTdmDialogModule* module, const char* context, void* buffer, unsigned int* bufferLen);
ALTdmParseCallbackResult ALTdmModuleCallbackDeleteKey(ALTdmParseCallbackSysData* parseData, const char* key);
// The library hands userData back as a bare pointer, so what it points to must stay alive for as
// long as the callback can be called.
ALTdmFuncResult ALTdmModuleCallbackRegisterFunc(ALTdmDialogModule* module, const char* context, const char* callback, const char* special, ALTdmParseCallback func, void* userData);
ALTdmParseCallbackResult ALTdmModuleCallbackGetValueForKey(ALTdmParseCallbackSysData* parseData, const char* key, char* getValue, int getValueLen);
ALTdmFuncResult ALTdmPromptPlay(ALTdmDialogPrompt* prompt, ALTdmDialogSession* session, const char* data1, const char* data2, const char* data3);
ALTdmFuncResult ALTdmPromptGetCallbackFunc(ALTdmDialogPrompt* prompt, ALTdmPromptCallback* func);
ALTdmFuncResult ALTdmPromptSetCallbackFunc(ALTdmDialogPrompt* prompt, ALTdmPromptCallback func);
ALTdmFuncResult ALTdmPromptGetParameterString(ALTdmDialogPrompt* prompt, const char* param, char* value, int valueLen);
ALTdmFuncResult ALTdmPromptSetParameterString(ALTdmDialogPrompt* prompt, const char* param, const char* value);
ALTdmFuncResult ALTdmRemoveVocabulary(ALTdmDialogModule* module, const char* context, const char* vocabType, const char* item, const char* secondaryPhrase, const char* returnPhrase);
ALTdmFuncResult ALTdmSessionBeginCall(ALTdmDialogSession* session);
ALTdmFuncResult ALTdmSessionBeginTransaction(ALTdmDialogSession* session, const char* name);
// This is the one call that takes an ALThwData, so a session cannot be moved to another channel
// later; a second channel needs a session of its own.
ALTdmFuncResult ALTdmSessionCreate(ALTdmDialogFactory* factory, const char* name, ALThwData* hwData, ALTdmDialogSession** session);
ALTdmFuncResult ALTdmSessionSetParameterString(ALTdmDialogSession* session, const char* param, const char* value);
// Returns the execute code set although it runs no module, so check it against the
// ALTdm_EXECUTE_RESULT constants.
ALTdmExecuteResult ALTdmSessionWaitForPrompts(ALTdmDialogSession* session);
// Flags travel as int across the C interface. The address of a C++ bool does not convert to int*,
// so read into an int and compare it with 0.
ALTdmFuncResult ALTdmGetParameterBool(ALTdmDialogModule* module, const char* context, const char* name, int* value);
ALTdmFuncResult ALTdmSetParameterBool(ALTdmDialogModule* module, const char* context, const char* name, int value);
ALTdmFuncResult ALTdmGetParameterInt(ALTdmDialogModule* module, const char* context, const char* name, int* value);
ALTdmFuncResult ALTdmSetParameterInt(ALTdmDialogModule* module, const char* context, const char* name, int value);
ALTdmFuncResult ALTdmGetParameterString(ALTdmDialogModule* module, const char* context, const char* name, char* value, int valueLen);
ALTdmFuncResult ALTdmGetPrompt(ALTdmDialogModule* module, const char* context, const char* name, int promptIndex, ALTdmDialogPrompt** prompt);
ALTdmFuncResult ALTdmSessionDestroy(ALTdmDialogSession* session);
ALTdmFuncResult ALTdmSessionEndCall(ALTdmDialogSession* session);
ALTdmFuncResult ALTdmSessionEndTransaction(ALTdmDialogSession* session, const char* name, int result, const char* resultReason, const char* info);
ALTdmFuncResult ALTdmSessionGetHaltReason(ALTdmDialogSession* session, int* reason);
// A reason of 0 equals ALTdm_HALT_NONE and could not be told from "not halted" when read back, so
// pass a nonzero reason.
ALTdmFuncResult ALTdmSessionHalt(ALTdmDialogSession* session, int reason);
ALTdmFuncResult ALTdmSessionListenForBargeIn(ALTdmDialogSession* session, int listen);
ALTdmFuncResult ALTdmSessionPlayQueuedPrompts(ALTdmDialogSession* session);
ALTdmFuncResult ALTdmSetPrompt(ALTdmDialogModule* module, const char* context, const char* name, int promptIndex, ALTdmDialogPrompt* prompt);
// The attribute stands between vocabType and item, unlike the order in ALTdmAddVocabulary. All of
// these are const char*, so swapped arguments still compile.
ALTdmFuncResult ALTdmSetVocabularyAttribute(ALTdmDialogModule* module, const char* context, const char* vocabType, const char* attribute, const char* item, const char* secondaryPhase, const char* returnPhrase, int value);
// The module and session are paired by the arguments of this call, not when they are created. The
// outcome is kept with the module, so read it before running the same module again, even on
// another session.
ALTdmExecuteResult ALTdmModuleExecute(ALTdmDialogModule* module, ALTdmDialogSession* session);
ALTdmFuncResult ALTdmModuleGetName(ALTdmDialogModule* module, char* name, int nameLen);
ALTdmFuncResult ALTdmModuleGetType(ALTdmDialogModule* module, char* type, int typeLen);
ALTdmFuncResult ALTdmModuleReset(ALTdmDialogModule* module, ALTdmDialogFactory* factory, void* reserved);
// The returned status and *numConflicts are separate answers: check the status first, then the
// count.
ALTdmFuncResult ALTdmModuleVerify(ALTdmDialogModule* module, int* numConflicts, char* context, int contextLen, char* param1, int param1Len, char* param2, int param2Len);
ALTdmFuncResult ALTdmPromptAdd(ALTdmDialogPrompt* prompt, int promptType, const char* type, const char* content, const char* format);
ALTdmFuncResult ALTdmPromptCreate(ALTdmDialogFactory* factory, const char* serviceName, const char* promptName, ALTdmDialogPrompt** prompt);
ALTdmFuncResult ALTdmSessionSetParameterBool(ALTdmDialogSession* session, const char* param, int value);
ALTdmFuncResult ALTdmSessionGetParameterString(ALTdmDialogSession* session, const char* param, char* value, int valueLen);
ALTdmParseCallbackResult ALTdmModuleCallbackSetValueForKey(ALTdmParseCallbackSysData* parseData, const char* key, const char* setValue);
// The new module comes back through the fourth argument, not the last, because resourceManager
// follows it.
ALTdmFuncResult ALTdmModuleCreate(ALTdmDialogFactory* factory, const char* serviceName, const char* moduleName, ALTdmDialogModule** module, SWIsrResourceManager* resourceManager);
ALTdmFuncResult ALTdmModuleDestroy(ALTdmDialogModule* module);
ALTdmFuncResult ALTdmPromptDestroy(ALTdmDialogPrompt* prompt);
ALTdmFuncResult ALTdmSessionGetParameterBool(ALTdmDialogSession* session, const char* param, int* value);
ALTdmFuncResult ALTdmSetParameterString(ALTdmDialogModule* module, const char* context, const char* name, const char* value);
}
