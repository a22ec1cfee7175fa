// One attachment of a board object to a vendor device handle: the event pump
// calls its callback for the handle's events, on the vendor's event thread.
// Several attachments may share a handle; the library's handler is registered
// once per handle.
#pragma once
#include "srlevent.h"

class CR4SrlDev {
 public:
  static constexpr int kMaxEventTypes = 32;
  using Callback = void (*)(void* user, const CSrlEvent& event);

  CR4SrlDev() = default;
  virtual ~CR4SrlDev();
  CR4SrlDev(const CR4SrlDev&) = delete;
  CR4SrlDev& operator=(const CR4SrlDev&) = delete;

  // 'types' lists the wanted event types (count 0: all).
  bool Attach(Callback callback, void* user, int handle, const int* types, int count);
  bool Detach();
  int GetSrlHandle() const { return m_handle; }

  // Registered with the event library for every attached handle.
  static long EventHandler();

 private:
  friend struct SrlDispatch;

  int m_handle = -1;
  int m_typeCount = 0;
  void* m_user = nullptr;
  Callback m_callback = nullptr;
};
