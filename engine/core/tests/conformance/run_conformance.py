#!/usr/bin/env python3
"""Interpreter conformance: each *.ks here is compiled with the compiler and run
in the engine; the lines its tasks write to the log must equal its '#>' lines.

Lines in a source:
  #> text            an expected task line (stamp removed), in order
  #pym [Sec] Key=V   a setting for the run's .pym file
  #exit N            the engine's expected exit code (default 0)
"""
import os
import re
import subprocess
import sys
import tempfile

STAMP = re.compile(r'^\d{6} \d{6}\.\d\d \S+:[0-9a-f]{4,}\[\d+\] (.*)$')
BANNER = re.compile(r'^QEL \S+ \(non-Debug\) Built ')


def read_log(path):
    data = open(path, 'rb').read()
    if data.startswith(b'\xff\xfe'):
        text = data.decode('utf-16-le').replace('\ufeff', '')
    else:
        text = data.decode('latin-1')
    return text.replace('\r\n', '\n').split('\n')


def run_case(src, compiler, host):
    lines = open(src, encoding='utf-8').read().split('\n')
    expected = [l[3:] if l.startswith('#> ') else '' for l in lines if l.startswith('#>')]
    settings = {}
    for l in lines:
        m = re.match(r'#pym \[(\w+)\] (\w+)=(.*)$', l)
        if m:
            settings.setdefault(m.group(1), []).append((m.group(2), m.group(3)))
    exit_code = 0
    for l in lines:
        if l.startswith('#exit '):
            exit_code = int(l.split()[1])
    name = os.path.splitext(os.path.basename(src))[0]
    with tempfile.TemporaryDirectory(prefix='qel-conf-') as tmp:
        win = os.path.join(tmp, 'win')
        run = os.path.join(tmp, 'run')
        os.makedirs(win)
        os.makedirs(run, mode=0o700)
        with open(os.path.join(win, 'QEL.INI'), 'w') as f:
            f.write('[Compatibility]\nUseShortKxNames=1\n')
        settings.setdefault('AutoStart', []).append(('KXProgram1', name + '.kx'))
        settings.setdefault('GUI', []).append(('StopIfNoTasks', '1'))
        with open(os.path.join(tmp, 'app.pym'), 'w') as f:
            for sec, keys in settings.items():
                f.write('[%s]\n' % sec)
                for k, v in keys:
                    f.write('%s=%s\n' % (k, v))
        with open(os.path.join(tmp, name + '.ks'), 'w', encoding='utf-8') as f:
            f.write('\n'.join(lines))
        env = dict(os.environ, QEL_WINDIR=win, QEL_RUNDIR=run)
        c = subprocess.run([compiler, name + '.ks', 'app.pym'], cwd=tmp, env=env,
                           capture_output=True, text=True, timeout=60)
        if c.returncode != 0:
            return ['compile failed: ' + c.stdout + c.stderr]
        r = subprocess.run([host, 'app.pym'], cwd=tmp, env=env, capture_output=True,
                           text=True, timeout=60)
        problems = []
        if r.returncode != exit_code:
            problems.append('exit code %d, expected %d; stderr: %s' % (r.returncode, exit_code, r.stderr))
        got = []
        for line in read_log(os.path.join(tmp, 'QEL.log')):
            m = STAMP.match(line)
            if m and BANNER.match(m.group(1)):
                break  # the stop lines of the engine follow
            if m:
                got.append(m.group(1))
        if got != expected:
            problems.append('task lines differ:\n  got:      %r\n  expected: %r' % (got, expected))
        return problems


def main():
    folder = sys.argv[1]
    compiler = os.environ['QEL_COMPILER']
    host = os.environ['QEL_ENGINE_TESTHOST']
    failed = 0
    for src in sorted(f for f in os.listdir(folder) if f.endswith('.ks')):
        problems = run_case(os.path.join(folder, src), compiler, host)
        print('%-20s %s' % (src, 'ok' if not problems else 'FAILED'))
        for p in problems:
            print('  ' + p)
        failed += bool(problems)
    print('%d failed' % failed)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
