#!/usr/bin/env python3
"""Telephony scripts on the simulated line: each *.ks in the folder is
compiled and run by the engine while phonesim plays the caller.

Lines in a source:
  #phone CMD         a phonesim command, in order ("quit" is added)
  #pym [Sec] Key=V   a setting for the run's .pym file
  #velim [Sec] Key=V a setting for Velim.INI
  #> text            an expected task line (stamp removed; error, warning and
                     resource-manager trace lines included, other "@" trace
                     lines and the device layer's own errors not), in order
  #@ regex           log lines matching these, in this order, must exist
                     (other lines may come between them)
  #out NAME          a file the script must have written in the run folder
Audio: the run folder's audio/ holds greeting.wav, caller.wav (what a
recording reads), long.wav (a 30 s tone) and digits.ipf (language English).
"""
import os
import re
import subprocess
import sys
import tempfile

from qel_log import directives, read_log, task_output, unmatched_patterns

# The device layer's own error texts: their wording is the layer's.
LAYER_ERROR = re.compile(r'^@[EFW] .*(Velim Resource Manager error:|\(\d+ \S+:\d+\)$)')


def write_ini(path, sections):
    with open(path, 'w') as f:
        for sec, keys in sections.items():
            f.write('[%s]\n' % sec + ''.join('%s=%s\n' % kv for kv in keys))


def prepare(tmp, bindir, examples, velim):
    win, run, audio = (os.path.join(tmp, d) for d in ('win', 'run', 'audio'))
    os.makedirs(win)
    os.makedirs(run, mode=0o700)
    subprocess.run([sys.executable, os.path.join(examples, 'make_audio.py'), audio, '30'],
                   check=True)
    sections = {'Profile': [('Path', 'Profile')],
                'WaveDevice': [('Backend', 'file'), ('OutputFile', os.path.join(tmp, 'played.wav')),
                               ('InputFile', os.path.join(audio, 'caller.wav'))]}
    for l in velim:
        m = re.match(r'\[(\w+)\] (\w+)=(.*)$', l)
        sections.setdefault(m.group(1), []).append((m.group(2), m.group(3)))
    write_ini(os.path.join(win, 'Velim.INI'), sections)
    with open(os.path.join(win, 'QEL.INI'), 'w') as f:
        f.write('[Compatibility]\nUseShortKxNames=1\n')
    env = dict(os.environ, QEL_WINDIR=win, QEL_RUNDIR=run, IVR_AUDIO=audio, IVR_DIR=tmp)
    subprocess.run([os.path.join(bindir, 'ivr-profile'), os.path.join(audio, 'digits.ipf'),
                    os.path.join(examples, 'digits.lang')], check=True, env=env)
    return env


def run_case(src, bindir, examples):
    lines = open(src, encoding='utf-8').read().split('\n')
    name = os.path.splitext(os.path.basename(src))[0]
    settings = {'AutoStart': [('KXProgram1', name + '.kx')], 'GUI': [('StopIfNoTasks', '1')]}
    for l in directives(lines, '#pym'):
        m = re.match(r'\[(\w+)\] (\w+)=(.*)$', l)
        settings.setdefault(m.group(1), []).append((m.group(2), m.group(3)))
    with tempfile.TemporaryDirectory(prefix='qel-tel-') as tmp:
        env = prepare(tmp, bindir, examples, directives(lines, '#velim'))
        write_ini(os.path.join(tmp, 'app.pym'), settings)
        with open(os.path.join(tmp, name + '.ks'), 'w', encoding='utf-8') as f:
            f.write('\n'.join(lines))
        c = subprocess.run([os.path.join(bindir, 'compiler'), name + '.ks', 'app.pym'], cwd=tmp,
                           env=env, capture_output=True, text=True, timeout=60)
        if c.returncode != 0:
            return ['compile failed: ' + c.stdout + c.stderr]
        phone = subprocess.Popen([os.path.join(bindir, 'phonesim')] + directives(lines, '#phone') +
                                 ['quit'], env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            r = subprocess.run([os.path.join(bindir, 'engine'), 'app.pym'], cwd=tmp, env=env,
                               capture_output=True, text=True, timeout=120)
            phone_out = phone.communicate(timeout=30)[0]
        finally:
            phone.kill()
        return check(lines, tmp, r, phone.returncode, phone_out)


def check(lines, tmp, engine, phone_rc, phone_out):
    problems = []
    if engine.returncode != 0:
        problems.append('engine exit %d: %s' % (engine.returncode, engine.stderr))
    if phone_rc != 0:
        problems.append('phonesim exit %s: %s' % (phone_rc, phone_out))
    path = os.path.join(tmp, 'QEL.log')
    if not os.path.isfile(path):
        return problems + ['no QEL.log: ' + engine.stdout + engine.stderr]
    log = read_log(path)
    got = [text for _, text in task_output(log) if not LAYER_ERROR.match(text)]
    expected = directives(lines, '#>')
    if got != expected:
        problems.append('task lines differ:\n  got:      %r\n  expected: %r' % (got, expected))
    problems += unmatched_patterns(lines, log)
    for out in directives(lines, '#out'):
        if not os.path.isfile(os.path.join(tmp, out)):
            problems.append('missing output file ' + out)
    if problems:
        problems.append('log:\n    ' + '\n    '.join(log))
    return problems


def main():
    folder = sys.argv[1]
    bindir = os.path.join(os.environ['QEL_BUILD_DIR'], 'bin')
    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..',
                            'examples', 'ivr')
    only = sys.argv[2] if len(sys.argv) > 2 else ''
    failed = 0
    for src in sorted(f for f in os.listdir(folder) if f.endswith('.ks') and f.startswith(only)):
        problems = run_case(os.path.join(folder, src), bindir, examples)
        print('%-32s %s' % (src, 'ok' if not problems else 'FAILED'))
        for p in problems:
            print('  ' + p)
        failed += bool(problems)
    print('%d failed' % failed)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
