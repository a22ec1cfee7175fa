#!/usr/bin/env python3
"""The telephones on the MSI stations of the simulated board for the script
tests: plays the #phone commands through the board's control socket
(simctl station ...).

Usage: station_phone.py [COMMAND...] (each one argument; then standard input)
  wait ring <station> <regex>  the station rings with a ring whose text
                               ("cadence=<n> cid=<caller ID>") matches <regex>
  offhook <station>            the telephone is lifted
  onhook <station>             ... and put down
  flash <station>              a hook flash
  sleep <ms>, quit
Each wait gives up after 15 s; a failed command ends the run with status 1.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_phone import WAIT_SECONDS, main, simctl  # noqa: E402

ACTIONS = ('offhook', 'onhook', 'flash')


def rings(station):
    """The texts of the rings the station has seen, or None while no board
    answers."""
    out = simctl('station', station, 'state')
    if out is None:
        return None
    return [l[len('ring '):] for l in out.splitlines() if l.startswith('ring ')]


def wait_ring(station, pattern):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        seen = rings(station)
        if seen and any(re.search(pattern, r) for r in seen):
            print('rang: %s' % '; '.join(seen))
            return True
        time.sleep(0.05)
    print('no ring matching %r on %s: %s' % (pattern, station, rings(station)))
    return False


def run(command):
    w = command.split()
    if len(w) >= 4 and w[:2] == ['wait', 'ring']:
        return wait_ring(w[2], command.split(None, 3)[3])
    if len(w) == 2 and w[0] in ACTIONS:
        return simctl('station', w[1], w[0]) is not None
    if len(w) == 2 and w[0] == 'sleep':
        time.sleep(int(w[1]) / 1000.0)
        return True
    return False


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:], run))
