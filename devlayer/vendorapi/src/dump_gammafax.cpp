// Dumps of the GammaFax records: board events, information exchanged at call
// set-up, fax queue records, and the headers of the response and status
// records. Each passes back the opening bracket call's answer at its end.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "dump_form.h"
#include "vendor/gammafax.h"
#include "vendorapi/dumps.h"
#include "vendorapi/texts.h"

namespace {

// Indexed directly by list_type, so the order of the names is their meaning. A new name also
// widens the range test in dumpGFQRECORD, which takes its limit from the array size.
const char* const kLists[] = {"GFQFREE_LIST", "GFQPEND_LIST", "GFQRECV_LIST", "GFQSENT_LIST",
                              "GFQCONV_LIST", "GFQCTRL_LIST", "GFQCPST_LIST", "GFQALL_LISTS"};

// Each control bit: its text when set and when clear.
const struct {
  // Mask tested against record_control. 0x8 has no entry, so that bit shows only in the hex value.
  unsigned bit;
  const char* set;
  // A clear bit has a text of its own, so each entry adds one text to the line whatever the record
  // holds.
  const char* clear;
} kControlBits[] = {{0x1, "busy", "not busy"},         {0x2, "template", "transaction"},
                    {0x4, "off host", "on host"},      {0x10, "no post", "post"},
                    {0x20, "resubmit", "no resubmit"}, {0x40, "viewed", "unviewed"},
                    {0x80, "routed", "unrouted"},      {0x100, "recv deleted", "recv undeleted"},
                    {0x200, "log deleted", "log undeleted"}, {0x400, "announced", "unannounced"},
                    {0x800, "printed", "unprinted"},   {0x1000, "forwarded", "unforwarded"},
                    {0x2000, "autoroute attempted", "autoroute not attempted"}};

// Matched on the whole value. The numbers have gaps: 7 or 9, for example, finds no name and gets
// the caller's fallback text.
const ValueName kOperations[] = {{1, "GFQDIAL_SEND"},         {2, "GFQDIAL_RECEIVE"},     {3, "GFQDIAL_SEND_RECEIVE"},
                                 {4, "GFQANSWER"},            {5, "GFQANSWER_SEND"},      {6, "GFQANSWER_RECEIVE_SEND"},
                                 {8, "GFQANSWER_DEFAULT"},    {10, "GFQDIAL_SEND_DIS"},   {11, "GFQDIAL_WAIT_DIS"},
                                 {12, "GFQANSWER_SEND_DIS"},  {13, "GFQANSWER_WAIT_DIS"}, {20, "GFQLOAD_FONT"},
                                 {25, "GFQLAST_OPERATION"},   {0, nullptr}};
// 0 is a real value here. The lookup stops at the null name, so the first entry is found and the
// last one is never matched.
const ValueName kNotify[] = {{0, "GFQQUIET"}, {1, "GFQNOTIFY_ONERROR"}, {2, "GFQNOTIFY_ONSUCCESS"},
                             {3, "GFQNOTIFY_ONATTEMPT"}, {0, nullptr}};
const ValueName kRetry[] = {{0, "GFQPARTIAL_RETRY"}, {1, "GFQFULL_RETRY"}, {0, nullptr}};
const ValueName kProtocols[] = {{0, "GFQT30_PROTOCOL"}, {1, "GFQFILE_TRANSFER"}, {2, "GFQBFT"},
                                {4, "GFQECM"},          {8, "GFQECM_64"},        {16, "GFQ2D"},
                                {64, "GFQDTM"},         {128, "GFQBTM"},         {256, "GFQCHARMODE"},
                                {512, "GFQMIXEDMODE"},  {0, nullptr}};
// Tested bit by bit, with the separator as part of each name: 0x3 gives "GFQUSE_COVERSHEET
// |GFQUSE_HEADER |". The names come out in table order, which is not strictly the order of the
// bits.
const ValueName kTransmitBits[] = {{0x1, "GFQUSE_COVERSHEET |"},     {0x2, "GFQUSE_HEADER |"},
                                   {0x4, "GFQUSE_NSF |"},            {0x8, "GFQUSE_XDELETE |"},
                                   {0x10, "GFQUSE_DIAL_USER |"},     {0x20, "GFQUSE_CHECK_USER |"},
                                   {0x40, "GFQUSE_CHECK_ALL |"},     {0x80, "GFQUSE_TIME_OFFSET |"},
                                   {0x800, "GFQUSE_ECM_TX |"},       {0x100, "GFQUSE_ECM_TX_OPTION |"},
                                   {0x200, "GFQUSE_ECM_TX_REQUIRE |"}, {0x8000, "GFQUSE_ECM_RX |"},
                                   {0x1000, "GFQUSE_ECM_RX_OPTION |"}, {0x2000, "GFQUSE_ECM_RX_REQUIRE |"},
                                   {0, nullptr}};
const ValueName kSources[] = {{0, "GFQSINGLE_DOC"}, {1, "GFQLIST_OF_DOCS"}, {2, "GFQDEVICE_LINK"}, {0, nullptr}};
const ValueName kStrength[] = {{6750, "-40 dBm 'Marginal'"},   {10000, "-35 dBm 'Weak'"},
                               {13250, "-30 dBm 'Acceptable'"}, {16250, "-25 dBm 'Good'"},
                               {19750, "-20 dBm 'Strong'"},    {23000, "-15 dBm 'Very strong'"},
                               {0, nullptr}};
const ValueName kNoise[] = {{18, "-65 dBm 'Extremely quiet'"}, {50, "-60 dBm 'Very quiet'"}, {135, "-55 dBm 'Quiet'"},
                            {461, "-50 dBm 'Acceptable'"},      {1390, "-45 dBm 'Noisy'"},    {2300, "-40 dBm 'Unusable'"},
                            {0, nullptr}};

// Turns the null that FindName returns for a missing value into a text, because a null must not
// reach %s. It lets each field choose its own fallback, where NameOrUnknown has a fixed one.
const char* Or(const char* name, const char* otherwise) { return name ? name : otherwise; }

// A record time: its local date, or the number of seconds when it is too
// large or cannot be converted.
void TimeLine(StructDump& d, const char* name, uint32_t value) {
  std::time_t t = static_cast<std::time_t>(value);
  std::tm local;
  // The range test comes first, so values from 0x7FFFFFFF up skip the conversion and are printed
  // in hex. localtime_r fills the local buffer and returns null on failure, which leads to the
  // same hex line. tm_year counts from 1900 and tm_mon from 0, so 99, 0 and 5 are printed as
  // 1999-01-05.
  if (value <= 0x7FFFFFFE && localtime_r(&t, &local))
    d.Line("@S      %s = %d-%02d-%02d (Y-M-D)\n", name, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  else
    d.Line("@S      %s = 0x%x seconds since Jan. 1, 1970\n", name, value);
}

// Gives two lower-case hex digits for each byte without separators: 0x0a and 0xff become "0aff". A
// count of 0 gives an empty text.
std::string NsfText(const uint8_t* bytes, unsigned count, std::size_t room) {
  std::string text;
  char piece[4];
  // The smaller of the two limits holds, so a length taken from the record cannot carry the read
  // past the field. The template argument is needed because count and room have different types.
  for (unsigned i = 0; i < std::min<std::size_t>(count, room); ++i) {
    // Two digits and the terminator take three of the four chars in piece.
    std::snprintf(piece, sizeof piece, "%02x", bytes[i]);
    text += piece;
  }
  return text;
}

void HeaderOnly(LOGWRITEF w, const char* name, const void* p, std::size_t size) {
  // Building and destroying d is the whole dump: the constructor writes the header or the "BadPtr"
  // line, and the destructor closes the bracket.
  StructDump d(w, name, p, size, 13, true);
}

}  // namespace

void dumpGFQRECORD(LOGWRITEF w, const GFQRECORD* p) {
  StructDump d(w, "GFQRECORD", p, sizeof *p, 13, true);
  if (!d.ok()) return;
  // From here on the fields come from the copy; p itself is not read again.
  auto r = ReadRecord<GFQRECORD>(p);
  d.Line("@S      prev = %ul\n", r.prev);
  d.Line("@S      curr = %ul\n", r.curr);
  d.Line("@S      next = %ul\n", r.next);
  // Both ends of the range are tested before the array is indexed. The size is cast to int so that
  // the comparison with list_type stays signed.
  d.Line("@S      list_type = %s\n",
         r.list_type >= 0 && r.list_type < static_cast<int>(std::size(kLists)) ? kLists[r.list_type] : "[UNKNOWN TYPE]");
  std::string control;
  // The separator is added only once there is text before it. A value of 0x3 begins "busy |
  // template | on host | post", since the bits 0x4 and 0x10 are clear.
  for (const auto& bit : kControlBits) control += std::string(control.empty() ? "" : " | ") + ((r.record_control & bit.bit) ? bit.set : bit.clear);
  d.Line("@S      record_control = 0x%x : %s\n", r.record_control, control.c_str());
  // The precision limits the read to 32 characters, so the text needs no terminator when it is
  // that long. The other text fields of the record are bounded in the same way.
  d.Line("@S      user_id = %.32s\n", r.user_id);
  TimeLine(d, "time", r.time);
  d.Line("@S      priority_level = %hd\n", r.priority_level);
  d.Line("@S      message_type = %hd\n", r.message_type);
  // The cast turns a negative operation into a large unsigned value that matches no entry, so it
  // is shown with the fallback text. The number before it is still printed as signed.
  d.Line("@S      operation = %hd : %s\n", r.operation, Or(FindName(kOperations, static_cast<unsigned>(r.operation)), "[UNRECOGNIZED VALUE]"));
  d.Line("@S      control = %hd seconds\n", r.control);
  d.Line("@S      security = %d :%s\n", r.security, r.security ? "Enabled" : "None");
  d.Line("@S      notify = %hd : %s\n", r.notify, Or(FindName(kNotify, static_cast<unsigned>(r.notify)), "[UNKNOWN VALUE]"));
  d.Line("@S      retry_end_time = %ul seconds\n", r.retry_end_time);
  d.Line("@S      retry_strategy = %hd : %s\n", r.retry_strategy,
         Or(FindName(kRetry, static_cast<unsigned>(r.retry_strategy)), "[UNKNOWN VALUE]"));
  d.Line("@S      retry_counter = %hd\n", r.retry_counter);
  d.Line("@S      retry_delay = %hd minutes\n", r.retry_delay);
  d.Line("@S      phone_no = %.20s\n", r.phone_no);
  // -1 stands for the maximum rate and is shown by name instead of as a number.
  if (r.rate == -1)
    d.Line("@S      rate = GFQMAX_RATE\n");
  else
    d.Line("@S      rate = %hd\n", r.rate);
  d.Line("@S      modem_id = %.32s\n", r.modem_id);
  d.Line("@S      protocol = %hd : %s\n", r.protocol, Or(FindName(kProtocols, static_cast<unsigned>(r.protocol)), "[UNKNOWN VALUE]"));
  d.Line("@S      csid = %.20s\n", r.csid);
  // The last argument is the field's own size, so an nsf_length larger than that is cut there. The
  // temporary string lives until Line has returned.
  d.Line("@S      nsf_field = %s\n", NsfText(r.nsf_field, r.nsf_length, sizeof r.nsf_field).c_str());
  d.Line("@S      header = %.20s\n", r.header);
  std::string transmit;
  // Only set bits add text, unlike record_control above. With no known bit set, the line ends
  // after the colon.
  for (const ValueName* bit = kTransmitBits; bit->name; ++bit)
    if (r.transmit_control & bit->value) transmit += bit->name;
  d.Line("@S      transmit_control = 0x%x : %s\n", r.transmit_control, transmit.c_str());
  d.Line("@S      number_calls = %hd\n", r.number_calls);
  d.Line("@S      cd_timeout = %hd seconds\n", r.cd_timeout);
  d.Line("@S      fn_send = %.64s\n", r.fn_send);
  // This line has no number in it, so a value without a name leaves the text after "=" empty.
  d.Line("@S      source_type = %s\n", Or(FindName(kSources, static_cast<unsigned>(r.source_type)), ""));
  d.Line("@S      fn_cover = %.64s\n", r.fn_cover);
  d.Line("@S      fn_received = %.64s\n", r.fn_received);
  d.Line("@S      received_filetype = %s\n", Or(FindName(kSources, static_cast<unsigned>(r.received_filetype)), ""));
  TimeLine(d, "submission_time", r.submission_time);
  d.Line("@S      submission_retries = %hd\n", r.submission_retries);
  d.Line("@S      completed_time = %lu seconds\n", static_cast<unsigned long>(r.completed_time));
  d.Line("@S      completed_retries = %hd\n", r.completed_retries);
  d.Line("@S      received_csid = %.20s\n", r.received_csid);
  d.Line("@S      received_nsf = %s\n", NsfText(r.received_nsf, r.received_nsf_length, sizeof r.received_nsf).c_str());
  d.Line("@S      items_sent = %hd\n", r.items_sent);
  d.Line("@S      items_received = %hd\n", r.items_received);
  d.Line("@S      duration = %hd seconds\n", r.duration);
  d.Line("@S      message_speed = %hd baud\n", r.message_speed);
  d.Line("@S      signal_strength = %hu : %s\n", r.signal_strength, Or(FindName(kStrength, r.signal_strength), ""));
  d.Line("@S      signal_quality = %hu\n", r.signal_quality);
  d.Line("@S      line_noise = %hu : %s\n", r.line_noise, Or(FindName(kNoise, r.line_noise), ""));
  d.Line("@S      status = %hd\n", r.status);
}

void dumpGRT_INFO_DATA(LOGWRITEF w, const GRT_INFO_DATA* p) {
  StructDump d(w, "GRT_INFO_DATA", p, sizeof *p, 13, true);
  if (!d.ok()) return;
  auto r = ReadRecord<GRT_INFO_DATA>(p);
  // The precisions 21 and 225 limit how far each text is read when no terminator comes first.
  d.Line("@S       rcsid = %.21s\n", r.rcsid);
  d.Line("@S       nsf   = %.225s\n", r.nsf);
}

void dumpGRT_EVENT(LOGWRITEF w, const GRT_EVENT* p) {
  if (!IsLogStructs()) return;
  if (Readable(p, sizeof *p) && ReadRecord<GRT_EVENT>(p).event_type == 0) {
    DumpBracket(0);
    return;
  }
  StructDump d(w, "GRT_EVENT", p, sizeof *p, 13, true);
  if (!d.ok()) return;
  auto r = ReadRecord<GRT_EVENT>(p);
  d.Line("@S      chan       = %d\n", r.chan);
  d.Line("@S      num_bytes  = %d\n", r.num_bytes);
  // A zero or negative count becomes 0. Without this, a negative count would turn into a huge size
  // in the cast.
  const std::size_t bytes = r.num_bytes > 0 ? static_cast<std::size_t>(r.num_bytes) : 0;
  // pData points to memory of its own, so the probe of the event record says nothing about it.
  // With no bytes the probe is skipped, and the event is still named. A bad pointer returns before
  // the switch, so event_type is then not printed.
  if (bytes && !Readable(r.pData, bytes)) {
    d.Line("@S GRT_EVENT.pData = 0x%p : BadPtr\n", r.pData);
    return;
  }
  // May be null when there are no bytes, which is why the text lines below test it.
  const char* data = static_cast<const char*>(r.pData);
  switch (r.event_type) {
    case GRT_CALL_TERM:
      d.Line("@S      event_type = GRT_CALL_TERM\n");
      // The nested dump reads a whole GFQRECORD, so the event must have delivered at least that
      // many bytes. More is accepted; less gives a note in place of the dump.
      if (bytes >= sizeof(GFQRECORD)) {
        d.Line("@S          dumping GFQRECORD:\n");
        // The nested dump probes the record again and makes its own bracket calls inside those of
        // this event.
        dumpGFQRECORD(w, static_cast<const GFQRECORD*>(r.pData));
      } else {
        d.Line("@S          [pdata does not contain enough data for a GFQRECORD structure]:\n");
      }
      break;
    case GRT_RECV_DIS:
    // Both events carry their data as text and differ only in the name printed.
    case GRT_RECV_DCS:
      d.Line("@S      event_type = %s\n", r.event_type == GRT_RECV_DIS ? "GRT_RECV_DIS" : "GRT_RECV_DCS");
      // The precision is the smaller of the byte count and 8: 3 bytes print at most 3 characters,
      // 12 bytes at most 8. The data thus needs no terminator. "" replaces a null pointer, which
      // %s must not get.
      d.Line("@S      pdata = %.*s\n", static_cast<int>(std::min<std::size_t>(bytes, 8)), data ? data : "");
      break;
    case GRT_INFO_EXCHANGE:
      d.Line("@S      event_type = GRT_INFO_EXCHANGE\n");
      // The same size rule as for GRT_CALL_TERM, here with the size of GRT_INFO_DATA.
      if (bytes >= sizeof(GRT_INFO_DATA)) {
        d.Line("@S          dumping GRT_INFO_DATA:\n");
        dumpGRT_INFO_DATA(w, static_cast<const GRT_INFO_DATA*>(r.pData));
      } else {
        d.Line("@S          [pdata does not contain enough data for a GRT_INFO_DATA structure]:\n");
      }
      break;
    // This event and GRT_CALL_PENDING print only their names; any data shows just through
    // num_bytes and the probe above.
    case GRT_PAGE_BREAK:
      d.Line("@S      event_type = GRT_PAGE_BREAK\n");
      break;
    case GRT_CALL_PENDING:
      d.Line("@S      event_type = GRT_CALL_PENDING\n");
      break;
    case GRT_DIAL:
      d.Line("@S      event_type = GRT_DIAL\n");
      // As above, with a limit of 20: 25 bytes print at most the first 20 characters.
      d.Line("@S      pdata = %.*s\n", static_cast<int>(std::min<std::size_t>(bytes, 20)), data ? data : "");
      break;
    // The data is not printed here, since its form depends on the type.
    default:
      d.Line("@S      event_type = [UNKNOWN TYPE]\n");
  }
}

// sizeof *p is worked out from the type without reading p, so the pointer is not followed before
// the probe in StructDump. The same holds for the two functions below.
void dumpGRT_RESPONSE(LOGWRITEF w, const GRT_RESPONSE* p) { HeaderOnly(w, "GRT_RESPONSE", p, sizeof *p); }

void dumpcp_status_header_s(LOGWRITEF w, const cp_status_header_s* p) {
  HeaderOnly(w, "cp_status_header_s", p, sizeof *p);
}

void dumpcp_record_s(LOGWRITEF w, const cp_record_s* p) { HeaderOnly(w, "cp_record_s", p, sizeof *p); }
