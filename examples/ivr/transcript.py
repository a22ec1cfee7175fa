#!/usr/bin/env python3
"""Prints the IVR demo's transcript from the engine log:
transcript.py LOG OUT [--show N] [--calls-report TEXT --scale F]

One block per call (caller, digits collected, prompts played, recording
length), or for the first N calls only, and the closing line; with the
board's call report ("calls-report" of simctl) the figures of the run: calls
per second and the latency from the answer to the first prompt. Exits 1 when
the program did not finish."""
import argparse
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


def figures(report, scale):
    """The closing figures from the board's call report."""
    r = dict(word.split('=', 1) for word in report.split() if '=' in word)
    print('Calls per second: %.1f (%s calls in %.2f s, %.1f s on the board\'s clock at %sx)' % (
        float(r['calls_per_s']), r['completed'], float(r['elapsed_s']), float(r['simulated_s']), scale))
    print('Answer to first prompt: p50 %.1f ms, p99 %.1f ms (real time)' % (
        float(r['prompt_p50_ms']), float(r['prompt_p99_ms'])))
    if r['abandoned'] != '0':
        print('Calls rung off unanswered (and placed again): %s' % r['abandoned'])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('log')
    parser.add_argument('out')
    parser.add_argument('--show', type=int)
    parser.add_argument('--calls-report')
    parser.add_argument('--scale', default='1')
    args = parser.parse_args()
    log, out = args.log, args.out
    calls, closing = {}, None
    for line in task_lines(log):
        m = CALL.match(line)
        if m:
            calls.setdefault(int(m.group(1)), []).append((m.group(2), m.group(3)))
        elif CLOSING.match(line):
            closing = CLOSING.match(line)
    shown = sorted(calls)[:args.show] if args.show is not None else sorted(calls)
    for n in shown:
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
    if len(shown) < len(calls):
        print('... %d more calls in %s' % (len(calls) - len(shown), log))
    if not closing:
        print('The IVR program did not finish.')
        return 1
    print('Calls answered: %s, completed: %s' % (closing.group(1), closing.group(2)))
    if args.calls_report:
        figures(args.calls_report, args.scale)
    return 0


sys.exit(main())
