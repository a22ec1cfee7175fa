// Dumps of the conference records: MSI and DCB conference members and the
// conferencing library's party, event, attribute, error and DTMF records.
#include <cstring>

#include "dump_form.h"
#include "vendor/cnf.h"
#include "vendor/msi.h"
#include "vendor/srl.h"
#include "vendorapi/dumps.h"
#include "vendorapi/events.h"
#include "vendorapi/texts.h"

namespace {

// The entry with the null name closes the table; new pairs go before it.
const ValueName kSelector[] = {{MSPN_STATION, "MSPN_STATION"}, {MSPN_TS, "MSPN_TS"}, {0, nullptr}};
const ValueName kAttribute[] = {{MSPA_NULL, "MSPA_NULL"}, {MSPA_RO, "MSPA_RO"},       {MSPA_TARIFF, "MSPA_TARIFF"},
                                {MSPA_COACH, "MSPA_COACH"}, {MSPA_PUPIL, "MSPA_PUPIL"}, {0, nullptr}};

// A conference member with its third word as attribute or as listen slot.
void MemberDump(LOGWRITEF w, const MS_CDT* p, bool listenSlot) {
  StructDump d(w, "MS_CDT", p, sizeof *p, 13);
  if (!d.ok()) return;
  // The fields below come from this local copy, taken only after the dump has accepted the
  // address.
  auto r = ReadRecord<MS_CDT>(p);
  d.Field("chan_num", "%d", r.chan_num);
  d.Field("chan_sel", "%d[%s]", r.chan_sel, NameOrUnknown(kSelector, static_cast<unsigned>(r.chan_sel)));
  // Both forms print the same word, chan_attr. As a listen slot it is a bare number labelled
  // chan_lts; as an attribute its name follows in brackets.
  if (listenSlot)
    d.Line("@S      chan_lts      = %d\n", r.chan_attr);
  else
    d.Line("@S      chan_attr     = %d[%s]\n", r.chan_attr, NameOrUnknown(kAttribute, static_cast<unsigned>(r.chan_attr)));
}

// A conference record that can be read; else its "pointer = NULL" or "BadPtr" line.
bool NamedRecordReadable(LOGWRITEF w, const void* p, std::size_t size, const char* name) {
  // Null is tested first because Readable also refuses it, and would otherwise have it reported as
  // a bad pointer.
  if (!p)
    WriteLine(w, "@S %s pointer = NULL\n", name);
  else if (!Readable(p, size))
    WriteLine(w, "@S %s = 0x%p : BadPtr\n", name, p);
  else
    return true;
  // The line explaining the refusal is already written, so callers just return.
  return false;
}

// A conference record with a count and a list: its "pointer = NULL" line, or
// its count and one entry per list element the process may read.
template <class Record, class Element, class Each>
void ListDump(LOGWRITEF w, const Record* p, const char* name, const char* countLine, uint32_t Record::*count,
              Element* Record::*list, Each each) {
  if (!IsLogStructs()) return;
  // Created after the flag test and before the first line, and alive until the function returns,
  // so the "NULL" and "BadPtr" lines and the early returns fall inside its lifetime too.
  DumpBrackets brackets;
  if (!NamedRecordReadable(w, p, sizeof *p, name)) return;
  auto r = ReadRecord<Record>(p);
  // Written before the list is tested, so the count still shows when the list cannot be read.
  // countLine must take exactly one int.
  WriteLine(w, countLine, static_cast<int>(r.*count));
  // The whole list is probed as one block, for example 12 bytes for three 4-byte elements. If part
  // of it is unreadable, or the list is null, no entry is printed at all.
  if (!Readable(r.*list, (r.*count) * sizeof(Element))) return;
  // Each callback receives its own copy of the element, not a pointer into the caller's list.
  for (uint32_t i = 0; i < r.*count; ++i) each(ReadRecord<Element>((r.*list) + i));
}

}  // namespace

// The record does not say what its third word means, so the caller chooses between this function
// and dumpMS_CDTLts.
void dumpMS_CDT(LOGWRITEF w, const MS_CDT* p) { MemberDump(w, p, false); }

void dumpMS_CDTLts(LOGWRITEF w, const MS_CDT* p) { MemberDump(w, p, true); }

void dumpCnfPtyInfo(LOGWRITEF w, const CNF_PARTY_INFO* p) {
  // The member pointers tell ListDump which fields hold the count and the list. Each party handle
  // is also looked up as a device, and SafeStr turns a missing name into "NULL".
  ListDump(w, p, "CnfPtyInfo", "@S      PtyCount\t\t= %d\n", &CNF_PARTY_INFO::unPartyCount,
           &CNF_PARTY_INFO::pPartyList, [&](int party) {
             WriteLine(w, "@S      PtyHandle\t\t= %d\n", party);
             WriteLine(w, "@S      PtyName\t\t\t= %s\n", SafeStr(ATDV_NAMEP(party)));
           });
}

void dumpCnfEventInfo(LOGWRITEF w, const CNF_EVENT_INFO* p) {
  // List elements are the event numbers themselves, so each gives two lines, the number and its
  // name.
  ListDump(w, p, "CnfEventInfoPtr", "@S      EventCount\t= %d\n", &CNF_EVENT_INFO::unEventCount,
           &CNF_EVENT_INFO::punEventList, [&](uint32_t event) {
             WriteLine(w, "@S      Event\t\t\t= %d\n", static_cast<int>(event));
             WriteLine(w, "@S      EvtName\t\t\t= %s\n", CnfEventToStr(static_cast<long>(event)));
           });
}

void dumpCnfAttrInfo(LOGWRITEF w, const CNF_ATTR_INFO* p) {
  // An element is a pair here, printed on one line in hex: attribute 1 with value 16 gives
  // "0x1/0x10".
  ListDump(w, p, "CnfAttrInfoPtr", "@S      AttrCount\t= %d\n", &CNF_ATTR_INFO::unAttrCount,
           &CNF_ATTR_INFO::pAttrList,
           [&](CNF_ATTR attr) { WriteLine(w, "@S      Attr(type/value)\t= 0x%x/0x%x\n", attr.unAttribute, attr.unValue); });
}

void dumpCnfErrorInfo(LOGWRITEF w, const CNF_ERROR_INFO* p) {
  if (!IsLogStructs()) return;
  DumpBrackets brackets;
  if (!NamedRecordReadable(w, p, sizeof *p, "ErrorInfoPtr")) return;
  auto r = ReadRecord<CNF_ERROR_INFO>(p);
  WriteLine(w, "@S      ErrorCode\t= 0x%x\n", r.unErrorCode);
  // The two texts are optional: a null one gets no line, while an unreadable one still shows as
  // "<BadPtr>".
  if (r.szErrorString) WriteLine(w, "@S      ErrorStr\t= %s\n", SafeStr(r.szErrorString));
  if (r.szAdditionalInfo) WriteLine(w, "@S      AdditionalInfoStr\t= %s\n", SafeStr(r.szAdditionalInfo));
}

void dumpCnfDTMFControl(LOGWRITEF w, const CNF_DTMF_CONTROL_INFO* p) {
  if (!IsLogStructs()) return;
  DumpBrackets brackets;
  if (!NamedRecordReadable(w, p, sizeof *p, "DTMFControlPtr")) return;
  // The record printed here holds only numbers, so the one test of its address covers everything
  // read below.
  auto r = ReadRecord<CNF_DTMF_CONTROL_INFO>(p);
  WriteLine(w, "@S      Enabled\t= %d\n", r.nEnabled);
  WriteLine(w, "@S      VolumeUp\t= 0x%x\n", r.unVolumeUpDigit);
  WriteLine(w, "@S      VolumeDown\t= 0x%x\n", r.unVolumeDownDigit);
  WriteLine(w, "@S      VolumeReset\t= 0x%x\n", r.unVolumeResetDigit);
}
