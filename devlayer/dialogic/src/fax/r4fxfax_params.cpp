// CR4FxFax: parameters by REGID: the fax status values and the handle, the
// ASCII page layout, the fonts, a font file, the second user header, raw
// fax library parameters, listening to a slot and the device switch.
#include <cstring>
#include <exception>

#include "../dxmedia/r4boardfile.h"
#include "faxinternal.h"
#include "r4fxfax.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"

#define DISPATCHERR() ErrStore("RegIdDispatch", __LINE__)

namespace {

constexpr int kUserHeader2Limit = 132;
// Includes the terminator, so a face name has at most 30 characters.
constexpr int kFaceNameRoom = 31;
constexpr int kFontFileFlags = 0x8000;  // read-only, untranslated

// Dispatch codes of one operation: bad index count, unknown REGID.
struct DispatchCodes {
  int badCount, unknown;
};
constexpr DispatchCodes kFaxGetInt{244, 245}, kFaxGetBool{241, 251}, kFaxGetStr{239, 249};
constexpr DispatchCodes kFaxSetInt{242, 243}, kFaxSetBool{240, 250}, kFaxSetStr{238, 248};

// A parameter id from an index parameter: the ids use all 32 bits.
unsigned long ParmId(int index) { return static_cast<uint32_t>(index); }

// Only the raw parameter REGIDs carry an index, the library's parameter id; all others must come
// with none.
bool TakesIndex(REGID id) { return id == REGID_R4FxFaxGetParm || id == REGID_R4FxFaxSetParm; }

// The ASCII layout fields by REGID, 1722 to 1732 in order.
uint16_t* LayoutField16(CR4FxFax::AsciiLayout& l, REGID id) {
  // The array must keep the REGID order, because the distance from the page length id selects the
  // field: a distance of 2 gives topMargin. Units and flags are bytes and are left to
  // LayoutField8.
  uint16_t* fields[] = {&l.pageLength, &l.pagePad,    &l.topMargin, &l.botMargin, &l.leftMargin,
                        &l.rightMargin, &l.lineSpace, &l.font,      &l.tabStops};
  const int n = id - REGID_R4FxFaxAsciiDataPageLength;
  return n >= 0 && n < 9 ? fields[n] : nullptr;
}

uint8_t* LayoutField8(CR4FxFax::AsciiLayout& l, REGID id) {
  if (id == REGID_R4FxFaxAsciiDataUnits) return &l.units;
  if (id == REGID_R4FxFaxAsciiDataFlags) return &l.flags;
  return nullptr;
}

// The thirteen fields of a font description in REGID order: five 32-bit, eight bytes.
bool SetFontDescriptionField(CR4FxFax::FontDescription& f, int n, int value) {
  // This order differs from that of the struct: n = 1 is the weight and n = 4 the width. The bytes
  // start at 5, so n = 8 reaches narrow[3], charSet.
  int32_t* wide[] = {&f.height, &f.weight, &f.escapement, &f.orientation, &f.width};
  uint8_t* narrow[] = {&f.italic,       &f.underline,     &f.strikeOut, &f.charSet,
                       &f.outPrecision, &f.clipPrecision, &f.quality,   &f.pitchAndFamily};
  if (n < 0 || n >= 13) return false;
  if (n < 5)
    *wide[n] = value;
  else
    *narrow[n - 5] = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

// Index count first, then whether the operation knows the REGID. The
// dispatch is a source of its own outside the numbering table.
bool CR4FxFax::CheckIndexCount(REGID id, int count, int badCountCode, int unknownCode, bool known) {
  // The count is checked before any handler runs, which is what lets them read indexes[0] without
  // a test of their own.
  if (count != (TakesIndex(id) ? 1 : 0))
    return DISPATCHERR(), Err(badCountCode, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!known) return DISPATCHERR(), Err(unknownCode, "'Device RegId not supported' %s", RegIdToStr(id));
  return ClearAbortFunction();
}

bool CR4FxFax::GetParmInt(int id, int* value) {
  // The library writes as much as the parameter needs, so the buffer is far larger than the one
  // value wanted.
  unsigned char buffer[kFxParmBufferSize] = {};
  try {
    if (fx_getparm(m_handle, ParmId(id), buffer) != 0) return FXGSERR(), ApiErr(15);
  } catch (const std::exception&) {
    // An exception from the library is turned into an error with its own code and does not reach
    // the caller.
    return FXGSERR(), Err(16, "Exception thrown by fx_getparm");
  }
  int32_t v = 0;
  // The value is the first four bytes of the answer; copying them avoids reading an int32_t
  // through a byte buffer.
  std::memcpy(&v, buffer, sizeof v);
  *value = v;
  return true;
}

bool CR4FxFax::GetParmStr(int id, char* buffer, int size, int* needed) {
  char answer[kFxParmBufferSize] = {};
  try {
    if (fx_getparm(m_handle, ParmId(id), answer) != 0) return FXGSERR(), ApiErr(17);
  } catch (const std::exception&) {
    return FXGSERR(), Err(26, "Exception thrown by fx_getparm");
  }
  // Guarantees an end to the text even if the answer fills the whole buffer.
  answer[kFxParmBufferSize - 1] = '\0';
  return OvCopyString(answer, buffer, size, needed);
}

bool CR4FxFax::DoGetInt(REGID id, const int* indexes, int count, int* value) {
  // The two lookups serve twice: a non-null pointer shows that the REGID is known and is also the
  // field to read.
  uint16_t* field16 = LayoutField16(m_layout, id);
  uint8_t* field8 = LayoutField8(m_layout, id);
  const bool known = field16 || field8 || id == REGID_ScBusTransmitSlot || id == REGID_R4ATDV_LASTERR ||
                     id == REGID_R4FxFaxEStat || id == REGID_R4FxFaxTermMsk || id == REGID_R4FxFaxGetParm ||
                     id == REGID_R4FxDevHandle || id == REGID_R4FxLastEventType;
  if (!CheckIndexCount(id, count, kFaxGetInt.badCount, kFaxGetInt.unknown, known)) return false;
  int answer = 0;
  if (field16) {
    answer = *field16;
  } else if (field8) {
    answer = *field8;
  } else if (id == REGID_ScBusTransmitSlot) {
    // The transmit slot is read from the device's stored values, not asked of the fax library.
    if (!GetDevInt(id, &answer)) return false;
  } else if (id == REGID_R4ATDV_LASTERR) {
    answer = static_cast<int>(ATDV_LASTERR(m_handle));
  } else if (id == REGID_R4FxFaxEStat) {
    answer = static_cast<int>(ATFX_ESTAT(m_handle));
  } else if (id == REGID_R4FxFaxTermMsk) {
    answer = static_cast<int>(ATFX_TERMMSK(m_handle));
  } else if (id == REGID_R4FxFaxGetParm) {
    if (!GetParmInt(indexes[0], &answer)) return false;
  } else if (id == REGID_R4FxDevHandle) {
    answer = m_handle;
  } else {
    // Only REGID_R4FxLastEventType can get here, since known has turned away everything else. A
    // REGID added to known needs its own branch above.
    answer = m_lastEventType;
  }
  *value = answer;
  return OperationComplete(true);
}

bool CR4FxFax::DoGetBool(REGID id, const int*, int count, bool* value) {
  if (!CheckIndexCount(id, count, kFaxGetBool.badCount, kFaxGetBool.unknown, id == REGID_R4FxFaxIsT38)) return false;
  bool t38 = false;
  // A missing profile entry is not an error; the channel then counts as not T.38.
  if (!GetDevBool(REGID_R4FxFaxIsT38, &t38)) t38 = false;
  *value = t38;
  return OperationComplete(true);
}

bool CR4FxFax::DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* needed) {
  const bool known = id == REGID_R4ATDV_ERRMSGP || id == REGID_R4FxFaxGetParm;
  if (!CheckIndexCount(id, count, kFaxGetStr.badCount, kFaxGetStr.unknown, known)) return false;
  if (id == REGID_R4FxFaxGetParm) {
    if (!GetParmStr(indexes[0], buffer, size, needed)) return false;
  } else {
    const char* text = ATDV_ERRMSGP(m_handle);
    // With no message from the library the answer is an empty text of length 0.
    if (!text) text = "";
    *needed = static_cast<int>(std::strlen(text));
    // A size of 0 only asks for the length, which has been set by now. It does not count the
    // terminator.
    if (size != 0 && !Ovstrcpy(buffer, text, size)) return false;
  }
  return OperationComplete(true);
}

bool CR4FxFax::SetFontField(REGID id, int value) {
  // Relies on the thirteen REGIDs of each font being consecutive: the distance from the height id
  // is the field number.
  if (id >= REGID_R4FxFaxDSPFont0Height && id <= REGID_R4FxFaxDSPFont0PitchAndFamily)
    return SetFontDescriptionField(m_font0, id - REGID_R4FxFaxDSPFont0Height, value);
  if (id >= REGID_R4FxFaxDSPFont3Height && id <= REGID_R4FxFaxDSPFont3PitchAndFamily)
    return SetFontDescriptionField(m_font3, id - REGID_R4FxFaxDSPFont3Height, value);
  return false;
}

bool CR4FxFax::DoSetInt(REGID id, const int* indexes, int count, int value) {
  uint16_t* field16 = LayoutField16(m_layout, id);
  uint8_t* field8 = LayoutField8(m_layout, id);
  // These are the same ranges SetFontField tests, so its result needs no check further down.
  const bool font = (id >= REGID_R4FxFaxDSPFont0Height && id <= REGID_R4FxFaxDSPFont0PitchAndFamily) ||
                    (id >= REGID_R4FxFaxDSPFont3Height && id <= REGID_R4FxFaxDSPFont3PitchAndFamily);
  const bool known = field16 || field8 || font || id == REGID_ScBusListenSlot || id == REGID_R4FxFaxSetParm;
  if (!CheckIndexCount(id, count, kFaxSetInt.badCount, kFaxSetInt.unknown, known)) return false;
  if (field16) {
    *field16 = static_cast<uint16_t>(value);
  } else if (field8) {
    *field8 = static_cast<uint8_t>(value);
  } else if (font) {
    // Only stores the value; CreateFont is what passes the description to the library.
    SetFontField(id, value);
  } else if (id == REGID_ScBusListenSlot) {
    // Listens to a bus slot given by number, where DoListen finds the slot from another device.
    int32_t slot = value;
    SC_TSINFO slots{1, &slot};
    if (fx_listen(m_handle, &slots) != 0) return FXGSERR(), ApiErr(4);
  } else {
    // The library takes the address of the value, so it is put into a 32-bit variable first. Only
    // REGID_R4FxFaxSetParm gets here.
    int32_t v = value;
    try {
      if (fx_setparm(m_handle, ParmId(indexes[0]), &v) != 0) return FXGSERR(), ApiErr(11);
    } catch (const std::exception&) {
      return FXGSERR(), Err(12, "fx_setparm threw exception");
    }
  }
  return OperationComplete(true);
}

bool CR4FxFax::DoSetBool(REGID id, const int*, int count, bool value) {
  if (!CheckIndexCount(id, count, kFaxSetBool.badCount, kFaxSetBool.unknown, id == REGID_EnableDevice)) return false;
  // SwitchDevice completes the command itself.
  return SwitchDevice(value);
}

bool CR4FxFax::DoSetStr(REGID id, const int* indexes, int count, const char* value) {
  const bool known = id == REGID_R4FxFaxLoadFont || id == REGID_R4FxFaxUserHeader2 || id == REGID_R4FxFaxSetParm ||
                     id == REGID_R4FxFaxDSPFont0 || id == REGID_R4FxFaxDSPFont3;
  if (!CheckIndexCount(id, count, kFaxSetStr.badCount, kFaxSetStr.unknown, known)) return false;
  switch (id) {
    case REGID_R4FxFaxLoadFont:
      // The only case that does not complete here: the load goes on after the return and
      // EndFontLoad reports its result.
      return LoadFontFile(value);
    case REGID_R4FxFaxUserHeader2:
      // The && completes the command only on success; a failure has already been reported and
      // returns false.
      return SetUserHeader2(value) && OperationComplete(true);
    case REGID_R4FxFaxDSPFont0:
      return CreateFont(0, value) && OperationComplete(true);
    case REGID_R4FxFaxDSPFont3:
      return CreateFont(3, value) && OperationComplete(true);
    default:
      // The default can only be REGID_R4FxFaxSetParm, as known has ruled out the rest.
      try {
        if (FxSetText(m_handle, ParmId(indexes[0]), value) != 0)
          return FXGSERR(), ApiErr(13);
      } catch (const std::exception&) {
        return FXGSERR(), Err(14, "fx_setparm threw exception");
      }
      return OperationComplete(true);
  }
}

bool CR4FxFax::LoadFontFile(const char* name) {
  // Kept in a member because the file must stay open until the load event arrives.
  m_fontFileHandle = OpenBoardFile(name, kFontFileFlags);
  if (m_fontFileHandle == -1) return FXGSERR(), ApiErr(5);
  // If the load does not start, no event will come to close the file, so it is closed here. The
  // error is stored before the close.
  if (fx_loadfont(m_handle, m_fontFileHandle, EV_ASYNC) != 0) {
    FXGSERR(), ApiErr(6);
    dx_fileclose(m_fontFileHandle);
    m_fontFileHandle = -1;
    return false;
  }
  // From now on OnSrl takes TFX_FONTLOADED or TFX_FAXERROR as the end of this load.
  m_fontLoadPending = true;
  return SetAsyncCompletion();
}

bool CR4FxFax::SetUserHeader2(const char* text) {
  // Exactly 132 characters still pass; 133 are refused before any parameter is changed.
  if (std::strlen(text) > kUserHeader2Limit)
    return FXGSERR(), Err(7, "Text(%s) cannot be longer than 132 characters", text);
  int32_t word = 0;
  // The word is read and written back with one bit added, so the other header settings survive:
  // 0x1, header off, becomes 0x11. If reading fails nothing is written.
  if (!ReadHeaderWord(&word, 8, "R4FxFaxGs") || !WriteHeaderWord(word | kFxHeader2, 9, "R4FxFaxGs")) return false;
  if (FxSetText(m_handle, kFxUserHeader2, text) != 0) return FXGSERR(), ApiErr(10);
  return true;
}

// The library receives the description itself: there are no font objects here.
bool CR4FxFax::CreateFont(int font, const char* face) {
  // Any number but 0 selects font 3, for the description as well as for the parameter id below.
  FontDescription& d = font == 0 ? m_font0 : m_font3;
  // The name is copied here first, so one that Ovstrcpy refuses leaves the description as it was.
  char copy[kFaceNameRoom];
  if (!Ovstrcpy(copy, face, kFaceNameRoom)) return false;
  std::memcpy(d.faceName, copy, sizeof copy);
  if (fx_setparm(m_handle, font == 0 ? kFxFont0 : kFxFont3, &d) != 0) return FXGSERR(), ApiErr(font == 0 ? 23 : 25);
  return true;
}

bool CR4FxFax::SwitchDevice(bool enable) {
  // Requiring Idle keeps the handle from being closed under a running transfer.
  if (GetState() != DEVSTATE_Idle)
    return FXGSERR(), Err(18, "This feature can only be used on an Idle Resource.");
  // Asking for the state the device already has matches neither branch and simply succeeds.
  if (!enable && !m_disabled) {
    m_srl.Detach();
    // A failed close only warns: the device counts as disabled and the handle is given up either
    // way.
    if (fx_close(m_handle) < 0) FXGSERR(), Warn(19, "Handle may not have been closed due to an error");
    m_handle = -1;
    m_disabled = true;
  } else if (enable && m_disabled) {
    // The name is read again, so the channel opened is the one the profile names now.
    if (!ReadChannelName(20, "R4FxFaxGs")) return false;
    // Held in a local until the open has succeeded; on failure m_handle stays -1 and the device
    // stays disabled.
    const int handle = fx_open(m_name, 0);
    if (handle < 0) return FXGSERR(), ApiErr(21);
    m_handle = handle;
    if (!AttachHandle()) {
      fx_close(m_handle);
      m_handle = -1;
      return false;
    }
    // Cleared last, once the channel is open and its events attached, because this flag is what
    // lets the other commands use the handle.
    m_disabled = false;
  }
  return OperationComplete(true);
}
