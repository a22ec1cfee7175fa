// The simulated conference: every command is done at once and reported as
// the device's next state.
#include "simdevclasses.h"

namespace {
bool Ready(CDev& dev) { return dev.SetState(DEVSTATE_ConfReady, true, __FILE__, __LINE__); }
}  // namespace

bool CSimConf::DoOpen() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSimConf::DoClose() { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
bool CSimConf::DoReset() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSimConf::DoCreateConf() { return Ready(*this); }
bool CSimConf::DoDestroyConf() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSimConf::DoRemoveParty(TECHTYPE, int) { return Ready(*this); }
bool CSimConf::DoRemoveAllParties() { return Ready(*this); }
bool CSimConf::DoAddParty(const CONFPARTYPARAMS&) { return Ready(*this); }
bool CSimConf::DoSetPartyParams(const CONFPARTYPARAMS&) { return Ready(*this); }
