/*
 * Holds the type and value of a multicast event and gives them out as text, as a copy or one by
 * one.
 */
#include <cstdio>

#include "velim/enum_names.h"
#include "velim/multicast.h"
#include "velim/ovglobal.h"

bool CMulticastEvent::Describe(char* text, int size, int* needed) const {
  *needed = 128;
  // A size below 1 only asks for the buffer size: needed is 128, the length of the local line, and
  // text is not touched.
  if (size < 1) return true;
  char line[128];
  if (m_type == MULTICAST_ResourceAvailable)
    std::snprintf(line, sizeof line, "Resource Available");
  else if (m_type == MULTICAST_ResourceUnavailable)
    std::snprintf(line, sizeof line, "Resource Unavailable");
  else
    std::snprintf(line, sizeof line, "Multicast(Type=%s)", MulticastToStr(m_type));
  return OvCopyString(line, text, size, needed);
}

bool CMulticastEvent::CopyFrom(const CMulticastEvent& other) {
  m_type = other.m_type;
  m_value = other.m_value;
  return true;
}

bool CMulticastEvent::GetType(int* type) const {
  *type = m_type;
  return true;
}

bool CMulticastEvent::GetValue(int* value) const {
  *value = m_value;
  return true;
}
