#!/usr/bin/env python3
"""Calls run on from one to the next against calls run step by step: random
programs of recursive functions (one to six arguments, and a function of
none that steps a global and returns a number, a text or a value cut by its
local; entry tests of an argument against a number or another argument,
two tests joined by `or`, a call or a loop's test as a function's first
step; arguments that are numbers, sums, texts, truth values, quotients by 0,
elements, variables, builtins' results and other calls' results plus a
number, or the caller's own arguments passed on in their places (some plus
or less a number), and are read by builtins in the functions called; results
dropped, stored whole or cut by a short variable, added to, taken on by
further arithmetic (as its first operand too) and returned in turn; calls
in for and while loops among other statements, in the main program too;
globals changed inside the called functions by joined stores, increments,
stores of an argument greater than the global,
truth values, and element stores (of arguments and truth values too) and
updates at a variable's index (cut by short variables, out of bounds);
loops without calls inside called functions; tests, stores and returns of
expressions between the calls; returns of
arguments, variables, numbers, quotients, texts and nothing; stacks and
string areas small enough to fill) run once as the only task, where the
engine runs calls and returns on without coming back to its dispatch, and
once as two tasks of the same program, where the engine takes one step of
each task in turn. Every task must log the same lines.

Usage: call_fuzz.py [COUNT]
  QEL_FUZZ_SEED=n replays a run (its seed is printed first).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loop_fuzz import fuzz  # noqa: E402

WIDTHS = [1, 2, 3, 6, 12]
GLOBALS = ['v', 'w', 'x']
COMPARES = ['eq', 'ne', '>', '<', '>=', '<=']
ARGS = ['n', 'a', 'b', 'c', 'd', 'p']


class Program:
    def __init__(self, rnd):
        self.r = rnd
        self.arity = [rnd.randint(1, 6) for _ in range(3)]

    def params(self, f):
        return ARGS[:self.arity[f]]

    def value(self, f, nested=False):
        """An argument's value in function f (or the main program, f None);
        a call's value holds no further call where 'nested'."""
        r = self.r
        own = self.params(f)[1:] if f is not None else []
        forms = [lambda: str(r.randint(-3, 40)), lambda: '"%s"' % r.choice(['q', '12', '-3', ' 7x', '']),
                 lambda: r.choice(GLOBALS), lambda: 'e[%d]' % r.randint(0, 3),
                 lambda: '%s %s %s' % (r.choice(GLOBALS), r.choice(['<', 'eq', '>=']), r.randint(0, 9)),
                 lambda: 'z()']
        if f is not None and not nested:
            # A call's result taken by the call step of the call it is an argument of.
            forms.append(lambda: '%s + %d' % (self.call(f, nested=True), r.randint(0, 3)))
        if own:
            forms += [lambda: r.choice(own)] * 3
            forms += [lambda: '%s %s %d' % (r.choice(own), r.choice(['+', '-']), r.randint(0, 5)),
                      lambda: '%s %s %s' % (r.choice(own), r.choice(['/', '%']), r.choice(own + ['0', '2'])),
                      lambda: 'e[%s %% 4]' % r.choice(own),
                      # Builtins reading an argument (its writing's length too).
                      lambda: 'length(%s)' % r.choice(own), lambda: 'bit_xor(%s, 5)' % r.choice(own)]
        return r.choice(forms)()

    def call(self, f, depth=None, nested=False):
        """A call of a random function, its first argument below n; in a
        function, often its own arguments passed on in their places, some
        plus or less a number, as a recursion passes them."""
        r = self.r
        g = r.randrange(3)
        first = depth if depth is not None else 'n - %d' % r.randint(1, 2)
        own = self.params(f) if f is not None else []
        passed = r.random() < 0.4
        rest = []
        for k in range(1, self.arity[g]):
            if passed and k < len(own):
                rest.append(r.choice([own[k]] * 3 + ['%s %s %d' % (own[k], r.choice(['+', '-']), r.randint(1, 3))]))
            else:
                rest.append(self.value(f, nested))
        return 'f%d(%s)' % (g, ', '.join([first] + rest))

    def leaf(self, f):
        r = self.r
        return r.choice(['return n;', 'return;', 'return %d;' % r.randint(-5, 99), 'return "t";',
                         'return %s;' % r.choice(GLOBALS), 'return n * 2;', 'return %s;' % r.choice(self.params(f)),
                         'return %d;' % r.choice([7, 2147483647, 1000000007]), 'return 1 %s n;' % r.choice(['/', '%'])])

    def entry_test(self, f):
        r, own = self.r, self.params(f)
        g = r.choice(GLOBALS)
        forms = [lambda: 'if (n < 1) %s endif' % self.leaf(f),
                 lambda: 'if (n %s %d) %s endif' % (r.choice(['eq', '<=']), r.randint(0, 1), self.leaf(f)),
                 lambda: 'if (%s %s %d) %s = %s + 1; endif' % (r.choice(own), r.choice(COMPARES), r.randint(-2, 9),
                                                             r.choice(GLOBALS), r.choice(GLOBALS)),
                 # The deepest call kept in a global, as a recursion that counts its depth.
                 lambda: 'if (%s > %s) %s = %s; endif' % (own[-1], g, g, own[-1]),
                 lambda: 'if (%s) %s endif' % (self.value(f), self.leaf(f))]
        if len(own) > 1:
            forms.append(lambda: 'if (%s %s %s) %s endif' % (r.choice(own[1:]), r.choice(COMPARES), r.choice(own),
                                                          self.leaf(f)))
            # Two tests joined: an expression step, not a joined test.
            forms.append(lambda: 'if (n eq %d or %s %s %s) %s endif' % (r.randint(0, 2), r.choice(own[1:]),
                                                                     r.choice(COMPARES), r.choice(own), self.leaf(f)))
        return r.choice(forms)()

    def update(self, f):
        """A store of a global or an element the loader joins, or an increment."""
        r = self.r
        v, u = r.choice(GLOBALS), r.choice(GLOBALS)
        index = r.choice(GLOBALS + ['k%d' % f])
        forms = [lambda: '%s = %s %s %d;' % (v, v, r.choice(['+', '-', '*']), r.randint(1, 9)),
                 lambda: '%s = %s %s %s;' % (v, v, r.choice(['+', '-', '*']), u),
                 lambda: '%s = %s + %s * %d;' % (v, v, u, r.randint(1, 5)),
                 lambda: '%s = %s - e[%s];' % (v, v, index),
                 lambda: 'e[%s] = %d;' % (index, r.randint(-5, 50)),
                 lambda: 'e[%s] = %s %s %d;' % (index, u, r.choice(['+', '*', '/', '%']), r.randint(0, 4)),
                 lambda: 'e[%s] = e[%s] + %d;' % (index, index, r.randint(1, 9)),
                 lambda: '%s%s;' % (v, r.choice(['++', '--'])),
                 lambda: '%s%s;' % (r.choice(['++', '--']), v),
                 # Truth values and arguments stored.
                 lambda: '%s = %s %s %s;' % (v, r.choice(self.params(f)), r.choice(COMPARES), self.value(f)),
                 lambda: 'e[%s] = %s %s %d;' % (index, u, r.choice(COMPARES), r.randint(-2, 9)),
                 lambda: 'e[%s] = %s;' % (index, r.choice(self.params(f)))]
        return r.choice(forms)()

    def body(self, f):
        """A loop's body: a call among stores and updates."""
        r = self.r
        parts = [self.update(f) for _ in range(r.randint(0, 2))]
        parts.insert(r.randint(0, len(parts)), '%s = %s + %s;' % (r.choice(GLOBALS), r.choice(GLOBALS), self.call(f)))
        return ' '.join(parts)

    def statement(self, f):
        r = self.r
        v = r.choice(GLOBALS + ['l%d' % f])
        forms = [lambda: '%s;' % self.call(f),
                 lambda: '%s = %s;' % (v, self.call(f)),
                 lambda: '%s = %s %s %s;' % (v, r.choice([v] + GLOBALS), r.choice(['+', '-', '*']), self.call(f)),
                 lambda: 'e[%d] = %s;' % (r.randint(0, 3), self.call(f)),
                 lambda: '%s = %s + 1;' % (v, r.choice(self.params(f))),
                 lambda: '%s = (%s + %s) %% %d;' % (v, v, self.call(f), r.choice([7, 1000003])),
                 lambda: '%s = (%s %s %s) %% %d;' % (v, v, r.choice(['+', '-', '*']), self.call(f), r.randint(0, 9)),
                 lambda: '%s = %s * %d + %s;' % (v, r.choice(self.params(f)), r.randint(-3, 3), self.value(f)),
                 lambda: 'if (%s > %s and %s < %d) %s = %s; endif' % (r.choice(self.params(f)), self.value(f),
                                                                     r.choice(self.params(f)), r.randint(0, 9), v,
                                                                     r.choice(self.params(f))),
                 lambda: 'if (%s %s %s) %s = %s; endif' % (r.choice(self.params(f)), r.choice(COMPARES),
                                                          self.value(f), v, self.call(f)),
                 lambda: '%s = %s * %d + %s;' % (v, self.call(f), r.randint(-3, 3), self.value(f)),
                 lambda: '%s = %s / %s;' % (v, self.call(f), self.value(f)),
                 # The call's value below a product, the item below it the sum's other operand.
                 lambda: '%s = (%s %s %s * %d) %% %d;' % (v, r.choice([v] + GLOBALS), r.choice(['+', '-']),
                                                         self.call(f), r.randint(-3, 3), r.choice([7, 1000003])),
                 lambda: 'if (%s %% 3 > 1) %s = 1; endif' % (self.call(f), v),
                 # Each loop's variable is the function's own and only loops of
                 # its one direction use it, so a recursion leaves it past the
                 # bound of the loop it returns to.
                 lambda: 'for (k%d = 0; k%d < 2; k%d++) %s = %s + %s; endfor' % (f, f, f, v, v, self.call(f)),
                 lambda: 'for (j%d = 2; j%d > 0; --j%d) %s = %s; endfor' % (f, f, f, v, self.call(f)),
                 lambda: 'for (k%d = 0; k%d < 2; k%d++) %s endfor' % (f, f, f, self.body(f)),
                 lambda: 'j%d = 2; while (j%d > 0) %s j%d--; endwhile' % (f, f, self.body(f), f),
                 # A loop without calls, which the engine runs as one.
                 lambda: 'for (k%d = 0; k%d < 3; k%d++) %s = %s + k%d; endfor' % (f, f, f, v, v, f),
                 lambda: self.update(f), lambda: self.update(f)]
        if r.random() < 0.1:
            forms.append(lambda: 'pymlog("s%d ", n, " ", %s);' % (f, v))
        return r.choice(forms)()

    def ending(self, f):
        r, own = self.r, self.params(f)
        return r.choice(['return %s;' % self.call(f), 'return %s + %s;' % (r.choice(own), self.call(f)),
                         'return (%s + %s) %% 1000000007;' % (r.choice(own), self.call(f)),
                         'return %s * 3 + %s;' % (r.choice(own), r.choice(own)),
                         'return %s - %s;' % (r.choice(GLOBALS), self.call(f)), 'return l%d;' % f,
                         'return %s;' % r.choice(own), 'return;', 'return %s & "x";' % r.choice(own), ''])

    def first_step(self, f):
        """What a function may do before its tests: f0 calls f1 or f2 (which
        never start so, and test n first), f2 counts a global down in a loop."""
        r = self.r
        if f == 0 and r.random() < 0.3:
            g = r.randint(1, 2)
            call = 'f%d(%s)' % (g, ', '.join(['n - 1'] + [self.value(f, True) for _ in range(self.arity[g] - 1)]))
            return ['  %s = %s;' % (r.choice(GLOBALS + ['l0']), call)]
        if f == 2 and r.random() < 0.3:
            v = r.choice(GLOBALS)
            return ['  while (%s > %d) %s = %s - 1; endwhile' % (v, r.randint(0, 5), v, v)]
        return []

    def function(self, f):
        r = self.r
        lines = ['func f%d(%s)' % (f, ', '.join(self.params(f))), '  dec',
                 '    var l%d : %d, k%d : %d, j%d : %d;' % (f, r.choice(WIDTHS), f, r.choice(WIDTHS), f, r.choice(WIDTHS)),
                 '  enddec'] + self.first_step(f) + ['  ' + self.entry_test(f)]
        if not lines[-1].startswith('  if (n < 1)'):
            lines.append('  if (n < 1) %s endif' % self.leaf(f))
        if r.random() < 0.3:
            lines.append('  ' + self.entry_test(f))
        lines += ['  ' + self.statement(f) for _ in range(r.randint(1, 3))]
        lines += ['  ' + self.ending(f), 'endfunc']
        return lines

    def text(self):
        r = self.r
        lines = ['dec', '  var %s, e[0..3] : %d, r : 20, i : 12;' % (
                     ', '.join('%s : %d' % (g, r.choice(WIDTHS)) for g in GLOBALS), r.choice(WIDTHS)),
                 'enddec', 'program']
        lines += ['  %s = %d;' % (g, r.randint(-9, 9)) for g in GLOBALS]
        lines += ['  e[%d] = %d;' % (k, r.randint(0, 20)) for k in range(4)]
        for _ in range(r.randint(1, 3)):
            lines.append('  r = %s;' % self.call(None, str(r.randint(2, 6))))
            lines.append('  pymlog("r ", r, " ", %s, " ", e[0], " ", e[3]);' % ', " ", '.join(GLOBALS))
        if r.random() < 0.5:
            call = self.call(None, str(r.randint(2, 4)))
            lines.append('  for (i = 0; i < %d; i++) %s = %s + 1; r = %s; e[i] = e[i] + 1; endfor' % (
                r.randint(1, 4), r.choice(GLOBALS), r.choice(GLOBALS), call))
            lines.append('  pymlog("l ", r, " ", %s, " ", e[1], " ", e[2]);' % ', " ", '.join(GLOBALS))
        lines.append('endprogram')
        for f in range(3):
            lines += self.function(f)
        lines += self.counter()
        return lines

    def counter(self):
        """z(), of no arguments: a global stepped, a number, a text or a
        value its short local cuts returned."""
        r = self.r
        g = r.choice(GLOBALS)
        ending = r.choice(['return lz;', 'return %s;' % g, 'return lz & "z";', 'return %s * 1000;' % g, 'return;'])
        return ['func z()', '  dec', '    var lz : %d;' % r.choice(WIDTHS), '  enddec',
                '  %s = (%s * 7 + 3) %% 1000;' % (g, g), '  lz = %s %% 97;' % g, '  ' + ending, 'endfunc']

    def settings(self):
        r = self.r
        return ['#pym [KLC] StackDepth=%d' % r.choice([24, 40, 56, 80, 1000, 1000]),
                '#pym [KLC] StackSize=%d' % r.choice([120, 400, 3000, 60000, 60000])]


def main(argv):
    def make(rnd):
        program = Program(rnd)
        return program.text(), program.settings()
    return fuzz(argv, make, 'qel-callfuzz-', 'run on')


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
