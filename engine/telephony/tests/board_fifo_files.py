#!/usr/bin/env python3
"""Board plays of names that are not files, on the simulated board: a FIFO
whose name has an 8-bit character (the voice library takes names in the
ANSI code page), and a FIFO renamed over a played file again and again
while a task plays it in a loop. Each play of a FIFO is refused at once,
another task ticks on to its end, and the engine ends.

Needs QEL_ENGINE_TESTHOST, QEL_COMPILER and QEL_LIBPATH (the simulated
voice library)."""
import os
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'core', 'tests',
                                'script_runner'))
from qel_log import read_log, task_output  # noqa: E402

COMPILER = os.environ['QEL_COMPILER']
HOST = os.environ['QEL_ENGINE_TESTHOST']
ENGINE_LIMIT = 120
PLAYS = 3000
TICKS = 4

TICKER = '''dec var i:5; enddec
program
  for (i = 0; i < %d; i++)
    pymlog("tick ", i);
    sleep(1);
  endfor
endprogram
''' % TICKS

# Written in the code page the compiler reads 8-bit sources in: itoc(233)
# is the e with the acute accent.
PLAYER = '''dec var i:5, r:5, played:5, refused:5; enddec
program
  pymlog("accented ", sc_play(1, itoc(233) & ".vox"));
  for (i = 0; i < %d; i++)
    r = sc_play(1, "swap.vox");
    if (r eq 0) played = played + 1; endif
    if (r eq -24) refused = refused + 1; endif
  endfor
  pymlog("swapped ", played + refused);
  pymlog("end");
endprogram
''' % PLAYS


class Swapper(threading.Thread):
    """Renames a FIFO, then a regular file of audio, over the played name,
    over and over until stopped."""

    def __init__(self, folder):
        super().__init__(daemon=True)
        self.folder = folder
        self.stop = threading.Event()
        self.rounds = 0

    def run(self):
        target = os.path.join(self.folder, 'swap.vox')
        fifo, plain = os.path.join(self.folder, 'next.fifo'), os.path.join(self.folder, 'next.vox')
        while not self.stop.is_set():
            os.mkfifo(fifo)
            os.rename(fifo, target)
            with open(plain, 'wb') as f:
                f.write(b'\x80' * 80)
            os.rename(plain, target)
            self.rounds += 1


def prepare(folder):
    win, run = os.path.join(folder, 'win'), os.path.join(folder, 'run')
    os.makedirs(win)
    os.makedirs(run, mode=0o700)
    with open(os.path.join(win, 'QEL.INI'), 'w') as f:
        f.write('[Compatibility]\nUseShortKxNames=1\n')
    with open(os.path.join(win, 'simboard.ini'), 'w') as f:
        f.write('[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\n')
    with open(os.path.join(folder, 'app.pym'), 'w') as f:
        f.write('[GUI]\nStopIfNoTasks=1\n[R4]\nEnable=1\n[AutoStart]\nKXProgram1=player.kx\nKXProgram2=ticker.kx\n')
    env = dict(os.environ, QEL_WINDIR=win, QEL_RUNDIR=run, QEL_HEADLESS='1')
    for name, text in (('player', PLAYER), ('ticker', TICKER)):
        with open(os.path.join(folder, name + '.ks'), 'w', encoding='latin-1') as f:
            f.write(text)
        c = subprocess.run([COMPILER, name + '.ks', 'app.pym'], cwd=folder, env=env, capture_output=True, text=True,
                           timeout=60)
        if c.returncode:
            raise SystemExit('compile of %s failed: %s%s' % (name, c.stdout, c.stderr))
    os.mkfifo(os.path.join(folder.encode(), b'\xe9.vox'))
    with open(os.path.join(folder, 'swap.vox'), 'wb') as f:
        f.write(b'\x80' * 80)
    return env


def main():
    problems = []
    with tempfile.TemporaryDirectory(prefix='qel-board-fifo-') as folder:
        env = prepare(folder)
        swapper = Swapper(folder)
        swapper.start()
        engine = subprocess.Popen([HOST, 'app.pym'], cwd=folder, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        try:
            out, err = engine.communicate(timeout=ENGINE_LIMIT)
        except subprocess.TimeoutExpired:
            engine.kill()
            out, err = engine.communicate()
            problems.append('the engine did not end within %d s: a play held it up on a FIFO' % ENGINE_LIMIT)
        swapper.stop.set()
        swapper.join()
        if engine.returncode != 0 and not problems:
            problems.append('engine exit %d: %s' % (engine.returncode, err))
        log = read_log(os.path.join(folder, 'QEL.log'))
        lines = {}
        for task, text in task_output(log):
            lines.setdefault(task, []).append(text)
        got = [l for ls in lines.values() for l in ls]
        ticks = [l for l in got if l.startswith('tick ')]
        if ticks != ['tick %d' % i for i in range(TICKS)]:
            problems.append('the other task did not tick on: %r' % ticks)
        expected = ['@F sc_play(1,\u00e9.vox): 053 Cannot open, error 5', 'accented -24', 'swapped %d' % PLAYS, 'end']
        for line in expected:
            if line not in got:
                problems.append('no line %r' % line)
        # Every play either played the file or was refused; none failed otherwise.
        others = [l for l in got if l.startswith('@F sc_play(1,swap.vox)') and 'error 5' not in l]
        if others:
            problems.append('plays of the swapped name failed otherwise: %r' % others[:3])
        if swapper.rounds == 0:
            problems.append('the swapper never renamed a FIFO over the played file')
        if problems:
            problems.append('log:\n    ' + '\n    '.join(log))
    for p in problems:
        print(p)
    print('board FIFO plays: %s' % ('FAILED' if problems else 'ok'))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
