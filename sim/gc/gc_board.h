// The board-level devices of the GlobalCall library: a span (dtiB1), a BRI
// station's D channel (briS1), an IP board (iptB1, or its media board ipmB1)
// and an SS7 trunk (dkB1). They carry the board's trace, its configuration
// requests and its service requests, whose answers arrive as events of the
// board device. The library's exports call these with the board lock held.
#pragma once
#include <string>

#include "vendor/gc.h"

namespace simboard {

class Board;

// Opens the board device that 'device' and 'protocol' name (as parsed from
// 'openString'); -1 when the chassis has no such board or it does not open
// that way.
long GcOpenBoard(Board& board, const std::string& device, const std::string& protocol, const std::string& openString);
bool GcIsBoard(long handle);
// False for a handle that is no open board device.
bool GcCloseBoard(Board& board, long handle);
bool GcTraceBoardDevice(long handle, bool on);
// gc_SetConfigData and gc_ReqService on a board or line device: 0, or -1
// when the scenario refuses the request or the target is unknown.
int GcConfigure(Board& board, long target, int type, const GC_PARM_BLK* block, long* request);
int GcRequestService(Board& board, long target, int type, const GC_PARM_BLK* block, unsigned long* id);
// gc_Extension on a board device (a SIP notification): taken and recorded.
int GcBoardExtension(Board& board, long target, int type, const GC_PARM_BLK* block);
// Forgets the board devices and the scenario's choices (the board's reset).
void GcBoardsReset();

}  // namespace simboard
