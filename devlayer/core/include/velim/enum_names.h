// Printable names of the layer's enumerations and the parsers back.
// A listed value prints as "<TYPE>_<Name>"; any other value as
// "<TYPE>_Unknown<n>" in one static 64-byte buffer shared by all these
// functions (valid until the next unlisted value is formatted, not locked).
#pragma once
#include <cstddef>
#include <cstdint>
#include "velim/enums.h"
#include "velim/regid.h"

const char* ResTypeToStr(RESTYPE v);
const char* TechTypeToStr(TECHTYPE v);
const char* RegIdToStr(REGID v);
const char* RegTypeToStr(REGTYPE v);
const char* DevStateToStr(DEVSTATE v);
const char* DevSubStateToStr(DEVSUBSTATE v);
const char* CommandToStr(COMMAND v);
const char* ToneTypeToStr(TONETYPE v);
const char* CodingToStr(CODING v);
const char* FileTypeToStr(FILETYPE v);
const char* NotifyTypeToStr(NOTIFYTYPE v);
const char* ListenTypeToStr(LISTENTYPE v);
const char* ListenBusTypeToStr(LISTENBUSTYPE v);
const char* SpVrResultTypeToStr(SPVRRESULTTYPE v);
const char* DataTypeToStr(DATATYPE v);
const char* DevCmdToStr(DEVCMD v);
const char* MulticastToStr(MULTICAST v);
const char* UnitsToStr(UNITS v);
// GlobalCall call-control library number ("GC_ISDN_LIB"); prefix CCLIB.
const char* CCLibToStr(int v);

// Text after the first underscore, or the name itself without one.
const char* StripPrefix(const char* name);

// Short name (no prefix), case-insensitive; 0 when nothing matches.
RESTYPE StrToResType(const char* text);
TECHTYPE StrToTechType(const char* text);
// Full name ("GC_ISDN_LIB"), case-insensitive; -1 when nothing matches.
int StrToCCLib(const char* text);

// Name of the type given by prefix ("TECHTYPE_" or "TECHTYPE"), with or
// without the prefix in the text. False with an error report otherwise;
// *value is then unchanged.
bool StrOptTypeNameToEnum(const char* text, const char* prefix, int* value);

// Appends text when contents + text + terminator fit with a byte to spare;
// otherwise leaves the buffer unchanged. Returns buf.
char* SafeStrcat(char* buf, size_t size, const char* text);

// The parsing table: every name of TECHTYPE, REGID (plus the older
// REGID_OrvelBuildDate), REGTYPE, RESTYPE, DEVSTATE, CODING, TONETYPE, LANG,
// COMMAND, FILETYPE, UNITS, LISTENTYPE, LISTENBUSTYPE, SPVRRESULTTYPE and
// DATATYPE, in that order of types, each ascending by value.
struct EnumVal {
  const char* name;
  int32_t value;
};
extern const EnumVal EnumVals[];
extern const size_t EnumValsCount;
