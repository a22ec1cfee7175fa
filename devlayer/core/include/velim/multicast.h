// Groups of devices that a source addresses at once (a removed board makes
// all its devices unavailable). Devices subscribe at open to (group,
// interest); the interest also selects the source that produces the events.
#pragma once
#include "velim/event.h"

class CDev;

class CMulticastEvent : public TEvent<CMulticastEvent> {
 public:
  CMulticastEvent() = default;
  CMulticastEvent(MULTICAST type, int value) : m_type(type), m_value(value) {}

  bool Describe(char* text, int size, int* needed) const override;
  bool CopyFrom(const CMulticastEvent& other) override;
  bool GetType(int* type) const;
  bool GetValue(int* value) const;

 private:
  MULTICAST m_type = MULTICAST_Undefined;
  int m_value = 0;
};

class CMulticastSource {
 public:
  virtual bool Start() = 0;
  // False when the source could not stop; it is still running then.
  virtual bool Stop() = 0;
  virtual ~CMulticastSource() = default;
};

class CMulticastMgr {
 public:
  static constexpr const char* kHotswapInterest = "R4 Hotswap";
  // Makes the source of an interest; installed by the technology that
  // provides it (the board hot-swap listener).
  using SourceFactory = CMulticastSource* (*)();

  static bool Subscribe(CDev* dev, const char* group, const char* interest);
  static bool Broadcast(const char* group, const char* interest, MULTICAST type, int value);
  // The device leaves every group (before it is deleted).
  static void Unsubscribe(CDev* dev);
  static bool Shutdown();
  static void SetHotswapSourceFactory(SourceFactory factory);
};
