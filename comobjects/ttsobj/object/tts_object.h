// CTtsObj, the text-to-speech object: one text-to-speech resource of the
// device layer for a customer's program, on the single-resource base. Its
// own members choose the voice, set speed and volume and speak a text or a
// file.
#pragma once
#include "ttsobj.h"

#include "comobject/single_members.h"

#include <functional>
#include <string>

class CStream;
class CTTSDev;

HRESULT TtsObj_CreateInstance(REFIID iid, void** out);

class CTtsObj final : public CSingleResourceListenMembers<ITtsObjDispatch, IID_ITtsObj> {
 public:
  CTtsObj();

  // The object's own members.
  HRESULT GetDuration(LONG* result) override;
  HRESULT GetSpeed(LONG* result) override;
  HRESULT GetVolume(LONG* result) override;
  HRESULT SetPersonality(BSTR szPersonality) override;
  HRESULT SetSpeed(LONG iSpeed) override;
  HRESULT SetVolume(LONG iVolume) override;
  HRESULT SpeakFile(BSTR szFileName, VARIANT iOffset, VARIANT szStopTones) override;
  HRESULT SpeakString(BSTR szString, VARIANT iOffset, VARIANT szStopTones) override;

 private:
  ~CTtsObj() override;

  int ModuleRunModeInit() override;
  int RunModeInit() override;
  int DesignModeInit() override;

  CTTSDev* Speaker();

  // Speaks an opened stream from 'startByte' on; the stream is released
  // whatever happens.
  void SpeakStream(CStream* stream, long startByte, const std::string& stopTones);
  // The optional iOffset and szStopTones; false with CSE_OPTTYPE set.
  bool SpeakOptions(const VARIANT& iOffset, const VARIANT& szStopTones, long* offset, std::string* stopTones);
  HRESULT Setting(const char* name, std::initializer_list<TraceArg> args, const std::function<bool(CTTSDev&)>& call);
  HRESULT Reading(const char* name, const std::function<bool(CTTSDev&, long*)>& call, LONG* result);
};
