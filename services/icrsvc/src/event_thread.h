// The board event thread: finds and starts the boards, then follows their
// unsolicited messages until the service stops.
#pragma once
#include "xds/xdslib.h"

struct RoutingContext;

// The scan: every board number that identifies itself, takes its messages
// and resets is set up from its settings and counted as found.
void ScanBoards(RoutingContext& ctx);
// One message: logged, then ring failures, recoveries and state rules.
void HandleBoardMessage(RoutingContext& ctx, const XDS_MSG& msg);
// The thread: the scan, then messages until the stop. Its exit code.
int EventThread(RoutingContext& ctx);
