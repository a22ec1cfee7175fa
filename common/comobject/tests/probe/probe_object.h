// The framework probe: an object whose members run the framework's steps
// (event records, waits, errors, optional arguments) one at a time.
#pragma once
#include "probeobj.h"

#include "comobject/object_framework.h"

HRESULT ProbeObj_CreateInstance(REFIID iid, void** out);

class CProbeObj final : public IProbeObjDispatch, public CObjectFramework {
 public:
  CProbeObj();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;

  HRESULT get_Value(LONG* value) override;
  HRESULT put_Value(LONG value) override;
  HRESULT get_Fixed(LONG* value) override;
  HRESULT put_Fixed(LONG value) override;
  HRESULT Post(LONG dispid, VARIANT number, VARIANT flag, VARIANT text) override;
  HRESULT Wait(LONG ms, VARIANT_BOOL* timedOut) override;
  HRESULT Fail(LONG code, BSTR text) override;
  HRESULT Optional(VARIANT number, VARIANT flag, VARIANT text, BSTR* shown) override;
  HRESULT Throw(VARIANT_BOOL outOfMemory) override;

  // What the framework's hooks saw.
  int runStarts = 0, designStarts = 0, enters = 0, leaves = 0;

 private:
  ~CProbeObj() override = default;
  int RunModeInit() override;
  int DesignModeInit() override;
  void OnMemberEnter() override { ++enters; }
  void OnMemberLeave() override { ++leaves; }

  com::RefCount refs_;
  long value_ = 0;
  bool never_ = false;
};
