// CLHTts's parameters by identifier: user dictionaries by path, and the
// engine's grapheme-to-phoneme dictionary lists.
#include <cstring>

#include "lhtts.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"

#define LHSTORE() ErrStore("LHTts", __LINE__)
// Both macros run as the left side of a comma expression, so the function returns what Err gives
// back. They are macros and not functions so that __LINE__ is the line of the failing return.
#define GSSTORE() ErrStore("LHTtsGS", __LINE__)

// The path must match the text used at load time exactly, since it is the map key. On a miss the
// error is recorded and the handle is left as it was.
bool CLHTts::FindDictionary(const char* path, HTTSUSRDICT* handle) {
  const auto it = dictionaries.find(path);
  if (it == dictionaries.end()) return LHSTORE(), Err(23, "Dictionary path=%s not found in hDict map.", path);
  *handle = it->second;
  return true;
}

bool CLHTts::DoSetStr(REGID id, const int*, int count, const char* value) {
  // The range test relies on the six identifiers lying next to each other with the load of a user
  // dictionary first and the unload of a G2P list last. An identifier added between them would
  // pass here and land in the default case, which unloads a list.
  if (id < REGID_LHTtsLoadUsrDict || id > REGID_LHTtsUnloadG2PDictList)
    return GSSTORE(), Err(248, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(238, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  // The value serves as a map key and as an engine argument below, so a null pointer is turned
  // into an empty string first.
  if (!value) value = "";
  HTTSUSRDICT handle = nullptr;
  TTSRETVAL status = TTS_SUCCESS;
  // The G2P calls take an array of names; one parameter call hands over a list of exactly one.
  const char* names[] = {value};
  switch (id) {
    case REGID_LHTtsLoadUsrDict:
      // Mode 1 passes no server record; the other modes pass the one held by the device.
      status = TtsLoadUsrDict(mode == 1 ? nullptr : &serverRecord, &handle, value);
      if (status != TTS_SUCCESS) return GSSTORE(), Err(0, "TtsLoadUsrDict() failed. RetVal=%s", StatusText(status));
      // Stored only after the engine accepted the file, so the map holds no entry for a failed
      // load. Unload, enable and disable depend on this entry.
      dictionaries[value] = handle;
      break;
    case REGID_LHTtsUnloadUsrDict:
      if (!FindDictionary(value, &handle)) return false;
      status = TtsUnloadUsrDict(handle);
      if (status != TTS_SUCCESS) return GSSTORE(), Err(1, "TtsUnloadUsrDict() failed. RetVal=%s", StatusText(status));
      // Erased only after the engine has let go, so a failed unload keeps the handle and can be
      // tried again with the same path.
      dictionaries.erase(value);
      break;
    case REGID_LHTtsEnableUsrDict:
      if (!FindDictionary(value, &handle)) return false;
      status = TtsEnableUsrDict(engineHandle, handle);
      if (status != TTS_SUCCESS) return GSSTORE(), Err(2, "TtsEnableUsrDict() failed. RetVal=%s", StatusText(status));
      break;
    case REGID_LHTtsDisableUsrDict:
      if (!FindDictionary(value, &handle)) return false;
      status = TtsDisableUsrDict(engineHandle, handle);
      if (status != TTS_SUCCESS) return GSSTORE(), Err(3, "TtsDisableUsrDict() failed. RetVal=%s", StatusText(status));
      break;
    case REGID_LHTtsLoadG2PDictList:
      status = TtsLoadG2PDictList(engineHandle, 1, names);
      if (status != TTS_SUCCESS)
        return GSSTORE(), Err(4, "TtsLoadG2PDictList() failed. RetVal=%s", StatusText(status));
      break;
    default:
      status = TtsUnloadG2PDictList(engineHandle, 1, names);
      if (status != TTS_SUCCESS)
        return GSSTORE(), Err(5, "TtsUnloadG2PDictList() failed. RetVal=%s", StatusText(status));
      break;
  }
  // Completion is reported on the success path alone; each failure above has already returned.
  return OnOperationComplete(true);
}

bool CLHTts::DoGetInt(REGID id, const int*, int count, int* value) {
  if (id != REGID_LHTtsGetG2PDictTotal) return GSSTORE(), Err(245, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(244, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  uint32_t total = 0;
  const TTSRETVAL status = TtsGetG2PDictTotal(engineHandle, &total);
  if (status != TTS_SUCCESS) return GSSTORE(), Err(6, "TtsGetG2PDictTotal() failed. RetVal=%s", StatusText(status));
  *value = static_cast<int>(total);
  return OnOperationComplete(true);
}

bool CLHTts::ListFirst(char* buffer, int size, int* length) {
  // The old list is dropped before the engine is asked, so after a failure ListNext finds a total
  // of 0 and answers with an empty string, not with names from an earlier listing.
  g2pList.clear();
  g2pTotal = g2pNext = 0;
  TTSRETVAL status = TtsGetG2PDictTotal(engineHandle, &g2pTotal);
  if (status != TTS_SUCCESS) {
    g2pTotal = 0;
    return GSSTORE(), Err(7, "TtsGetG2PDictTotal() failed. RetVal=%s", StatusText(status));
  }
  // No dictionaries is a success with an empty string, the same answer ListNext gives at the end
  // of the list.
  if (g2pTotal == 0) return OvCopyString("", buffer, size, length), true;
  g2pList.resize(g2pTotal);
  uint32_t got = 0;
  status = TtsGetG2PDictList(engineHandle, g2pTotal, g2pList.data(), &got);
  if (status != TTS_SUCCESS) {
    g2pList.clear();
    g2pTotal = 0;
    return GSSTORE(), Err(9, "TtsGetG2PDictList() failed. RetVal=%s", StatusText(status));
  }
  // Entry 0 is handed out right here, so ListNext goes on at 1. With three entries, this call
  // gives entry 0, two ListNext calls give 1 and 2, and the third gives the empty string.
  g2pNext = 1;
  OvCopyString(g2pList[0].szName, buffer, size, length);
  return true;
}

bool CLHTts::ListNext(char* buffer, int size, int* length) {
  // The position does not move past the end, so further calls keep returning the empty string with
  // success.
  if (g2pNext >= g2pTotal || g2pNext >= g2pList.size()) return OvCopyString("", buffer, size, length), true;
  OvCopyString(g2pList[g2pNext++].szName, buffer, size, length);
  return true;
}

bool CLHTts::DoGetStr(REGID id, const int*, int count, char* buffer, int size, int* length) {
  if (id != REGID_LHTtsGetG2PDictListFirst && id != REGID_LHTtsGetG2PDictListNext)
    return GSSTORE(), Err(249, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(239, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  // ListNext asks the engine nothing; it walks the copy ListFirst took, so dictionaries loaded in
  // between show up only after a new ListFirst.
  const bool ok = id == REGID_LHTtsGetG2PDictListFirst ? ListFirst(buffer, size, length) : ListNext(buffer, size, length);
  return ok && OnOperationComplete(true);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef GSSTORE
