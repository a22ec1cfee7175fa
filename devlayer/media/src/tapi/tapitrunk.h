// CTapiTrunk (TECHTYPE_TapiTrunk 1004): one telephony line driven through the
// line library in hidden-window mode, so its callback runs on the thread that
// opened the line, the device's owner thread. Answers, places, drops and
// watches calls; the keypad digits of a call go to the listened TAPI media
// device as technology message 0. Errors are reported as "TapiTrunk".
#pragma once
#include <cstdint>

#include "tapi/tapi.h"
#include "velim/trunkdev.h"

class CRouterInfoFactory;
class CTapiEvent;
class CTapiMedia;

class CTapiTrunk : public CTrunkDev {
 public:
  static constexpr int kMaxReplies = 16;
  static constexpr int kCallInfoSize = 4096;
  enum ReplyFunction { kReplyDrop = 1, kReplyAnswer = 2, kReplyMakeCall = 3 };

  CTapiTrunk();
  ~CTapiTrunk() override;
  static TECHTYPE GetClassTechType() { return TECHTYPE_TapiTrunk; }
  static RESTYPE GetClassResType() { return RESTYPE_Trunk; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  TECHTYPE GetTechType() override { return TECHTYPE_TapiTrunk; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;

  bool NeedMediaForDial(bool* need) override;
  bool NeedMediaForCPA(bool* need) override;
  bool NeedMediaForIncomingCall(bool* need) override;
  bool NeedMediaForRemoteDisconnect(bool* need) override;
  bool DoCall() override;
  bool DoTransfer(long consultation) override;
  bool DoHold() override;
  bool DoRetrieve() override;
  bool DoAccept() override;
  bool DoReject() override;
  bool DoDisconnect() override;
  bool DoBlock() override;
  bool DoUnBlock() override;
  bool DoEnableIncomingCalls() override;
  bool DoDisableIncomingCalls() override;
  bool DoIsANISupported(bool* supported) override;
  bool DoIsANIAvailable(bool* ani, bool* callerName) override;
  bool DoGetANI(char* buffer, int size, int* length) override;
  bool DoIsDNISSupported(bool* supported) override;
  bool DoIsDNISAvailable(bool* available) override;
  bool DoGetDNIS(char* buffer, int size, int* length) override;
  bool DoGetCallerName(char* buffer, int size, int* length) override;

  // The line callback given to the library.
  static void LineCallBack(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t p1, uintptr_t p2,
                           uintptr_t p3);
  // Records an outstanding request; the 17th is refused.
  bool AddReply(int32_t requestId, int function);
  int ReplyCount() const { return m_nReplies; }
  HCALL GetCall() const { return m_hCall; }

 private:
  struct Reply {
    int32_t requestId;
    int function;
  };
  // Which field of the call information a getter copies.
  enum class InfoField { CallerId, CalledId, CallerName };

  bool OpenLine();
  void CloseLine();
  bool Drop(int code);
  void DeallocateCall();
  bool OnLineReply(const CTapiEvent& event);
  bool OnCallState(const CTapiEvent& event);
  bool OnDigit(const CTapiEvent& event);
  bool StartDigitMonitor();
  bool FindMedia(CTapiMedia** media);
  bool ReadCallInfo();
  bool FieldSize(InfoField field, uint32_t* size, uint32_t* offset);
  bool CopyField(InfoField field, char* buffer, int size, int* length);

  HLINEAPP m_hLineApp = 0;
  uint32_t m_dwApiVersion = 0;
  HLINE m_hLine = 0;
  HCALL m_hCall = 0;
  bool m_bDropPending = false;
  bool m_bMonitorPending = false;
  alignas(8) unsigned char m_CallInfo[kCallInfoSize] = {};
  Reply m_Replies[kMaxReplies] = {};
  int m_nReplies = 0;
};
