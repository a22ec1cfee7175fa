#!/usr/bin/env python3
"""The caller of the script tests on the simulated board: takes the commands
of the simulated telephone (phonesim) and plays them on line 1 of the board
through its control socket (simctl), so one script runs on either line.

Usage: board_phone.py [COMMAND...] (each one argument, as phonesim takes them;
then the lines of standard input, as phonesim reads them)
  ring <ani> <dnis> [<name>]   a call on line 1 ("-" is an empty field)
  digits <keys>                the caller's keys
  hangup                       the caller hangs up
  source <part>...             what the caller says once connected, in
                               order: silence:<ms>, or the name of an 8 kHz
                               mu-law file of the run folder ($IVR_DIR)
  cpa <n>                      how the next call placed on the line ends:
                               7 busy, any other connected
  wait trunk                   the engine's board is up and its line idle
  wait line <0|1>              the line is on hook (0; so is a board that
                               has gone away) or answered (1)
  wait dial <n>                the engine has placed n calls on the line
  sleep <ms>, quit
Each wait gives up after 15 s; a failed command ends the run with status 1.
"""
import itertools
import os
import re
import subprocess
import sys
import time

WAIT_SECONDS = 15
LINE = 1
BUSY_RESULT = 7
BUSY_SECONDS = 2
# Whether the board has answered in this run.
BOARD_SEEN = [False]


def simctl(*words):
    """The board's reply ("ok ..."), or None when no board answers. The
    control socket takes one request at a time: a busy one is asked again
    for a while."""
    deadline = time.monotonic() + BUSY_SECONDS
    while True:
        r = subprocess.run([os.path.join(os.environ['QEL_BUILD_DIR'], 'bin', 'simctl')] + list(words),
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 2 or not BOARD_SEEN[0] or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    if r.returncode == 2:
        return None
    BOARD_SEEN[0] = True
    if r.returncode != 0:
        raise RuntimeError('simctl %s: %s%s' % (' '.join(words), r.stdout, r.stderr))
    return r.stdout


def line_status():
    """(state, counts) of line 1, or None while no board answers."""
    out = simctl('status')
    if out is None:
        return None
    for text in out.splitlines():
        m = re.match(r'(?:ok )?line %d \S+ (.*?) offered=' % LINE, text)
        if m:
            counts = dict(re.findall(r'(\w+)=(\d+)', text))
            return m.group(1), {k: int(v) for k, v in counts.items()}
    return None


def wait_for(test, gone=False):
    """Until test(state, counts) holds for line 1; 'gone': also once the
    board, seen before, no longer answers (its program has ended)."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        status = line_status()
        if status and test(*status):
            return True
        if gone and BOARD_SEEN[0] and status is None:
            return True
        time.sleep(0.05)
    return False


def field(word):
    return '' if word == '-' else word


def run(command):
    w = command.split()
    if not w:
        return True
    if w[0] == 'ring' and len(w) >= 3:
        args = ['ring', str(LINE), 'ani=' + field(w[1]), 'dnis=' + field(w[2])]
        if len(w) > 3 and field(w[3]):
            args.append('name=' + w[3])
        return simctl(*args) is not None
    if w[0] == 'digits' and len(w) == 2:
        return simctl('dtmf', str(LINE), w[1]) is not None
    if w[0] == 'hangup':
        return simctl('hangup', str(LINE)) is not None
    if w[0] == 'source' and len(w) >= 2:
        parts = [p if p.startswith('silence:') else 'file:%s@mulaw/8000' % os.path.join(os.environ['IVR_DIR'], p)
                 for p in w[1:]]
        return simctl('source', str(LINE), ','.join(parts)) is not None
    if w[0] == 'cpa' and len(w) == 2:
        outcome = 'busy' if int(w[1]) == BUSY_RESULT else 'connect'
        return simctl('answer-next', str(LINE), outcome) is not None
    if w[0] == 'sleep' and len(w) == 2:
        time.sleep(int(w[1]) / 1000.0)
        return True
    if w[0] == 'wait' and len(w) >= 2:
        if w[1] == 'trunk':
            return wait_for(lambda state, counts: state == 'idle')
        if w[1] == 'line' and len(w) == 3:
            wanted = 'connected' if w[2] == '1' else 'idle'
            return wait_for(lambda state, counts: state == wanted, gone=wanted == 'idle')
        if w[1] == 'dial' and len(w) == 3:
            return wait_for(lambda state, counts: counts.get('placed', 0) >= int(w[2]))
    return False


def main(commands, run_one=run):
    """Plays the commands in order with run_one, then those of standard
    input until its end; 0, or 1 after a failure."""
    for command in itertools.chain(commands, (l.rstrip('\n') for l in sys.stdin)):
        if command == 'quit':
            break
        try:
            ok = run_one(command)
        except RuntimeError as e:
            print('board_phone: %s' % e)
            ok = False
        if not ok:
            print('board_phone: failed: %s' % command)
            return 1
        print(command)
        sys.stdout.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
