// The voice library (libdxxmt.so): digits, dialling and call analysis,
// tones, the hook, channel events, caller identification, speed and volume.
#include <cmath>
#include <cstring>
#include <map>

#include "line/analog_line.h"
#include "voice/dx_support.h"

using namespace simboard;

namespace {

// The tone dx_bld* made last; dx_addtone puts it on a channel.
ToneTemplate g_built;
// Call-analysis tone changes (dx_chgfreq, dx_chgdur, dx_chgrepcnt) by tone type.
struct CallAnalysisTone {
  int freq1 = 0, dev1 = 0, freq2 = 0, dev2 = 0, on = 0, ondev = 0, off = 0, offdev = 0, repeats = 0;
};
// The three dx_chg functions share one entry per tone type and each sets just its own fields, so
// they may come in any order. The first call for a type creates the entry with zeros in the rest.
std::map<int, CallAnalysisTone> g_analysisTones;
// Kept in the argument order of dx_setgtdamp: frequency, amplitude, second frequency, second
// amplitude.
short g_detectionLevels[4] = {};

// Turns decibels into a peak sample value, with 0 dB as full scale 32767. Levels above 0 are held
// at 0 so that the result can't exceed 16 bits; -20 gives 32767 * 0.1, cut to 3276.
int Amplitude(int16_t db) { return static_cast<int>(32767 * std::pow(10.0, std::min<int16_t>(db, 0) / 20.0)); }

// Makes one playable step from a caller's tone. tg_dflag decides whether the second frequency and
// level count; without it the second frequency is 0 and the average is taken of ampl1 twice, which
// is ampl1 itself.
ToneStep StepOf(const TN_GEN& g) {
  Tone t{g.tg_freq1, g.tg_dflag ? g.tg_freq2 : 0};
  // For two frequencies the step carries the mean of both amplitudes: 0 dB and -20 dB give (32767
  // + 3276) / 2 = 18021.
  int amp = (Amplitude(g.tg_ampl1) + (g.tg_dflag ? Amplitude(g.tg_ampl2) : Amplitude(g.tg_ampl1))) / 2;
  // tg_dur is multiplied by ten, so 50 becomes 500; any negative duration becomes -1.
  return {t, amp, g.tg_dur < 0 ? -1 : g.tg_dur * 10LL, 0};
}

// Common end of the dx_bld tone builders. An id or first frequency of 0 is refused and leaves the
// previous template in place. f2 and d2 are 0 for a single tone. Each success replaces g_built, so
// a tone has to be added with dx_addtone before the next one is built.
int Build(unsigned tid, unsigned f1, unsigned d1, unsigned f2, unsigned d2) {
  if (!tid || !f1) return -1;
  g_built = ToneTemplate{static_cast<int>(tid), static_cast<int>(f1), static_cast<int>(d1), static_cast<int>(f2),
                         static_cast<int>(d2)};
  return 0;
}

}  // namespace

extern "C" {

int dx_getdig(int chdev, DV_TPT* tptp, DV_DIGIT* digitp, unsigned short mode) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // GetDigits starts the collection and Finish waits for its end in synchronous mode, so the
  // caller's digit block is read below just when the digits are in.
  int r = v.Finish(v.channel->GetDigits(chdev, tptp, digitp, mode), mode);
  // In asynchronous mode 0 means started. The digit count can't be given yet; otherwise the return
  // is the length of the string, 3 for "12#".
  if (r != 0 || (mode & EV_ASYNC)) return r;
  return static_cast<int>(std::strlen(digitp->dg_value));
}

int dx_clrdigbuf(int chdev) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  v.channel->ClearDigits();
  return 0;
}

int dx_setdigbuf(int chdev, int mode) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // Only the two known modes reach the channel; anything else leaves its buffer mode as it was.
  if (mode != DX_DIGCYCLIC && mode != DX_DIGTRUNC) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  v.channel->SetDigitBufferMode(mode);
  return 0;
}

int dx_setdigtyp(int chdev, unsigned short dmask) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // One unknown bit refuses the whole mask, so the known bits beside it do not take effect either.
  if (dmask & ~(D_DTMF | D_LPD | D_APD | D_MF)) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  v.channel->SetDigitTypes(dmask);
  return 0;
}

int dx_dial(int chdev, const char* dialstrp, DX_CAP* capp, unsigned short mode) {
  (void)capp;  // the party's answer is the scenario's; the parameters tune nothing here
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // DX_CALLP in the mode asks for call analysis after the digits. Dial gets that bit on its own as
  // well as the full mode word.
  int r = v.Finish(v.channel->Dial(chdev, dialstrp, mode & DX_CALLP, mode), mode);
  // The analysis result exists only after Finish has waited, so it replaces the 0 just for a
  // synchronous dial with DX_CALLP. An asynchronous dial returns 0 for started, and a plain dial 0
  // for done.
  if (r == 0 && !(mode & EV_ASYNC) && (mode & DX_CALLP)) return static_cast<int>(v.channel->CallProgressResult());
  return r;
}

// Call analysis without dialling. The return follows dx_dial with DX_CALLP: the analysis result
// when synchronous, 0 for started when asynchronous, and the start's own error otherwise.
int dx_callp(int chdev, unsigned int, unsigned int, unsigned int, unsigned int, unsigned int, unsigned short mode) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  int r = v.Finish(v.channel->CallProgress(chdev, mode), mode);
  return r == 0 && !(mode & EV_ASYNC) ? static_cast<int>(v.channel->CallProgressResult()) : r;
}

int dx_initcallp(int chdev) {
  VoiceCall v(chdev);
  return v.channel ? 0 : -1;
}

void dx_clrcap(DX_CAP* capp) {
  if (capp) std::memset(capp, 0, sizeof *capp);
}

// A single tone is a template with second frequency and deviation 0.
int dx_bldst(unsigned int tid, unsigned int freq, unsigned int fqdev, unsigned long) { return Build(tid, freq, fqdev, 0, 0); }
int dx_blddt(unsigned int tid, unsigned int f1, unsigned int d1, unsigned int f2, unsigned int d2, unsigned long) {
  return Build(tid, f1, d1, f2, d2);
}
// The cadence arguments are not kept, so the template equals the one dx_bldst makes from the same
// id, frequency and deviation.
int dx_bldstcad(unsigned int tid, unsigned int freq, unsigned int fqdev, unsigned int, unsigned int, unsigned int,
                unsigned int, unsigned int) {
  return Build(tid, freq, fqdev, 0, 0);
}
int dx_blddtcad(unsigned int tid, unsigned int f1, unsigned int d1, unsigned int f2, unsigned int d2, unsigned int,
                unsigned int, unsigned int, unsigned int, unsigned int) {
  return Build(tid, f1, d1, f2, d2);
}

// Fills the caller's block without a channel. The dual-tone flag follows from freq2: 0 makes a
// single tone, and StepOf then ignores ampl2.
void dx_bldtngen(TN_GEN* g, unsigned short freq1, unsigned short freq2, short ampl1, short ampl2, short duration) {
  if (!g) return;
  *g = TN_GEN{static_cast<uint16_t>(freq2 ? 1 : 0), freq1, freq2, ampl1, ampl2, duration};
}

// Takes whatever template was built last, by any channel's caller, because g_built is shared by
// the whole process. The digit is what the channel is told to report for the tone, with digtype as
// its type.
int dx_addtone(int chdev, int digit, int digtype) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  return v.channel->AddTone(chdev, g_built, static_cast<char>(digit), digtype);
}

int dx_deltones(int chdev) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  v.channel->DeleteTones();
  return 0;
}

int dx_enbtone(int chdev, int toneid, int evt_mask) {
  VoiceCall v(chdev);
  return v.channel ? v.channel->EnableTone(chdev, toneid, evt_mask, true) : -1;
}
int dx_distone(int chdev, int toneid, int evt_mask) {
  VoiceCall v(chdev);
  return v.channel ? v.channel->EnableTone(chdev, toneid, evt_mask, false) : -1;
}

int dx_chgfreq(int tonetype, int freq1, int freq1dev, int freq2, int freq2dev) {
  Access a;
  CallAnalysisTone& t = g_analysisTones[tonetype];
  t.freq1 = freq1, t.dev1 = freq1dev, t.freq2 = freq2, t.dev2 = freq2dev;
  return 0;
}
int dx_chgdur(int tonetype, int ontime, int ontdev, int offtime, int offtdev) {
  Access a;
  CallAnalysisTone& t = g_analysisTones[tonetype];
  t.on = ontime, t.ondev = ontdev, t.off = offtime, t.offdev = offtdev;
  return 0;
}
int dx_chgrepcnt(int tonetype, int repcount) {
  Access a;
  g_analysisTones[tonetype].repeats = repcount;
  return 0;
}
void dx_setgtdamp(short gtdfreq, short gtdampl, short gtdfreq2, short gtdampl2) {
  Access a;
  short levels[4] = {gtdfreq, gtdampl, gtdfreq2, gtdampl2};
  std::memcpy(g_detectionLevels, levels, sizeof levels);
}

int dx_playtone(int chdev, TN_GEN* tngenp, DV_TPT* tptp, int mode) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!tngenp) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  return v.Finish(v.channel->PlayTone(chdev, {StepOf(*tngenp)}, tptp, mode), mode);
}

int dx_playtoneEx(int chdev, TN_GENCAD* cad, DV_TPT* tptp, int mode) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // The limit of 4 keeps the loops below inside the segment arrays of the block.
  if (!cad || cad->numsegs < 1 || cad->numsegs > 4) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  // The cadence is unrolled into a flat list. Two segments with off times and 3 cycles give 3 * (2
  // tones + 2 gaps) = 12 steps; a cycle count below 1 plays once.
  std::vector<ToneStep> steps;
  for (int c = 0; c < std::max<int>(1, cad->cycles); ++c)
    for (int s = 0; s < cad->numsegs; ++s) {
      steps.push_back(StepOf(cad->tone[s]));
      // A gap is a step without frequency and with amplitude 0, its time scaled by ten as in
      // StepOf. An off time of 0 adds no step, so the next tone follows directly.
      if (cad->offtime[s]) steps.push_back({{}, 0, cad->offtime[s] * 10LL, 0});
    }
  return v.Finish(v.channel->PlayTone(chdev, std::move(steps), tptp, mode), mode);
}

int dx_sethook(int chdev, int hookstate, unsigned short mode) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (v.channel->SetHook(chdev, hookstate, mode) != 0) return -1;
  // The end of a hook change is read from HookSwitching rather than from the serial number that
  // Finish waits on. An asynchronous call returns while the switch may still be under way.
  if (!(mode & EV_ASYNC)) v.board.WaitFor(v.lock, [&] { return !v.channel->HookSwitching(); });
  return 0;
}

int dx_wink(int chdev, unsigned short mode) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  return v.Finish(v.channel->Wink(chdev, mode), mode);
}

// Waits for the rings, then sets the hook to hstate and waits for that too. There is no mode
// argument: the call is always synchronous, and a timeout leaves the hook alone.
int dx_wtring(int chdev, int nrings, int hstate, int timeout) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!v.channel->Analog()) return v.board.devices().SetError(chdev, EDX_NOSUPPORT, "The channel has no analog line"), -1;
  // The timeout comes in seconds and goes on in milliseconds, 5 as 5000; every negative value is
  // passed as -1.
  if (!v.board.WaitFor(v.lock, [&] { return v.channel->RingsReached(nrings); }, timeout < 0 ? -1 : timeout * 1000LL))
    return v.board.devices().SetError(chdev, EDX_TIMEOUT), -1;
  // Mode 0 lacks EV_ASYNC, so the hook change is a synchronous one, and the wait below is the one
  // dx_sethook makes.
  if (v.channel->SetHook(chdev, hstate, 0) != 0) return -1;
  v.board.WaitFor(v.lock, [&] { return !v.channel->HookSwitching(); });
  return 0;
}

int dx_setrings(int chdev, unsigned short rings) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  v.channel->SetParameter(0, rings);
  return 0;
}

int dx_setevtmsk(int chdev, unsigned int mask) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // The new mask replaces the old one; to add an event, pass the earlier bits again.
  v.device->eventMask = mask;
  return 0;
}

int dx_getevt(int chdev, DX_EBLK* eblkp, int timeout) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!eblkp) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  // Returns at once if an event is already queued. On a timeout the caller's block is not written.
  if (!v.board.WaitFor(v.lock, [&] { return v.channel->QueuedEvents() > 0; }, timeout < 0 ? -1 : timeout * 1000LL))
    return v.board.devices().SetError(chdev, EDX_TIMEOUT), -1;
  v.channel->TakeEvent(eblkp);
  return 0;
}

// Shorthand for dx_gtextcallid with the type MCLASS_DN.
int dx_gtcallid(int chdev, unsigned char* bufp) {
  VoiceCall v(chdev);
  return v.channel ? v.channel->CallerId(chdev, MCLASS_DN, bufp) : -1;
}
int dx_gtextcallid(int chdev, int infotype, unsigned char* bufp) {
  VoiceCall v(chdev);
  return v.channel ? v.channel->CallerId(chdev, infotype, bufp) : -1;
}

int dx_adjsv(int chdev, unsigned short tabletype, unsigned short action, unsigned short adjsize) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (tabletype != SV_SPEEDTBL && tabletype != SV_VOLUMETBL) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  // adjsize is unsigned in the signature but carries a signed step: 65535 arrives as -1.
  v.channel->AdjustSpeedVolume(tabletype, action, static_cast<int16_t>(adjsize));
  return 0;
}

int dx_getcursv(int chdev, int* curvolp, int* curspeedp) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // Both pointers are needed, even by a caller who wants one of the values.
  if (!curvolp || !curspeedp) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  v.channel->SpeedVolume(curvolp, curspeedp);
  return 0;
}
}

namespace {

// Builds the condition block that a dx_setsvcond caller would fill in by hand: a DTMF digit that
// moves the given table by adjval, flagged SV_RELCURPOS. Digit 0 is refused; the character '0' is
// a valid digit.
int AddSvDigit(int chdev, char digit, short adjval, uint16_t table) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!digit) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  v.channel->AddSpeedVolumeDigit(DX_SVCB{static_cast<uint16_t>(table | SV_RELCURPOS), adjval, digit, DG_DTMF});
  return 0;
}

}  // namespace

extern "C" {

int dx_addspddig(int chdev, char digit, short adjval) { return AddSvDigit(chdev, digit, adjval, SV_SPEEDTBL); }
int dx_addvoldig(int chdev, char digit, short adjval) { return AddSvDigit(chdev, digit, adjval, SV_VOLUMETBL); }

int dx_setsvcond(int chdev, unsigned short numcb, DX_SVCB* svcbp) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // A null pointer is accepted together with a count of 0, which then adds nothing.
  if (!svcbp && numcb) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  // Conditions are added without clearing earlier ones; call dx_clrsvcond first to start afresh.
  for (unsigned i = 0; i < numcb; ++i) v.channel->AddSpeedVolumeDigit(svcbp[i]);
  return 0;
}

int dx_clrsvcond(int chdev) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  v.channel->ClearSpeedVolumeDigits();
  return 0;
}

int dx_setsvmt(int chdev, unsigned short tabletype, DX_SVMT* svmtp, unsigned short) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!svmtp || (tabletype != SV_SPEEDTBL && tabletype != SV_VOLUMETBL)) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  // Copies the whole block, so a caller who wants to change a few entries should fetch the table
  // with dx_getsvmt, edit it and set it back.
  v.channel->SpeedVolumeTable(tabletype) = *svmtp;
  return 0;
}

int dx_getsvmt(int chdev, unsigned short tabletype, DX_SVMT* svmtp) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!svmtp || (tabletype != SV_SPEEDTBL && tabletype != SV_VOLUMETBL)) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  *svmtp = v.channel->SpeedVolumeTable(tabletype);
  return 0;
}

// R2 signalling belongs to E1 spans with R2 protocols, which the board lacks.
int r2_creatfsig(int chdev, int) {
  Access a;
  a.board.devices().SetError(chdev, EDX_NOSUPPORT, "R2 signalling needs an R2 span");
  return -1;
}
// Borrows the refusal above, error text included.
int r2_playbsig(int chdev, int, int, int) { return r2_creatfsig(chdev, 0); }
}
