// Closed value sets of the device layer. Every type is a 32-bit signed
// integer; values a table does not list are legal and print as
// "<TYPE>_Unknown<n>" (see enum_names.h). REGID lives in regid.h.
#pragma once
#include <cstdint>

// Gives the device layer one shared vocabulary of plain integers, passed between the device
// manager, factories, monitors and profile access. A resource type with an index names what a
// client asks for, and a technology with an index names what provides it; CDevMgr translates
// between the two pairs. States and sub-states then track an open device. Numbers follow a
// separate scheme per type, so a cast from one type to another compiles but changes the meaning.
// In most types zero is the undefined value, with LISTENTYPE and SPVRRESULTTYPE as the exceptions.
enum RESTYPE : int32_t {
  RESTYPE_Undefined = 0,
  RESTYPE_Trunk = 1,
  RESTYPE_Media = 2,
  RESTYPE_Fax = 3,
  RESTYPE_VR = 4,
  RESTYPE_TTS = 5,
  RESTYPE_Conf = 6,
};

// The thousands group technologies (1 trunk, 2 media, 3 fax, 5 conference,
// 6 text-to-speech, 7 recogniser); the group is not the RESTYPE.
enum TECHTYPE : int32_t {
  // Dividing by 1000 gives the group, which matches RESTYPE for trunk, media and fax but not
  // beyond: 5001 gives 5, which is RESTYPE_TTS, while conference is RESTYPE_Conf, 6. Use
  // CDevMgr::TechToRes for the mapping. The list has 28 technologies besides Undefined and the
  // registration table 26 rows, so being listed here does not mean SetDevClass accepts a
  // technology.
  TECHTYPE_Undefined = 0,
  TECHTYPE_SimTrunk = 1001,
  TECHTYPE_R4AgTrunk = 1002,
  TECHTYPE_R4GcTrunk = 1003,
  TECHTYPE_TapiTrunk = 1004,
  TECHTYPE_R4MsTrunk = 1006,
  TECHTYPE_MntIpTrunk = 1007,
  TECHTYPE_R4HizTrunk = 1009,
  TECHTYPE_R4SiTrunk = 1010,
  TECHTYPE_SimMedia = 2001,
  TECHTYPE_R4DxMedia = 2002,
  TECHTYPE_WaveMedia = 2004,
  TECHTYPE_TapiMedia = 2006,
  TECHTYPE_R4FxFax = 3001,
  TECHTYPE_R4GrtFax = 3002,
  TECHTYPE_R4MsConf = 5001,
  TECHTYPE_R4DcbConf = 5002,
  TECHTYPE_R4CnfConf = 5005,
  TECHTYPE_SapiTTS = 6004,
  TECHTYPE_Sapi5TTS = 6005,
  TECHTYPE_NuTTS = 6006,
  TECHTYPE_LHTTS = 6010,
  TECHTYPE_SWVR = 7001,
  TECHTYPE_NuVR = 7002,
  TECHTYPE_SapiVR = 7003,
  TECHTYPE_SPVR = 7004,
  TECHTYPE_Sapi5VR = 7005,
  TECHTYPE_Nu8VR = 7006,
  TECHTYPE_OsrVR = 7007,
};

// Values below 100 are common to all kinds of device; each later block of 100 belongs to one kind.
// The block digit matches neither RESTYPE nor the TECHTYPE group throughout: recogniser states
// start at 500, yet RESTYPE_VR is 4 and recogniser technologies start at 7001. Gaps such as 6, 108
// and 111 are unlisted and print like DEVSTATE_Unknown6.
enum DEVSTATE : int32_t {
  DEVSTATE_Undefined = 0,
  DEVSTATE_ANY = 1,
  DEVSTATE_Opening = 2,
  DEVSTATE_Idle = 3,
  DEVSTATE_Aborting = 4,
  DEVSTATE_Resetting = 5,
  DEVSTATE_NetworkDown = 7,
  DEVSTATE_Closing = 8,
  // Reaching this state hands the device to CDevMgr::DevCloseCallBack, which gives the resource
  // back and deletes the object, so a CDev pointer must not be used afterwards.
  DEVSTATE_Closed = 9,
  DEVSTATE_GoingAvailable = 10,
  DEVSTATE_GoingUnavailable = 11,
  DEVSTATE_Unavailable = 12,
  // trunk
  DEVSTATE_Blocked = 100,
  DEVSTATE_Blocking = 101,
  DEVSTATE_UnBlocking = 102,
  DEVSTATE_Calling = 103,
  DEVSTATE_InboundRinging = 104,
  DEVSTATE_Accepting = 105,
  DEVSTATE_Rejecting = 106,
  DEVSTATE_Connected = 107,
  DEVSTATE_RemoteDisconnected = 109,
  DEVSTATE_Disconnecting = 110,
  DEVSTATE_NoConnect = 112,
  DEVSTATE_Transferring = 113,
  DEVSTATE_Holding = 114,
  DEVSTATE_Retrieving = 115,
  // media
  DEVSTATE_Playing = 200,
  DEVSTATE_PlayingDigits = 201,
  DEVSTATE_Recording = 202,
  DEVSTATE_GettingDigits = 203,
  DEVSTATE_Dialing = 204,
  // fax
  DEVSTATE_Sending = 300,
  DEVSTATE_Receiving = 301,
  DEVSTATE_Polling = 302,
  DEVSTATE_Polled = 303,
  // conference
  DEVSTATE_ConfReady = 400,
  DEVSTATE_UpdatingConf = 401,
  // recogniser
  DEVSTATE_Recognizing = 500,
  DEVSTATE_SessionStarting = 501,
  DEVSTATE_SessionEnding = 502,
  // text-to-speech
  DEVSTATE_Speaking = 600,
  DEVSTATE_SettingPersonality = 601,
};

// A technology's step inside a device state; one block of 100 per technology.
enum DEVSUBSTATE : int32_t {
  // Distinct from DEVSUBSTATE_None, 1000: a zeroed variable does not compare equal to None. The
  // parsing table in enum_names.h leaves this type out, so its names can be printed but not looked
  // up there.
  DEVSUBSTATE_Undefined = 0,
  DEVSUBSTATE_None = 1000,
  // Only the first name of a block carries a number and the rest count up from it, so
  // R4AgTrunkGlare is 1105. Inserting a name in the middle shifts every later one in the block;
  // append at the end to keep existing values.
  DEVSUBSTATE_R4AgTrunkCallingGoingOffHook = 1100,
  DEVSUBSTATE_R4AgTrunkCallingOpeningMedia,
  DEVSUBSTATE_R4AgTrunkCallingDialing,
  DEVSUBSTATE_R4AgTrunkOpeningGoingOnHook,
  DEVSUBSTATE_R4AgTrunkResettingGoingOnHook,
  DEVSUBSTATE_R4AgTrunkGlare,
  DEVSUBSTATE_DxxResettingDialing = 1200,
  DEVSUBSTATE_DxxCadenceTimerOn,
  DEVSUBSTATE_TrunkResettingMedia = 1300,
  DEVSUBSTATE_ConfMgrOpeningDevices = 1500,
  DEVSUBSTATE_ConfMgrListeningDevices,
  DEVSUBSTATE_ConfMgrUnlisteningDevices,
  DEVSUBSTATE_ConfMgrComplete,
  DEVSUBSTATE_ConfMgrClosingDevices,
  DEVSUBSTATE_R4GcTrunkFailPending = 1600,
  DEVSUBSTATE_R4GcWaitingDNIS,
  DEVSUBSTATE_R4GcInSetBilling,
  DEVSUBSTATE_R4GcInAcceptCall,
  DEVSUBSTATE_R4GcInMediaDialCPA,
  DEVSUBSTATE_R4GcCPAAbortingDisconnect,
  DEVSUBSTATE_R4GcCPAAbortingOnStatusEvent,
  DEVSUBSTATE_R4GcInWaitMakeCallEvent,
  DEVSUBSTATE_R4GcRemoteDisconnectWhileRinging,
  DEVSUBSTATE_R4GcRemoteDisconnectWhileAccepting,
  DEVSUBSTATE_R4GcProcessingIncomingCall,
  DEVSUBSTATE_R4GcExtensionInProgress,
  DEVSUBSTATE_R4GcInHoldCall,
  DEVSUBSTATE_R4GcInRetrieveCall,
  DEVSUBSTATE_R4GcConvenienceExtensionInProgress,
  DEVSUBSTATE_R4GcWaitingMakeCallPreDelay,
  DEVSUBSTATE_R4GcReqServiceInProgress,
  DEVSUBSTATE_R4GcWaitingTransferPreDelay,
  DEVSUBSTATE_R4HizConnectPending = 2100,
  DEVSUBSTATE_R4HizSetupPending,
  DEVSUBSTATE_R4SiSetLocalAudioRoute = 2300,
  DEVSUBSTATE_R4SiGetKeyEvent,
  // Takes 2302 by position although its name lacks the R4Si prefix; moving it out would renumber
  // the names after it.
  DEVSUBSTATE_ScBusListenSlot,
  DEVSUBSTATE_R4SiGetLocalAudioRoute,
  DEVSUBSTATE_R4SiSetParm,
  DEVSUBSTATE_R4SiSendAlert,
  DEVSUBSTATE_R4SiSetVolume,
  DEVSUBSTATE_R4SiGetVolume,
  DEVSUBSTATE_R4SiSetSensitivity,
  DEVSUBSTATE_R4SiGetSensitivity,
  DEVSUBSTATE_R4SiGetKeyState,
  DEVSUBSTATE_R4SiSetIndicator,
  DEVSUBSTATE_R4SiGetIndicatorState,
  DEVSUBSTATE_R4SiDisplayClear,
  DEVSUBSTATE_R4SiSetDisplayActivePage,
  DEVSUBSTATE_R4SiSetDisplayText,
  DEVSUBSTATE_R4SiGetDisplayText,
  DEVSUBSTATE_R4SiSetCallTimer,
  DEVSUBSTATE_R4SiSetCallerId,
  DEVSUBSTATE_R4SiSetSoftKeyText,
  DEVSUBSTATE_R4SiGetSoftKeyText,
  DEVSUBSTATE_R4SiGetDisplayCursorPosCurrentRow,
  DEVSUBSTATE_R4SiGetIndicatorColor,
  DEVSUBSTATE_R4SiGetDisplayCursorPosCurrentCol,
};

// Values 11, 12, 15, 16, 18, 21 and 22 are unlisted, so the numbers cannot serve as a dense array
// index without allowing for holes.
enum COMMAND : int32_t {
  COMMAND_Undefined = 0,
  COMMAND_NONE = 1,
  COMMAND_Abort = 2,
  COMMAND_Accept = 3,
  COMMAND_Block = 4,
  COMMAND_Call = 5,
  COMMAND_Close = 6,
  COMMAND_Dial = 7,
  COMMAND_Disconnect = 8,
  COMMAND_GetDigits = 9,
  COMMAND_Open = 10,
  COMMAND_Play = 13,
  COMMAND_PlayDigits = 14,
  COMMAND_Record = 17,
  COMMAND_Reject = 19,
  COMMAND_Reset = 20,
  COMMAND_UnBlock = 23,
  COMMAND_Send = 24,
  COMMAND_Receive = 25,
  COMMAND_CreateConf = 26,
  COMMAND_DestroyConf = 27,
  COMMAND_AddParty = 28,
  COMMAND_RemoveParty = 29,
  COMMAND_RemoveAllParties = 30,
  COMMAND_SetPartyParams = 31,
  COMMAND_Recognize = 32,
  COMMAND_Transfer = 33,
  COMMAND_Speak = 34,
  COMMAND_SetPersonality = 35,
  COMMAND_Hold = 36,
  COMMAND_Retrieve = 37,
  COMMAND_GoAvailable = 38,
  COMMAND_GoUnavailable = 39,
  COMMAND_StartSession = 40,
  COMMAND_EndSession = 41,
};

enum CODING : int32_t {
  CODING_Undefined = 0,
  // A listed value that prints as CODING_Unknown with no number, whereas an unlisted 14 prints as
  // CODING_Unknown14.
  CODING_Unknown = 1,
  CODING_ADPCM = 2,
  CODING_Linear = 3,
  CODING_Mulaw = 4,
  CODING_Alaw = 5,
  CODING_G726 = 6,
  CODING_ASCII = 7,
  CODING_Unicode = 8,
  CODING_Group3Fax = 9,
  CODING_TrueSpeech = 10,
  CODING_G721 = 11,
  CODING_IMA_ADPCM = 12,
  CODING_GSM_610 = 13,
};

enum FILETYPE : int32_t {
  FILETYPE_Undefined = 0,
  FILETYPE_Raw = 1,
  FILETYPE_Wave = 3,
  FILETYPE_TIFF = 4,
  FILETYPE_IPF = 5,
};

// Kind of CDevMonitor::OnNotify.
enum NOTIFYTYPE : int32_t {
  NOTIFYTYPE_Undefined = 0,
  NOTIFYTYPE_Tone = 1,
  NOTIFYTYPE_Word = 2,
  NOTIFYTYPE_RemoteDisconnect = 3,
};

// Type of a profile value.
enum REGTYPE : int32_t {
  // Int and Bool are numbered the other way round in DATATYPE, where Bool is 1 and Int is 2.
  // Convert by name, since a cast would swap the two.
  REGTYPE_Undefined = 0,
  REGTYPE_Int = 1,
  REGTYPE_Bool = 2,
  REGTYPE_Str = 3,
};

enum TONETYPE : int32_t {
  TONETYPE_Undefined = 0,
  TONETYPE_SingleContinuous = 1,
  TONETYPE_SingleCadence = 2,
  TONETYPE_DualContinuous = 3,
  TONETYPE_DualCadence = 4,
};

// Type of a device parameter.
enum DATATYPE : int32_t {
  DATATYPE_Undefined = 0,
  DATATYPE_Bool = 1,
  DATATYPE_Int = 2,
  DATATYPE_Str = 3,
  DATATYPE_Bin = 4,
};

enum LISTENTYPE : int32_t {
  // This type has no Undefined, so a zeroed variable already means None; in LISTENBUSTYPE zero is
  // Undefined and None is 1.
  LISTENTYPE_None = 0,
  LISTENTYPE_Free = 1,
  LISTENTYPE_Fixed = 2,
};

enum LISTENBUSTYPE : int32_t {
  LISTENBUSTYPE_Undefined = 0,
  LISTENBUSTYPE_None = 1,
  LISTENBUSTYPE_SC = 2,
};

// Command sent from one device to another.
enum DEVCMD : int32_t {
  DEVCMD_Undefined = 0,
  DEVCMD_UnListen = 1,
};

// DevLink::MulticastKind delivers this beside a separate isMulticast flag, and its false result
// means the kind could not be read, not that the event is no multicast.
enum MULTICAST : int32_t {
  MULTICAST_Undefined = 0,
  MULTICAST_Generic = 1,
  MULTICAST_ResourceAvailable = 2,
  MULTICAST_ResourceUnavailable = 3,
};

enum SPVRRESULTTYPE : int32_t {
  // Undefined is -1 because 0 is taken by Integer; a zeroed variable therefore reads as an integer
  // result and has to be set to Undefined explicitly.
  SPVRRESULTTYPE_Undefined = -1,
  SPVRRESULTTYPE_Integer = 0,
  SPVRRESULTTYPE_Boolean = 1,
  SPVRRESULTTYPE_Float = 2,
  SPVRRESULTTYPE_String = 3,
  SPVRRESULTTYPE_Date = 4,
};

// Unit of a stream position or length.
enum UNITS : int32_t {
  UNITS_Undefined = 0,
  UNITS_Tenths = 1,
  UNITS_Bytes = 2,
  UNITS_Pages = 3,
};

// Language of the prompt builder.
enum LANG : int32_t {
  // LANG names are in the parsing table, but enum_names.h declares no printing function for them.
  LANG_Undefined = 0,
  LANG_English = 1,
  LANG_Spanish = 2,
  LANG_Danish = 3,
  LANG_Mandarin = 4,
  LANG_Cantonese = 5,
  LANG_Japanese = 6,
  LANG_User = 100,
};
