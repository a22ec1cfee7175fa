/*
 * Lets a device command event describe itself as text, hand out its command and parameters as four
 * integers, and copy another event.
 */
#include <cstdio>

#include "velim/enum_names.h"
#include "velim/event.h"
#include "velim/ovglobal.h"

namespace {
constexpr int kDescribeSize = 128;
}

bool CDevCmdEvent::Describe(char* text, int size, int* needed) const {
  // A size of zero or less asks for the room needed; 128 suffices because the line is cut to that.
  if (size <= 0) {
    *needed = kDescribeSize;
    return true;
  }
  char line[kDescribeSize];
  std::snprintf(line, sizeof line, "DevCmdEvent(Cmd=%s,FromTechType=%s,FromTechIndex=%d)",
                DevCmdToStr(Cmd), TechTypeToStr(FromTechType), FromTechIndex);
  return OvCopyString(line, text, size, needed);
}

bool CDevCmdEvent::GetParams(int* p1, int* p2, int* p3, int* p4) const {
  *p1 = Cmd;
  *p2 = Param1;
  *p3 = Param2;
  *p4 = Param3;
  return true;
}

bool CDevCmdEvent::CopyFrom(const CDevCmdEvent& other) {
  *this = other;
  return true;
}
