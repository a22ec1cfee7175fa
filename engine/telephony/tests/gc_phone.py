#!/usr/bin/env python3
"""The caller of the script tests on a call-control line of a simulated
digital span: board_phone's commands, played on time slot 1 through the
board's control socket, with the waits its line device calls for.

The line device has states of its own: it is "waiting" once the engine's
trunk waits for calls (a call is offered to it only then), an incoming
call it took is "answered", an outgoing one "connected". So:
  wait trunk    the line device is open (idle or waiting)
  wait line 1   the call is answered or connected
  wait line 0   no call on the line (or the board has gone away)
  ring ...      first waits until the line device waits for calls
Every other command is board_phone's."""
import sys

import board_phone as phone

OPEN = ('idle', 'waiting')
IN_CALL = ('answered', 'connected')
NO_CALL = ('idle', 'waiting', 'closed')
BOARD_RUN = phone.run


def run(command):
    w = command.split()
    if w[:2] == ['wait', 'trunk']:
        return phone.wait_for(lambda state, counts: state in OPEN)
    if w[:2] == ['wait', 'line'] and len(w) == 3:
        if w[2] == '1':
            return phone.wait_for(lambda state, counts: state in IN_CALL)
        return phone.wait_for(lambda state, counts: state in NO_CALL, gone=True)
    if w[:1] == ['ring'] and not phone.wait_for(lambda state, counts: state == 'waiting'):
        return False
    return BOARD_RUN(command)


if __name__ == '__main__':
    sys.exit(phone.main(sys.argv[1:], run))
