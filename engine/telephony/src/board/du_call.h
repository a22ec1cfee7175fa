// The common shape of the adapter's voice calls: find the channel, call,
// turn a failure into an R4 error number.
#pragma once
#include <cstdint>

#include "board_tables.h"
#include "dos_files.h"
#include "du_voice.h"
#include "du_xlat.h"
#include "engine/log.h"
#include "platform/crtfile.h"

// A failed voice call on 'handle': its error translated, a system error
// logged with 'sysText' first.
inline int du_voice_error(int handle, const char* sysText = "System error %d\n") {
  long code = ATDV_LASTERR(handle);
  if (code == EDX_SYSTEM) log_printf(sysText, errno_to_dos(plat::crt::LastErrno()));
  return udXlatDxErr(static_cast<int>(code));
}

// 'call' gets the line's channel and returns the library's result.
template <class Call>
int du_voice_call(unsigned line, Call call) {
  DxChannel* c = duGetDxChanPtr(static_cast<int>(line));
  if (!c) return kDuNoChannel;
  return call(*c) != 0 ? du_voice_error(c->handle) : 0;
}

// A started operation in the channel's status block.
inline void du_mark(DxChannel& c, std::uint8_t function, std::uint8_t second) {
  c.csb[2] = function;
  c.csb[4] = second;
  c.csb[5] = c.csb[6] = 0;
}
