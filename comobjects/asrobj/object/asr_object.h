// CAsrObj, the speech recognition object: one recogniser of the device
// layer for a customer's program, on the single-resource base. Its own
// members play a prompt and recognise a reply of a given kind, run
// sessions, switch word spotting and read the recogniser's results.
#pragma once
#include "asrobj.h"

#include "comobject/single_members.h"

#include <functional>
#include <string>
#include <vector>

class CStream;
class CVRDev;

HRESULT AsrObj_CreateInstance(REFIID iid, void** out);

class CAsrObj final : public CSingleResourceListenMembers<IAsrObjDispatch, IID_IAsrObj> {
 public:
  CAsrObj();

  // The object's own members.
  HRESULT DisableWordSpotting() override;
  HRESULT EnableWordSpotting(BSTR szSpottingVocabName) override;
  HRESULT EndSession() override;
  HRESULT GetFieldValue(BSTR szFieldName, LONG iBytes, BSTR* result) override;
  HRESULT GetHypoCount(LONG* result) override;
  HRESULT GetHypoScore(LONG iHypoIndex, LONG* result) override;
  HRESULT GetHypoStr(LONG iHypoIndex, BSTR* result) override;
  HRESULT GetWordCount(LONG iHypoIndex, LONG* result) override;
  HRESULT GetWordID(LONG iHypoIndex, LONG iWordIndex, LONG* result) override;
  HRESULT GetWordScore(LONG iHypoIndex, LONG iWordIndex, LONG* result) override;
  HRESULT GetWordStr(LONG iHypoIndex, LONG iWordIndex, BSTR* result) override;
  HRESULT IsDTMFSupported(VARIANT_BOOL* result) override;
  HRESULT IsWordScoreSupported(VARIANT_BOOL* result) override;
  HRESULT PlayAndRecogAlpha(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogAlphaNum(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogDate(BSTR szFilename, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogDigit(BSTR szFilename, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogDigits(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogGrammar(BSTR szFilename, BSTR szGrammarName, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogInt(BSTR szFilename, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogMoney(BSTR szFilename, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogPhoneNumber(BSTR szFilename, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogTime(BSTR szFilename, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogUser(BSTR szFilename, BSTR szUserType, VARIANT SoundFileType) override;
  HRESULT PlayAndRecogYesNo(BSTR szFilename, VARIANT SoundFileType) override;
  HRESULT RecogForm(BSTR szFormName) override;
  HRESULT StartSession() override;
  HRESULT PlayAndRecogAlphaNumStopTones(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogAlphaStopTones(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogDateStopTones(BSTR szFilename, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogDigitStopTones(BSTR szFilename, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogDigitsStopTones(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogGrammarStopTones(BSTR szFilename, BSTR szGrammarName, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogIntStopTones(BSTR szFilename, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogMoneyStopTones(BSTR szFilename, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogPhoneNumberStopTones(BSTR szFilename, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogTimeStopTones(BSTR szFilename, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogUserStopTones(BSTR szFilename, BSTR szUserType, VARIANT SoundFileType, VARIANT StopTones) override;
  HRESULT PlayAndRecogYesNoStopTones(BSTR szFilename, VARIANT SoundFileType, VARIANT StopTones) override;

 private:
  ~CAsrObj() override;

  int ModuleRunModeInit() override;
  int RunModeInit() override;
  int DesignModeInit() override;

  CVRDev* Recogniser();

  // The play-and-recognise family: the prompt opened with the override of
  // the sound file type, the recogniser's command, start-and-wait.
  using RecogCall = std::function<bool(CVRDev&, const CStream* prompt, const char* stopTones)>;
  struct RecogRequest {
    const char* name;
    BSTR fileName;
    std::vector<TraceArg> own;   // the member's own arguments, traced after the file name
    const VARIANT& soundFileType;
    const VARIANT* stopTones;    // null for the members without stop tones
    bool alwaysOpen;             // the User members open even an empty name
  };
  HRESULT Recognise(const RecogRequest& request, const RecogCall& call);
  // Null with the error set when the prompt cannot be opened.
  CStream* OpenPromptStream(BSTR fileName, const std::string& overrides);
  std::string SoundFileTypeToFormat(long type);

  // Members that only ask the recogniser.
  HRESULT Command(const char* name, std::initializer_list<TraceArg> args, bool asyncChecked,
                  const std::function<bool(CVRDev&)>& call);
  HRESULT Query(const char* name, std::initializer_list<TraceArg> args, const std::function<bool(CVRDev&, long*)>& call,
                LONG* result);
  HRESULT TextQuery(const char* name, std::initializer_list<TraceArg> args, int bytes,
                    const std::function<bool(CVRDev&, char*, int, int*)>& call, BSTR* result);
  HRESULT Support(const char* name, bool (CVRDev::*query)(bool*), VARIANT_BOOL* result);
};
