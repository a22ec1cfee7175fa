// Packed file form of the .kx entries and their conversion to plain values.
// Fields of these structs are only ever read or written by value.
#pragma once

#include "kx/format.h"

#include <cstring>

namespace kx::wire {

#pragma pack(push, 1)
// Packing matters from reserved1 on: that byte sits at 30 and puts symTabOffset at 31, where
// normal alignment would move it to 32 and shift the fields behind it.
struct Header {
  std::uint16_t magic, version;
  std::uint32_t dataSize, codeSize, stackStringSize;
  std::uint16_t stackDepth, nrVars, nrArrays, arrayElemsLow;
  std::uint32_t onSignal;
  std::uint16_t nrLibs;
  std::uint8_t reserved1;
  std::uint32_t symTabOffset, objTabOffset;
  std::uint16_t arrayElemsHigh;
  std::uint32_t longestString;
  std::uint8_t reserved2[3];
};
// Five bytes in the file, with the 16-bit upper bound at the odd offset 3.
struct ArrayDesc {
  std::uint16_t elemSize;
  std::uint8_t lower;
  std::uint16_t upper;
};
struct SymTabHeader {
  std::uint16_t Magic, cbHeader;
  std::uint32_t posStrTable, cbStrTable, offCurrDir, posVarTable;
  std::uint16_t NrVars, cbVarInfo;
  std::uint32_t posArrayTable;
  std::uint16_t NrArrays, cbArrayInfo;
  std::uint32_t posFuncTable;
  std::uint16_t NrFuncs, cbFuncInfo, NrSrcFiles, cbSrcFileInfo;
  std::uint32_t posSrcFileTable;
};
// The name offset comes first here and in the three entry types below. The translation from
// version 1 patches it at the start of an entry and depends on that place.
struct VarInfo {
  std::uint32_t name;
  std::uint16_t number, size, func;
};
struct ArrayInfo {
  std::uint32_t name;
  std::uint16_t number, elemSize, lower, upper, func;
};
// The code offset begins at byte 6, and an entry takes 18 bytes in all.
struct FuncInfo {
  std::uint32_t name;
  std::uint16_t number;
  std::uint32_t offset;
  std::uint16_t params, file;
  std::uint32_t line;
};
struct FileInfo {
  std::uint32_t name;
  std::uint16_t number;
};
struct ObjTabHeader {
  std::uint16_t magic, headerSize, objectSize, eventSize, nrObjects, nrEvents;
};
// The name is kept as 32 raw bytes, room for 16 UTF-16 units, and is copied as a block in both
// directions.
struct Object {
  std::uint8_t name[32];
  std::uint8_t clsid[16];
  std::uint16_t hasEvents;
  std::uint8_t eventIid[16];
};
struct Event {
  std::uint16_t object, args;
  std::uint32_t dispid, offset;
};
#pragma pack(pop)

// These ties matter because file positions are computed from the constants while the data is
// copied through the structs. A field added to one side alone stops the build here.
static_assert(sizeof(Header) == kHeaderSize);
static_assert(sizeof(ArrayDesc) == kArrayDescSize);
static_assert(sizeof(KxLibEntry) == kLibEntrySize);
static_assert(sizeof(SymTabHeader) == kSymTabHeaderSize);
static_assert(sizeof(VarInfo) == kVarInfoSize);
static_assert(sizeof(ArrayInfo) == kArrayInfoSize);
static_assert(sizeof(FuncInfo) == kFuncInfoSize);
static_assert(sizeof(FileInfo) == kFileInfoSize);
static_assert(sizeof(ObjTabHeader) == kObjTabHeaderSize);
static_assert(sizeof(Object) == kObjectSize);
static_assert(sizeof(Event) == kEventSize);
static_assert(offsetof(Header, symTabOffset) == 31);
static_assert(offsetof(Header, longestString) == 41);

// Copies through memcpy, so p may have any alignment. The caller must make sure that sizeof(W)
// bytes are there, and W must be trivially copyable.
template <class W>
W Load(const std::uint8_t* p) {
  W w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
template <class W>
void Store(std::uint8_t* p, const W& w) {
  std::memcpy(p, &w, sizeof w);
}

// The initializers go by position, so their order has to follow the field order of KxHeader. Many
// neighbours share a type, and the compiler would accept two of them swapped. The reserved bytes
// are dropped.
inline KxHeader ToValue(const Header& w) {
  return {w.magic, w.version, w.dataSize, w.codeSize, w.stackStringSize, w.stackDepth,
          w.nrVars, w.nrArrays, w.arrayElemsLow, w.onSignal, w.nrLibs, w.symTabOffset,
          w.objTabOffset, w.arrayElemsHigh, w.longestString};
}
inline KxArrayDesc ToValue(const ArrayDesc& w) { return {w.elemSize, w.lower, w.upper}; }
inline KxSymTabHeader ToValue(const SymTabHeader& w) {
  return {w.Magic, w.cbHeader, w.posStrTable, w.cbStrTable, w.offCurrDir, w.posVarTable,
          w.NrVars, w.cbVarInfo, w.posArrayTable, w.NrArrays, w.cbArrayInfo, w.posFuncTable,
          w.NrFuncs, w.cbFuncInfo, w.NrSrcFiles, w.cbSrcFileInfo, w.posSrcFileTable};
}
inline KxVarInfo ToValue(const VarInfo& w) { return {w.name, w.number, w.size, w.func}; }
inline KxArrayInfo ToValue(const ArrayInfo& w) {
  return {w.name, w.number, w.elemSize, w.lower, w.upper, w.func};
}
inline KxFuncInfo ToValue(const FuncInfo& w) {
  return {w.name, w.number, w.offset, w.params, w.file, w.line};
}
inline KxFileInfo ToValue(const FileInfo& w) { return {w.name, w.number}; }
inline KxObjTabHeader ToValue(const ObjTabHeader& w) {
  return {w.magic, w.headerSize, w.objectSize, w.eventSize, w.nrObjects, w.nrEvents};
}
// Names and identifiers are copied as bytes with no change of byte order; a change here needs its
// counterpart in ToWire.
inline KxObject ToValue(const Object& w) {
  KxObject o;
  std::memcpy(o.name, w.name, sizeof o.name);
  std::memcpy(o.clsid.data(), w.clsid, 16);
  o.hasEvents = w.hasEvents;
  std::memcpy(o.eventIid.data(), w.eventIid, 16);
  return o;
}
// Inverse of ToValue for objects: converting there and back keeps all four fields.
inline Object ToWire(const KxObject& o) {
  Object w;
  std::memcpy(w.name, o.name, sizeof w.name);
  std::memcpy(w.clsid, o.clsid.data(), 16);
  w.hasEvents = o.hasEvents;
  std::memcpy(w.eventIid, o.eventIid.data(), 16);
  return w;
}
inline KxEvent ToValue(const Event& w) { return {w.object, w.args, w.dispid, w.offset}; }

}  // namespace kx::wire
