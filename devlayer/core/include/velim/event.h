// Technology events: something that happened in a vendor library or an
// engine, delivered to a device. Events arrive on foreign threads, so every
// event clones itself; the clone is posted to the device's owner thread and
// freed there through the virtual destructor.
#pragma once
#include <new>
#include <typeinfo>

#include "velim/enums.h"
#include "velim/errors.h"

class CEvent {
 public:
  virtual ~CEvent() = default;
  // A new copy owned by the caller.
  virtual bool Clone(CEvent** clone) const = 0;
  // One line for traces. size <= 0 only reports the needed size; otherwise
  // the text is copied as OvCopyString does (cut to the buffer).
  virtual bool Describe(char* text, int size, int* needed) const = 0;
  virtual bool GetParams(int* p1, int* p2, int* p3, int* p4) const {
    *p1 = *p2 = *p3 = *p4 = 0;
    return true;
  }
};

// Base of a concrete event class T (class T : public TEvent<T>): implements
// Clone once through T's CopyFrom.
template <class T>
class TEvent : public CEvent {
 public:
  virtual bool CopyFrom(const T& other) = 0;

  bool Clone(CEvent** clone) const override {
    // Reports from here are outside the table of error bases (number 1000).
    if (typeid(*this) != typeid(T))
      return ErrStore("tevent.h", __LINE__), Err_(254, "'Bad parameter' TEvent::Clone, wrong type");
    T* copy = new (std::nothrow) T();
    if (!copy)
      return ErrStore("tevent.h", __LINE__),
             Err_(255, "'Not enough memory to create object' TEvent::Clone");
    if (!copy->CopyFrom(static_cast<const T&>(*this))) {
      delete copy;
      return false;
    }
    *clone = copy;
    return true;
  }
};

// One device asks another to do something (today: stop listening to it).
class CDevCmdEvent : public TEvent<CDevCmdEvent> {
 public:
  CDevCmdEvent() = default;
  CDevCmdEvent(DEVCMD cmd, TECHTYPE fromTechType, int fromTechIndex)
      : Cmd(cmd), FromTechType(fromTechType), FromTechIndex(fromTechIndex) {}

  bool Describe(char* text, int size, int* needed) const override;
  bool GetParams(int* p1, int* p2, int* p3, int* p4) const override;
  bool CopyFrom(const CDevCmdEvent& other) override;

  DEVCMD Cmd = DEVCMD_Undefined;
  // DEVCMD_UnListen: the TECHTYPE and technology index of the device no
  // longer to be listened to; the third is not read.
  int32_t Param1 = 0;
  int32_t Param2 = 0;
  int32_t Param3 = 0;
  TECHTYPE FromTechType = TECHTYPE_Undefined;
  int FromTechIndex = 0;
};
