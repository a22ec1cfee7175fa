// CR4DcbConf: a conference on a DCB conferencing DSP ("dcbB1D1"). The
// conference base runs every command; this class supplies the board calls,
// shares one DSP handle among the conference devices naming the same DSP,
// keeps the digits the conference's members send (each with the member that
// sent it) and offers the DCB parameters. Errors are reported under the
// source "R4DcbConf", those of the parameters under "R4DcbConfGS".
#pragma once
#include "confboard.h"

class CSrlEvent;

class CR4DcbConf : public CR4XxConf {
 public:
  static constexpr int kMaxDigits = 32;
  static constexpr unsigned char kDigitTimer = 0;

  CR4DcbConf() = default;
  ~CR4DcbConf() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_R4DcbConf; }
  static RESTYPE GetClassResType() { return RESTYPE_Conf; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  TECHTYPE GetTechType() override { return TECHTYPE_R4DcbConf; }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override { return GetClassRouterInfoFactory(factory); }
  bool DoEventNotify(const CEvent& event) override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* needed) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool OnTechTimer(int timer) override;

  bool OpenConfBoard(const char* name, int* handle) override;
  bool CloseConfBoard(int handle) override;
  bool DoEstablishConf(int handle, CONF_PARTY_DESC* party, int count, int attr, int* confId) override;
  bool DoDeleteConf(int handle, int confId) override;
  bool DoAddToConf(int handle, int confId, CONF_PARTY_DESC* party) override;
  bool DoRemoveFromConf(int handle, int confId, CONF_PARTY_DESC* party) override;
  bool DoSetPartyAttributes(int handle, int confId, CONF_PARTY_DESC* party) override;

  static long DcbSrlHandler();
  // How many conference devices use the DSP handle (0: none).
  static int BoardUsers(int handle);

 private:
  bool OnDigitEvent(const unsigned char* data);
  bool AppendDigits(const char* digits, TECHTYPE tech, int index);
  bool EndDigitWait();
  static bool AbortDigitWait(CDev* dev);
  bool StartDigitWait(int seconds);
  bool ExtractDigit(char* buffer, int size, int* needed);
  bool WhoIsTalking(char* buffer, int size, int* needed);
  bool SetPartyAttr(int party, int bits);
  bool SetSlotAttr(int slot, int bits);
  bool BoardParam(int param, void* value, bool set, int code);
  bool EnableDigitDetection(int mask);
  bool CheckIndexCount(REGID id, int count, int wanted, int badCountCode, int unknownCode, bool known);

  char m_digits[kMaxDigits + 1] = {};
  TECHTYPE m_digitTech[kMaxDigits] = {};
  int m_digitIndex[kMaxDigits] = {};
  bool m_overflow = false;
  bool m_waiting = false;
  int m_handle = -1;
};
