// CSimBack, the simulated phone control: the telephone end of the simulated
// trunk. Its properties are what a ring presents (caller number, dialled
// number, caller name) and what the trunk last reported (digit text, line
// and application state); its methods send rings, keys, hang-ups and
// call-progress results to the trunk's window; the trunk's reports become
// events. Apartment-threaded on the objects' framework: everything runs on
// the creating thread, which must pump window messages.
#pragma once
#include "simback.h"

#include "comobject/object_framework.h"

#include <string>

namespace simback {

class CSimBack final : public ISimBackDispatch, public CObjectFramework {
 public:
  CSimBack();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;

  HRESULT About() override;
  HRESULT get_ANI(BSTR* value) override;
  HRESULT put_ANI(BSTR value) override;
  HRESULT get_CPAREASON(::CPAREASON* value) override;
  HRESULT put_CPAREASON(::CPAREASON value) override;
  HRESULT get_CPARESULT(::CPARESULT* value) override;
  HRESULT put_CPARESULT(::CPARESULT value) override;
  HRESULT get_CallerName(BSTR* value) override;
  HRESULT put_CallerName(BSTR value) override;
  HRESULT get_DNIS(BSTR* value) override;
  HRESULT put_DNIS(BSTR value) override;
  HRESULT get_DigBuf(BSTR* value) override;
  HRESULT put_DigBuf(BSTR value) override;
  HRESULT get_Index(LONG* value) override;
  HRESULT put_Index(LONG value) override;
  HRESULT get_Log(LOG_Level* value) override;
  HRESULT put_Log(LOG_Level value) override;
  HRESULT get_Name(BSTR* value) override;
  HRESULT put_Name(BSTR value) override;
  HRESULT get_Tag(BSTR* value) override;
  HRESULT put_Tag(BSTR value) override;
  HRESULT get_bAppRunning(VARIANT_BOOL* value) override;
  HRESULT put_bAppRunning(VARIANT_BOOL value) override;
  HRESULT get_bIsOnHook(VARIANT_BOOL* value) override;
  HRESULT put_bIsOnHook(VARIANT_BOOL value) override;
  HRESULT Disconnect() override;
  HRESULT DoCPADialog() override;
  HRESULT Ring() override;
  HRESULT SendDigit(LONG digit) override;

  // What the trunk reports, through the telephone window (trunk_events.cpp).
  void AttachTrunk(HWND trunk);
  void OnLineState(LPARAM value);
  void OnAppState(LPARAM value);
  void OnText(LPARAM atom);
  void OnDial(LPARAM atom);

 private:
  ~CSimBack() override;

  // Synchronous sends to the trunk's window; false without a trunk or when
  // the trunk did not take the message.
  bool SendToTrunk(int code, LPARAM value);
  // A text as a new global atom (0 for an empty text); the trunk deletes
  // atoms it receives, the control those the trunk never got.
  void SendTextToTrunk(int code, const std::u16string& text);
  // Reads and deletes an atom the trunk sent; false (error set) on failure.
  bool TakeAtom(LPARAM atom, std::string* text, const char* readFailure, const char* deleteFailure);
  void Fire(DISPID id);

  HRESULT GetText(const char* name, const std::u16string& text, BSTR* value);
  HRESULT PutText(const char* name, std::u16string* text, BSTR value);
  HRESULT RefusePut(const char* name);

  com::RefCount refs_;
  HWND phoneWindow_ = 0;
  HWND trunk_ = 0;
  std::u16string ani_, dnis_, callerName_, digBuf_;
  ::CPARESULT cpaResult_ = CPARESULT_Undefined;
  ::CPAREASON cpaReason_ = CPAREASON_Undefined;
  LOG_Level log_ = LOG_Enabled;
  bool appRunning_ = false;
  bool onHook_ = true;
  bool dialogOpen_ = false;
  bool firingDoCpa_ = false;
};

// The number of the trunk's last dial request, shared by the module's controls.
const std::string& LastDialledNumber();

}  // namespace simback
