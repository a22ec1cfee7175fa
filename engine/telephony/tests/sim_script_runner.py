#!/usr/bin/env python3
"""Scripts of the conference, fax, text-to-speech and recognition builtins,
run by the engine host with the simulated devices (sim-engine).

Usage: sim_script_runner.py FOLDER PREFIX  (runs FOLDER/PREFIX*.ks)

Lines in a source:
  #pym [Sec] Key=V    a setting for the run's .pym file
  #velim [Sec] Key=V  a setting for Velim.INI
  #vr TEXT            a line of the recogniser's results file, in order
  #devices COUNTS     the simulated devices, as "conf=0 listenconf=1 ..."
                      ("trunk=1": the simulated telephone's trunk as well)
  #phone CMD          a phonesim command, in order ("quit" is added); the
                      simulated telephone runs only when a case has these
  #tiff NAME PAGES    a TIFF file of that many pages in the run folder
  #text NAME TEXT     a text file in the run folder
  #task NAME ... #endtask   another program, started with the case; its
                      own #> lines are the expected lines of its task
  #> text             an expected line of the task (stamp removed; error and
                      warning lines included, other @ lines not), in order
  #>~ regex           the same, for a line that must match the regex whole
  #@ regex            log lines matching these, in this order, must exist
  #check EXPR         a Python expression that must be true; it may use
                      wav_ms(name), tiff_pages(name) and read(name)
Scripts find the run folder in the environment variable SIM_DIR.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import wave

from qel_log import directives, read_log, task_output, unmatched_patterns


def expected_lines(lines):
    """(text, is_regex) of each #> and #>~ line."""
    out = []
    for l in lines:
        if l.startswith('#>~ '):
            out.append((l[4:].strip(), True))
        elif l.startswith('#> ') or l == '#>':
            out.append((l[3:].strip(), False))
    return out


def tiff_bytes(pages):
    """A little-endian bilevel TIFF: each page 8 x 8 pixels, one strip."""
    out = bytearray(b'II*\x00\x00\x00\x00\x00')
    offsets = []
    for p in range(pages):
        strip = len(out)
        out += bytes([p] * 8)
        ifd = len(out)
        offsets.append(ifd)
        tags = [(256, 3, 8), (257, 3, 8), (258, 3, 1), (259, 3, 1), (262, 3, 0),
                (273, 4, strip), (277, 3, 1), (278, 3, 8), (279, 4, 8)]
        out += struct.pack('<H', len(tags))
        for tag, typ, val in tags:
            out += struct.pack('<HHI', tag, typ, 1) + (struct.pack('<HH', val, 0) if typ == 3
                                                      else struct.pack('<I', val))
        out += b'\x00\x00\x00\x00'
    struct.pack_into('<I', out, 4, offsets[0] if offsets else 0)
    for a, b in zip(offsets, offsets[1:]):
        count = struct.unpack_from('<H', out, a)[0]
        struct.pack_into('<I', out, a + 2 + 12 * count, b)
    return bytes(out)


def tiff_page_count(data):
    if len(data) < 8 or data[:2] not in (b'II', b'MM'):
        return -1
    e = '<' if data[:2] == b'II' else '>'
    pages, at = 0, struct.unpack_from(e + 'I', data, 4)[0]
    while at and pages < 1000:
        pages += 1
        count = struct.unpack_from(e + 'H', data, at)[0]
        at = struct.unpack_from(e + 'I', data, at + 2 + 12 * count)[0]
    return pages


def split_tasks(lines):
    """The case's own lines and its other programs {name: lines}."""
    own, tasks, current = [], {}, None
    for l in lines:
        if l.startswith('#task '):
            current = l.split()[1]
            tasks[current] = []
        elif l == '#endtask':
            current = None
        elif current:
            tasks[current].append(l)
        else:
            own.append(l)
    return own, tasks


def prepare(tmp, lines, bindir):
    win, run = os.path.join(tmp, 'win'), os.path.join(tmp, 'run')
    os.makedirs(win)
    os.makedirs(run, mode=0o700)
    with open(os.path.join(win, 'Velim.INI'), 'w') as f:
        f.write('[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\nOutputFile=%s\n'
                'InputFile=%s\n[SimVR]\nResultFile=%s\n' % (
                    os.path.join(tmp, 'played.wav'), os.path.join(tmp, 'caller.wav'),
                    os.path.join(tmp, 'results.txt')))
        for l in directives(lines, '#velim'):
            f.write('[%s]\n%s=%s\n' % re.match(r'\[(\w+)\] (\w+)=(.*)$', l).groups())
    with open(os.path.join(win, 'QEL.INI'), 'w') as f:
        f.write('[Compatibility]\nUseShortKxNames=1\n')
    with open(os.path.join(tmp, 'results.txt'), 'w') as f:
        f.write(''.join(l + '\n' for l in directives(lines, '#vr')))
    for l in directives(lines, '#tiff'):
        name, pages = l.split()
        open(os.path.join(tmp, name), 'wb').write(tiff_bytes(int(pages)))
    for l in directives(lines, '#text'):
        name, _, text = l.partition(' ')
        open(os.path.join(tmp, name), 'w').write(text)
    with wave.open(os.path.join(tmp, 'caller.wav'), 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b'\x00\x00' * 8000)
    return dict(os.environ, QEL_WINDIR=win, QEL_RUNDIR=run, SIM_DIR=tmp,
                QEL_SIM_DEVICES=' '.join(directives(lines, '#devices')),
                QEL_LIBPATH=os.path.join(bindir, '..', 'lib', 'qel'))


def compile_programs(tmp, env, bindir, programs):
    for name, text in programs:
        with open(os.path.join(tmp, name + '.ks'), 'w', encoding='utf-8') as f:
            f.write('\n'.join(text))
        c = subprocess.run([os.path.join(bindir, 'compiler'), name + '.ks', 'app.pym'], cwd=tmp,
                           env=env, capture_output=True, text=True, timeout=60)
        if c.returncode != 0:
            return 'compile of %s failed: %s%s' % (name, c.stdout, c.stderr)
    return None


def task_lines(log):
    """Lines of each task number up to the closing banner."""
    got = {}
    for task, text in task_output(log):
        got.setdefault(task, []).append(text)
    return got


def compare(got, expected):
    return len(got) == len(expected) and all(
        re.fullmatch(e, g) if rx else e == g for g, (e, rx) in zip(got, expected))


def run_case(src, bindir):
    lines = open(src, encoding='utf-8').read().split('\n')
    own, tasks = split_tasks(lines)
    name = os.path.splitext(os.path.basename(src))[0]
    programs = [(name, own)] + list(tasks.items())
    settings = {'AutoStart': [('KXProgram%d' % (i + 1), p + '.kx') for i, (p, _) in enumerate(programs)],
                'GUI': [('StopIfNoTasks', '1')], 'Trace': [('Builtins', '1')]}
    for l in directives(lines, '#pym'):
        m = re.match(r'\[(\w+)\] (\w+)=(.*)$', l)
        settings.setdefault(m.group(1), []).append((m.group(2), m.group(3)))
    with tempfile.TemporaryDirectory(prefix='qel-sim-') as tmp:
        env = prepare(tmp, lines, bindir)
        with open(os.path.join(tmp, 'app.pym'), 'w') as f:
            for sec, keys in settings.items():
                f.write('[%s]\n' % sec + ''.join('%s=%s\n' % kv for kv in keys))
        failed = compile_programs(tmp, env, bindir, programs)
        if failed:
            return [failed]
        phone = directives(lines, '#phone')
        caller = subprocess.Popen([os.path.join(bindir, 'phonesim')] + phone + ['quit'], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL) if phone else None
        try:
            r = subprocess.run([os.path.join(bindir, 'sim-engine'), 'app.pym'], cwd=tmp, env=env,
                               capture_output=True, text=True, timeout=120)
            problems = check(own, [t for _, t in programs], tmp, r)
            if caller and caller.wait(timeout=30) != 0:
                problems.append('phonesim exit %d' % caller.returncode)
            return problems
        finally:
            if caller:
                caller.kill()


def check(lines, programs, tmp, engine):
    problems = []
    if engine.returncode != 0:
        problems.append('engine exit %d: %s' % (engine.returncode, engine.stderr))
    log = read_log(os.path.join(tmp, 'QEL.log'))
    got = task_lines(log)
    for task, text in enumerate(programs):
        expected = expected_lines(text)
        if not compare(got.get(task, []), expected):
            problems.append('lines of task %d differ:\n  got:      %r\n  expected: %r' %
                            (task, got.get(task, []), [e for e, _ in expected]))
    problems += unmatched_patterns(lines, log)
    path = lambda n: os.path.join(tmp, n)
    helpers = {
        'read': lambda n: open(path(n), 'rb').read(),
        'tiff_pages': lambda n: tiff_page_count(open(path(n), 'rb').read()),
        'wav_ms': lambda n: (lambda w: w.getnframes() * 1000 // w.getframerate())(wave.open(path(n))),
    }
    for expr in directives(lines, '#check'):
        try:
            ok = eval(expr, helpers)
        except Exception as e:  # a missing file is a failed check
            ok = False
            expr += ' (%s)' % e
        if not ok:
            problems.append('check failed: ' + expr)
    if problems:
        problems.append('log:\n    ' + '\n    '.join(log))
    return problems


def main():
    folder, prefix = sys.argv[1], sys.argv[2]
    bindir = os.path.join(os.environ['QEL_BUILD_DIR'], 'bin')
    failed = 0
    cases = sorted(f for f in os.listdir(folder) if f.endswith('.ks') and f.startswith(prefix))
    for src in cases:
        problems = run_case(os.path.join(folder, src), bindir)
        print('%-36s %s' % (src, 'ok' if not problems else 'FAILED'))
        for p in problems:
            print('  ' + p)
        failed += bool(problems)
    print('%d of %d failed' % (failed, len(cases)))
    return 1 if failed or not cases else 0


if __name__ == '__main__':
    sys.exit(main())
