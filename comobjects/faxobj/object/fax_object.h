// CFaxObj, the fax object: one fax channel of the device layer for a
// customer's program, on the single-resource base. Its own members collect
// the documents of a fax into the send list, send and receive, and read and
// set the channel's fax settings; the others hand over to the base.
#pragma once
#include "documents/send_list.h"
#include "faxobj.h"

#include "comobject/single_members.h"

#include <string>

class CFaxDev;

HRESULT FaxObj_CreateInstance(REFIID iid, void** out);

class CFaxObj final : public CSingleResourceListenMembers<IFaxObjDispatch, IID_IFaxObj> {
 public:
  CFaxObj();

  // Properties.
  HRESULT get_AsyncMode(VARIANT_BOOL* value) override;
  HRESULT put_AsyncMode(VARIANT_BOOL value) override;
  HRESULT get_Log(LOG_LEVEL* value) override;
  HRESULT put_Log(LOG_LEVEL value) override;
  HRESULT get_State(DEV_STATE* value) override;
  HRESULT put_State(DEV_STATE value) override;
  HRESULT get_StateName(BSTR* value) override;
  HRESULT put_StateName(BSTR value) override;
  HRESULT get_Technology(TECH_TYPE* value) override;
  HRESULT put_Technology(TECH_TYPE value) override;
  HRESULT get_TechIndex(LONG* value) override;
  HRESULT put_TechIndex(LONG value) override;

  // The send list.
  HRESULT AddTextFile(BSTR szFilename, VARIANT bBreak, VARIANT iOffset, VARIANT iLength) override;
  HRESULT AddTiffFile(BSTR szFilename, VARIANT bBreak, VARIANT iOffset, VARIANT iLength) override;
  HRESULT AddRawFile(BSTR szFilename, VARIANT bBreak, VARIANT iOffset, VARIANT iLength) override;
  HRESULT ClearFiles() override;

  // Sending, receiving and the channel's fax settings.
  HRESULT Send(VARIANT bPoll, VARIANT bHiRes) override;
  HRESULT Receive(BSTR szFilename, VARIANT iPollMode) override;
  HRESULT GetPageCount(LONG* result) override;
  HRESULT GetRemoteID(BSTR* result) override;
  HRESULT IsPollingRequested(VARIANT_BOOL* result) override;
  HRESULT IsPollingSupported(VARIANT_BOOL* result) override;
  HRESULT SetHeaderText(BSTR szText) override;
  HRESULT SetLocalID(BSTR LocalID) override;
  HRESULT ListenToTrunk(LONG iChannelID) override;
  HRESULT GetInt(LONG iRegId, LONG* result) override;
  HRESULT SetInt(LONG iRegId, LONG iValue) override;
  // The shared Unassign, and the send list goes with the channel.
  HRESULT Unassign() override;

 private:
  ~CFaxObj() override;

  int ModuleRunModeInit() override;
  int RunModeInit() override;
  int DesignModeInit() override;

  CFaxDev* Fax() const;
  HRESULT AddFileMember(const char* name, FaxDocumentKind kind, BSTR fileName, const VARIANT& pageBreak,
                        const VARIANT& offset, const VARIANT& length);
  HRESULT ReadOnlyPut(const char* name);
  // A text setting of the channel after the assigned check.
  HRESULT TextSetting(const char* name, const char* argName, BSTR text, bool (CFaxDev::*set)(const char*));
  FaxSendList sendList_;
  long logProperty_ = LOG_Enabled;
  long stateProperty_ = 0;
  std::string stateNameProperty_;
  long technologyProperty_ = TECH_TYPE_Undefined;
  long techIndexProperty_ = -1;
};
