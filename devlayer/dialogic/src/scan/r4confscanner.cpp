// CR4ConfScanner: the profile entries of DSP conferences.
#include "velim/r4confscanner.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/ovglobal.h"
#include "velim/profile.h"
#include "velim/r4hotswapsource.h"

namespace {
// Writes the entries that conference scanners share: WriteConfDevInfo fills a run of indexes for
// one DSP, starting where its caller says. When hotswap is supported, GetBoardDeviceName reduces
// the DSP's name to its board, and that name goes into the multicast group. DoScan here adds
// nothing and succeeds, so a derived scanner can end its own scan with it.
constexpr int kConfTextSize = 64;
constexpr int kConfBoardNameSize = 256;
}  // namespace

CR4ConfScanner::~CR4ConfScanner() = default;

bool CR4ConfScanner::DoScan(int, int*) { return true; }

// Copies the whole name first, then cuts it in place behind the digits that follow the first
// capital B: dcbB1D2 becomes dcbB1. The buffer must therefore have room for the full name, not
// just for the shorter result.
bool GetBoardDeviceName(const char* name, int* needed, int size, char* buffer) {
  if (!OvCopyString(name, buffer, size, needed)) return false;
  if (size < *needed)
    return ErrStore("R4ConfScanner", __LINE__),
           Err_(1, "Buffer too small for GetBoardDeviceName().  %d bytes are needed.  %d bytes were supplied.",
                *needed, size);
  char* b = std::strchr(buffer, 'B');
  if (!b) return ErrStore("R4ConfScanner", __LINE__), Err_(2, "Cannot parse DevName '%s' into a board-level name", name);
  ++b;
  while (std::isdigit(static_cast<unsigned char>(*b))) ++b;
  *b = '\0';
  return true;
}

bool CR4ConfScanner::WriteConfDevInfo(int first, const char* dspName, int board, int dsp, int count) {
  CTechProfile& p = *m_pProfile;
  const TECHTYPE tech = GetTechType();
  const char* techName = StripPrefix(TechTypeToStr(tech));
  for (int i = 0; i < count; ++i) {
    // With first 8 and count 3, indexes 8, 9 and 10 are written and the conferences are numbered
    // 0, 1 and 2.
    const int index = first + i;
    char description[kConfTextSize], devName[kConfTextSize];
    std::snprintf(description, sizeof description, "%s %s Conf#%d", techName, dspName, i);
    std::snprintf(devName, sizeof devName, "%s%s#%d", techName, dspName, i);
    if (!p.SetDevStr(tech, index, REGID_DialogicDevName, dspName)) return false;
    bool hotswap = false;
    if (CR4HotswapMulticastSource::IsSupported(&hotswap) && hotswap) {
      char boardName[kConfBoardNameSize];
      int needed = 0;
      if (!GetBoardDeviceName(dspName, &needed, sizeof boardName, boardName) ||
          !p.SetDevMulticastGroup(tech, index, boardName, "R4 Hotswap"))
        return false;
    }
    // The sub-device is the DSP's number, so the conferences of one DSP share it and differ by
    // name.
    if (!p.SetDevStr(tech, index, REGID_Description, description) || !p.SetDevStr(tech, index, REGID_DevName, devName) ||
        !p.SetDevInt(tech, index, REGID_BoardIndex, board) || !p.SetDevInt(tech, index, REGID_SubDevIndex, dsp) ||
        !SetFreeListen(p, tech, index, LISTENBUSTYPE_SC, false) ||
        !p.SetDevBool(tech, index, REGID_ScBusTransmitSlotIsFixed, false))
      return false;
  }
  return true;
}
