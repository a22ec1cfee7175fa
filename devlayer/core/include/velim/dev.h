// CDev: base of every device (trunk, media, fax, conference, recogniser,
// text-to-speech). A per-class state table decides which commands may start
// in which state and which state a command enters; state changes, events and
// completions reach the client's CDevMonitor on the thread that opened the
// device, carried there by a hidden window that the owner thread pumps.
//
// A device class's command reads:
//   if (!OnCommandEntry(COMMAND_Play)) return false;
//   bool ok = <technology work>;
//   return OnCommandExit(ok);
// and the technology reports the outcome later with SetState.
// Every bool operation returns false after reporting an error (source "dev",
// base 42000, with the device's technology name and index in front).
#pragma once
#include <cstdint>

#include "platform/window.h"
#include "platform/wintypes.h"
#include "velim/enums.h"
#include "velim/regid.h"
#include "velim/statepath.h"

class CDev;
class CDevMonitor;
class CEvent;
class CDevCmdEvent;
class CRouterInfo;
class CRouterInfoFactory;
class CTechProfile;

// Completion handler of a command: receives the command's result.
using DevCompletionFn = bool (CDev::*)(bool result);
using DevAbortFn = bool (*)(CDev* dev);

// One entry of the freeze list: another device and this device's uses of it.
struct FREEZEENTRY {
  TECHTYPE eTechType;
  int iTechIndex;
  int iCount;
};

constexpr int kFreezeListSize = 20;
constexpr int kMaxListenRanges = 20;
constexpr DEVSUBSTATE kNoSubState = DEVSUBSTATE_None;

// Hidden-window messages (WM_USER-relative).
constexpr UINT kMsgSetState = 0x400 + 1;
constexpr UINT kMsgTechEvent = 0x400 + 2;
constexpr UINT kMsgOperationComplete = 0x400 + 3;
constexpr UINT kMsgOperationCompleteListen = 0x400 + 4;
constexpr UINT kMsgAutoOpenStep = 0x400 + 5;
constexpr UINT kResMsgBase = 0x400 + 100;
constexpr UINT kTechMsgBase = 0x400 + 356;
inline UINT ResMsgNumber(unsigned char n) { return kResMsgBase + n; }
inline UINT TechMsgNumber(unsigned char n) { return kTechMsgBase + n; }
// State records and events pass by pointer, and each class's own resource
// and technology messages may too (the simulated trunk's text does): none of
// them is ever taken from another process, whichever device window is
// published.
inline const bool kDevWindowMessagesMarked = plat::MarkPointerMessages(kMsgSetState, kTechMsgBase + 255);

class CDev {
 public:
  CDev();
  virtual ~CDev();                                          // slot 0
  CDev(const CDev&) = delete;
  CDev& operator=(const CDev&) = delete;

  virtual RESTYPE GetResType() = 0;                          // 1
  virtual TECHTYPE GetTechType() = 0;                        // 2
  virtual bool GetSrlHandleForDevConnect(long* handle);      // 3
  virtual bool CloseCommand();                               // 4, called by CDevMgr::Close
  virtual bool DoOpen() = 0;                                 // 5
  virtual bool DoClose() = 0;                                // 6
  virtual bool DoReset() = 0;                                // 7
  virtual bool DoAbort() = 0;                                // 8
  virtual bool DoEventNotify(const CEvent& event) = 0;       // 9
  // The class's factory (a static object of the class; not owned by the caller).
  virtual bool GetRouterInfoFactory(CRouterInfoFactory** factory) = 0;  // 10
  virtual bool DoListen(TECHTYPE tech, int index) = 0;       // 11
  virtual bool DoUnlisten() = 0;                             // 12
  virtual bool DoGetInt(REGID id, const int* indexes, int count, int* value);   // 13
  virtual bool DoGetBool(REGID id, const int* indexes, int count, bool* value); // 14
  virtual bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size,
                        int* length);                        // 15
  virtual bool DoGetBin(REGID id, const int* indexes, int count, void* buffer, int size,
                        int* length);                        // 16
  virtual bool DoSetInt(REGID id, const int* indexes, int count, int value);    // 17
  virtual bool DoSetBool(REGID id, const int* indexes, int count, bool value);  // 18
  virtual bool DoSetStr(REGID id, const int* indexes, int count, const char* value);  // 19
  virtual bool DoSetBin(REGID id, const int* indexes, int count, const void* data,
                        int length);                         // 20
  virtual bool ResetWithMedia();                             // 21
  virtual bool OpenDev();                                    // 22
  virtual bool CloseDev();                                   // 23
  virtual bool AbortWithMedia();                             // 24
  virtual bool OnStateTransition(DEVSTATE oldState, DEVSTATE newState);  // 25
  virtual bool OnCommandStart(COMMAND command);              // 26
  virtual bool DoAvailable();                                // 27
  virtual bool DoUnavailable();                              // 28
  virtual bool UsesProxyServer();                            // 29
  virtual bool GetDependentServerResType(RESTYPE* res);      // 30
  virtual bool OnResMsg(int n, WPARAM wParam, LPARAM lParam);   // 31
  virtual bool OnResTimer(int timer);                        // 32
  virtual bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam);  // 33
  virtual bool OnTechTimer(int timer);                       // 34
  virtual bool DoDevCmd(const CDevCmdEvent& event);          // 35
  virtual LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // 36
  virtual bool GetStateTable(const STATETABLEROW** rows, int* count) = 0;       // 37

  // ---- identity and state ----
  int GetTechIndex() const { return m_iTechIndex; }
  bool GetTechIndex(int* index) const;
  int GetResIndex() const { return m_iResIndex; }
  bool GetRes(RESTYPE* res);
  bool GetTech(TECHTYPE* tech);
  DEVSTATE GetState() const { return m_eState; }
  bool GetState(DEVSTATE* state);
  bool InAsyncOperation() const { return m_bInOperation && m_bAsyncCompletion; }
  bool IsOpen() const { return m_bOpen; }
  bool IsOwnerThread() const;
  DWORD GetOwnerThreadId() const { return m_dwOwnerThread; }
  HWND GetHiddenWindow() const { return m_hWnd; }
  COMMAND GetCommand() const { return m_eCommand; }

  // ---- commands (owner thread) ----
  bool Reset(bool* pending);
  bool Abort();
  // The open path of CDevMgr::Open: the calling thread becomes the owner.
  bool Open(int techIndex, CDevMonitor* monitor);

  // ---- events ----
  // Any thread: off the owner thread (or inside a command) the event is
  // cloned and posted to the hidden window.
  bool OnTechEvent(const CEvent& event);
  static bool StaticOnTechEvent(CDev* dev, const CEvent& event);
  // Delivers a CDevCmdEvent to the open device (tech, index).
  static bool SendDevCmd(TECHTYPE tech, int index, DEVCMD cmd, int p1, int p2, int p3);

  // ---- hidden window, messages and timers ----
  bool PostToHiddenWindow(UINT msg, WPARAM wParam, LPARAM lParam);
  bool PostResMsg(unsigned char n, WPARAM wParam, LPARAM lParam);
  bool PostTechMsg(unsigned char n, WPARAM wParam, LPARAM lParam);
  bool SetResTimer(unsigned char timer, UINT ms);
  bool SetTechTimer(unsigned char timer, UINT ms);
  bool KillResTimer(unsigned char timer);
  bool KillTechTimer(unsigned char timer);
  static LRESULT HiddenWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // ---- parameters (owner thread); pending: delivered later through the
  // monitor's OnOperationComplete ----
  bool SetInt(REGID id, const int* indexes, int count, int value, bool* pending);
  bool SetBool(REGID id, const int* indexes, int count, bool value, bool* pending);
  bool SetStr(REGID id, const int* indexes, int count, const char* value, bool* pending);
  bool SetBin(REGID id, const int* indexes, int count, const void* data, int length,
              bool* pending);
  bool GetInt(REGID id, const int* indexes, int count, int* value, bool* pending);
  bool GetBool(REGID id, const int* indexes, int count, bool* value, bool* pending);
  bool GetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* length,
              bool* pending);
  bool GetBin(REGID id, const int* indexes, int count, void* buffer, int size, int* length,
              bool* pending);
  bool SetInt(REGID id, int value, bool* pending);
  bool SetBool(REGID id, bool value, bool* pending);
  bool SetStr(REGID id, const char* value, bool* pending);
  bool SetBin(REGID id, const void* data, int length, bool* pending);
  bool GetInt(REGID id, int* value, bool* pending);
  bool GetBool(REGID id, bool* value, bool* pending);
  bool GetStr(REGID id, char* buffer, int size, int* length, bool* pending);
  bool GetBin(REGID id, void* buffer, int size, int* length, bool* pending);

  // ---- listening ----
  bool ListenTo(TECHTYPE tech, int index, bool* pending);
  bool Unlisten(bool* pending);
  bool IsListening(bool* listening);
  bool GetListenedTo(TECHTYPE* tech, int* index);
  bool ListenIsSupported(bool* supported);
  bool UnlistenIsSupported(bool* supported);
  bool CanListenToTechTypeCount(int* count);
  bool CanListenToTechTypes(TECHTYPE* techs);
  bool CanListenToTechIndexRangeCount(TECHTYPE tech, int* count);
  bool CanListenToTechIndexRanges(TECHTYPE tech, int* firsts, int* lasts);

  // ---- dependent servers and the freeze list ----
  bool HasDependentServer(bool* has);
  bool GetDependentServerTech(TECHTYPE* tech, int* index);
  bool GetDependentServer(CDev** server);
  bool Freeze(CDev& other);
  bool Unfreeze(CDev& other);
  bool ClearFreeze(CDev& other);
  bool IsFrozenBy(CDev& other, bool* frozen);
  bool IsFrozen(bool* frozen);
  bool DescribeFreezeList(char* buffer, int size);

  // ---- device-level profile readers (string forms: size 0 asks only for
  // the needed size, terminator included) ----
  bool GetDevInt(REGID id, int* value);
  bool GetDevBool(REGID id, bool* value);
  bool GetDevStr(REGID id, char* buffer, int size, int* needed);
  bool GetDevSubInt(REGID list, int n, REGID id, int* value);
  bool GetDevSubBool(REGID list, int n, REGID id, bool* value);
  bool GetDevSubStr(REGID list, int n, REGID id, char* buffer, int size, int* needed);
  bool GetTechInt(REGID id, int* value);
  bool GetTechBool(REGID id, bool* value);
  bool GetTechStr(REGID id, char* buffer, int size, int* needed);
  bool GetTechSubInt(REGID list, int n, REGID id, int* value);
  bool GetTechSubBool(REGID list, int n, REGID id, bool* value);
  bool GetTechSubStr(REGID list, int n, REGID id, char* buffer, int size, int* needed);

  // ---- device reporters: "<Tech><index> " + text, the device's monitor ----
  // Callers record the site first: return ErrStore("mediadev", __LINE__), Err(...).
  bool Err(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  void Warn(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  bool ApiErr(int code);
  bool Win32Err(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  bool StlErr(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

 protected:
  // ---- for the device classes ----
  bool OnCommandEntry(COMMAND command, DevCompletionFn handler = nullptr,
                      DEVSTATE completionState = DEVSTATE_ANY);
  bool OnCommandExit(bool result);
  bool OnOperationEntry();
  bool OnOperationExit(bool result, bool* pending);
  bool SetAsyncCompletion();
  bool SetAsyncResultBool(bool* result);
  bool SetAsyncResultInt(int* result);
  bool SetAsyncResultStr(char* buffer, int size, int* length);
  bool SetAsyncResultBin(void* buffer, int size, int* length);
  bool OnOperationComplete(bool result);

 public:
  // Completions (owner thread; from another thread post kMsgOperationComplete
  // or kMsgOperationCompleteListen instead).
  bool OperationComplete(bool result);
  bool OperationCompleteBool(bool result, bool value);
  bool OperationCompleteInt(bool result, int value);
  bool OperationCompleteStr(bool result, const char* value);
  bool OperationCompleteBin(bool result, const void* data, int length);
  bool OperationCompleteListen(bool result);
  bool OperationCompleteUnlisten(bool result);

  // Requests a change of state; 'file' is cut after its last backslash.
  bool SetState(DEVSTATE state, bool success, const char* file, int line);
  DEVSUBSTATE GetSubState() const { return m_eSubState; }
  bool GetSubState(DEVSUBSTATE* subState);
  bool SetSubState(DEVSUBSTATE subState);
  bool IsInNotify(bool* inNotify);
  // A partner device puts its own monitor in front of this one's and gives
  // it back when its operation ends.
  bool SwapMonitor(CDevMonitor* monitor, CDevMonitor** old);
  bool GetMonitor(CDevMonitor** monitor);

 protected:
  bool Notify(NOTIFYTYPE type);
  bool SetAbortFunction(DevAbortFn fn);
  bool ClearAbortFunction();
  bool ResetOnBadState(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  bool ResetOnBadState(DEVSTATE newState, const char* fmt, ...)
      __attribute__((format(printf, 3, 4)));
  bool ResetOnBadSubState(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  bool ResetOnBadSubState(DEVSUBSTATE newSubState, const char* fmt, ...)
      __attribute__((format(printf, 3, 4)));
  bool ResetOnError(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  // State-table queries.
  bool CommandAllowed(COMMAND command);
  bool TransitionValid(DEVSTATE from, DEVSTATE to, bool* valid);
  bool ToState(DEVSTATE* state);
  bool CommandAllowedExactly(COMMAND command, DEVSTATE state);

  bool CreateHiddenWindow();
  bool DestroyHiddenWindow();
  bool GetRouterInfo(CRouterInfo** info);

 private:
  struct StateMsg;
  bool SetLogicalTimer(int logical, unsigned char timer, UINT ms);
  bool KillLogicalTimer(int logical);
  bool OnTimerMsg(WPARAM id);
  LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void DropQueuedRecords();
  bool LookupToState(COMMAND command, DEVSTATE* state, bool* found);
  bool PostState(DEVSTATE state, bool success, const char* file, int line);
  bool SetMsgState(DEVSTATE state, bool success, const char* file, int line);
  bool SetOwnerState(DEVSTATE state, bool success, const char* file, int line);
  bool ApplyState(DEVSTATE state, bool success, const char* file, int line);
  bool StartAutoOpen(DEVSTATE state, bool success, const char* file, int line);
  bool AutoOpenStep(bool result);
  bool RunAutoOpenStep(int n);
  bool FinishAutoOpen(bool result);
  bool SubscribeMulticastGroups();
  bool CheckCommandEntry(COMMAND command, DevCompletionFn handler, bool openPath);
  bool RunArmedCompletion(bool result);
  bool RunAvailabilityCommand(COMMAND command, bool available);
  bool ProxyServer(CDev** server);
  bool FreezeProxyServer();
  bool UnfreezeProxyServer();
  bool CheckProxyListen();
  bool FindFreezeEntry(TECHTYPE tech, int index, FREEZEENTRY** entry);
  bool ProfileHasDevId(REGID id, bool* exists);
  bool CompleteTyped(bool result, int kind, int typeCode, const void* value, int length);
  bool TargetInRanges(TECHTYPE tech, int index, bool* inRange);

  bool m_bOpen = false;
  int m_iTechIndex = -1;
  int m_iResIndex = -1;
  DEVSTATE m_eState = DEVSTATE_Closed;
  DEVSUBSTATE m_eSubState = DEVSUBSTATE_None;
  int m_iOutstandingStateChangeMessages = 0;
  bool m_bInOperation = false;
  bool m_bAsyncCompletion = false;
  bool m_bInOperationCall = false;
  DevAbortFn pfnAbortFunction = nullptr;
  TECHTYPE m_eListenTechType = TECHTYPE_Undefined;
  int m_iListenTechIndex = 0;
  bool m_bListening = false;
  TECHTYPE m_ePendingListenTechType = TECHTYPE_Undefined;
  int m_iPendingListenTechIndex = 0;
  bool m_bInNotify = false;
  bool m_bInUserCallback = false;
  bool m_bInCommand = false;
  bool m_bResetting = false;
  bool m_bStateChangePosted = false;
  COMMAND m_eCommand = COMMAND_Undefined;
  COMMAND m_eLastCommand = COMMAND_Undefined;
  bool m_bAutoOpen = false;
  unsigned char m_reserved = 0;
  int m_iAutoOpenCount = -1;
  int m_iAutoOpenStep = -1;
  DEVSTATE m_eOpenState = DEVSTATE_Undefined;
  const char* m_pszOpenFile = nullptr;
  int m_iOpenLine = 0;
  DWORD m_dwOwnerThread = 0;
  HWND m_hWnd = 0;
  DevCompletionFn m_pfnCompletion = nullptr;
  DEVSTATE m_eCompletionState = DEVSTATE_ANY;
  bool m_bCompletionArmed = false;
  CDevMonitor* m_pSavedMonitor = nullptr;
  CDevMonitor* m_pAutoOpenMonitor = nullptr;
  CRouterInfo* m_pRouterInfo = nullptr;
  bool m_bRouterInfoBuilt = false;
  CDevMonitor* m_pMonitor = nullptr;
  uint32_t m_dwActiveTimers = 0;
  uint32_t m_dwTimerToggle = 0;
  FREEZEENTRY m_aFreeze[kFreezeListSize] = {};
  int m_eAsyncResultType = 0;
  void* m_pAsyncResult = nullptr;
  int m_iAsyncResultSize = 0;
  int* m_piAsyncResultLength = nullptr;
  // The running automatic-open step's completion has posted the next step.
  bool m_bAutoOpenStepPosted = false;
  // A marked operation completed while its synchronous part still ran.
  bool m_bCompletedMarked = false;
};
