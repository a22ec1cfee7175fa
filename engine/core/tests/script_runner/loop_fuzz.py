#!/usr/bin/env python3
"""Loops run as one against loops run step by step: random programs of
loops (counting and stepped for loops, steps past their counter's room,
while loops on two variables or a variable and a number (and an element
by `and`, compared as a number or as a text, the element at the counter
or at a variable compared with a variable's text), tests of variables and
elements, tests joined by `and`
and `or`, texts of variables and elements compared (numbers kept unwritten,
values cut by their room), literal texts stored, variables' values
stored in elements,
self-updates by numbers, variables and elements, a variable's value put
aside for a right operand that is not one, builtins run in place
(substr, length, strpos) on variables and elements, bit operations on a
variable and a number (shifts at their edges, the widest masks), iswitch on counters
and on variables holding numbers and texts, element stores and
updates of an element by itself at a variable, quotients, values cut to
short variables and elements, indexes out of bounds) run
once as the only task, where the engine runs each loop as one stretch, and
once as two tasks of the same program, where the engine takes one step of
each task in turn and so runs every step alone. Every task must log the
same lines.

Usage: loop_fuzz.py [COUNT]
  QEL_FUZZ_SEED=n replays a run (its seed is printed first).
"""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qel_log import read_log, task_output  # noqa: E402
from run_scripts import EngineHost, compile_programs, prepare  # noqa: E402

WIDTHS = [1, 2, 3, 6, 10, 12]
# Elements of one or two places, whose updates overflow their room, half the
# time.
ELEMENT_WIDTHS = [1, 2] * 2 + WIDTHS[2:]
VARS = ['a', 'b', 'c', 'd', 'e']
COMPARES = ['eq', 'ne', '>', '<', '>=', '<=']
ARITH = ['+', '-', '*']
BITS = ['bit_and', 'bit_or', 'bit_xor', 'bit_shl', 'bit_shr', 'bit_get']
BIT_OPERANDS = [0, 1, 3, 7, 15, 31, 32, -1, 255, 65535, 2147483647, -2147483647]
# Texts that read as no number: some of a length, unequal.
TEXTS = ['ab', 'ba', 'x']


def text_check(r, a, b):
    """A statement that logs texts a and b and what comparing them found
    (see text_checks)."""
    if r.random() < 0.4:
        return 'pymlog("s ", %s, "|", %s, "|", strcmp(%s, %s));' % (a, b, a, b)
    op = r.choice(['streq', 'strneq'])
    holds, fails = ('1', '0') if op == 'streq' else ('0', '1')
    return 'if (%s %s %s) pymlog("c ", %s, "|", %s, "|%s"); else pymlog("c ", %s, "|", %s, "|%s"); endif' % (
        a, op, b, a, b, holds, a, b, fails)


def text_checks(lines):
    """The first line of a comparison of texts whose result the texts it
    logged disagree with ("c A|B|r": r is 1 where they are equal; "s A|B|r":
    r is strcmp's), or None."""
    for line in lines:
        if line[:2] not in ('c ', 's ') or line.count('|') != 2:
            continue
        a, b, got = line[2:].split('|')
        want = int(a == b) if line[0] == 'c' else (a > b) - (a < b)
        if got != str(want):
            return line
    return None


class Program:
    def __init__(self, rnd):
        self.r = rnd
        self.rooms = [rnd.randint(2, 4) for _ in range(2)]  # the rooms of the counters a step overflows

    def var(self):
        return self.r.choice(VARS)

    def statement(self, index, depth):
        r, v = self.r, self.var()
        forms = [
            lambda: '%s = %s %s %d;' % (v, v, r.choice(ARITH), r.randint(0, 30)),
            lambda: '%s = %s %s %s;' % (v, v, r.choice(ARITH), self.var()),
            lambda: '%s = %s %s %s;' % (v, self.var(), r.choice(['/', '%']), self.var()),
            lambda: 'f[%s] = %d;' % (index, r.randint(-12, 120)),
            lambda: 'f[%s %% 10] = %s;' % (index, self.var()),
            lambda: 'f[%s %% 10] = f[%s %% 10] + %d;' % (index, index, r.randint(1, 9)),
            lambda: 'f[%s] = f[%s] %s %d;' % (index, index, r.choice(ARITH), r.randint(1, 9)),
            lambda: '%s = %s %s f[%s];' % (v, v, r.choice(ARITH), index),
            lambda: 'if (f[%s]) %s = %s + 1; endif' % (index, v, v),
            lambda: 'if (%s %s %s) %s = %s - %s; else %s = %s + 3; endif' % (
                self.var(), r.choice(COMPARES), self.var(), v, v, self.var(), v, v),
            lambda: 'if (%s %s %d) %s = %s * 2; endif' % (index, r.choice(COMPARES), r.randint(-3, 12), v, v),
            lambda: 'if (%s %s %d %s f[%s] %s %s) %s = %s + 2; endif' % (
                self.var(), r.choice(COMPARES), r.randint(-3, 9), r.choice(['and', 'or']), index,
                r.choice(['and', 'or']), self.var(), v, v),
            lambda: '%s = %s %% 7 + %s;' % (v, self.var(), index),
            lambda: '%s = %s %s (%s %s %d);' % (v, self.var(), r.choice(ARITH), self.var(), r.choice(ARITH),
                                                r.randint(-9, 30)),
            lambda: '%s = %s %s %s;' % (v, self.bits(), r.choice(ARITH), r.choice([self.bits(), self.var()])),
            lambda: '%s = substr(%s, %s %% 4, 2);' % (v, self.var(), index),
            lambda: '%s = length(f[%s]) + %s;' % (v, index, v),
            lambda: '%s = strpos(%s, %s %% 10);' % (v, self.var(), index),
            lambda: '%s = f[%s %% 10] * 3 - %s;' % (v, index, self.var()),
            lambda: '%s = "%s";' % (v, r.choice(['', '7', '12', '007', '1234567', '-4'] + TEXTS)),
            lambda: 'if (%s %s %s) %s = %s + 1; endif' % (
                self.held(index), r.choice(['streq', 'strneq']), self.held(index), v, v),
            lambda: text_check(r, self.held(index), self.held(index)),
        ]
        if depth < 2 and r.random() < 0.15:
            return self.loop(depth + 1)
        if depth < 5 and r.random() < 0.1:
            return self.iswitch(index, depth)
        return ['  ' * depth + r.choice(forms)()]

    def iswitch(self, index, depth):
        """An iswitch on a counter or a variable (a number, a text, or out of
        the cases' range), some cases empty, with a default or falling
        through to its end."""
        r, pad = self.r, '  ' * depth
        v = r.choice(VARS + [index])
        lines = []
        if v != index and r.random() < 0.5:
            # A text: blanks before a number, a sign, letters after it.
            lines.append('%s%s = substr(" 3x07-2 15 8", %s %% 10, 2);' % (pad, v, index))
        lines.append('%siswitch (%s)' % (pad, v))
        for value in sorted(r.sample(range(16), r.randint(1, 4))):
            lines.append('%s  icase %d:' % (pad, value))
            lines += [l for _ in range(r.randint(0, 2)) for l in self.statement(index, depth + 2)]
        if r.random() < 0.5:
            lines.append('%s  idefault:' % pad)
            lines += self.statement(index, depth + 2)
        return lines + [pad + 'endiswitch']

    def bits(self):
        """A bit operation on a variable and a number: shifts at their
        edges, masks of the widest numbers."""
        r = self.r
        return '%s(%s, %d)' % (r.choice(BITS), self.var(), r.choice(BIT_OPERANDS))

    def held(self, index):
        """A variable or an element, compared as a text where it lies."""
        return self.r.choice([self.var(), 'f[%s %% 10]' % index, 'f[(%s + 1) %% 10]' % index])

    def loop(self, depth):
        r, pad = self.r, '  ' * depth
        counter = ['i', 'j', 'k'][depth - 1]
        kind = r.randint(0, 3)
        if kind == 3:
            # A step past the counter's room: the writing cut to the room
            # (its leading digits) is below the loop's lowest value, so the
            # test, reading it, ends the loop.
            counter, room = 'n%d' % depth, 10 ** self.rooms[depth - 1]
            low = room // 2
            start = r.randint(low, room - 1)
            head = ['%sfor (%s = %d; %s >= %d; %s = %s + %d)' % (
                pad, counter, start, counter, low, counter, counter, r.randint(max(1, (room - start) // 12), low // 2))]
        elif kind == 0:
            head = ['%sfor (%s = %d; %s <= %d; %s++)' % (pad, counter, r.randint(-2, 3), counter, r.randint(4, 12), counter)]
        elif kind == 1:
            head = ['%sfor (%s = %d; %s <= %d; %s = %s + %d)' % (
                pad, counter, r.randint(0, 3), counter, r.randint(5, 200), counter, counter, r.randint(1, 4))]
        else:
            # The element at the counter or at a variable compared with a
            # variable, which holds a text half the time.
            w = self.var()
            scan = ' and f[%s] %s %s' % (r.choice([counter, self.var()]), r.choice(['strneq', 'streq']), w)
            head = ['%s%s = %d;' % (pad, counter, r.randint(-2, 2)),
                    '%sg%d = %d;' % (pad, depth, r.randint(3, 40)),
                    '%swhile (%s %s %s%s)' % (pad, counter, r.choice(['<', 'ne', '<=']),
                                              r.choice(['g%d' % depth, str(r.randint(3, 40))]), r.choice(
                        ['', ' and f[%s %% 10] ne %d' % (counter, r.randint(0, 9)),
                         ' and f[%s %% 10] strneq %s' % (counter, self.held(counter)), scan]))]
            if head[-1].endswith(scan + ')') and r.random() < 0.5:
                head.insert(0, '%s%s = "%s";' % (pad, w, r.choice(TEXTS)))
        body = [l for _ in range(r.randint(1, 5)) for l in self.statement(counter, depth + 1)]
        if kind == 2:
            body.append('%s  %s++;' % (pad, counter))
        return head + body + [pad + ('endwhile' if kind == 2 else 'endfor')]

    def text(self):
        r = self.r
        lines = ['dec', '  var f[0..9] : %d;' % r.choice(ELEMENT_WIDTHS),
                 '  var %s, i : 10, j : 10, k : 10, g1 : 10, g2 : 10, %s;' % (
                     ', '.join('%s : %d' % (v, r.choice(WIDTHS)) for v in VARS),
                     ', '.join('n%d : %d' % (n + 1, w) for n, w in enumerate(self.rooms))),
                 'enddec', 'program']
        lines += ['  %s = %d;' % (v, r.randint(-9, 9)) for v in VARS]
        # Texts of a length in elements, for the comparisons of texts where they lie.
        lines += ['  f[%d] = "%s";' % (k, r.choice(TEXTS)) for k in (1, 2, 4)]
        for _ in range(r.randint(2, 5)):
            lines += self.loop(1)
            lines.append('  pymlog("r ", %s);' % ', " ", '.join(VARS + ['f[0]', 'f[3]', 'f[9]']))
            lines.append('  pymlog("i ", i);')  # how far a while loop's scan went
        return lines + ['endprogram']


def run(tmp, programs, settings=()):
    """Each task's lines, by task number, from running the programs at once
    ('settings': #pym lines)."""
    os.makedirs(tmp)
    setup = EngineHost()
    env = prepare(setup, tmp, list(settings), programs)
    failed = compile_programs(tmp, env, programs)
    if failed:
        raise RuntimeError(failed)
    done = subprocess.run([setup.host(), 'app.pym'], cwd=tmp, env=env, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError('engine exit %d: %s' % (done.returncode, done.stderr))
    lines = {}
    for task, text in task_output(read_log(os.path.join(tmp, 'QEL.log'))):
        lines.setdefault(task, []).append(text)
    return lines


def fuzz(argv, make, prefix, way, more=()):
    """Runs COUNT (argv[0]) programs that make(rnd) gives as (text, #pym
    settings) once as the only task and once as two tasks of that program
    (so their error lines name it alike); 'way' names the first kind of run.
    'more' holds further runs as (name, run(folder, text, settings) giving
    the lines to compare). Every task must log the same lines, and their
    comparisons of texts must agree with the texts (text_checks)."""
    count = int(argv[0]) if argv else 150
    seed = int(os.environ.get('QEL_FUZZ_SEED') or random.SystemRandom().randrange(1 << 30))
    print('seed %d (QEL_FUZZ_SEED=%d replays it), %d programs' % (seed, seed, count))
    rnd = random.Random(seed)
    with tempfile.TemporaryDirectory(prefix=prefix) as root:
        for n in range(count):
            text, settings = make(rnd)
            whole = run(os.path.join(root, '%d-one' % n), [('p', text)], settings)
            apart = run(os.path.join(root, '%d-two' % n), [('p', text), ('p', text)], settings)
            runs = [('step by step', apart.get(0)), ('step by step, second task', apart.get(1))]
            runs += [(name, again(os.path.join(root, '%d-%d' % (n, k)), text, settings))
                     for k, (name, again) in enumerate(more)]
            expected = whole.get(0, [])
            wrong = text_checks(expected)
            if wrong:
                print('program %d compared texts wrongly: %s\n%s' % (n, wrong, '\n'.join(list(settings) + text)))
                return 1
            if not expected or any(lines != expected for _, lines in runs):
                print('program %d differs:\n%s' % (n, '\n'.join(list(settings) + text)))
                for name, lines in [(way, expected)] + runs:
                    print('%s:\n  %s' % (name, '\n  '.join(lines or ['(nothing)'])))
                return 1
    ways = [way, 'step by step'] + [name for name, _ in more]
    print('%d programs gave the same lines %s and %s' % (count, ', '.join(ways[:-1]), ways[-1]))
    return 0


def main(argv):
    return fuzz(argv, lambda rnd: (Program(rnd).text(), []), 'qel-loopfuzz-', 'run as one')


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
