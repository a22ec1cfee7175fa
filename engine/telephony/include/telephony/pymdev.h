// CPymDev: the engine's element for one device that scripts have opened (or
// are opening): owner task, queue of waiting tasks, busy and asynchronous
// flags, the pending result a Wait builtin collects, and the media and fax
// extras (language, stream list, play-list mode, call analysis).
// Engine thread only; nothing is locked.
#pragma once
#include <memory>

#include "velim/enums.h"
#include "velim/regid.h"

class CDev;
class CStream;
class CPymDevMonitor;

constexpr int kPymResultSize = 65536;
constexpr int kPymLanguageSize = 128;

// Kind of an element's pending result.
enum GetSetType : int {
  GetSetType_None = 0,
  GetSetType_Set = 1,
  GetSetType_Str = 3,
  GetSetType_Bool = 4,
  GetSetType_Int = 5,
  GetSetType_Bin = 6,
};

class CPymDev {
 public:
  CPymDev();
  ~CPymDev();
  CPymDev(const CPymDev&) = delete;
  CPymDev& operator=(const CPymDev&) = delete;

  // Every field back to its cleared value; the monitor is dropped.
  void Clear();

  void MarkUsed() { m_bUsed = true; }
  void MarkFree();
  bool IsUsed() const { return m_bUsed; }

  bool SetDev(CDev* dev);
  bool GetDev(CDev** dev) const;
  bool HasDev() const { return m_pDev != nullptr; }
  CDev* Dev() const { return m_pDev; }
  RESTYPE GetResType() const;  // RESTYPE_Undefined without a device
  int GetResIndex() const;     // -1 without a device

  void SetCurrent() { m_bCurrent = true; }
  void ClearCurrent() { m_bCurrent = false; }
  bool IsCurrent() const { return m_bCurrent; }

  void SetOwner(int task) { m_nOwner = task; }
  void ClearOwner() { m_nOwner = -1; }
  bool HasOwner() const { return m_nOwner >= 0; }
  bool GetOwner(int* task) const;
  int Owner() const { return m_nOwner; }

  void SetWaiter(int task) { m_nWaiter = task; }
  void ClearWaiter() { m_nWaiter = -1; }
  bool HasWaiter() const { return m_nWaiter >= 0; }
  bool GetWaiter(int* task) const;

  void EnableCallAnalysis() { m_bCallAnalysis = true; }
  void DisableCallAnalysis() { m_bCallAnalysis = false; }
  bool IsCallAnalysisEnabled() const { return m_bCallAnalysis; }

  // At most kPymLanguageSize - 1 characters.
  bool SetLanguage(const char* name);
  const char* GetLanguage() const { return m_szLanguage; }

  // The element's stream list: created on the first append, which adds a
  // new reference of 'stream'.
  bool AddStream(const CStream& stream);
  void CloseStreams();
  bool GetStreams(CStream** list) const;  // false when there is none
  // Setting the play-list mode (on or off) also releases the stream list.
  void SetListMode(bool on);
  bool IsListMode() const { return m_bListMode; }

  // The element's monitor, created when missing.
  bool GetMonitor(CPymDevMonitor** monitor);

  // ---- waits, asynchronous mode and results ----
  // False with its message while an asynchronous call waits for its Wait
  // builtin or while the element executes a command.
  bool CheckIdle();
  bool SetBusy();
  bool ClearBusyFlag();
  // Clears busy, takes a sleeping task off the sleep list and resumes it.
  bool ClearBusy(int task, const char16_t* result);
  bool IsBusy() const { return m_bBusy; }

  bool IsAsync() const { return m_bAsync; }
  bool IsAsyncCall() const { return m_bAsyncCall; }
  bool IsAsyncWait() const { return m_bAsyncWait; }
  void SetAsyncCall(bool on) { m_bAsyncCall = on; }
  void SetAsyncWait(bool on) { m_bAsyncWait = on; }
  bool EnableAsync();
  bool DisableAsync();
  // Body of the Wait builtins.
  bool WaitAsync();
  // A task takes a device it had before: busy off, call analysis on, and
  // (when idle) the asynchronous flags off.
  void ResetModes();

  void SetBoolResult(bool value);
  void SetIntResult(int value);
  void SetStrResult(const char* text);
  GetSetType ResultType() const { return m_nGetSetType; }
  bool BoolResult() const { return m_bResult; }
  int IntResult() const { return m_nResult; }
  const char* StrResult() const { return m_szResult ? m_szResult.get() : ""; }
  // Sets the running builtin's result from the pending result.
  void GetSetCallBack(bool ok);

  // Parameter calls of the family's Get and Set builtins: the result kind is
  // recorded first, then the device's operation of the same name is called.
  bool GetInt(REGID id, const int* indexes, int count, int* value, bool* pending);
  bool GetBool(REGID id, const int* indexes, int count, bool* value, bool* pending);
  // Read into the element's result area; when not pending, copied to 'out'.
  bool GetStr(REGID id, const int* indexes, int count, char* out, int size, bool* pending);
  bool GetBin(REGID id, const int* indexes, int count, void* buffer, int size, int* length,
              bool* pending);
  bool SetInt(REGID id, const int* indexes, int count, int value, bool* pending);
  bool SetBool(REGID id, const int* indexes, int count, bool value, bool* pending);
  bool SetStr(REGID id, const int* indexes, int count, const char* value, bool* pending);
  bool SetBin(REGID id, const int* indexes, int count, const void* data, int length,
              bool* pending);

 private:
  bool NeedDev(const char* message) const;
  char* ResultArea();

  bool m_bUsed = false;
  CDev* m_pDev = nullptr;
  int m_nOwner = -1;
  bool m_bBusy = false;
  bool m_bCurrent = false;
  int m_nWaiter = -1;
  bool m_bAsyncWait = false;
  bool m_bAsync = false;
  bool m_bAsyncCall = false;
  GetSetType m_nGetSetType = GetSetType_None;
  std::unique_ptr<char[]> m_szResult;
  bool m_bResult = false;
  int m_nResult = 0;
  char m_szLanguage[kPymLanguageSize] = {};
  CStream* m_pStreams = nullptr;
  bool m_bListMode = false;
  bool m_bCallAnalysis = true;
  std::unique_ptr<CPymDevMonitor> m_pMonitor;
};

// Device named in messages: "Media" for RESTYPE_Media.
const char* res_type_name(RESTYPE type);
