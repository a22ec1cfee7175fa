// CR4Enumerator: the board-and-channel walk and the entries common to the
// technologies that share it.
#include "velim/r4enumerator.h"

#include <cctype>
#include <cstring>

#include "vendor/srl.h"
#include "velim/errors.h"
#include "velim/multicast.h"
#include "velim/profile.h"
#include "velim/r4hotswapsource.h"

// Walks boards and their channels, both numbered from 1, keeping at most one channel open at a
// time. Reset sets the start, MoveNext closes the current channel and opens the next, and FindNext
// repeats this until IsTechDevice accepts one. WriteCommonEntries then describes that channel, so
// it must run before the next move.
CR4Enumerator::~CR4Enumerator() = default;

bool CR4Enumerator::Reset() {
  int boards = 0;
  // A failed count is taken as 0 boards, which makes the walk empty.
  m_iBoardCount = sr_getboardcnt(GetBoardClass(), &boards) == 0 ? boards : 0;
  m_iBoard = 0;
  m_iChannel = 0;
  m_iChannelCount = 0;
  m_hChannel = -1;
  return true;
}

bool CR4Enumerator::MoveNext(bool* more) {
  *more = false;
  if (!CloseCurrent()) return false;
  // Reset leaves both numbers at 0, so the first call steps to board 1. Later, after channel 4 of
  // 4, the next board's channel 1 follows.
  if (m_iChannel >= m_iChannelCount) {
    if (++m_iBoard > m_iBoardCount) return true;
    // A board that does not open ends the walk without an error.
    if (!OpenBoard(&m_iChannelCount)) return true;
    m_iChannel = 0;
  }
  return OpenChannel(++m_iChannel, more);
}

bool CR4Enumerator::FindNext(bool* more) {
  if (!MoveNext(more)) return false;
  while (*more) {
    bool isTech = false;
    if (!IsTechDevice(&isTech)) return false;
    if (isTech) return true;
    if (!MoveNext(more)) return false;
  }
  return true;
}

// Keeps everything up to the digits after the first capital B: dxxxB12C3 gives dxxxB12.
bool CR4Enumerator::BoardLevelName(const char* channelName, char* buffer, int size) {
  const char* b = std::strchr(channelName, 'B');
  if (!b) return false;
  const char* end = b + 1;
  while (std::isdigit(static_cast<unsigned char>(*end))) ++end;
  const int length = static_cast<int>(end - channelName);
  // A length equal to size would leave no room for the terminator.
  if (length >= size) return false;
  std::memcpy(buffer, channelName, length);
  buffer[length] = '\0';
  return true;
}

bool CR4Enumerator::WriteCommonEntries(CTechProfile& profile) {
  const TECHTYPE tech = GetTechType();
  const int index = GetCurrentIndex();
  if (!profile.SetDevStr(tech, index, REGID_DialogicDevName, m_szChannelName)) return false;
  bool hotswap = false;
  if (CR4HotswapMulticastSource::IsSupported(&hotswap) && hotswap) {
    char board[kChannelNameSize];
    if (!BoardLevelName(m_szChannelName, board, sizeof board))
      return ErrStore("R4Enumerator", __LINE__),
             Err_(94, "Cannot parse DevName '%s' into a board-level name", m_szChannelName), false;
    if (!profile.SetDevMulticastGroup(tech, index, board, CMulticastMgr::kHotswapInterest)) return false;
  }
  return profile.SetDevInt(tech, index, REGID_BoardIndex, m_iBoard) &&
         profile.SetDevInt(tech, index, REGID_SubDevIndex, m_iChannel) &&
         WriteTechEntries(profile, m_hChannel);
}
