// Base of every fax channel (RESTYPE_Fax): sending a fax from a stream,
// receiving one into a stream, polling in both directions, the page header,
// the local and remote station ids and the page count. The technology reads
// and writes the stream through a stream handle of its own.
#pragma once
#include "velim/dev.h"
#include "velim/streamer.h"

class CFaxDev : public CDev {
 public:
  enum FAXRECEIVEMODE {
    FAXRECEIVEMODE_Normal = 1,
    FAXRECEIVEMODE_Alternate = 2,
    FAXRECEIVEMODE_Poll = 3,
  };
  // Side of the running fax call.
  static constexpr int kRoleNone = 1;
  static constexpr int kRoleSendsFirst = 2;
  static constexpr int kRoleReceivesFirst = 3;

  CFaxDev() = default;
  ~CFaxDev() override;

  RESTYPE GetResType() override { return RESTYPE_Fax; }
  bool GetStateTable(const STATETABLEROW** rows, int* count) override;

  virtual bool DoSend() = 0;                                              // 38
  virtual bool DoReceive() = 0;                                           // 39
  virtual bool IsPollingSupported(bool* supported) = 0;                   // 40
  virtual bool DoEnableHeader() = 0;                                      // 41
  virtual bool DoDisableHeader() = 0;                                     // 42
  virtual bool DoSetHeaderText(const char* text) = 0;                     // 43
  virtual bool DoSetLocalId(const char* id) = 0;                          // 44
  virtual bool DoGetRemoteId(char* buffer, int size, int* length) = 0;    // 45
  virtual bool DoGetPageCount(int* count) = 0;                            // 46
  virtual bool GetStreamHandleFactory(CStreamHandleFactory** factory) = 0;  // 47

  bool Send(const CStream& stream, bool poll);
  bool Receive(const CStream& stream, FAXRECEIVEMODE mode);
  bool SetHeaderText(const char* text);
  bool SetLocalId(const char* id);
  bool GetRemoteId(char* buffer, int size, int* length) { return DoGetRemoteId(buffer, size, length); }
  bool GetPageCount(int* count) { return DoGetPageCount(count); }
  bool SetHiTextResolution(bool on) { return m_hiTextResolution = on, true; }
  bool GetHiTextResolution(bool* on) { return *on = m_hiTextResolution, true; }

  // For the technologies.
  bool GetRole(int* role) { return *role = m_role, true; }
  bool GetPolling(bool* polling) { return *polling = m_polling, true; }
  bool GetReceiveMode(FAXRECEIVEMODE* mode) { return *mode = m_receiveMode, true; }
  bool GetStream(CStream** stream) { return m_streamer.GetStream(stream); }
  bool GetStreamHandle(CStreamHandle** handle) { return m_streamer.GetHandle(handle); }

 private:
  bool OnSendReceiveComplete(bool result);
  bool PrepareStream(const CStream& stream, bool forWriting);
  void EndCall();

  CStreamer m_streamer;
  bool m_hiTextResolution = false;
  bool m_polling = false;
  FAXRECEIVEMODE m_receiveMode = FAXRECEIVEMODE_Normal;
  int m_role = kRoleNone;
};
