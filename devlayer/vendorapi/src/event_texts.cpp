// The small texts of event descriptions: termination reasons, call-progress
// results, call-status transitions, signalling bits and conference events.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "vendorapi/events.h"

namespace {

// Turns the codes and bit masks found in events into short texts. The single-code functions search
// a table through Lookup and differ in what they return for an unknown code. The mask functions
// test bits instead, and there the order of the tests decides what is reported. Results are
// literals or, where text is put together, a buffer of the calling thread that the next such call
// overwrites.
struct CodeName {
  unsigned long code;
  const char* name;
};

// Compares row by row, so the tables need no order. The fallback is returned as given and may be
// null, which FindCnfEventName uses.
const char* Lookup(const CodeName* begin, const CodeName* end, unsigned long code, const char* otherwise) {
  for (const CodeName* at = begin; at != end; ++at)
    if (at->code == code) return at->name;
  return otherwise;
}

}  // namespace

const char* TermMaskToStr(unsigned long mask) {
  // The order of the rows is a priority, since only the first matching bit is named. A mask of
  // 0x41 has 0x40 and 0x1 set and reads "Terminating digit", not "Max Digits". Moving a row
  // changes the reported reason.
  static const CodeName kBits[] = {
      {0x40, "Terminating digit"}, {0x1, "Max Digits"},         {0x2, "Max Silence"},
      {0x4, "Max Nosilence"},      {0x8, "Loop Current Off"},   {0x10, "Inter Digit Delay"},
      {0x20, "Max Time"},          {0x100, "Stopped by user"},  {0x2000, "Tone on/off"},
      {0x200, "End of file"},      {0x80000, "I/O Device Error"}, {0x80, "Silence off"}};
  if (mask == 0) return "Normal Termination";
  for (const CodeName& bit : kBits)
    if (mask & bit.code) return bit.name;
  // Bits are set but none has a row. The caller prints the mask itself, so the number is still
  // seen.
  return "";
}

const char* PollTermMaskToStr(unsigned long mask) {
  thread_local char buf[60];
  // The first match wins: a mask of 0x3 reads "Poll received". Bit 0x1 without the other two gives
  // an empty text, and a mask of 0 reaches the unknown text below.
  if (mask & 0x2) return "Poll received";
  if (mask & 0x4) return "Voice request";
  if (mask & 0x1) return "";
  std::snprintf(buf, sizeof buf, "Unknown Term Mask 0x%x", static_cast<unsigned>(mask));
  return buf;
}

const char* CallProgressResultToStr(long result) {
  static const CodeName kNames[] = {{7, "Line busy"},           {8, "No answer"},
                                    {9, "No ringback"},         {10, "Call connected"},
                                    {11, "Operator intercept"}, {12, "Call analysis stopped"},
                                    {17, "No dialtone detected"}, {18, "Fax tone detected"},
                                    {0x100, "Call analysis error"}};
  // A negative result becomes a very large unsigned code, matches no row and gets the unknown
  // text.
  return Lookup(std::begin(kNames), std::end(kNames), static_cast<unsigned long>(result), "Unknown CP termination");
}

const char* CstEventToStr(unsigned value) {
  static const CodeName kNames[] = {
      {1, "Rings received"},  {2, "Silence on"},       {3, "Silenec off"},
      {4, "Loop current on"}, {5, "Loop current off"}, {6, "Wink received"},
      {7, "Ring off event"},  {8, "Digit Received"},   {9, "Digit tone off event"},
      {13, "Loop current reversal  "}, {17, "Tone ON  Received"}, {18, "Tone OFF Received"},
      {19, "Stop ring detect state"}};
  return Lookup(std::begin(kNames), std::end(kNames), value, "Unknown CST event");
}

const char* SignalBitsToStr(unsigned bits) {
  // A row matches only if both of its bits are set. The middle bit is common to On and Off: for A,
  // 0x10 with 0x01 means On and 0x10 with 0x100 means Off, while 0x10 alone names nothing. Bits of
  // 0x33 give "A On B On ".
  static const CodeName kPairs[] = {{0x11, "A On "},  {0x110, "A Off "}, {0x22, "B On "}, {0x220, "B Off "},
                                    {0x44, "C On "},  {0x440, "C Off "}, {0x88, "D On "}, {0x880, "D Off "}};
  thread_local char buf[64];
  // The buffer keeps the previous call's text, so it has to be emptied before appending. With
  // every row and the wink present the text takes 48 characters, which fits.
  buf[0] = '\0';
  for (const CodeName& pair : kPairs)
    if ((bits & pair.code) == pair.code) std::strncat(buf, pair.name, sizeof buf - std::strlen(buf) - 1);
  if (bits & 0x1000) std::strncat(buf, "Wink", sizeof buf - std::strlen(buf) - 1);
  return buf;
}

// Returns null for an unknown type so that NameOf can go on to its own table. Use CnfEventToStr
// where a printable text is needed in every case.
const char* FindCnfEventName(long type) {
  static const CodeName kNames[] = {
      {0xC001, "Board opened"},           {0xC002, "Conference opened"},
      {0xC004, "Party opened"},           {0xC006, "Party added"},
      {0xC007, "Party removed"},          {0xC008, "Got attributes"},
      {0xC009, "Attributes set"},         {0xC00A, "Events enabled"},
      {0xC00B, "Events disabled"},        {0xC00C, "DTMF control retrieved"},
      {0xC00D, "DTMF control set"},       {0xC00E, "Active talkers retrieved"},
      {0xC00F, "Party list retrieved"},   {0xC010, "Device count retrieved"},
      {0xC030, "Conference opened notification event"}, {0xC031, "Conference closed notification event"},
      {0xC032, "Party added notification event"},       {0xC033, "Party removed notification event"},
      {0xC034, "DTMF detected notification event"},     {0xC035, "Active talker notification event"},
      {0xC100, "General error"},          {0xC101, "Board open failed"},
      {0xC102, "Conference open failed"}, {0xC104, "Party open failed"},
      {0xC106, "Party added"},            {0xC107, "Party removed"},
      {0xC108, "Attributes retrieved"},   {0xC109, "Attributes set"},
      {0xC10A, "Events enabled"},         {0xC10B, "Events disabled"},
      {0xC10C, "DTMF control retrieved"}, {0xC10D, "DTMF control set"},
      {0xC10E, "Active talkers retrieved"}, {0xC10F, "Party list retrieved"},
      {0xC110, "Device count retrieved"}};
  return Lookup(std::begin(kNames), std::end(kNames), static_cast<unsigned long>(type), nullptr);
}

const char* CnfEventToStr(long type) {
  const char* name = FindCnfEventName(type);
  return name ? name : "Unknown event";
}
