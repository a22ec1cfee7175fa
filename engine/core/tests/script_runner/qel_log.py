"""Reading the engine's log: its stamped lines, the tasks' own lines up to
the closing banner, and ordered patterns over the whole log."""
import re

STAMP = re.compile(r'^\d{6} \d{6}\.\d\d \S+:[0-9a-f]{4,}\[(\d+)\] (.*)$')
BANNER = re.compile(r'^QEL \S+ \(non-Debug\) Built ')


def read_log(path):
    data = open(path, 'rb').read()
    text = data.decode('utf-16-le') if data.startswith(b'\xff\xfe') else data.decode('latin-1')
    return text.replace('\ufeff', '').replace('\r\n', '\n').split('\n')


def own_line(text):
    """A task's own line: not a trace line ("@"), but failures, errors and
    warnings are its own."""
    return not text.startswith('@') or text[:2] in ('@F', '@E', '@W')


def task_output(log, keep=own_line):
    """(task number, text) of the stamped lines that 'keep' takes, up to the
    closing banner (the stop sequence follows it)."""
    for m in map(STAMP.match, log):
        if not m:
            continue
        text = m.group(2)
        if BANNER.match(text):
            return
        if keep(text):
            yield int(m.group(1)), text


def unmatched_patterns(patterns, log):
    """The problem, if any, with ordered patterns: each must match a log line
    after the one the pattern before it matched."""
    pos = 0
    for pattern in patterns:
        rx = re.compile(pattern)
        while pos < len(log) and not rx.search(log[pos]):
            pos += 1
        if pos == len(log):
            return ['no log line (in order) matches %r' % pattern]
        pos += 1
    return []
