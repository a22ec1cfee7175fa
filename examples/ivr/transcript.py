#!/usr/bin/env python3
"""Prints the IVR demo's transcript from the engine log: transcript.py LOG OUT

One block per call (caller, digits collected, prompts played, recording
length) and the closing line; exits 1 when the program did not finish."""
import os
import re
import sys
import wave

STAMP = re.compile(r'^\d{6} \d{6}\.\d\d \S+:[0-9a-f]{4,}\[\d+\] (.*)$')
CALL = re.compile(r'^call (\d+): (caller hung up|no call arrived|caller|digits|played|recorded|prompts played) ?(.*)$')
CLOSING = re.compile(r'^calls answered (\d+), completed (\d+)$')


def task_lines(path):
    data = open(path, 'rb').read()
    text = data.decode('utf-16-le') if data.startswith(b'\xff\xfe') else data.decode('latin-1')
    for line in text.replace('\ufeff', '').replace('\r\n', '\n').split('\n'):
        m = STAMP.match(line)
        if m:
            yield m.group(1)


def recording(path):
    try:
        with wave.open(path, 'rb') as w:
            return '%.1f s (%s)' % (w.getnframes() / float(w.getframerate()), path)
    except (OSError, wave.Error, EOFError) as e:
        return 'unreadable (%s)' % e


def main():
    log, out = sys.argv[1], sys.argv[2]
    calls, closing = {}, None
    for line in task_lines(log):
        m = CALL.match(line)
        if m:
            calls.setdefault(int(m.group(1)), []).append((m.group(2), m.group(3)))
        elif CLOSING.match(line):
            closing = CLOSING.match(line)
    for n in sorted(calls):
        facts = calls[n]
        print('Call %d' % n)
        played = [v for k, v in facts if k == 'played']
        for key, value in facts:
            if key == 'caller':
                print('  caller:           %s' % value)
            elif key == 'digits':
                print('  digits collected: %s' % (value or '(none)'))
            elif key == 'recorded':
                print('  recording:        %s' % recording(os.path.join(out, value)))
            elif key in ('caller hung up', 'no call arrived'):
                print('  %s' % key)
        print('  prompts played:   %s' % (', '.join(played) or '(none)'))
    if not closing:
        print('The IVR program did not finish.')
        return 1
    print('Calls answered: %s, completed: %s' % (closing.group(1), closing.group(2)))
    return 0


sys.exit(main())
