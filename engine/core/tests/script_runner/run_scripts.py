#!/usr/bin/env python3
"""Script tests: each FOLDER/PREFIX*.ks is compiled and run by an engine host,
and what its tasks wrote to the log is checked against its directives. A
set-up prepares the run folder and names the host; the directives are the
same for every set-up.

Usage: run_scripts.py [--setup FILE:CLASS] FOLDER [PREFIX]
  The default set-up is the engine test host alone (QEL_ENGINE_TESTHOST).

Lines in a source:
  #pym [Sec] Key=V   a setting for the run's .pym file
  #task NAME ... #endtask   another program, started with the case; its own
                     #> lines are the expected lines of its task
  #> text            an expected task line (stamp removed), in order
  #>~ regex          the same, for a line that must match the regex whole
  #@ regex           log lines matching these, in this order, must exist
                     (other lines may come between them)
  #phone CMD         a command for the simulated telephone, in order, on
                     its standard input; a set-up with a phone() method
                     names the program that takes them instead of phonesim.
                     "wait suspended BUILTIN [N]" is the runner's own: the
                     commands after it wait for a task's N-th suspension in
                     BUILTIN (see phone_feed.py). The phone keeps its line
                     until the engine has ended.
  #out NAME          a file the case must have written in the run folder
  #check EXPR        a Python expression that must be true; it may use
                     wav_ms(name), tiff_pages(name) and read(name)
  #exit N            the engine's expected exit code (default 0)
  #>[V] text, #>~[V] regex, #@[V] regex
                     under a set-up of variant V only: the line replaces
                     the plain line of its kind (#>/#>~, or #@) just before
                     it; several in a row replace that one line together.
                     Other set-ups ignore them.
A set-up reads directives of its own as well (see its class).
"""
import importlib.util
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import wave

from phone_feed import PhoneFeed
from qel_log import read_log, task_output, unmatched_patterns


def directives(lines, tag):
    return [l[len(tag):].strip() for l in lines if l.startswith(tag + ' ') or l == tag]


def expected_lines(lines):
    """(text, is_regex) of each #> and #>~ line; the text is kept as written."""
    out = []
    for l in lines:
        if l.startswith('#>~ '):
            out.append((l[4:], True))
        elif l.startswith('#> ') or l == '#>':
            out.append((l[3:], False))
    return out


VARIANT_LINE = re.compile(r'(#>~?|#@)\[(\w+)\](?: (.*))?$')


def for_variant(lines, variant):
    """The lines as a set-up of that variant reads them (see #>[V])."""
    out, last, chained = [], {}, set()
    for l in lines:
        m = VARIANT_LINE.match(l)
        if not m:
            out.append([l])
            chained.clear()
            if l.startswith('#>'):
                last['#>'] = out[-1]
            elif l.startswith('#@'):
                last['#@'] = out[-1]
            continue
        tag, name, text = m.groups()
        if name != variant:
            continue
        kind = '#@' if tag == '#@' else '#>'
        if kind not in last:
            raise ValueError('%s has no plain line before it to replace' % l)
        line = tag + (' ' + text if text else '')
        if kind in chained:
            last[kind].append(line)
        else:
            last[kind][:] = [line]
            chained.add(kind)
    return [l for group in out for l in group]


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


def write_ini(path, sections):
    with open(path, 'w') as f:
        for sec, keys in sections.items():
            f.write('[%s]\n' % sec + ''.join('%s=%s\n' % kv for kv in keys))


def add_settings(sections, lines):
    for l in lines:
        m = re.match(r'\[(\w+)\] (\w+)=(.*)$', l)
        sections.setdefault(m.group(1), []).append((m.group(2), m.group(3)))
    return sections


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


class EngineHost:
    """The engine test host alone: no devices. Every stamped line up to the
    closing banner is a task line, trace lines included; the lines of all
    tasks together are compared with the case's #> lines."""
    settings = {}
    per_task = False
    phone_always = False
    timeout = 60

    def prepare(self, tmp, lines, env):
        return env

    def host(self):
        return os.environ['QEL_ENGINE_TESTHOST']

    def keep(self, text):
        return True


def load_setup(spec):
    if not spec:
        return EngineHost()
    path, _, name = spec.rpartition(':')
    module_spec = importlib.util.spec_from_file_location('script_setups', path)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return getattr(module, name)()


def bin_path(name):
    return os.path.join(os.environ['QEL_BUILD_DIR'], 'bin', name)


def compile_programs(tmp, env, programs):
    compiler = os.environ.get('QEL_COMPILER') or bin_path('compiler')
    for name, text in programs:
        with open(os.path.join(tmp, name + '.ks'), 'w', encoding='utf-8') as f:
            f.write('\n'.join(text))
        c = subprocess.run([compiler, name + '.ks', 'app.pym'], cwd=tmp, env=env,
                           capture_output=True, text=True, timeout=60)
        if c.returncode != 0:
            return 'compile of %s failed: %s%s' % (name, c.stdout, c.stderr)
    return None


def prepare(setup, tmp, lines, programs):
    win, run = os.path.join(tmp, 'win'), os.path.join(tmp, 'run')
    os.makedirs(win)
    os.makedirs(run, mode=0o700)
    with open(os.path.join(win, 'QEL.INI'), 'w') as f:
        f.write('[Compatibility]\nUseShortKxNames=1\n')
    settings = {'AutoStart': [('KXProgram%d' % (i + 1), p + '.kx') for i, (p, _) in enumerate(programs)],
                'GUI': [('StopIfNoTasks', '1')]}
    for sec, keys in setup.settings.items():
        settings.setdefault(sec, []).extend(keys)
    write_ini(os.path.join(tmp, 'app.pym'), add_settings(settings, directives(lines, '#pym')))
    return setup.prepare(tmp, lines, dict(os.environ, QEL_WINDIR=win, QEL_RUNDIR=run))


def wait_for_phone_window(phone, run, timeout=15.0):
    """Waits until phonesim has published its window: the engine's trunk
    looks for it once, when it opens, and on a loaded host the engine can
    get there before the phone has started."""
    folder = os.path.join(run, 'windows')
    prefix = 'w%08x' % phone.pid
    deadline = time.monotonic() + timeout
    while phone.poll() is None and time.monotonic() < deadline:
        try:
            if any(n.startswith(prefix) and len(n) == 17 for n in os.listdir(folder)):
                return
        except FileNotFoundError:
            pass
        time.sleep(0.02)


def run_case(setup, src):
    lines = for_variant(open(src, encoding='utf-8').read().split('\n'), getattr(setup, 'variant', None))
    own, tasks = split_tasks(lines)
    name = os.path.splitext(os.path.basename(src))[0]
    programs = [(name, own)] + list(tasks.items())
    with tempfile.TemporaryDirectory(prefix='qel-script-') as tmp:
        env = prepare(setup, tmp, lines, programs)
        failed = compile_programs(tmp, env, programs)
        if failed:
            return [failed]
        commands = directives(lines, '#phone')
        feed = None
        if commands or setup.phone_always:
            own = hasattr(setup, 'phone')
            caller = setup.phone() if own else [bin_path('phonesim')]
            phone = subprocess.Popen(caller, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
            if not own:
                wait_for_phone_window(phone, env['QEL_RUNDIR'])
            feed = PhoneFeed(phone, commands, os.path.join(tmp, 'QEL.log'), setup.timeout)
        try:
            host = setup.host()
            args = (host if isinstance(host, list) else [host]) + ['app.pym']
            engine = subprocess.Popen(args, cwd=tmp, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True)
            problems = []
            try:
                out, err = engine.communicate(timeout=setup.timeout)
            except subprocess.TimeoutExpired:
                engine.kill()
                out, err = engine.communicate()
                problems.append('the engine did not end within %d s; %s' % (
                    setup.timeout, feed.where() if feed else 'no phone'))
            if feed:
                problems += phone_problems(feed)
                feed = None
            done = subprocess.CompletedProcess(args, engine.returncode, out, err)
            return problems + check(setup, lines, [t for _, t in programs], tmp, done)
        finally:
            if feed:
                feed.phone.kill()
                feed.finish()


def phone_problems(feed):
    """Once the engine has ended: what went wrong with the phone."""
    out, code = feed.finish()
    problems = [feed.problem] if feed.problem else []
    if code is None:
        problems.append('the phone did not end within 30 s of the engine: %s' % out)
    elif code != 0:
        problems.append('phone exit %s: %s' % (code, out))
    return problems


def compare(got, expected):
    return len(got) == len(expected) and all(
        re.fullmatch(e, g) if rx else e == g for g, (e, rx) in zip(got, expected))


def task_problems(setup, programs, log):
    got = {}
    for task, text in task_output(log, setup.keep):
        got.setdefault(task if setup.per_task else 0, []).append(text)
    problems = []
    for task, text in enumerate(programs):
        expected = expected_lines(text)
        if not compare(got.get(task, []), expected):
            problems.append('lines of task %d differ:\n  got:      %r\n  expected: %r' %
                            (task, got.get(task, []), [e for e, _ in expected]))
    return problems


def file_checks(lines, tmp):
    path = lambda n: os.path.join(tmp, n)
    problems = ['missing output file ' + n for n in directives(lines, '#out') if not os.path.isfile(path(n))]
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
    return problems


def check(setup, lines, programs, tmp, engine):
    problems = []
    exit_code = int((directives(lines, '#exit') or ['0'])[0])
    if engine.returncode != exit_code:
        problems.append('engine exit %d, expected %d: %s' % (engine.returncode, exit_code, engine.stderr))
    path = os.path.join(tmp, 'QEL.log')
    if not os.path.isfile(path):
        return problems + ['no QEL.log: ' + engine.stdout + engine.stderr]
    log = read_log(path)
    problems += task_problems(setup, programs, log)
    problems += unmatched_patterns(directives(lines, '#@'), log)
    problems += file_checks(lines, tmp)
    if problems:
        problems.append('log:\n    ' + '\n    '.join(log))
    return problems


def main(argv):
    spec = None
    if len(argv) > 1 and argv[0] == '--setup':
        spec, argv = argv[1], argv[2:]
    setup = load_setup(spec)
    missing = setup.unavailable() if hasattr(setup, 'unavailable') else None
    if missing:
        print('skipped: ' + missing)
        return 0
    folder = argv[0]
    prefix = argv[1] if len(argv) > 1 else ''
    cases = sorted(f for f in os.listdir(folder) if f.endswith('.ks') and f.startswith(prefix))
    failed = 0
    for src in cases:
        problems = run_case(setup, os.path.join(folder, src))
        print('%-36s %s' % (src, 'ok' if not problems else 'FAILED'))
        for p in problems:
            print('  ' + p)
        failed += bool(problems)
    print('%d of %d failed' % (failed, len(cases)))
    return 1 if failed or not cases else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
