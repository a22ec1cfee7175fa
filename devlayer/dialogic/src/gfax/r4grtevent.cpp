/*
 * Copies a fax event out of the library's record into an object that holds its own bytes, and
 * lends it back as such a record. The constructor bounds the data, Describe and GetParams give a
 * text and an integer view of it, and CopyFrom with Record let a handler turn a const event into a
 * record it may pass on.
 */
#include "r4grtevent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
const char* TypeName(int type) {
  static const char* const kNames[] = {"CALL_TERM",  "ANSWER",       "RECV_DIS", "RECV_DCS", "INFO_EXCHANGE",
                                       "PAGE_BREAK", "CALL_PENDING", "DIAL",     "UNKNOWN"};
  return type >= GRT_CALL_TERM && type < GRT_CALL_TERM + 9 ? kNames[type - GRT_CALL_TERM] : "?";
}
}  // namespace

CR4GrtEvent::CR4GrtEvent(const GRT_EVENT& event) : Type(event.event_type), Channel(event.chan) {
  // A negative count becomes 0 and a count of 3000 becomes 2080, so the copy below stays inside
  // Data.
  DataSize = std::clamp(event.num_bytes, 0, kDataSize);
  if (!event.pData) DataSize = 0;
  if (DataSize > 0) std::memcpy(Data, event.pData, static_cast<size_t>(DataSize));
}

bool CR4GrtEvent::Describe(char* text, int size, int* needed) const {
  char line[128];
  const int n = std::snprintf(line, sizeof line, "R4GrtEvent(Chan=%d, Type=%d[%s], DataSize=%d)", Channel, Type,
                              TypeName(Type), DataSize);
  *needed = n + 1;
  // With size 0 the text is left untouched and the caller learns from needed the room to bring,
  // the closing NUL included.
  if (size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", line);
  return true;
}

// The word is little-endian: data bytes 01 02 00 00 give 0x0201, or 513. Bytes past DataSize read
// as zero because Data starts zeroed.
bool CR4GrtEvent::GetParams(int* p1, int* p2, int* p3, int* p4) const {
  *p1 = Type;
  *p2 = Channel;
  *p3 = DataSize;
  *p4 = Data[0] | Data[1] << 8 | Data[2] << 16 | static_cast<int>(static_cast<unsigned>(Data[3]) << 24);
  return true;
}

bool CR4GrtEvent::CopyFrom(const CR4GrtEvent& other) {
  Type = other.Type;
  Channel = other.Channel;
  DataSize = other.DataSize;
  std::memcpy(Data, other.Data, sizeof Data);
  return true;
}

// The record points into this object's Data, so it must not outlive the event; without data the
// pointer is null.
GRT_EVENT CR4GrtEvent::Record() { return GRT_EVENT{Type, Channel, DataSize, DataSize > 0 ? Data : nullptr}; }
