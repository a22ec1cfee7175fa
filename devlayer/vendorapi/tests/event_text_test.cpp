// Event names and descriptions: every named event type with its name, the
// details the descriptions add, and the device-event trace line.
#include <cstring>

#include "vendor/fax.h"
#include "vendor/voice.h"
#include "vendorapi/events.h"
#include "vendorapi_support.h"

namespace {

using vapitest::Take;

// An event type and the exact name expected for it, blanks at the end included: "CST ", "SetHook "
// and "Error " have one.
struct Named {
  long type;
  const char* name;
};

// Every named type, as the events' documentation lists them.
const Named kEventNames[] = {
    {0x0, "Enum_SiEvInvalid"},
    {0x1, "Enum_SiEvStartSuccess"},
    {0x2, "Enum_SiEvOpenSuccess"},
    {0x3, "Enum_SiEvSetRingerSuccess"},
    {0x4, "Enum_SiEvGetRingerSuccess"},
    {0x5, "Enum_SiEvSendAlertSuccess"},
    {0x6, "Enum_SiEvSetVolumeSuccess"},
    {0x7, "VR Error"},
    {0x8, "Enum_SiEvSetSensitivitySuccess"},
    {0x9, "Enum_SiEvGetSensitivitySuccess"},
    {0xA, "Enum_SiEvSetIndicatorSuccess"},
    {0xB, "Enum_SiEvGetKeyStateSuccess"},
    {0xC, "Enum_SiEvGetSoftKeyTextSuccess"},
    {0xD, "Enum_SiEvSetSoftKeyTextSuccess"},
    {0xE, "Enum_SiEvSetLocalAudioRouteSuccess"},
    {0xF, "Recognition complete"},
    {0x10, "Enum_SiEvDisplayClearSuccess"},
    {0x11, "Adjusting line complete"},
    {0x12, "Enum_SiEvSetDisplayTextSuccess"},
    {0x13, "Enum_SiEvGetDisplayTextSuccess"},
    {0x14, "Enum_SiEvGetDisplayCursorPosSuccess"},
    {0x15, "Enum_SiEvSetCallerIdSuccess"},
    {0x16, "Enum_SiEvSetParmSuccess"},
    {0x17, "Enum_SiEvGetParmSuccess"},
    {0x18, "Enum_SiEvSetStationStateSuccess"},
    {0x19, "Enum_SiEvGetStationStateSuccess"},
    {0x1A, "Enum_SiEvListenSuccess"},
    {0x1B, "Enum_SiEvUnlistenSuccess"},
    {0x1C, "Enum_SiEvSetCallTimerSuccess"},
    {0x1D, "Enum_SiEvGetIndicatorSuccess"},
    {0x1E, "Enum_SiEvEndSuccess"},
    {0x1F, "Enum_SiEvStartFail"},
    {0x20, "Enum_SiEvOpenFail"},
    {0x21, "Enum_SiEvSetRingerFail"},
    {0x22, "Enum_SiEvGetRingerFail"},
    {0x23, "Enum_SiEvSendAlertFail"},
    {0x24, "Enum_SiEvSetVolumeFail"},
    {0x25, "Enum_SiEvGetVolumeFail"},
    {0x26, "Enum_SiEvSetSensitivityFail"},
    {0x27, "Enum_SiEvGetSensitivityFail"},
    {0x28, "Enum_SiEvSetIndicatorFail"},
    {0x29, "Enum_SiEvGetKeyStateFail"},
    {0x2A, "Enum_SiEvGetSoftKeyTextFail"},
    {0x2B, "Enum_SiEvSetSoftKeyTextFail"},
    {0x2C, "Enum_SiEvSetLocalAudioRouteFail"},
    {0x2D, "Enum_SiEvGetLocalAudioRouteFail"},
    {0x2E, "Enum_SiEvDisplayClearFail"},
    {0x2F, "Enum_SiEvSetDisplayActivePageFail"},
    {0x30, "Enum_SiEvSetDisplayTextFail"},
    {0x31, "Enum_SiEvGetDisplayTextFail"},
    {0x32, "Enum_SiEvGetDisplayCursorPosFail"},
    {0x33, "Enum_SiEvSetCallerIdFail"},
    {0x34, "Enum_SiEvSetParmFail"},
    {0x35, "Enum_SiEvGetParmFail"},
    {0x36, "Enum_SiEvSetStationStateFail"},
    {0x37, "Enum_SiEvGetStationStateFail"},
    {0x38, "Enum_SiEvListenFail"},
    {0x39, "Enum_SiEvUnlistenFail"},
    {0x3A, "Enum_SiEvSetCallTimerFail"},
    {0x3B, "Enum_SiEvGetIndicatorFail"},
    {0x3C, "Enum_SiEvEndFail"},
    {0x3D, "Enum_SiEvStartUnsolicited"},
    {0x3E, "Enum_SiEvKeyState"},
    {0x3F, "Enum_SiEvDeviceServiceIn"},
    {0x40, "Enum_SiEvDeviceServiceOut"},
    {0x41, "Enum_SiEvEndUnsolicited"},
    {0x3E8, "Enum_SiEvUser"},
    {0x81, "Play Completed"},
    {0x82, "Record Completed"},
    {0x83, "Get Digits Completed"},
    {0x84, "Dial Completed"},
    {0x85, "Call Progress Completed"},
    {0x86, "CST "},
    {0x87, "SetHook "},
    {0x88, "Wink Completed"},
    {0x89, "Error "},
    {0x8A, "Play Tone Completed"},
    {0x8B, "Get R2MF completed"},
    {0x8C, "Barge-In Triggered"},
    {0xA1, "Send fax complete"},
    {0xA2, "Receive fax complete"},
    {0xA3, "Fax Error"},
    {0xA4, "Phase B"},
    {0xA5, "Phase D"},
    {0xA6, "Font loading complete"},
    {0xE0, "Stream/Record Completed"},
    {0xEE, "Error event for Atomic Funcs"},
    {0x801, "Abnormal condition"},
    {0x802, "Call answered and connected"},
    {0x804, "Call is accepted"},
    {0x805, "xx_DropCall is completed"},
    {0x806, "xx_Restart is completed"},
    {0x807, "Info message received"},
    {0x808, "xx_ReqANI() is completed"},
    {0x809, "xx_SetChanState() is completed"},
    {0x80A, "xx_facilityreq() is completed successfully"},
    {0x80B, "xx_facilityreq() is completed but rejected"},
    {0x80C, "xx_moredigits() is completed"},
    {0x80E, "xx_SetBilling() is completed"},
    {0x80F, "media device successfully attached"},
    {0x810, "failed to attach media device"},
    {0x811, "media device successfully detached"},
    {0x812, "failed to detach media device"},
    {0x813, "Remote end is requesting media channel"},
    {0x814, "Remote end is requesting media streaming stop"},
    {0x815, "Media channel established with peer"},
    {0x816, "Failed to established media channel with peer"},
    {0x817, "Device Opened successfully"},
    {0x818, "Device failed to Open"},
    {0x819, "Tracing Data"},
    {0x821, "Connection request accepted"},
    {0x822, "Destination answered the request"},
    {0x823, "Unexpected error event"},
    {0x824, "Connection request has been made"},
    {0x825, "Time out"},
    {0x826, "Remote disconnected"},
    {0x827, "Call state changed to proceeding"},
    {0x828, "xx_callprogress completed"},
    {0x829, "User to user information event is coming"},
    {0x82A, "Facility request made by CO"},
    {0x82B, "Remote not ready to accept incoming info"},
    {0x82E, "Report D-channel status to the user"},
    {0x830, "User information buffer is not ready"},
    {0x831, "Facility buffer is not ready"},
    {0x832, "Blocked"},
    {0x833, "Unblocked"},
    {0x834, "Message received"},
    {0x835, "Notify message received"},
    {0x836, "Layer 2 message received"},
    {0x837, "Reserved for future use"},
    {0x838, "No free space for incoming layer 2 message"},
    {0x839, "Setup ACK"},
    {0x83A, "End of call status"},
    {0x83B, "CPA: Media detected"},
    {0x840, "Call diverted"},
    {0x841, "Hold request acknowledged by remote equipment"},
    {0x842, "Hold request received from remote equipment"},
    {0x843, "Hold request rejected by remote equipment"},
    {0x844, "Retrieve request acknowledged by remote equipment"},
    {0x845, "Retrieve request received from remote equipment"},
    {0x846, "Retrieve request rejected by remote equipment"},
    {0x847, "NSI message received"},
    {0x848, "Transfer request acknowledged by remote equipment"},
    {0x849, "Transfer request rejected by remote equipment"},
    {0x84A, "Transfer established"},
    {0x84B, "Restart failed"},
    {0x84C, "Action required for North Am. terminal initialization procedure"},
    {0x84E, "Positive acknowledgement of cc_TermRegisterResponse"},
    {0x84F, "Negative acknowledgement of cc_TermRegisterResponse"},
    {0x850, "Termination event for callack"},
    {0x851, "Ready for making consultation call"},
    {0x852, "Transfer completed successfully"},
    {0x853, "Call on hold swapped with active call"},
    {0x854, "Call transferred to consultation call"},
    {0x855, "Channel (listen) connected to SCbus timeslot"},
    {0x856, "Channel (unlisten) disconnected from SCbus timeslot"},
    {0x857, "ISDN NOTIFYNULL message received/GC Incoming call detected"},
    {0x858, "Fatal error has occurred"},
    {0x859, "Call released"},
    {0x85A, "Failed to release call"},
    {0x85B, "NULL (Dummy) CRN Facility IE"},
    {0x85C, "GLOBAL CRN Information IE"},
    {0x85D, "GLOBAL CRN Notify IE"},
    {0x85E, "GLOBAL CRN Facility IE"},
    {0x85F, "DROP Request Acknowledgement message"},
    {0x860, "The call has transitioned to GCST_DialTone state"},
    {0x861, "The call has transitioned to GCST_Dialing state"},
    {0x862, "An alarm occurred"},
    {0x863, "Status of information requested\\received"},
    {0x865, "More information sent to the network"},
    {0x866, "Call acknowledged to indicate that it is now proceeding"},
    {0x867, "No dynamic memory available"},
    {0x868, "Extension event"},
    {0x869, "Termination event for gc_Extension()"},
    {0x86A, "Configuration data successfully retrieved"},
    {0x86B, "Failed to retrieve configuration data"},
    {0x86C, "Configuration data successfully set"},
    {0x86D, "Failed to set configuration data"},
    {0x86E, "Service Request received"},
    {0x870, "Service Response received"},
    {0x871, "Service Response sent"},
    {0x872, "Invoke transfer accepted by the remote party"},
    {0x873, "Invoke transfer rejected by the remote party"},
    {0x874, "Successful completion of invoke transfer"},
    {0x875, "Failure in invoke transfer"},
    {0x876, "Receiving a call transfer request"},
    {0x877, "Successfully accept the transfer request from remote party"},
    {0x878, "Failure to accept the transfer request from remote party"},
    {0x879, "Successfully reject the transfer request from remote party"},
    {0x87A, "Failure to reject the transfer request"},
    {0x87B, "Successful completion of call transfer at the party receiving the request"},
    {0x87C, "Failure to reroute a transferred call"},
    {0x87D, "Successful completion of transfer initiate"},
    {0x87E, "Transfer initiate rejected by the remote party"},
    {0x87F, "Failure in transfer initiate"},
    {0x880, "Receiving a transfer initiate request"},
    {0x881, "Successfully accept the transfer initiate request"},
    {0x882, "Failure to accept the transfer initiate request"},
    {0x883, "Successfully reject the transfer initiate request"},
    {0x884, "Failure to reject the transfer initiate request"},
    {0x885, "Notification of generic time out"},
    {0x8FF, "A facility request is made by CO"},
    {0x2048, "Received a pulse digit"},
    {0x2049, "T1/E1 error condition"},
    {0x204A, "Successful com test"},
    {0x204B, "Response to data test"},
    {0x204C, "Pulse dial complete"},
    {0x204D, "Signalling"},
    {0x204E, "Diagnostic complete"},
    {0x204F, "Wink complete"},
    {0x2050, "Multi-tasking func complete"},
    {0x20F0, "Error condition"},
    {0x3001, "Message received"},
    {0x3002, "Alarm detected"},
    {0x3003, "Error occured"},
    {0x404D, "MSI Ring completed"},
    {0x404E, "MSI Ring unsuccessful"},
    {0x9E01, "Device connected"},
    {0x9E02, "Device failed to connect"},
    {0x9E03, "Device disconnected"},
    {0x9E04, "Device failed to disconnect"},
    {0x9E09, "dev_GetResourceReservationInfo completed successfully"},
    {0x9E0A, "dev_GetResourceReservationInfo failed"},
    {0xC001, "Board opened"},
    {0xC002, "Conference opened"},
    {0xC004, "Party opened"},
    {0xC006, "Party added"},
    {0xC007, "Party removed"},
    {0xC008, "Got attributes"},
    {0xC009, "Attributes set"},
    {0xC00A, "Events enabled"},
    {0xC00B, "Events disabled"},
    {0xC00C, "DTMF control retrieved"},
    {0xC00D, "DTMF control set"},
    {0xC00E, "Active talkers retrieved"},
    {0xC00F, "Party list retrieved"},
    {0xC010, "Device count retrieved"},
    {0xC030, "Conference opened notification event"},
    {0xC031, "Conference closed notification event"},
    {0xC032, "Party added notification event"},
    {0xC033, "Party removed notification event"},
    {0xC034, "DTMF detected notification event"},
    {0xC035, "Active talker notification event"},
    {0xC100, "General error"},
    {0xC101, "Board open failed"},
    {0xC102, "Conference open failed"},
    {0xC104, "Party open failed"},
    {0xC106, "Party added"},
    {0xC107, "Party removed"},
    {0xC108, "Attributes retrieved"},
    {0xC109, "Attributes set"},
    {0xC10A, "Events enabled"},
    {0xC10B, "Events disabled"},
    {0xC10C, "DTMF control retrieved"},
    {0xC10D, "DTMF control set"},
    {0xC10E, "Active talkers retrieved"},
    {0xC10F, "Party list retrieved"},
    {0xC110, "Device count retrieved"},
};

using EventText = vapitest::VendorTest;

// Returns the event's text as a string, so that it can be compared after the local buffer is gone.
// The buffer's size is passed along to bound what is written.
std::string Text(long dev, long type, const void* data) {
  char text[1024];
  GetEventText(dev, type, data, text, sizeof text);
  return text;
}

// Types that carry no detail show their name alone.
bool HasDetail(long type) {
  // These types add detail even when the event data is null, because they ask the library for it.
  // Types such as 0x86, 0x87 or 0x204D take their detail from the event data;
  // EveryNamedTypeAndNoOther passes none, so they show the bare name there and do not belong in
  // this list. A type that starts to query the library must be added.
  static const long kWithDetail[] = {0x07, 0x81, 0x82, 0x83, 0x84, 0x85, 0x89, 0x8A, 0xA1, 0xA2, 0xA3, 0xE0};
  for (long t : kWithDetail)
    if (t == type) return true;
  return false;
}

// Runs the whole table without event data. Device 3 is an arbitrary handle answered by the fake
// library.
TEST_F(EventText, EveryNamedTypeAndNoOther) {
  for (const Named& e : kEventNames) {
    if (HasDetail(e.type)) {
      // The detail depends on what the fake library answers, so only the start of the text is
      // compared: rfind from position 0 gives 0 exactly when the text begins with the name.
      EXPECT_EQ(Text(3, e.type, nullptr).rfind(e.name, 0), 0u) << std::hex << e.type;
    } else {
      // Without detail the text must match completely, so a stray blank or an empty "Data" part
      // would fail.
      EXPECT_EQ(Text(3, e.type, nullptr), e.name) << std::hex << e.type;
    }
  }
  // Numbers next to the named ranges and in gaps inside them: 0x42 follows the last name of the
  // first block, 0x803 lies between 0x802 and 0x804, and 0xC111 follows 0xC110. A lookup that
  // treated a block as unbroken would fail on one of these.
  for (long type : {0x42L, 0x80L, 0x8DL, 0x800L, 0x803L, 0x886L, 0x2047L, 0x3004L, 0x9999L, 0xC003L, 0xC111L})
    EXPECT_EQ(Text(3, type, nullptr), "Unknown Event") << std::hex << type;
}

// Checks the detail that comes from queries to the device: the termination mask for play, record,
// digits, dial and tone, and the call progress result for 0x85.
TEST_F(EventText, TerminationAndCallProgressDetails) {
  struct Case {
    // termmsk, cpterm and cperror are the answers the fake library gives to ATDX_TERMMSK,
    // ATDX_CPTERM and ATDX_CPERROR. The number is printed in hexadecimal, so a cpterm of 18
    // appears as 0x12 and 99 as 0x63. A mask with several bits still gives one reason: 0x41 names
    // the terminating digit. An unnamed bit such as 0x400 leaves the text empty after the blank.
    // Type 0xE0 reports 0x0 although its mask is 0x40, so it does not use that query.
    long type, termmsk, cpterm, cperror;
    const char* text;
  } cases[] = {
      {0x81, 0x40, 0, 0, "Play Completed Data 0x40 Terminating digit"},
      {0x82, 0x0, 0, 0, "Record Completed Data 0x0 Normal Termination"},
      {0x83, 0x41, 0, 0, "Get Digits Completed Data 0x41 Terminating digit"},
      {0x83, 0x3, 0, 0, "Get Digits Completed Data 0x3 Max Digits"},
      {0x84, 0x200, 0, 0, "Dial Completed Data 0x200 End of file"},
      {0x8A, 0x80000, 0, 0, "Play Tone Completed Data 0x80000 I/O Device Error"},
      {0x81, 0x400, 0, 0, "Play Completed Data 0x400 "},
      {0xE0, 0x40, 0, 0, "Stream/Record Completed Data 0x0 Normal Termination"},
      {0x85, 0, 7, 0, "Call Progress Completed Data 0x7 Line busy"},
      {0x85, 0, 18, 0, "Call Progress Completed Data 0x12 Fax tone detected"},
      {0x85, 0, 0x100, 0x2B, "Call Progress Completed Data 0x100 Call analysis error 0x2b"},
      {0x85, 0, 99, 0, "Call Progress Completed Data 0x63 Unknown CP termination"},
  };
  for (const Case& c : cases) {
    // All three answers are set for each case, including those the type does not use. Otherwise a
    // value from the previous case would stay in force. The error code shows up in the text just
    // for cpterm 0x100.
    vfake_set_result("ATDX_TERMMSK", c.termmsk);
    vfake_set_result("ATDX_CPTERM", c.cpterm);
    vfake_set_result("ATDX_CPERROR", c.cperror);
    EXPECT_EQ(Text(3, c.type, nullptr), c.text);
  }
}

// Checks the detail read from the bytes that arrive with an event, and the error and fax types
// whose detail comes from the library instead.
TEST_F(EventText, DetailsFromTheEventData) {
  // Two 16-bit words, low byte first: the kind of event, 6 for a wink, and then its data, 0x35.
  // The next array has kind 10, which has no text, but its data value is still shown.
  const unsigned char cstWink[] = {0x06, 0x00, 0x35, 0x00};
  const unsigned char cstUnknown[] = {0x0A, 0x00, 0x01, 0x00};
  const unsigned char onhook[] = {0x00, 0x00};
  const unsigned char offhook[] = {0x01, 0x00};
  // Neither 0 nor 1, so there is no hook state to name. The text then stays at the bare name,
  // without even the number.
  const unsigned char otherHook[] = {0x05, 0x00};
  // Low byte first this is 0x1880. By the scheme seen in SmallTexts, 0x80 selects signal D and
  // 0x800 says it went off; the remaining 0x1000 gives "Wink".
  const unsigned char signal[] = {0x80, 0x18};
  const unsigned char word[] = {0x34, 0x12};
  // A packed record: the conference number is at byte 1, the slot at byte 5 and the digits at byte
  // 17. The numbers do not lie on 4-byte boundaries, so they are put in with memcpy and not
  // through an int pointer.
  unsigned char dcb[24] = {};
  int32_t conf = 4, slot = 66;
  std::memcpy(dcb + 1, &conf, 4);
  std::memcpy(dcb + 5, &slot, 4);
  // Three bytes, so the terminator after "5#" is copied too.
  std::memcpy(dcb + 17, "5#", 3);
  // Answers for the types that ask the library: the error message, the last error 0x15 and the fax
  // mask 0x2. They stay the same for all cases below.
  vapitest::FakeReturns("ATDV_ERRMSGP", "Bad parameter");
  vfake_set_result("ATDV_LASTERR", 0x15);
  vfake_set_result("ATFX_TERMMSK", 0x2);
  // Most types appear with and without data, since null must leave just the name. Type 0x89 has
  // two blanks before the message, one from its name and one as separator, and shows no error
  // number, while 0x07 and 0xA3 do. Type 0x20F0 shows the word from its data together with the
  // library's message. Type 0x8096 is not in kEventNames; its whole text is built from the packed
  // record.
  struct Case {
    long type;
    const void* data;
    const char* text;
  } cases[] = {
      {0x86, cstWink, "CST Data 0x35 Wink received"},
      {0x86, cstUnknown, "CST Data 0x1 Unknown CST event"},
      {0x86, nullptr, "CST "},
      {0x87, onhook, "SetHook Data 0x0 Onhook"},
      {0x87, offhook, "SetHook Data 0x1 Offhook"},
      {0x87, otherHook, "SetHook "},
      {0x87, nullptr, "SetHook "},
      {0x89, nullptr, "Error  Bad parameter"},
      {0x07, nullptr, "VR Error Data 0x15 Bad parameter"},
      {0xA3, nullptr, "Fax Error Data 0x15 Bad parameter"},
      {0xA1, nullptr, "Send fax complete Poll received"},
      {0x204D, signal, "Signalling Data 0x1880 D Off Wink"},
      {0x204D, nullptr, "Signalling"},
      {0x2049, word, "T1/E1 error condition Data 0x1234"},
      {0x404D, word, "MSI Ring completed Data 0x1234"},
      {0x20F0, word, "Error condition Data 0x1234 Bad parameter"},
      {0x20F0, nullptr, "Error condition"},
      {0x8096, dcb, "DCB digit 5# detected on scb slot 66 conf 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(3, c.type, c.data), c.text) << std::hex << c.type;
}

// Needs no fixture, because these functions turn their argument into text without asking the fake
// library.
TEST(EventTexts, SmallTexts) {
  // Some texts live in a buffer until their next call: each is read at once.
  struct Case {
    // A std::string, so each result is copied as the table is built. With a plain pointer, a later
    // call that uses the same buffer would change the texts of earlier cases.
    std::string text;
    const char* expected;
  } cases[] = {
      {TermMaskToStr(0x140), "Terminating digit"},
      {TermMaskToStr(0x2000), "Tone on/off"},
      {TermMaskToStr(0x80), "Silence off"},
      {PollTermMaskToStr(0x4), "Voice request"},
      {PollTermMaskToStr(0x1), ""},
      {PollTermMaskToStr(0x8), "Unknown Term Mask 0x8"},
      {CstEventToStr(3), "Silenec off"},
      {CstEventToStr(13), "Loop current reversal  "},
      {CstEventToStr(17), "Tone ON  Received"},
      {SignalBitsToStr(0x11 | 0x220), "A On B Off "},
      {SignalBitsToStr(0x10), ""},
      {CnfEventToStr(0xC035), "Active talker notification event"},
      {CnfEventToStr(0xC003), "Unknown event"},
  };
  // Whole texts are compared, blanks included. The mask 0x140 has two bits and names the digit. In
  // the signal bits, 0x11 reads as A selected and on, and 0x220 as B selected and off; 0x10
  // selects A but gives no state, so nothing is written. An unknown poll mask shows its number,
  // while 0x1 gives an empty text.
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Checks the complete trace line: device number and name, event type, data address if there is
// one, and then the same text that GetEventText makes.
TEST_F(EventText, DeviceEventLine) {
  vfake_set_result("ATDX_TERMMSK", 0x20);
  unsigned char data[2] = {};
  SetDialogicAPILog(LOG_EVENTS);
  // Static so that the lambda can count without a capture, which keeps it usable as a plain
  // function.
  static int afterLines = 0;
  SetLogAfterLine([] { ++afterLines; });
  TraceDeviceEvent(nullptr, 3, 0x82, data);
  // An unnamed type with null data: the "Data" part with the address is left out and the line
  // carries "Unknown Event".
  TraceDeviceEvent(nullptr, 3, 0x9999, nullptr);
  // Takes the counting hook out again before the remaining checks and later tests write lines.
  SetLogAfterLine(nullptr);
  char address[32];
  // The address is printed without leading zeros, so it is formatted the same way here. The blank
  // before each line end belongs to the expected text.
  std::snprintf(address, sizeof address, "%lx", reinterpret_cast<unsigned long>(data));
  EXPECT_EQ(Take(), "@D Dev 3 dxxxB1C1 Evt 0x82 Data 0x" + std::string(address) +
                        " Record Completed Data 0x20 Max Time \n"
                        "@D Dev 3 dxxxB1C1 Evt 0x9999 Unknown Event \n");
  // The hook ran once for each of the two lines.
  EXPECT_EQ(afterLines, 2);

  // With another log category on, the same call as above must write nothing.
  SetDialogicAPILog(LOG_EXIT);
  TraceDeviceEvent(nullptr, 3, 0x82, data);
  EXPECT_EQ(Take(), "") << "only with device-event lines on";
}

// Goes through the real entry point instead of calling TraceDeviceEvent: sr_getevttype itself
// writes the event line when LOG_EVENTS is on. The failure value is returned to the caller
// unchanged and also traced as a type, where -1 appears as 0xffffffff.
TEST_F(EventText, FailedTypeQueryIsAnUnknownEvent) {
  vfake_set_result("sr_getevttype", -1);
  // The device in the line comes from this second query, so it is 4 even though the type query
  // failed.
  vfake_set_result("sr_getevtdev", 4);
  SetDialogicAPILog(LOG_EVENTS);
  EXPECT_EQ(sr_getevttype(0), -1);
  EXPECT_EQ(Take(), "@D Dev 4 dxxxB1C1 Evt 0xffffffff Unknown Event \n");
}

// The name is copied into a buffer of the given size and is terminated there, whether it fits or
// not.
TEST_F(EventText, DeviceNames) {
  char name[16];
  GetEventDeviceName(3, 0x81, name, sizeof name);
  EXPECT_STREQ(name, "dxxxB1C1");
  // Five bytes hold four characters and the terminator, so "dxxxB1C1" is cut to "dxxx".
  GetEventDeviceName(3, 0x81, name, 5);
  EXPECT_STREQ(name, "dxxx");
  // Makes the name query answer with a null pointer. A question mark takes the place of the name,
  // so callers still get a text they can print.
  vfake_set_result("ATDV_NAMEP", 0);
  GetEventDeviceName(3, 0x81, name, sizeof name);
  EXPECT_STREQ(name, "?");
  // A mark to recognise a write: the buffer holds "?" from the call before, and with size 0 there
  // is no room even for a terminator, so the mark must survive.
  name[0] = 'x';
  GetEventDeviceName(3, 0x81, name, 0);
  EXPECT_EQ(name[0], 'x');
}

}  // namespace
