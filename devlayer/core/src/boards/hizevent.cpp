/*
 * Turns a call-logging message into readable text, gives out its main numbers and copies it field
 * by field. Describe joins the device's name, its number and the event type with the text from
 * GetEventText.
 */
#include "hizevent.h"

#include <cstdio>
#include <cstring>

#include "vendor/calllog.h"
#include "vendorapi/events.h"
#include "vendorapi/trace.h"

namespace {

constexpr int kDescribeSize = 128;

// The device's user attribute text, asked with the vendor trace off.
void DeviceName(int dev, char* name, size_t size) {
  // This text remains if the attribute cannot be read or is empty.
  std::snprintf(name, size, "CL device ?");
  int saved = GetDialogicAPILog();
  SetLogNone();
  void* attr = nullptr;
  int result = cl_GetUsrAttr(dev, &attr);
  // Restored before the result is examined, so a failed query cannot leave the trace off.
  SetDialogicAPILog(saved);
  const char* text = static_cast<const char*>(attr);
  if (result == 0 && text && *text) std::snprintf(name, size, "%.127s", text);
}

}  // namespace

CHizEvent::~CHizEvent() = default;

bool CHizEvent::Describe(char* text, int size, int* needed) const {
  *needed = kDescribeSize;
  // Without a buffer the caller is told 128; otherwise *needed becomes the length actually written
  // plus the terminator.
  if (size <= 0) return true;
  char name[kDescribeSize];
  DeviceName(Device, name, sizeof name);
  char event[kDescribeSize];
  GetEventText(Device, EventType, EventData, event, sizeof event);
  std::snprintf(text, size, "Event %s[%d] %d %s", name, Device, EventType, event);
  *needed = static_cast<int>(std::strlen(text)) + 1;
  return true;
}

bool CHizEvent::GetParams(int* p1, int* p2, int* p3, int* p4) const {
  *p1 = EventType;
  *p2 = Device;
  *p3 = Transaction;
  *p4 = static_cast<int>(EventData[0]);
  return true;
}

// A field added to the class must be added here too, or copies will lack it.
bool CHizEvent::CopyFrom(const CHizEvent& other) {
  EventType = other.EventType;
  Device = other.Device;
  std::memcpy(EventData, other.EventData, sizeof EventData);
  MessageValue = other.MessageValue;
  LastError = other.LastError;
  Transaction = other.Transaction;
  TransactionValue = other.TransactionValue;
  std::memcpy(Called, other.Called, sizeof Called);
  std::memcpy(Calling, other.Calling, sizeof Calling);
  std::memcpy(MessageName, other.MessageName, sizeof MessageName);
  std::memcpy(MessageText, other.MessageText, sizeof MessageText);
  return true;
}
