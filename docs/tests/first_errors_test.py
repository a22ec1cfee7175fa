#!/usr/bin/env python3
"""The mistakes a newcomer makes first, each in a fresh folder: the message
must say what to do next.

  first_errors_test.py <build dir>

Each case writes its files, runs one command and looks for texts in what the
command printed or in the engine's log; some texts must not be there.
"""
import os
import subprocess
import sys
import tempfile

SETTINGS = '[AutoStart]\nKXProgram1=hello.kx\n[Log]\nUnicode=0\n[GUI]\nStopIfNoTasks=1\n'
SPAWNS_ABSENT = 'program\n  spawn("absent");\n  pymlog("spawned");\nendprogram\n'

# name, files, commands (the last one is checked, and must fail unless the
# name says it runs), where to look, texts that must be there, texts that must
# not.
CASES = [
    ('settings file missing', {}, [['engine', 'hello.pym']], 'output',
     ['there is no settings file hello.pym', '[AutoStart] KXProgram1=name.kx'], []),
    ('program not compiled', {'hello.pym': SETTINGS}, [['engine', 'hello.pym']], 'log',
     ['665 Program file not found: "hello.kx"', 'Compile it first (compiler <name>.ks <settings>.pym)',
      '[SearchPaths] KX'], []),
    ('not a compiled program', {'hello.pym': SETTINGS, 'hello.kx': 'program\nendprogram\n'},
     [['engine', 'hello.pym']], 'log',
     ['668 Invalid .kx file', 'compile its source again with this version\'s compiler'], []),
    # A task's own failed spawn is the program's business: its error line only.
    ('a task spawns a missing program and runs on', {'hello.pym': SETTINGS, 'hello.ks': SPAWNS_ABSENT},
     [['compiler', 'hello.ks', 'hello.pym'], ['engine', 'hello.pym']], 'log',
     ['665 Program file not found: "absent.kx"', 'spawned'], ['Compile it first']),
    ('device profile without its folder', {}, [['ivr-profile']], 'output',
     ['Velim.INI names no folder for the profile', '[Profile] Path=Profile'], []),
    ('phone rung before the line is open', {}, [['phonesim', 'ring 5551234 800', 'quit']], 'output',
     ['phonesim: failed: ring 5551234 800', '"wait trunk" waits'], []),
    ('phone command misspelt', {}, [['phonesim', 'rign 5551234 800', 'quit']], 'output',
     ['phonesim: failed: rign 5551234 800', 'the commands are: ring <ani> <dnis>'], []),
    ('phone waits for a line no engine opens', {}, [['phonesim', 'wait trunk', 'quit']], 'output',
     ['no engine opened the simulated trunk', 'ivr-profile writes one'], []),
]


def run_case(build, files, commands):
    with tempfile.TemporaryDirectory(prefix='qel-first-') as tmp:
        env = {k: v for k, v in os.environ.items() if not k.startswith('QEL_')}
        env.update(QEL_WINDIR=tmp, QEL_HEADLESS='1', XDG_RUNTIME_DIR=os.path.join(tmp, 'run'))
        os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700)
        for name, text in files.items():
            with open(os.path.join(tmp, name), 'w') as f:
                f.write(text)
        for argv in commands:
            p = subprocess.run([os.path.join(build, 'bin', argv[0])] + argv[1:], cwd=tmp, env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        log = os.path.join(tmp, 'QEL.log')
        return p.returncode, p.stdout + p.stderr, open(log, errors='replace').read() if os.path.isfile(log) else ''


def main():
    build = sys.argv[1]
    failed = 0
    for name, files, commands, where, present, absent in CASES:
        code, output, log = run_case(build, files, commands)
        text = output if where == 'output' else log
        missing = [t for t in present if t not in text]
        unwanted = [t for t in absent if t in text]
        if missing or unwanted or (code == 0) != name.endswith('runs on'):
            failed += 1
            print('%s: FAILED (exit %d)\n  missing: %r\n  unwanted: %r\n  output:\n%s\n  log:\n%s' %
                  (name, code, missing, unwanted, output, log))
        else:
            print('%s: ok' % name)
    print('%d of %d failed' % (failed, len(CASES)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
