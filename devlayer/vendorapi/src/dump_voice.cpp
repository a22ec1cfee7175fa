// Dumps of the voice library's channel, board, tone and file records.
#include <cstdio>
#include <ctime>
#include <string>

#include "dump_form.h"
#include "vendor/voice.h"
#include "vendorapi/dumps.h"
#include "vendorapi/texts.h"

namespace {

// Prints the voice library's records line by line through a log writer and turns some of their
// codes into names. The dump functions share one path: a StructDump is built from the record's
// name, address and size, the function leaves if ok() fails, and the fields are then printed from
// a local copy made by ReadRecord. The value tables below supply the names. Termination tables and
// transfer tables have several entries, so their dumps test each entry for readability before
// copying it and stop at a fixed limit.
const ValueName kDevFamily[] = {{1, "CT_DFD41D"}, {2, "CT_DFD41E"},  {3, "CT_DEVSPAN"},       {4, "CT_DFMSI"},
                                {5, "CT_DFDM3"},  {6, "CT_DFSCX"},   {7, "CT_DFNETSTRUCTIP"}, {8, "CT_DFHMPDM3"},
                                {0, nullptr}};
// Zero is a real code here, so only the null name can tell the closing row from the first one.
// Lookups receive no length, so each table needs that row.
const ValueName kDevMode[] = {{0, "CT_DMNETWORK"}, {1, "CT_DMRESOURCE"}, {0, nullptr}};
const ValueName kNetType[] = {{0, "CT_NTNONE"}, {1, "CT_NTT1"},  {2, "CT_NTE1"},
                              {3, "CT_NTANALOG"}, {4, "CT_NTMSI"}, {5, "CT_NTIPT"},
                              {64, "CT_NTTXZSWITCHABLE"}, {128, "CT_NTHIZ"}, {0, nullptr}};
const ValueName kBusMode[] = {{0, "CT_BMPEB"}, {1, "CT_BMSCBUS"}, {5, "CT_BMVIRTUAL"},
                              {6, "CT_BMH100"}, {7, "CT_BMH110"}, {0, nullptr}};
const ValueName kBusEncoding[] = {{0, "CT_BEULAW"}, {1, "CT_BEALAW"}, {2, "CT_BELLAW"}, {3, "CT_BEBYPASS"}, {0, nullptr}};
const ValueName kProtType[] = {{1, "CT_ISDN"}, {2, "CT_CAS"}, {3, "CT_R2MF"}, {4, "CT_CLEAR"}, {0, nullptr}};

// Matched as a whole number, not bit by bit, which is why the combinations have rows of their own:
// 17 is 1 + 16 and 20 is 4 + 16. Other combinations print no name.
const ValueName kTptType[] = {{1, "IO_CONT"}, {4, "IO_EOT"}, {16, "IO_UIO"}, {17, "IO_CONT | IO_UIO"},
                              {20, "IO_EOT | IO_UIO"}, {0, nullptr}};
const ValueName kTermNo[] = {{1, "DX_MAXDTMF"}, {2, "DX_MAXSIL"}, {3, "DX_MAXNOSIL"}, {4, "DX_LCOFF"},
                             {5, "DX_IDDTIME"}, {6, "DX_MAXTIME"}, {7, "DX_DIGMASK"},  {8, "DX_PMOFF"},
                             {9, "DX_PMON"},    {11, "DX_DIGTYPE"}, {12, "DX_TONE"},   {0, nullptr}};
// One number stands for different flags depending on the termination, so a row lists the
// candidates together and the dump does not choose: a tp_flags of 8 prints both TF_MAXSIL and
// TF_MAXNOSIL.
const ValueName kTptFlags[] = {{0, "TF_MAXTIME, TF_PMON, TF_IDDTIME"}, {1, "TF_DIGMASK, TF_DIGTYPE"},
                               {2, "TF_IDDTIME, RW_DELAY"},            {8, "TF_MAXSIL, TF_MAXNOSIL"},
                               {9, "TF_MAXDTMF"},                      {11, "TF_LCOFF, TF_TONE"},
                               {0, nullptr}};
// The lookup takes no account of tp_termno, so a tp_data of 0 is labelled DX_TONEOFF whatever the
// entry's termination is.
const ValueName kTptData[] = {{0, "DX_TONEOFF"}, {1, "DX_TONEON"}, {0, nullptr}};

const ValueName kIntFlag[] = {{1, "DX_OPTEN"},      {2, "DX_OPTDIS"},    {3, "DX_OPTNOCON"},
                              {4, "DX_PVDENABLE"},  {5, "DX_PVDOPTEN"},  {6, "DX_PVDOPTNOCON"},
                              {7, "DX_PAMDENABLE"}, {8, "DX_PAMDOPTEN"}, {0, nullptr}};
const ValueName kPamdSpeed[] = {{1, "PAMD_FULL"}, {2, "PAMD_QUICK"}, {0, nullptr}};
const ValueName kPamdTemplate[] = {{11, "PAMD_QUAL1TMP"}, {12, "PAMD_QUAL2TMP"}, {0, nullptr}};

// Bounds the walk over a termination table in which no entry carries the end mark. The dump then
// simply stops after entry 63.
constexpr int kTptLimit = 64;
// A transfer table without an end mark is not walked past this many entries.
constexpr int kVoiceIottLimit = 256;

// Gives an empty string for a value without a row, so the result can go straight to a %s and the
// number beside it speaks for itself.
const char* TextOr(const ValueName* names, unsigned value) {
  const char* name = FindName(names, value);
  return name ? name : "";
}

// The type is a character, not a number: '1' gives index 1 and DG_LPD, '5' gives index 5 and
// DG_USER1. Index 4 is a gap held by a null pointer, so '4' is reported as unknown, like
// characters outside '0' to '9'.
const char* DigitType(char type) {
  static const char* const kNames[] = {"DG_DTMF", "DG_LPD", "DG_APD", "DG_MF", nullptr,
                                       "DG_USER1", "DG_USER2", "DG_USER3", "DG_USER4", "DG_USER5"};
  int index = type - '0';
  if (index >= 0 && index < 10 && kNames[index]) return kNames[index];
  return UnknownValueToStr(static_cast<unsigned>(index));
}

// The marks of a transfer entry's type word, after its kind.
std::string IoMarks(unsigned type) {
  // Each mark brings its own leading separator because the text is appended directly to the result
  // of IoKind. With no mark set, nothing follows the kind.
  std::string marks;
  if (type & IO_CONT) marks += " | IO_CONT";
  if (type & IO_EOT) marks += " | IO_EOT";
  if (type & IO_LINK) marks += " | IO_LINK";
  return marks;
}

// The kind is read as a range because the low three bits are left to the marks that IoMarks
// prints. A type of 12 is 8 + 4: it falls in 8 to 15, so it reads IO_MEM, and the 4 is shown as
// IO_EOT.
const char* IoKind(unsigned type) {
  if (type < 8) return "IO_DEV";
  if (type < 16) return "IO_MEM";
  if (type < 24) return "IO_UIO";
  return "Unknown";
}

// The names of the speed and volume condition bits set in 'type'.
std::string SvTypeText(unsigned type) {
  static const ValueName kBits[] = {{SV_SPEEDTBL, "SV_SPEEDTBL"}, {SV_VOLUMETBL, "SV_VOLUMETBL"},
                                    {SV_ABSPOS, "SV_ABSPOS"},     {SV_RELCURPOS, "SV_RELCURPOS"},
                                    {SV_TOGGLE, "SV_TOGGLE"},     {SV_LEVEL, "SV_LEVEL"},
                                    {SV_BEGINPLAY, "SV_BEGINPLAY"}, {0, nullptr}};
  // Stays empty when none of the listed bits is set. The separator is added only once there is
  // text before it, so a single bit prints without a bar.
  std::string text;
  for (const ValueName* bit = kBits; bit->name; ++bit)
    if (type & bit->value) text += (text.empty() ? "" : " | ") + std::string(bit->name);
  return text;
}

// ctime's 24 characters and its line end.
std::string TimeText(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  // ctime_r needs room for 26 bytes, terminator included. On failure the replacement text carries
  // a line end too, since callers rely on the result to finish their line.
  char text[64];
  if (!ctime_r(&t, text)) return "?\n";
  return text;
}

}  // namespace

// Known values return literals. An unknown one is written to a buffer owned by the calling thread,
// so that text holds only until the next unknown value on the same thread. DataFormatToStr and
// SampleRateToStr work the same way with buffers of their own, so results of the three can be used
// side by side.
const char* FileFormatToStr(unsigned value) {
  thread_local char buf[99];
  switch (value) {
    case FILE_FORMAT_VOX: return "FILE_FORMAT_VOX(1)";
    case FILE_FORMAT_WAVE: return "FILE_FORMAT_WAVE(2)";
    case FILE_FORMAT_NONE: return "FILE_FORMAT_NONE(3)";
  }
  std::snprintf(buf, sizeof buf, "Unknown(%d)", static_cast<int>(value));
  return buf;
}

const char* DataFormatToStr(unsigned value) {
  static const ValueName kNames[] = {
      {1, "DATA_FORMAT_DIALOGIC_ADPCM(0x1)"}, {3, "DATA_FORMAT_ALAW(0x3)"},
      {4, "DATA_FORMAT_G726(0x4)"},           {7, "DATA_FORMAT_MULAW(0x7)"},
      {8, "DATA_FORMAT_PCM(0x8)"},            {12, "DATA_FORMAT_G729A(0x0C)"},
      {13, "DATA_FORMAT_GSM610_MICROSOFT(0x0D)"}, {14, "DATA_FORMAT_GSM610_ETSI(0x0E)"},
      {15, "DATA_FORMAT_GSM610_TIPHON(0x0F)"}, {16, "DATA_FORMAT_TRUESPEECH/LC_CLEP(0x10)"},
      {21, "DATA_FORMAT_G721(0x15)"},         {25, "DATA_FORMAT_IMA_ADPCM(0x19)"},
      {255, "DATA_FORMAT_FFT(0xFF)"},         {0, nullptr}};
  thread_local char buf[99];
  // The table's names already contain the code in hexadecimal, so only a value without a row needs
  // the buffer.
  if (const char* name = FindName(kNames, value)) return name;
  std::snprintf(buf, sizeof buf, "Unknown(0x%x)", value);
  return buf;
}

const char* SampleRateToStr(unsigned value) {
  thread_local char buf[99];
  switch (value) {
    case DRT_6KHZ: return "DRT_6KHZ(0x30)";
    case DRT_8KHZ: return "DRT_8KHZ(0x40)";
    case DRT_11KHZ: return "DRT_11KHZ(0x58)";
  }
  std::snprintf(buf, sizeof buf, "Unknown(0x%x)", value);
  return buf;
}

void dumpCT_DEVINFO(LOGWRITEF w, const CT_DEVINFO* p) {
  StructDump d(w, "CT_DEVINFO", p, sizeof *p, 17);
  if (!d.ok()) return;
  auto r = ReadRecord<CT_DEVINFO>(p);
  d.Field("ct_prodid", "%lu", static_cast<unsigned long>(r.ct_prodid));
  d.Named("ct_devfamily", r.ct_devfamily, kDevFamily);
  d.Named("ct_devmode", r.ct_devmode, kDevMode);
  d.Named("ct_nettype", r.ct_nettype, kNetType);
  d.Named("ct_busmode", r.ct_busmode, kBusMode);
  d.Named("ct_busencoding", r.ct_busencoding, kBusEncoding);
  // Zero has no row in kProtType, so the line is left out in that case.
  if (r.ct_prottype) d.Named("ct_prottype", r.ct_prottype, kProtType);
}

void dumpFEATURE_TABLE(LOGWRITEF w, const FEATURE_TABLE* p) {
  StructDump d(w, "FEATURE_TABLE", p, sizeof *p, 15);
  if (!d.ok()) return;
  auto r = ReadRecord<FEATURE_TABLE>(p);
  // The fields share one width and one format, so a single loop prints them in row order. A
  // further 16-bit field needs only a new row.
  const struct {
    const char* name;
    uint16_t value;
  } words[] = {{"ft_play", r.ft_play},   {"ft_record", r.ft_record},   {"ft_tone", r.ft_tone},
               {"ft_e2p_brd_cfg", r.ft_e2p_brd_cfg}, {"ft_fax", r.ft_fax}, {"ft_front_end", r.ft_front_end},
               {"ft_misc", r.ft_misc},   {"ft_send", r.ft_send},       {"ft_receive", r.ft_receive}};
  for (const auto& word : words) d.Field(word.name, "0x%x", word.value);
}

void dumpDV_DIGIT(LOGWRITEF w, const DV_DIGIT* p) {
  StructDump d(w, "DV_DIGIT", p, sizeof *p, 13);
  if (!d.ok()) return;
  auto r = ReadRecord<DV_DIGIT>(p);
  // dg_value and dg_type run in parallel, one type for each digit. The walk ends at the first zero
  // byte or after DG_MAXDIGS, so a completely filled array without a terminator is not overrun. An
  // empty digit string prints no digit lines.
  for (int i = 0; i < DG_MAXDIGS && r.dg_value[i]; ++i) {
    // The digit is shown as its character code, so '5' prints 35. Without the cast a negative char
    // would be sign-extended and print as ffffff80 rather than 80.
    d.Field("dg_value", "%x", static_cast<unsigned char>(r.dg_value[i]));
    d.Field("dg_type", "%s", DigitType(r.dg_type[i]));
  }
}

void dumpDV_TPT(LOGWRITEF w, const DV_TPT* p) {
  StructDump d(w, "DV_TPT", p, sizeof *p, 13);
  // A first entry with termination number 0 counts as an empty table and no entry is printed. ok()
  // has to be tested first, as the second test already reads the record.
  if (!d.ok() || ReadRecord<DV_TPT>(p).tp_termno == 0) return;
  for (int i = 0; i < kTptLimit; ++i) {
    const DV_TPT* at = p + i;
    // The StructDump was given the size of one entry only, so each further entry needs its own
    // test. A table that runs into unreadable memory ends with a BadPtr line.
    if (!Readable(at, sizeof *at)) {
      d.Line("@S DV_TPT = 0x%p : BadPtr\n", static_cast<const void*>(at));
      return;
    }
    auto r = ReadRecord<DV_TPT>(at);
    d.Line("@S %10s  %u\n", "TptNr", static_cast<unsigned>(i));
    d.Line("@S %10s  0x%04x  %s\n", "tp_type", r.tp_type, TextOr(kTptType, r.tp_type));
    d.Line("@S %10s  0x%04x  %s\n", "tp_termno", r.tp_termno, TextOr(kTermNo, r.tp_termno));
    d.Line("@S %10s  0x%04x  %s\n", "tp_length", r.tp_length, "");
    d.Line("@S %10s  0x%04x  %s\n", "tp_flags", r.tp_flags, TextOr(kTptFlags, r.tp_flags));
    d.Line("@S %10s  0x%04x  %s\n", "tp_data", r.tp_data, TextOr(kTptData, r.tp_data));
    // IO_UIO is masked off so that it cannot hide the end mark: 20 & ~16 leaves 4 and ends the
    // walk, while 17 leaves 1 and goes on to the next entry.
    if ((r.tp_type & ~IO_UIO) == IO_EOT) return;
  }
}

void dumpDX_IOTT(LOGWRITEF w, const DX_IOTT* p) {
  StructDump d(w, "DX_IOTT", p, sizeof *p, 13);
  if (!d.ok()) return;
  const DX_IOTT* at = p;
  // The limit also ends a chain whose io_nextp leads back to an earlier entry. A null link ends
  // the walk without a message.
  for (unsigned i = 0; at && i < kVoiceIottLimit; ++i) {
    if (!Readable(at, sizeof *at)) {
      d.Line("@S DX_IOTT = 0x%p : BadPtr\n", static_cast<const void*>(at));
      return;
    }
    auto r = ReadRecord<DX_IOTT>(at);
    d.Line("@S %10s  %u\n", "IottNr", i);
    d.Line("@S %10s  %hu %s%s\n", "io_type", r.io_type, IoKind(r.io_type), IoMarks(r.io_type).c_str());
    if (r.io_prevp) d.Line("@S %10s  0x%p\n", "io_prevp", static_cast<const void*>(r.io_prevp));
    if (r.io_nextp) d.Line("@S %10s  0x%p\n", "io_nextp", static_cast<const void*>(r.io_nextp));
    d.Line("@S %10s  %04d  %s\n", "io_fhandle", r.io_fhandle, "");
    d.Line("@S %10s  %04d  %s\n", "io_offset", r.io_offset, "");
    d.Line("@S %10s  %04d  %s\n", "io_length", r.io_length, "");
    d.Line("@S %10s  0x%04lx  %s\n", "io_bufp", reinterpret_cast<unsigned long>(r.io_bufp), "");
    // Tested before the next address is worked out, so whatever io_nextp holds in the last entry
    // is not followed.
    if (r.io_type & IO_EOT) return;
    // Entries may lie side by side or be chained, and each entry decides for itself how the next
    // is reached. The new address is not read until the test at the top of the loop has passed.
    at = (r.io_type & IO_LINK) ? r.io_nextp : at + 1;
  }
}

void dumpDX_CAP(LOGWRITEF w, const DX_CAP* p) {
  StructDump d(w, "DX_CAP", p, sizeof *p, 17);
  if (!d.ok()) return;
  auto r = ReadRecord<DX_CAP>(p);
  // The raw count is printed with its unit and is not converted: a value of 400 prints as "400
  // 10ms", which means 4 seconds.
  auto ten = [&](const char* name, uint16_t v) { d.Field(name, "%hu 10ms", v); };
  auto hz = [&](const char* name, uint16_t v) { d.Field(name, "%hu Hz", v); };
  auto pct = [&](const char* name, uint16_t v) { d.Field(name, "%hu percent", v); };
  d.Field("ca_nbrdna", "%hu rings", r.ca_nbrdna);
  ten("ca_stdely", r.ca_stdely);
  ten("ca_cnosig", r.ca_cnosig);
  ten("ca_lcdly", r.ca_lcdly);
  ten("ca_lcdly1", r.ca_lcdly1);
  d.Field("ca_hedge", "%hu", r.ca_hedge);
  ten("ca_cnosil", r.ca_cnosil);
  pct("ca_lo1tola", r.ca_lo1tola);
  pct("ca_lo1tolb", r.ca_lo1tolb);
  pct("ca_lo2tola", r.ca_lo2tola);
  pct("ca_lo2tolb", r.ca_lo2tolb);
  pct("ca_hi1tola", r.ca_hi1tola);
  pct("ca_hi1tolb", r.ca_hi1tolb);
  ten("ca_lo1bmax", r.ca_lo1bmax);
  ten("ca_lo2bmax", r.ca_lo2bmax);
  ten("ca_hi1bmax", r.ca_hi1bmax);
  d.Field("ca_nsbusy", "%hu periods", r.ca_nsbusy);
  ten("ca_logltch", r.ca_logltch);
  ten("ca_higltch", r.ca_higltch);
  ten("ca_lo1rmax", r.ca_lo1rmax);
  ten("ca_lo2rmin", r.ca_lo2rmin);
  d.Field("ca_intflg", "%hu[%s]", r.ca_intflg, NameOrUnknown(kIntFlag, r.ca_intflg));
  ten("ca_hisiz", r.ca_hisiz);
  ten("ca_alowmax", r.ca_alowmax);
  ten("ca_blowmax", r.ca_blowmax);
  d.Field("ca_nbrbeg", "%hu rings", r.ca_nbrbeg);
  ten("ca_hi1ceil", r.ca_hi1ceil);
  ten("ca_lo1ceil", r.ca_lo1ceil);
  hz("ca_lowerfrq", r.ca_lowerfrq);
  hz("ca_upperfrq", r.ca_upperfrq);
  hz("ca_timefrq", r.ca_timefrq);
  hz("ca_rejctfrq", r.ca_rejctfrq);
  ten("ca_maxansr", r.ca_maxansr);
  ten("ca_ansrdgl", r.ca_ansrdgl);
  hz("ca_mxtimefrq", r.ca_mxtimefrq);
  hz("ca_lower2frq", r.ca_lower2frq);
  hz("ca_upper2frq", r.ca_upper2frq);
  hz("ca_time2frq", r.ca_time2frq);
  hz("ca_mxtime2frq", r.ca_mxtime2frq);
  hz("ca_lower3frq", r.ca_lower3frq);
  hz("ca_upper3frq", r.ca_upper3frq);
  hz("ca_time3frq", r.ca_time3frq);
  hz("ca_mxtime3frq", r.ca_mxtime3frq);
  ten("ca_dtn_pres", r.ca_dtn_pres);
  ten("ca_dtn_npres", r.ca_dtn_npres);
  ten("ca_dtn_deboff", r.ca_dtn_deboff);
  ten("ca_pamd_failtime", r.ca_pamd_failtime);
  ten("ca_pamd_minring", r.ca_pamd_minring);
  d.Named("ca_pamd_spdval", r.ca_pamd_spdval, kPamdSpeed);
  d.Named("ca_pamd_qtemp", r.ca_pamd_qtemp, kPamdTemplate);
  ten("ca_noanswer", r.ca_noanswer);
  ten("ca_maxintering", r.ca_maxintering);
}

void dumpDX_SVCB(LOGWRITEF w, const DX_SVCB* p) {
  StructDump d(w, "DX_SVCB", p, sizeof *p, 12);
  if (!d.ok()) return;
  auto r = ReadRecord<DX_SVCB>(p);
  // The temporary string lives until the end of this statement, so its characters stay valid
  // during the call. Keeping the pointer for a later line would not work.
  d.Field("type", "%hu[%s]", r.type, SvTypeText(r.type).c_str());
  d.Field("adjsize", "%hd", r.adjsize);
  d.Field("digit", "%c", r.digit);
  // DG_DTMF is the one type expected here. Another value is still printed as a number, with a
  // remark in place of the name.
  d.Field("digtype", "%u[%s]", r.digtype, r.digtype == DG_DTMF ? "DG_DTMF" : "? - DG_DTMF expected.");
}

void dumpDX_XPB(LOGWRITEF w, const DX_XPB* p) {
  StructDump d(w, "DX_XPB", p, sizeof *p, 19);
  if (!d.ok()) return;
  auto r = ReadRecord<DX_XPB>(p);
  d.Field("wFileFormat", "%s", FileFormatToStr(r.wFileFormat));
  d.Field("wDataFormat", "%s", DataFormatToStr(r.wDataFormat));
  d.Field("nSamplesPerSec", "%s", SampleRateToStr(r.nSamplesPerSec));
  d.Field("wBitsPerSample", "%hu", r.wBitsPerSample);
}

void dumpSC_TSINFO(LOGWRITEF w, const SC_TSINFO* p) {
  StructDump d(w, "SC_TSINFO", p, sizeof *p, 13);
  if (!d.ok()) return;
  auto r = ReadRecord<SC_TSINFO>(p);
  d.Field("sc_numts", "%lu", static_cast<unsigned long>(r.sc_numts));
  // The whole array is tested once, before the loop reads it. With a count of zero the pointer is
  // not looked at, so a null array is then no error.
  if (r.sc_numts && !Readable(r.sc_tsarrayp, r.sc_numts * sizeof *r.sc_tsarrayp)) {
    d.Line("@S     sc_tsarrayp = 0x%p : BadPtr\n", static_cast<const void*>(r.sc_tsarrayp));
    return;
  }
  for (uint32_t i = 0; i < r.sc_numts; ++i)
    d.Line("@S     sc_tsarrayp[%d]= %d\n", static_cast<int>(i), ReadRecord<int32_t>(r.sc_tsarrayp + i));
}

void dumpTN_GEN(LOGWRITEF w, const TN_GEN* p) {
  StructDump d(w, "TN_GEN", p, sizeof *p, 13);
  if (!d.ok()) return;
  auto r = ReadRecord<TN_GEN>(p);
  d.Field("tg_dflag", "%hu", r.tg_dflag);
  d.Field("tg_freq1", "%hu Hz", r.tg_freq1);
  d.Field("tg_freq2", "%hu Hz", r.tg_freq2);
  // Amplitudes and duration are printed as signed values, so -1 shows as -1 and not as 65535.
  d.Field("tg_ampl1", "%hd dB", r.tg_ampl1);
  d.Field("tg_ampl2", "%hd dB", r.tg_ampl2);
  d.Field("tg_dur", "%hd * 10 ms", r.tg_dur);
}

void dumpTN_GENCAD(LOGWRITEF w, const TN_GENCAD* p) {
  {
    // The inner block ends this StructDump before the tones start theirs. Its early return leaves
    // the whole function, so the tones of an unreadable record are not touched.
    StructDump d(w, "TN_GENCAD", p, sizeof *p, 13);
    if (!d.ok()) return;
    auto r = ReadRecord<TN_GENCAD>(p);
    d.Field("cycles", "%u", r.cycles);
    d.Field("numsegs", "%u", r.numsegs);
    char name[16];
    for (int i = 0; i < 4; ++i) {
      std::snprintf(name, sizeof name, "offtime[%d]", i);
      d.Field(name, "%u * 10 ms", r.offtime[i]);
    }
  }
  // Walks the caller's record and not the copy, so each tone is shown under its real address. The
  // whole array is dumped, whatever numsegs says.
  for (const TN_GEN& tone : p->tone) dumpTN_GEN(w, &tone);
}

void dumpSTAT(LOGWRITEF w, const DX_STAT* p) {
  StructDump d(w, "STAT", p, sizeof *p, 12);
  if (!d.ok()) return;
  auto r = ReadRecord<DX_STAT>(p);
  d.Field("st_dev", "%u", r.st_dev);
  d.Field("st_ino", "%hu", r.st_ino);
  d.Field("st_mode", "%hu", r.st_mode);
  d.Field("st_nlink", "%hd", r.st_nlink);
  d.Field("st_gid", "%hd", r.st_gid);
  d.Field("st_rdev", "%u", r.st_rdev);
  d.Field("st_size", "%ld", r.st_size);
  // The format has no line end because TimeText supplies it. Adding one here would leave a blank
  // line after each time.
  d.Line("@S      %-12s= %s", "st_atime", TimeText(r.st_atime_s).c_str());
  d.Line("@S      %-12s= %s", "st_mtime", TimeText(r.st_mtime_s).c_str());
  d.Line("@S      %-12s= %s", "st_ctime", TimeText(r.st_ctime_s).c_str());
}
