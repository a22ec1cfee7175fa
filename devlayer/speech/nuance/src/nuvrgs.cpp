// CNuVR's parameters by identifier: SpeechObject classes and templates, the
// engine's parameters through NuVrSCMan, and the machine's default sizes.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "nuvr.h"
#include "velim/enum_names.h"
#include "velim/errors.h"

// A macro, not a function, so that __LINE__ names the failing check. It goes on the left of a
// comma expression, and Err to its right supplies the value returned.
#define GSSTORE() ErrStore("NuVrGS", __LINE__)

namespace {

constexpr int kMaxText = 4096;
constexpr int kStringParamSize = 512;

// Codes of one engine setter: too long, parse, jstring.
struct SetterCodes {
  int tooLong, parse, jstring;
};

}  // namespace

// Splits "name=value" text and passes it to the static NuVrSCMan setter that matches the id.
// Method, signature and the member filled in args[2] must agree, since JNI reads the argument
// union by the signature alone.
bool CNuVR::SetEngineParam(REGID id, const char* value) {
  static constexpr SetterCodes kBool{27, 22, 28}, kFloat{29, 24, 30}, kInt{31, 25, 32}, kString{33, 26, 34};
  const SetterCodes& c = id == REGID_NuanceSetBoolParam    ? kBool
                         : id == REGID_NuanceSetFloatParam ? kFloat
                         : id == REGID_NuanceSetIntParam   ? kInt
                                                           : kString;
  // The longest text accepted is 4095 characters, so either part fits its buffer with a
  // terminator. The scan widths below repeat that limit and must change along with kMaxText.
  if (std::strlen(value) >= kMaxText) return GSSTORE(), Err(c.tooLong, "Parameter too long");
  char name[kMaxText] = {}, word[kMaxText] = {};
  float number = 0;
  int integer = 0;
  int fields = 0;
  const char* method = "SetStringParam";
  const char* signature = "(ILjava/lang/String;Ljava/lang/String;)Z";
  jvalue args[3];
  args[0].i = GetTechIndex();
  if (id == REGID_NuanceSetFloatParam) {
    fields = std::sscanf(value, "%4095[^=]=%f", name, &number);
    method = "SetFloatParam";
    signature = "(ILjava/lang/String;F)Z";
    args[2].f = number;
  } else if (id == REGID_NuanceSetIntParam) {
    fields = std::sscanf(value, "%4095[^=]=%d", name, &integer);
    method = "SetIntParam";
    signature = "(ILjava/lang/String;I)Z";
    args[2].i = integer;
  } else {
    fields = std::sscanf(value, "%4095[^=]=%4095s", name, word);
  }
  // Both parts are required: "Name=" yields one field and "=5" yields none, so both end here with
  // the parse code of the parameter's type.
  if (fields != 2) return GSSTORE(), Err(c.parse, "Could not parse parameter string");
  // Booleans travel as integers: "Name=TRUE" calls SetIntParam with 1 and "Name=false" with 0.
  // Letter case is ignored, but other words, even "1" or "yes", fail with code 23.
  if (id == REGID_NuanceSetBoolParam) {
    const bool yes = strcasecmp(word, "true") == 0;
    if (!yes && strcasecmp(word, "false") != 0) return GSSTORE(), Err(23, "Invalid value found in parameter string");
    method = "SetIntParam";
    signature = "(ILjava/lang/String;I)Z";
    args[2].i = yes ? 1 : 0;
  }
  jclass cls = nullptr;
  jmethodID setter = nullptr;
  if (!jni.FindStatic(env, "NuVrSCMan", method, signature, &cls, &setter)) return false;
  args[1].l = env->NewStringUTF(name);
  if (!args[1].l) return env->DeleteLocalRef(cls), GSSTORE(), Err(c.jstring, "Could not allocate jstring");
  const bool isString = id == REGID_NuanceSetStringParam;
  // The second string exists just for string parameters. For the other types args[2] holds a
  // number in the same union, so treating it as a reference to delete would corrupt the call,
  // hence the isString test here and at the release below.
  if (isString && !(args[2].l = env->NewStringUTF(word))) {
    env->DeleteLocalRef(args[1].l);
    env->DeleteLocalRef(cls);
    return GSSTORE(), Err(35, "Could not allocate jstring");
  }
  jboolean set = JNI_FALSE;
  const bool ok = jni.CallJavaStaticBooleanMethod(env, cls, setter, &set, args);
  // Local references are released by hand because native code that Java did not call has no
  // returning frame to free them; they would pile up until the thread detached.
  if (isString) env->DeleteLocalRef(args[2].l);
  env->DeleteLocalRef(args[1].l);
  env->DeleteLocalRef(cls);
  return ok;
}

// Stores class names, templates and the parameter name in this object, while the engine setters go
// straight to the bridge. A null value counts as empty, which clears a stored entry but fails to
// parse in an engine setter.
bool CNuVR::DoSetStr(REGID id, const int*, int count, const char* value) {
  // The range test and the branches below depend on the order of the REGID values. The channel
  // parameters lie inside the range, so they have to be excluded by name.
  if (id < REGID_NuanceYesNoObject || id > REGID_NuanceParam || id == REGID_NuanceSpeechChannelParams)
    return GSSTORE(), Err(248, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(238, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  if (!value) value = "";
  const int length = static_cast<int>(std::strlen(value));
  bool ok = true;
  // The distance from the first id gives both the slot and the error code: an id three past
  // REGID_NuanceYesNoObject fills slot 3 and reports code 4 if the text exceeds 127 characters.
  if (id <= REGID_NuanceMoneyObject) {
    if (length >= kNameSize) return GSSTORE(), Err(id - REGID_NuanceYesNoObject + 1, "String too long");
    std::strcpy(objectName[id - REGID_NuanceYesNoObject], value);
  } else if (id <= REGID_NuanceGrammarParams) {
    // Same scheme with codes from 11 up. These ids have one slot more than the class names, for
    // the grammar template at kGrammarKind.
    if (length >= kTextSize) return GSSTORE(), Err(id - REGID_NuanceYesNoParams + 11, "String too long");
    std::strcpy(paramsTemplate[id - REGID_NuanceYesNoParams], value);
  } else if (id == REGID_NuanceParam) {
    if (length >= kTextSize) return GSSTORE(), Err(36, "Parameter too long");
    // Reading an engine parameter takes two calls: this one stores its name, then DoGetInt,
    // DoGetBool or DoGetStr fetches the value. The name stays until replaced, so repeated reads
    // need no new set.
    std::strcpy(paramName, value);
  } else {
    ok = SetEngineParam(id, value);
  }
  // Completion is reported on success alone; a failed setter returns false without it.
  return ok && OnOperationComplete(true);
}

// A NuVrSCMan getter of the stored parameter name.
bool CNuVR::GetEngineParam(const char* method, const char* signature, char type, jvalue* result, char* text, int size,
                           int jstringCode) {
  jvalue args[2];
  args[0].i = GetTechIndex();
  // Without a JNI environment the string stays null, so the call ends with the caller's jstring
  // code instead of dereferencing a null env.
  args[1].l = env ? env->NewStringUTF(paramName) : nullptr;
  if (!args[1].l) return GSSTORE(), Err(jstringCode, "Could not allocate jstring");
  const bool ok = CallManager(method, signature, args, result, type, text, size);
  env->DeleteLocalRef(args[1].l);
  return ok;
}

bool CNuVR::DoGetStr(REGID id, const int*, int count, char* buffer, int size, int* length) {
  if (id != REGID_NuanceGetFloatParam && id != REGID_NuanceGetStringParam)
    return GSSTORE(), Err(249, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(239, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  char text[kStringParamSize] = {};
  if (id == REGID_NuanceGetFloatParam) {
    jvalue value{};
    if (!GetEngineParam("GetFloatParam", "(ILjava/lang/String;)F", 'F', &value, nullptr, 0, 37)) return false;
    // Six decimals are written, so 0.5 becomes "0.500000" and needs 9 bytes with its terminator.
    std::snprintf(text, sizeof text, "%f", value.f);
  } else if (!GetEngineParam("GetStringParam", "(ILjava/lang/String;)Ljava/lang/String;", 'S', nullptr, text,
                             sizeof text, 39)) {
    return false;
  }
  // The length counts the terminator and is set before the size check, so a caller can pass size 0
  // to learn the space needed, or read it after a too-small buffer fails.
  const int needed = static_cast<int>(std::strlen(text)) + 1;
  *length = needed;
  if (size > 0) {
    if (size < needed)
      return id == REGID_NuanceGetFloatParam
                 ? (GSSTORE(), Err(38, "Parameter value is too long to be copied into result string"))
                 : (GSSTORE(), Err(40, "Parameter value is too long to be copied into resultstring"));
    std::memcpy(buffer, text, needed);
  }
  return OnOperationComplete(true);
}

bool CNuVR::DoGetInt(REGID id, const int*, int count, int* value) {
  const bool isDefault = id >= REGID_NuanceDefaultNativeStackSize && id <= REGID_NuanceDefaultMaxHeapSize;
  if (id != REGID_NuanceGetIntParam && !isDefault)
    return GSSTORE(), Err(245, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(244, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  if (isDefault) {
    const javavm::Sizes& d = javavm::Defaults();
    // The order must match the REGID values from REGID_NuanceDefaultNativeStackSize on, as the
    // id's distance from it is the index. These values need neither the bridge nor a stored
    // parameter name.
    const int sizes[] = {d.nativeStack, d.javaStack, d.minHeap, d.maxHeap};
    *value = sizes[id - REGID_NuanceDefaultNativeStackSize];
    return OnOperationComplete(true);
  }
  jvalue result{};
  if (!GetEngineParam("GetIntParam", "(ILjava/lang/String;)I", 'I', &result, nullptr, 0, 42)) return false;
  *value = result.i;
  return OnOperationComplete(true);
}

// The bridge reads booleans as integers: true when not 0.
bool CNuVR::DoGetBool(REGID id, const int*, int count, bool* value) {
  if (id != REGID_NuanceGetBoolParam) return GSSTORE(), Err(251, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(241, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  jvalue result{};
  // Uses the integer getter to mirror SetEngineParam, which writes booleans as 1 or 0.
  if (!GetEngineParam("GetIntParam", "(ILjava/lang/String;)I", 'I', &result, nullptr, 0, 41)) return false;
  *value = result.i != 0;
  return OnOperationComplete(true);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef GSSTORE
