"""Reading the engine's log and the directives of the telephony test scripts."""
import re

STAMP = re.compile(r'^\d{6} \d{6}\.\d\d \S+:[0-9a-f]{4,}\[(\d+)\] (.*)$')
BANNER = re.compile(r'^QEL \S+ \(non-Debug\) Built ')


def read_log(path):
    data = open(path, 'rb').read()
    text = data.decode('utf-16-le') if data.startswith(b'\xff\xfe') else data.decode('latin-1')
    return text.replace('\ufeff', '').replace('\r\n', '\n').split('\n')


def directives(lines, tag):
    return [l[len(tag):].strip() for l in lines if l.startswith(tag + ' ') or l == tag]


def task_output(log):
    """(task number, text) of the tasks' own lines and failures, up to the
    closing banner (the stop sequence follows it)."""
    for m in map(STAMP.match, log):
        if not m:
            continue
        text = m.group(2)
        if BANNER.match(text):
            return
        if not text.startswith('@') or text[:2] in ('@F', '@E', '@W'):
            yield int(m.group(1)), text


def unmatched_patterns(lines, log):
    """The problem, if any, with the script's '#@' patterns: each must match a
    log line after the one the pattern before it matched."""
    pos = 0
    for pattern in directives(lines, '#@'):
        rx = re.compile(pattern)
        while pos < len(log) and not rx.search(log[pos]):
            pos += 1
        if pos == len(log):
            return ['no log line (in order) matches %r' % pattern]
        pos += 1
    return []
