// CSWVR's parameters by REGID: services, forms and vocabularies loaded into
// the device, one named parameter of a module or of the session, the
// engine's handles.
#include <cstring>

#include "swvr.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"

// Own name for this source's error records, undefined again at the end so that it cannot clash
// with another source compiled together with it.
#define GSSTORE() ErrStore("SWVRGS", __LINE__)

namespace {

bool GsSucceeded(int r) { return r == ALTdm_FUNC_RESULT_SUCCESS; }

}  // namespace

// Cuts at the first ';', so the right part may contain more of them; loading a form relies on
// this. Null counts as empty and is refused, but one empty side is accepted: ";x" gives "" and
// "x". All checks come before the copying, so on failure neither buffer has been touched.
bool CSWVR::Split(const char* text, char* leftOut, int left, char* rightOut, int right) {
  const std::string s = text ? text : "";
  // Limit for the whole string, ';' included: with two buffers of 260 it is 259 + 259 = 518.
  const int most = (left - 1) + (right - 1);
  if (s.empty() || static_cast<int>(s.size()) > most)
    return GSSTORE(), Err_(1, "String (%s) too large to split. Max size = %d", s.c_str(), most);
  const size_t semi = s.find(';');
  if (semi == std::string::npos) return GSSTORE(), Err_(2, "There is no ';' in the given string (%s).", s.c_str());
  if (static_cast<int>(semi) > left - 1)
    return GSSTORE(), Err_(3, "The left side of the string (%s) is too large for a split. Max size = %d", s.c_str(), left);
  if (static_cast<int>(s.size() - semi) > right - 1)
    return GSSTORE(), Err_(4, "The Right side of the string (%s) is too large for a split. Max size = %d", s.c_str(),
                           right);
  // memcpy copies no terminator, so each side gets its zero written by hand. For "ab;cde" semi is
  // 2: two characters go left, and 6 - 2 - 1 = 3 go right.
  std::memcpy(leftOut, s.data(), semi);
  leftOut[semi] = '\0';
  std::memcpy(rightOut, s.data() + semi + 1, s.size() - semi - 1);
  rightOut[s.size() - semi - 1] = '\0';
  return true;
}

// 15 is the code handed to FindModule for a form name that has no module.
bool CSWVR::AddressedModule(ALTdmDialogModule** out) { return FindModule(paramForm, 15, out); }

// Thread body for REGID_SwVrLoadService. DoSetStr has returned by the time the library answers, so
// the event is posted on failure too; it is the only way the outcome gets back.
void CSWVR::LoadServiceThread() {
  const bool ok = GsSucceeded(ALTdmFactoryAddService(Factory(), serviceName, servicePath));
  if (!ok) GSSTORE(), ApiErr_(6, "");
  Post(ok, CSWVREvent::kParameterSet);
}

// Thread body for REGID_SwVrLoadForm. It only creates the module and leaves formModules alone, so
// that the map is not changed from a second thread.
void CSWVR::LoadFormThread() {
  ALTdmDialogModule* module = nullptr;
  if (!GsSucceeded(ALTdmModuleCreate(Factory(), serviceName, moduleName, &module, nullptr))) {
    GSSTORE(), ApiErr_(8, "");
    // Makes the pointer itself the success flag: loadedModule and the event's result both follow
    // from it.
    module = nullptr;
  }
  // Stored before the event is posted, so that the module is in place when the event is handled.
  loadedModule = module;
  Post(module != nullptr, CSWVREvent::kParameterSet);
}

bool CSWVR::DoSetStr(REGID id, const int*, int count, const char* value) {
  // Unknown ids are turned away here, before the abort state is cleared or anything is changed. A
  // new id has to be added to this list and to the switch below, where it would otherwise land in
  // the default branch.
  switch (id) {
    case REGID_SwVrLoadService: case REGID_SwVrLoadForm: case REGID_SwVrModuleFormName: case REGID_SwVrParameterId:
    case REGID_SwVrContext: case REGID_SwVrSetStr: case REGID_SwVrSessionSetStr: case REGID_SwVrLoadVocab:
    case REGID_SwVrGrammarVocabType: break;
    default: return GSSTORE(), Err(248, "'Device RegId not supported' %s", RegIdToStr(id));
  }
  if (count != 0) return GSSTORE(), Err(238, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  // Null is treated as an empty string: it clears a name or parameter id, but makes the load
  // commands fail in Split.
  const char* text = value ? value : "";
  int needed = 0;
  switch (id) {
    case REGID_SwVrLoadService:
      if (!Split(text, serviceName, kNameSize, servicePath, kNameSize)) return false;
      if (!StartThread(&CSWVR::LoadServiceThread)) return false;
      // The load has only been started, so the command is marked as asynchronous and skips the
      // OperationComplete at the end; the posted event reports the result.
      return SetAsyncCompletion();
    case REGID_SwVrLoadForm: {
      char rest[kNameSize];
      // Two cuts for three parts: "greet;STANDARD;Main" gives the form "greet" and the rest
      // "STANDARD;Main", which then gives the service and the module. With only two parts the
      // second cut fails for want of a ';', and formName has already been overwritten.
      if (!Split(text, formName, kNameSize, rest, kNameSize) || !Split(rest, serviceName, kNameSize, moduleName, kNameSize))
        return false;
      if (!StartThread(&CSWVR::LoadFormThread)) return false;
      return SetAsyncCompletion();
    }
    // This and the next two only remember a part of the parameter address; the library is not
    // called until a value is read or written.
    case REGID_SwVrModuleFormName: OvCopyString(text, paramForm, kNameSize, &needed); break;
    case REGID_SwVrParameterId: OvCopyString(text, paramId, kNameSize, &needed); break;
    case REGID_SwVrContext: OvCopyString(text, paramContext, kNameSize, &needed); break;
    case REGID_SwVrSetStr: {
      ALTdmDialogModule* m = nullptr;
      if (!AddressedModule(&m)) return false;
      if (!GsSucceeded(ALTdmSetParameterString(m, paramContext, paramId, text))) return GSSTORE(), ApiErr(9);
      break;
    }
    case REGID_SwVrSessionSetStr:
      // The null test comes first, so the library never gets a missing session.
      if (!Session() || !GsSucceeded(ALTdmSessionSetParameterString(Session(), paramId, text)))
        return GSSTORE(), ApiErr(10);
      break;
    case REGID_SwVrLoadVocab: {
      char name[kNameSize], path[kNameSize];
      if (!Split(text, name, kNameSize, path, kNameSize)) return false;
      // Only the path is noted here; the vocabulary itself is not opened.
      vocabPaths[name] = path;
      break;
    }
    // Can only be REGID_SwVrGrammarVocabType, as the first switch let no other remaining id
    // through.
    default: grammarVocabType = text; break;
  }
  return OperationComplete(true);
}

// Writes to the parameter that paramForm, paramContext and paramId address at this moment, so
// those must be set first.
bool CSWVR::DoSetInt(REGID id, const int*, int count, int value) {
  if (id != REGID_SwVrSetInt) return GSSTORE(), Err(243, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(242, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  ALTdmDialogModule* m = nullptr;
  if (!AddressedModule(&m)) return false;
  if (!GsSucceeded(ALTdmSetParameterInt(m, paramContext, paramId, value))) return GSSTORE(), ApiErr(11);
  return OperationComplete(true);
}

bool CSWVR::DoSetBool(REGID id, const int*, int count, bool value) {
  if (id != REGID_SwVrSetBool && id != REGID_SwVrSessionSetBool)
    return GSSTORE(), Err(250, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(240, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  if (id == REGID_SwVrSetBool) {
    ALTdmDialogModule* m = nullptr;
    if (!AddressedModule(&m)) return false;
    // The library takes its booleans as int, hence the explicit 1 or 0.
    if (!GsSucceeded(ALTdmSetParameterBool(m, paramContext, paramId, value ? 1 : 0))) return GSSTORE(), ApiErr(12);
  } else if (!Session() || !GsSucceeded(ALTdmSessionSetParameterBool(Session(), paramId, value ? 1 : 0))) {
    return GSSTORE(), ApiErr(13);
  }
  return OperationComplete(true);
}

bool CSWVR::DoGetStr(REGID id, const int*, int count, char* buffer, int size, int*) {
  if (id != REGID_SwVrGetStr && id != REGID_SwVrSessionGetStr)
    return GSSTORE(), Err(249, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(239, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  // The module parameter needs form, context and id; the session one below needs only the id.
  if (id == REGID_SwVrGetStr) {
    ALTdmDialogModule* m = nullptr;
    if (!AddressedModule(&m)) return false;
    if (!GsSucceeded(ALTdmGetParameterString(m, paramContext, paramId, buffer, size))) return GSSTORE(), ApiErr(14);
  } else if (!Session() || !GsSucceeded(ALTdmSessionGetParameterString(Session(), paramId, buffer, size))) {
    return GSSTORE(), ApiErr(15);
  }
  return OperationComplete(true);
}

bool CSWVR::DoGetInt(REGID id, const int*, int count, int* value) {
  switch (id) {
    case REGID_SwVrGetInt: case REGID_SwVrGetDMHandleInternal: case REGID_SwVrGetFactoryPtrInternal:
    case REGID_SwVrGetSessionPtrInternal: break;
    default: return GSSTORE(), Err(245, "'Device RegId not supported' %s", RegIdToStr(id));
  }
  if (count != 0) return GSSTORE(), Err(244, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  ALTdmDialogModule* m = nullptr;
  switch (id) {
    case REGID_SwVrGetInt:
      if (!AddressedModule(&m)) return false;
      if (!GsSucceeded(ALTdmGetParameterInt(m, paramContext, paramId, value))) return GSSTORE(), ApiErr(16);
      break;
    case REGID_SwVrGetDMHandleInternal:
      if (!AddressedModule(&m)) return false;
      *value = static_cast<int>(reinterpret_cast<intptr_t>(m));
      break;
    // Hands out the first word of serviceData, the factory, and fails as long as the block does
    // not exist.
    case REGID_SwVrGetFactoryPtrInternal:
      if (!serviceData) return false;
      *value = static_cast<int>(reinterpret_cast<intptr_t>(serviceData[0]));
      break;
    // The session pointer, the last of the four ids admitted above; it is the second word of
    // serviceData.
    default:
      if (!serviceData) return false;
      *value = static_cast<int>(reinterpret_cast<intptr_t>(serviceData[1]));
      break;
  }
  return OperationComplete(true);
}

bool CSWVR::DoGetBool(REGID id, const int*, int count, bool* value) {
  if (id != REGID_SwVrGetBool && id != REGID_SwVrSessionGetBool)
    return GSSTORE(), Err(251, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(241, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  // The library writes an int, so it cannot fill the caller's bool directly. Only exactly 1 is
  // reported as true.
  int v = 0;
  if (id == REGID_SwVrGetBool) {
    ALTdmDialogModule* m = nullptr;
    if (!AddressedModule(&m)) return false;
    if (!GsSucceeded(ALTdmGetParameterBool(m, paramContext, paramId, &v))) return GSSTORE(), ApiErr(17);
  } else if (!Session() || !GsSucceeded(ALTdmSessionGetParameterBool(Session(), paramId, &v))) {
    return GSSTORE(), ApiErr(18);
  }
  *value = v == 1;
  return OperationComplete(true);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef GSSTORE
