// CR4GrtFax: one channel of a GammaLink fax board. A send or receive fills
// the library's fax queue record and submits it; the library then works
// alone, and the device polls the channel's events every 500 ms until the
// call termination ends the operation. Files go to the library by name, so
// the channel's stream handle does nothing. Errors are reported under
// "R4GrtFax", those of the parameters under "R4GrtFaxGS".
#pragma once
#include "vendor/gammafax.h"
#include "velim/faxdev.h"
#include "velim/streamhandle.h"

class CR4GrtEvent;

class CR4GrtFax : public CFaxDev {
 public:
  static constexpr int kIdSize = 22;
  static constexpr int kPhoneSize = 66;

  CR4GrtFax();
  ~CR4GrtFax() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_R4GrtFax; }
  static RESTYPE GetClassResType() { return RESTYPE_Fax; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  TECHTYPE GetTechType() override { return TECHTYPE_R4GrtFax; }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool OnTechTimer(int timer) override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* needed) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;

  bool DoSend() override;
  bool DoReceive() override;
  bool IsPollingSupported(bool* supported) override;
  bool DoEnableHeader() override;
  bool DoDisableHeader() override;
  bool DoSetHeaderText(const char* text) override;
  bool DoSetLocalId(const char* id) override;
  bool DoGetRemoteId(char* buffer, int size, int* length) override;
  bool DoGetPageCount(int* count) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** factory) override;

  // For the tests: the queue record of the last send or receive.
  const GFQRECORD& Record() const { return m_record; }

 private:
  void CloseChannel();
  bool Submit(int16_t operation);
  bool FileName(bool send, char** name);
  bool PollEvents();
  bool OnCallTermination(GRT_EVENT& event);
  bool CheckNoIndex(REGID id, int count, int badCountCode, int unknownCode, bool known);

  int m_channel = 0;
  bool m_open = false;
  int m_pages = 0;
  char m_remoteId[kIdSize] = {};
  char m_localId[kIdSize] = {};
  char m_headerText[kIdSize] = {};
  char m_phoneNumber[kPhoneSize] = {};
  int m_retryCount = 3;
  int m_retryDelay = 30;
  int m_retryStrategy = 1;
  int m_lastError = 0;
  bool m_standAlone = false;
  bool m_headerOn = false;
  bool m_useFileList = false;
  int m_cdTimeout = 30;
  GFQRECORD m_record{};
};

// The channel's stream handle: the library opens the files itself.
class CR4GrtStreamHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override { return true; }
  bool Close() override { return true; }
};
