// Names of the SpeechWorks enumerations and the printers of their out-values.
#include <cstdio>
#include <cstring>

#include "dump_form.h"
#include "speech/altdm.h"
#include "vendorapi/speechworks.h"
#include "vendorapi/texts.h"

namespace {

// Gives the names of SpeechWorks result, mode and event codes for trace lines. Each enumeration
// has a table of value and name pairs closed by a null name; the public functions pick a table and
// NameOr searches it, falling back to a fixed text. Out-values reached through a pointer go
// through PointedText, which checks the pointer and writes the text into the caller's buffer.
// Values are stored as unsigned and looked up with the same cast, so negative codes match too: -1
// becomes 0xFFFFFFFF on both sides.
constexpr ValueName N(int value, const char* name) { return {static_cast<unsigned>(value), name}; }

// New codes go before the closing row, whose null name marks the end of the table. The name is
// written out beside the constant, so both must be changed together.
const ValueName kFuncResults[] = {
    N(ALTdm_FUNC_RESULT_FATAL_ERROR, "ALTdm_FUNC_RESULT_FATAL_ERROR"),
    N(ALTdm_FUNC_RESULT_OUT_OF_MEMORY, "ALTdm_FUNC_RESULT_OUT_OF_MEMORY"),
    N(ALTdm_FUNC_RESULT_SUCCESS, "ALTdm_FUNC_RESULT_SUCCESS"),
    N(ALTdm_FUNC_RESULT_INAPPLICABLE_MODULE, "ALTdm_FUNC_RESULT_INAPPLICABLE_MODULE"),
    N(ALTdm_FUNC_RESULT_INVALID_PARAMETER, "ALTdm_FUNC_RESULT_INVALID_PARAMETER"),
    N(ALTdm_FUNC_RESULT_NON_FATAL_ERROR, "ALTdm_FUNC_RESULT_NON_FATAL_ERROR"),
    N(ALTdm_FUNC_RESULT_VERSION_MISMATCH, "ALTdm_FUNC_RESULT_VERSION_MISMATCH"),
    {0, nullptr}};

const ValueName kExecuteResults[] = {
    N(ALTdm_EXECUTE_RESULT_THREAD_EXCEPTION, "ALTdm_EXECUTE_RESULT_THREAD_EXCEPTION"),
    N(ALTdm_EXECUTE_RESULT_FATAL_SYSTEM_ERROR, "ALTdm_EXECUTE_RESULT_FATAL_SYSTEM_ERROR"),
    N(ALTdm_EXECUTE_RESULT_OUT_OF_MEMORY, "ALTdm_EXECUTE_RESULT_OUT_OF_MEMORY"),
    N(ALTdm_EXECUTE_RESULT_SUCCESS, "ALTdm_EXECUTE_RESULT_SUCCESS"),
    N(ALTdm_EXECUTE_RESULT_COMMAND, "ALTdm_EXECUTE_RESULT_COMMAND"),
    N(ALTdm_EXECUTE_RESULT_FAILURE, "ALTdm_EXECUTE_RESULT_FAILURE"),
    N(ALTdm_EXECUTE_RESULT_INVALID_PARAMETER, "ALTdm_EXECUTE_RESULT_INVALID_PARAMETER"),
    N(ALTdm_EXECUTE_RESULT_HUNG_UP, "ALTdm_EXECUTE_RESULT_HUNG_UP"),
    N(ALTdm_EXECUTE_RESULT_DTMF, "ALTdm_EXECUTE_RESULT_DTMF"),
    N(ALTdm_EXECUTE_RESULT_HALTED, "ALTdm_EXECUTE_RESULT_HALTED"),
    N(ALTdm_EXECUTE_RESULT_SYSTEM_ERROR, "ALTdm_EXECUTE_RESULT_SYSTEM_ERROR"),
    N(ALTdm_EXECUTE_RESULT_ALREADY_EXECUTING, "ALTdm_EXECUTE_RESULT_ALREADY_EXECUTING"),
    {0, nullptr}};

const ValueName kParseCallbackResults[] = {
    N(ALTdm_PARSE_CALLBACK_SUCCESS, "ALTdm_PARSE_CALLBACK_SUCCESS"),
    N(ALTdm_PARSE_CALLBACK_INVALID_KEY, "ALTdm_PARSE_CALLBACK_INVALID_KEY"),
    N(ALTdm_PARSE_CALLBACK_INVALID_PARSE_DATA, "ALTdm_PARSE_CALLBACK_INVALID_PARSE_DATA"),
    N(ALTdm_PARSE_CALLBACK_ERROR, "ALTdm_PARSE_CALLBACK_ERROR"),
    {0, nullptr}};

const ValueName kHwResults[] = {
    N(ALThw_ERROR_INVALID_PROMPT, "ALThw_ERROR_INVALID_PROMPT"),
    N(ALThw_ERROR_INVALID_TYPE, "ALThw_ERROR_INVALID_TYPE"),
    N(ALThw_ERROR_FILE, "ALThw_ERROR_FILE"),
    N(ALThw_ERROR_DRIVER, "ALThw_ERROR_DRIVER"),
    N(ALThw_ERROR_OS, "ALThw_ERROR_OS"),
    N(ALThw_ERROR_BUSY, "ALThw_ERROR_BUSY"),
    N(ALThw_ERROR_BAD_PARM, "ALThw_ERROR_BAD_PARM"),
    N(ALThw_ERROR_NOMEM, "ALThw_ERROR_NOMEM"),
    N(ALThw_RESULT_SUCCESS, "ALThw_RESULT_SUCCESS"),
    {0, nullptr}};

// The first row is the mode named as default; a value that is none of the four is reported as
// unrecognized, not taken for the default.
const ValueName kConfirmModes[] = {
    N(ALTdm_CONFIRM_DEFAULT, "ALTdm_CONFIRM_DEFAULT"),
    N(ALTdm_CONFIRM_ALWAYS, "ALTdm_CONFIRM_ALWAYS"),
    N(ALTdm_CONFIRM_IF_NECESSARY, "ALTdm_CONFIRM_IF_NECESSARY"),
    N(ALTdm_CONFIRM_NEVER, "ALTdm_CONFIRM_NEVER"),
    {0, nullptr}};

const ValueName kPromptTypes[] = {
    N(ALTdm_PROMPT_CONSTANT, "ALTdm_PROMPT_CONSTANT"),
    N(ALTdm_PROMPT_VARIABLE, "ALTdm_PROMPT_VARIABLE"),
    {0, nullptr}};

const ValueName kTrxResults[] = {
    N(ALTdm_TRXRESULT_SUCCESS, "ALTdm_TRXRESULT_SUCCESS"),
    N(ALTdm_TRXRESULT_FAILURE, "ALTdm_TRXRESULT_FAILURE"),
    N(ALTdm_TRXRESULT_UNKNOWN, "ALTdm_TRXRESULT_UNKNOWN"),
    N(ALTdm_TRXRESULT_CPFL, "ALTdm_TRXRESULT_CPFL"),
    {0, nullptr}};

const ValueName kFailures[] = {
    N(ALTdm_FAILURE_NONE, "ALTdm_FAILURE_NONE"),
    N(ALTdm_FAILURE_NAME_CAPTURED, "ALTdm_FAILURE_NAME_CAPTURED"),
    N(ALTdm_FAILURE_NAME_CAPTURE_FAILED, "ALTdm_FAILURE_NAME_CAPTURE_FAILED"),
    N(ALTdm_FAILURE_NAME_CONFIRMATION_FAILED, "ALTdm_FAILURE_NAME_CONFIRMATION_FAILED"),
    N(ALTdm_FAILURE_NAME_SPELLLAST_FAILED, "ALTdm_FAILURE_NAME_SPELLLAST_FAILED"),
    N(ALTdm_FAILURE_NAME_SAYLAST_FAILED, "ALTdm_FAILURE_NAME_SAYLAST_FAILED"),
    N(ALTdm_FAILURE_NAME_SPELLFIRST_FAILED, "ALTdm_FAILURE_NAME_SPELLFIRST_FAILED"),
    N(ALTdm_FAILURE_NAME_SAYFIRST_FAILED, "ALTdm_FAILURE_NAME_SAYFIRST_FAILED"),
    N(ALTdm_FAILURE_NAME_CAPTURE_NOT_ACTIVATED, "ALTdm_FAILURE_NAME_CAPTURE_NOT_ACTIVATED"),
    {0, nullptr}};

const ValueName kDlgcEvents[] = {
    N(ALThw_DLGC_DTMF, "ALThw_DLGC_DTMF"),
    N(ALThw_DLGC_HANGUP, "ALThw_DLGC_HANGUP"),
    {0, nullptr}};

const char* NameOr(const ValueName* names, int value, const char* unknown) {
  // The same cast as in N; without it on both sides a negative code would not compare as the
  // stored value.
  const char* name = FindName(names, static_cast<unsigned>(value));
  return name ? name : unknown;
}

// Shared by the lookups below except the one for function results, which has a longer text of its
// own.
constexpr const char* kUnrecognized = "[Unrecognized]";

// "NULL", "BadPointer", or the text of the 32-bit value at p.
template <class Text>
const char* PointedText(const int* p, char* buf, std::size_t size, Text text) {
  // With no room to write, the answer is a constant empty string instead of buf, so the caller can
  // still print the result.
  if (!buf || size == 0) return "";
  // Null is told apart from a bad pointer first; answer stays null only when the value can be
  // read.
  const char* answer = !p ? "NULL" : !Readable(p, sizeof *p) ? "BadPointer" : nullptr;
  if (!answer) {
    int value;
    // Copying the bytes makes no demand on the alignment of p.
    std::memcpy(&value, p, sizeof value);
    answer = text(value);
  }
  // The text is cut to fit and always terminated: with a size of 4, "TRUE" becomes "TRU". The
  // result is the caller's buffer and lives only as long as that does.
  std::snprintf(buf, size, "%s", answer);
  return buf;
}

}  // namespace

// Callers that compare the fallback text must note that it differs from the "[Unrecognized]" of
// the other functions.
const char* ALTdmFuncResultToStr(int value) { return NameOr(kFuncResults, value, "[Unrecognized value]"); }
const char* ALTdmExecuteResultToStr(int value) { return NameOr(kExecuteResults, value, kUnrecognized); }
const char* ALTdmParseCallbackResultToStr(int value) { return NameOr(kParseCallbackResults, value, kUnrecognized); }
const char* ALThwResultToStr(int value) { return NameOr(kHwResults, value, kUnrecognized); }
const char* ALTdmConfirmToStr(int value) { return NameOr(kConfirmModes, value, kUnrecognized); }
const char* ALTdmPromptTypeToStr(int value) { return NameOr(kPromptTypes, value, kUnrecognized); }
const char* ALTdmTrxResultToStr(int value) { return NameOr(kTrxResults, value, kUnrecognized); }
const char* ALTdmFailureToStr(int value) { return NameOr(kFailures, value, kUnrecognized); }
const char* ALThwDlgcEventToStr(int value) { return NameOr(kDlgcEvents, value, kUnrecognized); }
// Any non-zero value counts as true here, so 2 gives "True".
const char* TrueFalseToStr(int value) { return value ? "True" : "False"; }

const char* BoolPtrToStr(const int* p, char* buf, std::size_t size) {
  // Only 1 counts as true here, so 2 gives "FALSE"; the spelling also differs from TrueFalseToStr.
  return PointedText(p, buf, size, [](int v) { return v == 1 ? "TRUE" : "FALSE"; });
}

const char* ALTdmFailurePtrToStr(const int* p, char* buf, std::size_t size) {
  // The by-value function serves as the text source, so an unknown code ends up in buf as
  // "[Unrecognized]".
  return PointedText(p, buf, size, ALTdmFailureToStr);
}
