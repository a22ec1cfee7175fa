// The parsing table of enumeration names (see enum_names.h).
#include "velim/enum_names.h"

// The # operator takes the argument before macro expansion, so the text is the enumerator's own
// spelling while the second member is its value. Both come from one word and cannot drift apart,
// but renaming an enumerator changes the text that is printed and the text that the parsers
// accept.
#define ROW(x) {#x, x}

// Rows of one type must stand together, because EnumValsOf takes a single unbroken run by its
// "<type>_" prefix; the order of the types among themselves does not matter. Within a type that is
// turned into names, rows must ascend by value, because NameOf bisects them. Where two rows share
// a value, the earlier one supplies the name, so a preferred name goes before its alias. The REGID
// rows come from regid_list.h through the two macros, and the same rules apply to the order of
// that list.
const EnumVal EnumVals[] = {
    // TECHTYPE
    ROW(TECHTYPE_Undefined), ROW(TECHTYPE_SimTrunk), ROW(TECHTYPE_R4AgTrunk),
    ROW(TECHTYPE_R4GcTrunk), ROW(TECHTYPE_TapiTrunk), ROW(TECHTYPE_R4MsTrunk),
    ROW(TECHTYPE_MntIpTrunk), ROW(TECHTYPE_R4HizTrunk), ROW(TECHTYPE_R4SiTrunk),
    ROW(TECHTYPE_SimMedia), ROW(TECHTYPE_R4DxMedia), ROW(TECHTYPE_WaveMedia),
    ROW(TECHTYPE_TapiMedia), ROW(TECHTYPE_R4FxFax), ROW(TECHTYPE_R4GrtFax),
    ROW(TECHTYPE_R4MsConf), ROW(TECHTYPE_R4DcbConf), ROW(TECHTYPE_R4CnfConf),
    ROW(TECHTYPE_SapiTTS), ROW(TECHTYPE_Sapi5TTS), ROW(TECHTYPE_NuTTS), ROW(TECHTYPE_LHTTS),
    ROW(TECHTYPE_SWVR), ROW(TECHTYPE_NuVR), ROW(TECHTYPE_SapiVR), ROW(TECHTYPE_SPVR),
    ROW(TECHTYPE_Sapi5VR), ROW(TECHTYPE_Nu8VR), ROW(TECHTYPE_OsrVR),
    // REGID
#define REGID_ROW(name, value) ROW(REGID_##name),
#define REGID_ALIAS(name, value) {"REGID_" #name, value},
#include "velim/regid_list.h"
#undef REGID_ROW
    // REGTYPE
    ROW(REGTYPE_Undefined), ROW(REGTYPE_Int), ROW(REGTYPE_Bool), ROW(REGTYPE_Str),
    // RESTYPE
    ROW(RESTYPE_Undefined), ROW(RESTYPE_Trunk), ROW(RESTYPE_Media), ROW(RESTYPE_Fax),
    ROW(RESTYPE_VR), ROW(RESTYPE_TTS), ROW(RESTYPE_Conf),
    // DEVSTATE
    ROW(DEVSTATE_Undefined), ROW(DEVSTATE_ANY), ROW(DEVSTATE_Opening), ROW(DEVSTATE_Idle),
    ROW(DEVSTATE_Aborting), ROW(DEVSTATE_Resetting), ROW(DEVSTATE_NetworkDown),
    ROW(DEVSTATE_Closing), ROW(DEVSTATE_Closed), ROW(DEVSTATE_GoingAvailable),
    ROW(DEVSTATE_GoingUnavailable), ROW(DEVSTATE_Unavailable), ROW(DEVSTATE_Blocked),
    ROW(DEVSTATE_Blocking), ROW(DEVSTATE_UnBlocking), ROW(DEVSTATE_Calling),
    ROW(DEVSTATE_InboundRinging), ROW(DEVSTATE_Accepting), ROW(DEVSTATE_Rejecting),
    ROW(DEVSTATE_Connected), ROW(DEVSTATE_RemoteDisconnected), ROW(DEVSTATE_Disconnecting),
    ROW(DEVSTATE_NoConnect), ROW(DEVSTATE_Transferring), ROW(DEVSTATE_Holding),
    ROW(DEVSTATE_Retrieving), ROW(DEVSTATE_Playing), ROW(DEVSTATE_PlayingDigits),
    ROW(DEVSTATE_Recording), ROW(DEVSTATE_GettingDigits), ROW(DEVSTATE_Dialing),
    ROW(DEVSTATE_Sending), ROW(DEVSTATE_Receiving), ROW(DEVSTATE_Polling), ROW(DEVSTATE_Polled),
    ROW(DEVSTATE_ConfReady), ROW(DEVSTATE_UpdatingConf), ROW(DEVSTATE_Recognizing),
    ROW(DEVSTATE_SessionStarting), ROW(DEVSTATE_SessionEnding), ROW(DEVSTATE_Speaking),
    ROW(DEVSTATE_SettingPersonality),
    // CODING
    ROW(CODING_Undefined), ROW(CODING_Unknown), ROW(CODING_ADPCM), ROW(CODING_Linear),
    ROW(CODING_Mulaw), ROW(CODING_Alaw), ROW(CODING_G726), ROW(CODING_ASCII), ROW(CODING_Unicode),
    ROW(CODING_Group3Fax), ROW(CODING_TrueSpeech), ROW(CODING_G721), ROW(CODING_IMA_ADPCM),
    ROW(CODING_GSM_610),
    // TONETYPE
    ROW(TONETYPE_Undefined), ROW(TONETYPE_SingleContinuous), ROW(TONETYPE_SingleCadence),
    ROW(TONETYPE_DualContinuous), ROW(TONETYPE_DualCadence),
    // LANG
    ROW(LANG_Undefined), ROW(LANG_English), ROW(LANG_Spanish), ROW(LANG_Danish),
    ROW(LANG_Mandarin), ROW(LANG_Cantonese), ROW(LANG_Japanese), ROW(LANG_User),
    // COMMAND
    ROW(COMMAND_Undefined), ROW(COMMAND_NONE), ROW(COMMAND_Abort), ROW(COMMAND_Accept),
    ROW(COMMAND_Block), ROW(COMMAND_Call), ROW(COMMAND_Close), ROW(COMMAND_Dial),
    ROW(COMMAND_Disconnect), ROW(COMMAND_GetDigits), ROW(COMMAND_Open), ROW(COMMAND_Play),
    ROW(COMMAND_PlayDigits), ROW(COMMAND_Record), ROW(COMMAND_Reject), ROW(COMMAND_Reset),
    ROW(COMMAND_UnBlock), ROW(COMMAND_Send), ROW(COMMAND_Receive), ROW(COMMAND_CreateConf),
    ROW(COMMAND_DestroyConf), ROW(COMMAND_AddParty), ROW(COMMAND_RemoveParty),
    ROW(COMMAND_RemoveAllParties), ROW(COMMAND_SetPartyParams), ROW(COMMAND_Recognize),
    ROW(COMMAND_Transfer), ROW(COMMAND_Speak), ROW(COMMAND_SetPersonality), ROW(COMMAND_Hold),
    ROW(COMMAND_Retrieve), ROW(COMMAND_GoAvailable), ROW(COMMAND_GoUnavailable),
    ROW(COMMAND_StartSession), ROW(COMMAND_EndSession),
    // FILETYPE
    ROW(FILETYPE_Undefined), ROW(FILETYPE_Raw), ROW(FILETYPE_Wave), ROW(FILETYPE_TIFF),
    ROW(FILETYPE_IPF),
    // UNITS
    ROW(UNITS_Undefined), ROW(UNITS_Tenths), ROW(UNITS_Bytes), ROW(UNITS_Pages),
    // LISTENTYPE
    ROW(LISTENTYPE_None), ROW(LISTENTYPE_Free), ROW(LISTENTYPE_Fixed),
    // LISTENBUSTYPE
    ROW(LISTENBUSTYPE_Undefined), ROW(LISTENBUSTYPE_None), ROW(LISTENBUSTYPE_SC),
    // SPVRRESULTTYPE
    ROW(SPVRRESULTTYPE_Undefined), ROW(SPVRRESULTTYPE_Integer), ROW(SPVRRESULTTYPE_Boolean),
    ROW(SPVRRESULTTYPE_Float), ROW(SPVRRESULTTYPE_String), ROW(SPVRRESULTTYPE_Date),
    // DATATYPE
    ROW(DATATYPE_Undefined), ROW(DATATYPE_Bool), ROW(DATATYPE_Int), ROW(DATATYPE_Str),
    ROW(DATATYPE_Bin),
};

// Counted from the array itself, so rows added above or in regid_list.h are included without a
// number to maintain. EnumValsOf uses it to find the end of the table, the point where its search
// for a type stops.
const size_t EnumValsCount = sizeof(EnumVals) / sizeof(EnumVals[0]);
