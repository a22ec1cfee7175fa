// CR4DxMedia: termination tables (time limits, terminating digits and user
// tones) shared by play, record, tone play and digit collection.
#include <cctype>
#include <cstring>
#include <string>

#include "dxinternal.h"
#include "r4dxmedia.h"
#include "velim/busutil.h"
#include "velim/tone.h"

namespace {

// Compared with the upper-cased character, so 'a' passes as 'A'.
constexpr char kMaskDigits[] = "D1234567890*#ABC";
// The type goes in the high byte and the character in the low one: '$' gives the base plus 0x24.
constexpr uint16_t kToneTermBase = DG_USER1 << 8;

DV_TPT Entry(uint16_t termno, long length, uint16_t flags) {
  DV_TPT e{};
  // Every entry starts as "more follow"; FinishTpt marks the last one used.
  e.tp_type = IO_CONT;
  e.tp_termno = termno;
  e.tp_length = static_cast<uint16_t>(length);
  e.tp_flags = flags;
  return e;
}

}  // namespace

bool CR4DxMedia::ClearTpt(int code) {
  // The entries are chained up to a closing IO_EOT before the call, as dx_clrtpt walks the table
  // by these types.
  for (int i = 0; i < kDxTermEntries - 1; ++i) m_tpt[i].tp_type = IO_CONT;
  m_tpt[kDxTermEntries - 1].tp_type = IO_EOT;
  if (dx_clrtpt(m_tpt.data(), kDxTermEntries) != 0) return DXERR(), ApiErr(code);
  return true;
}

// Every character must be a mask digit or a user tone character.
bool CR4DxMedia::CheckTermDigits(const char* termDigits, unsigned short* mask) {
  *mask = 0;
  if (!termDigits) return true;
  for (const char* p = termDigits; *p; ++p) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // Mask digits match in either case, but a tone character is checked exactly as given.
    if (std::strchr(kMaskDigits, upper) || CTone::IsValidToneChar(*p)) continue;
    return DXERR(), Err(12, "Invalid term digit %c, term digits=\"%s\"", upper, termDigits);
  }
  return TermDigitsToMask(termDigits, mask);
}

bool CR4DxMedia::AddToneTerminations(const char* termDigits, int* at) {
  std::string seen;
  // Repeats are skipped and distinct tones stop at kDxMaxToneTerms, which bounds the entries
  // added: "$$%" yields two.
  for (const char* p = termDigits ? termDigits : ""; *p && seen.size() < kDxMaxToneTerms; ++p) {
    if (!CTone::IsValidToneChar(*p) || seen.find(*p) != std::string::npos) continue;
    seen += *p;
    m_tpt[(*at)++] = Entry(DX_DIGTYPE, kToneTermBase + static_cast<unsigned char>(*p), TF_DIGTYPE);
  }
  return true;
}

void CR4DxMedia::FinishTpt(int filled) {
  // With no condition at all, a single neutral entry still closes the table.
  if (filled == 0) {
    m_tpt[0] = Entry(DX_DIGTYPE, 0, 0);
    m_tpt[0].tp_type = IO_EOT;
    return;
  }
  // Ends the chain at the last used entry, so the cleared ones behind it are not read.
  m_tpt[filled - 1].tp_type = IO_EOT;
}

bool CR4DxMedia::BuildPlayTpt(long maxTime, long maxSilence, const char* termDigits) {
  unsigned short mask = 0;
  if (!ClearTpt(14) || !CheckTermDigits(termDigits, &mask)) return false;
  int n = 0;
  // Zero or less means no limit here. A limit of 30 is entered as 300.
  if (maxTime > 0) m_tpt[n++] = Entry(DX_MAXTIME, maxTime * 10, TF_MAXTIME);
  if (maxSilence > 0) m_tpt[n++] = Entry(DX_MAXSIL, maxSilence * 10, TF_MAXSIL);
  if (mask != 0) m_tpt[n++] = Entry(DX_DIGMASK, mask, TF_DIGMASK);
  AddToneTerminations(termDigits, &n);
  FinishTpt(n);
  return true;
}

bool CR4DxMedia::DoGetDigits(int maxDigits, long maxTime, long interDigitTime, const char* termDigits) {
  if (m_disabled) return DXERR(), Err(76, "%s", kDxDisabled);
  unsigned short mask = 0;
  if (!ClearTpt(13) || !CheckTermDigits(termDigits, &mask)) return false;
  int n = 0;
  if (maxDigits > 0) m_tpt[n++] = Entry(DX_MAXDTMF, maxDigits, TF_MAXDTMF);
  // Unlike in BuildPlayTpt, zero is a real limit here and only a negative value leaves the entry
  // out.
  if (maxTime >= 0) m_tpt[n++] = Entry(DX_MAXTIME, maxTime * 10, TF_MAXTIME);
  if (interDigitTime >= 0) m_tpt[n++] = Entry(DX_IDDTIME, interDigitTime * 10, TF_IDDTIME);
  if (mask != 0) m_tpt[n++] = Entry(DX_DIGMASK, mask, TF_DIGMASK);
  AddToneTerminations(termDigits, &n);
  FinishTpt(n);
  // The digits arrive after this call has returned, so the buffer is a member; emptying it removes
  // those of the previous collection.
  m_digits = {};
  if (dx_getdig(m_handle, m_tpt.data(), &m_digits, EV_ASYNC) != 0) return DXERR(), ApiErr(25);
  return true;
}
