// CR4FxFax: the fax resource of one voice channel (its name, "dxxxB1C1",
// from the profile) as a fax device. Sends and receives start the fax
// library's functions asynchronously; the completion and error events reach
// the owner thread through the event pump and end the commands there.
// Errors are reported under the source "R4FxFax", those of the parameters
// under "R4FxFaxGs".
//
// ASCII pages are rendered by the fax library from the page layout every
// ASCII transfer entry points to; the font descriptions are kept and handed
// to the library by address, as this platform has no font objects.
#pragma once
#include <array>
#include <cstdint>

#include "srldev.h"
#include "vendor/fax.h"
#include "velim/faxdev.h"

class CSrlEvent;

class CR4FxFax : public CFaxDev {
 public:
  static constexpr int kMaxTransferEntries = 32;
  static constexpr int kNameSize = 32;

  // The layout the fax library applies to ASCII text pages.
  struct AsciiLayout {
    uint16_t pageLength, pagePad, topMargin, botMargin, leftMargin, rightMargin, lineSpace, font, tabStops;
    uint8_t units, flags;
  };
  // A font the fax library draws ASCII pages with.
  struct FontDescription {
    int32_t height, width, escapement, orientation, weight;
    uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
    char faceName[32];
  };

  CR4FxFax();
  ~CR4FxFax() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_R4FxFax; }
  static RESTYPE GetClassResType() { return RESTYPE_Fax; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  TECHTYPE GetTechType() override { return TECHTYPE_R4FxFax; }
  bool GetSrlHandleForDevConnect(long* handle) override;
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* needed) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;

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

  // For the tests: the table of the last send and the present settings.
  const std::array<DF_IOTT, kMaxTransferEntries>& TransferTable() const { return m_iott; }
  const AsciiLayout& Layout() const { return m_layout; }
  const FontDescription& Font(int n) const { return n == 0 ? m_font0 : m_font3; }
  bool IsDisabled() const { return m_disabled; }
  int Handle() const { return m_handle; }

 private:
  void Initialise();
  bool ReadChannelName(int code, const char* source);
  bool AttachHandle();
  void CloseHandle();
  // ATFX_STATE: false after the report; *busy unless the resource is idle.
  bool CheckBusy(bool* busy, bool report);
  bool Disabled(int code, const char* source = "R4FxFax");
  bool Idle(int line);
  bool OnSrl(const CSrlEvent& event);
  bool EndFontLoad(bool ok);
  bool BuildTransferTable();
  bool FillEntry(DF_IOTT& e, CStream& member, CStreamHandle* handle, bool last, bool polling, bool hiRes);
  bool InitFaxState();
  // The header attribute word.
  bool ReadHeaderWord(int32_t* word, int code, const char* source = "R4FxFax");
  bool WriteHeaderWord(int32_t word, int code, const char* source = "R4FxFax");

  // Parameters.
  bool CheckIndexCount(REGID id, int count, int badCountCode, int unknownCode, bool known);
  bool SetFontField(REGID id, int value);
  bool LoadFontFile(const char* name);
  bool SetUserHeader2(const char* text);
  bool CreateFont(int font, const char* face);
  bool SwitchDevice(bool enable);
  bool GetParmInt(int id, int* value);
  bool GetParmStr(int id, char* buffer, int size, int* needed);

  static void OnSrlEvent(void* user, const CSrlEvent& event);

  CR4SrlDev m_srl;
  int m_handle = -1;
  std::array<DF_IOTT, kMaxTransferEntries> m_iott{};
  AsciiLayout m_layout{};
  bool m_fontLoadPending = false;
  int m_fontFileHandle = -1;
  bool m_disabled = false;
  FontDescription m_font0{};
  FontDescription m_font3{};
  int32_t m_lastEventType = 0;
  char m_name[kNameSize] = {};
};
