#!/usr/bin/env python3
"""Builtins run inside expressions and loops against builtins run as calls:
random programs full of builtin calls (bit operations, text comparisons
with strcmp, streq, strneq and the compare operators of variables, elements
(numbers kept unwritten among them) and results, lengths, slices, searches
(the needle at the start, at the end, absent, empty, longer than the text),
searches and slices of values where they lie (numbers kept unwritten, texts
cut by their room, empty texts; slices before the start, at the ends and
past them, stored in their own variable),
conversions between numbers and texts, builtins nested in each other's
arguments and in arithmetic, bit operations nested in each other over
numbers and over variables, elements and literals holding texts that read
as numbers in part or not at all, a variable and a bit operation on a
variable and a number at the edges of its shifts and of the rooms, quotients by 0 and truth values
as arguments, results cut by short variables and elements, indexes out of
bounds, results longer than the longest text, stacks and string areas small
enough to fill) run three ways: once as the only task, where the engine
runs builtins that only compute inside its expression steps and loops run
as one; once as two tasks of the same program, where it takes one step of
each task in turn; and once with builtins traced, where every builtin runs
as a call of its own (the trace lines left out). Every task must log the
same lines, and each comparison of texts it logs must agree with the texts.

Usage: builtin_fuzz.py [COUNT]
  QEL_FUZZ_SEED=n replays a run (its seed is printed first).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loop_fuzz import fuzz, run, text_check  # noqa: E402

WIDTHS = [1, 2, 3, 6, 12, 40]
NUMS = ['x', 'y', 'z']
TEXTS = ['s', 'u', 'w']
COMPARES = ['eq', 'ne', '>', '<', '>=', '<=']
# Values compared as texts where they lie: numbers kept unwritten (x, y, z,
# k[]), texts cut by their room, empty texts, texts equal but for length.
HELD = NUMS + TEXTS + ['e[i % 6]', 'k[i % 4]', 'e[(i + 1) % 6]', 'k[(i + 2) % 4]']
# Texts whose integer reading a bit operation takes.
BITS = ['bit_and', 'bit_or', 'bit_xor', 'bit_shl', 'bit_shr', 'bit_get']
# A bit operation's second operand at the edges: of its shifts, of the
# widest numbers, and of the short variables' rooms.
EDGES = ['0', '31', '32', '33', '-1', '9', '99', '999', '2147483647', '-2147483647']
READINGS = ['12abc', ' 7', '', '99999999999', '-0', '+5', '-2147483648', '2147483648', 'x9', '  -3 ']


class Program:
    def __init__(self, rnd):
        self.r = rnd

    def number(self, depth=0):
        """A numeric expression, builtins among its terms."""
        r = self.r
        forms = [lambda: r.choice(NUMS), lambda: str(r.randint(-5, 300)), lambda: 'i',
                 lambda: 'e[i % 6]', lambda: '%s / %s' % (r.choice(NUMS), r.choice(NUMS + ['0', '3'])),
                 lambda: '(%s %s %s)' % (r.choice(NUMS), r.choice(COMPARES), r.randint(-2, 9))]
        if depth < 2:
            forms += [lambda: self.call(depth + 1)] * 4
            forms += [lambda: self.bits(depth + 1)] * 2
            forms += [lambda: self.piece(depth + 1)]
            forms += [lambda: '%s %s %s' % (self.number(depth + 1), r.choice(['+', '-', '*']), self.number(depth + 1))]
        return r.choice(forms)()

    def operand(self, depth):
        """A bit operation's argument: a number, or a text read as one."""
        r = self.r
        forms = [lambda: self.number(depth), lambda: r.choice(NUMS + TEXTS), lambda: 'e[i % 6]',
                 lambda: '"%s"' % r.choice(READINGS), lambda: str(r.randint(-70000, 70000))]
        if depth < 3:
            forms += [lambda: self.bits(depth + 1)] * 2
        return r.choice(forms)()

    def bits(self, depth):
        """A bit operation nested over its operands."""
        r = self.r
        name = r.choice(['bit_and', 'bit_or', 'bit_xor', 'bit_shl', 'bit_shr', 'bit_not', 'bit_get'])
        count = 1 if name == 'bit_not' else 2
        return '%s(%s)' % (name, ', '.join(self.operand(depth) for _ in range(count)))

    def text(self, depth=0):
        """A text: a variable, an element, a literal, a builtin's text result."""
        r = self.r
        forms = [lambda: r.choice(TEXTS), lambda: 'e[i % 6]', lambda: 'k[i % 4]',
                 lambda: '"%s"' % r.choice(['', 'ab', 'abc', '007', ' 12', 'zz', 'Qa', '-3x', '12', '120', '1', 'a'])]
        if depth < 2:
            forms += [lambda: 'substr(%s, %s, %d)' % (self.text(depth + 1), self.number(depth + 1), r.randint(0, 4)),
                      lambda: 'substr(%s, %d)' % (self.text(depth + 1), r.randint(-1, 5)),
                      lambda: 'strupr(%s)' % self.text(depth + 1), lambda: 'itox(%s)' % self.number(depth + 1),
                      lambda: 'itoc(65 + %s %% 26)' % self.number(depth + 1),
                      lambda: 'rjust(%s, %d, "*")' % (self.text(depth + 1), r.choice([0, 3, 9, 60, 200])),
                      lambda: 'strend(%s, %d)' % (self.text(depth + 1), r.randint(0, 4)),
                      lambda: 'strltrim(%s, "a")' % self.text(depth + 1)]
        return r.choice(forms)()

    def call(self, depth):
        """A builtin giving a number."""
        r = self.r
        forms = [lambda: 'bit_xor(%s, %s)' % (self.number(depth), self.number(depth)),
                 lambda: 'bit_and(%s, %s)' % (self.number(depth), r.choice(['255', '65535', self.number(depth)])),
                 lambda: 'bit_or(%s, %s)' % (self.number(depth), self.number(depth)),
                 lambda: 'bit_shl(%s, %d)' % (self.number(depth), r.randint(0, 33)),
                 lambda: 'bit_shr(%s, %d)' % (self.number(depth), r.randint(0, 9)),
                 lambda: 'bit_not(%s)' % self.number(depth), lambda: 'bit_get(%s, %d)' % (self.number(depth), r.randint(0, 31)),
                 lambda: 'strcmp(%s, %s)' % (self.text(depth), self.text(depth)),
                 lambda: 'length(%s)' % self.text(depth), lambda: 'strpos(%s, %s)' % (self.text(depth), self.text(depth)),
                 lambda: 'strcnt(%s, %s)' % (self.text(depth), self.text(depth)),
                 lambda: self.search(depth),
                 lambda: '%s(%s, %s)' % (r.choice(['strpos', 'strcmp']), r.choice(HELD), r.choice(HELD)),
                 lambda: 'strpos(%s, %s)' % (r.choice(HELD), self.piece(depth)),
                 lambda: 'xtoi(%s)' % self.text(depth), lambda: 'ctoi(%s)' % self.text(depth),
                 lambda: 'strindex(%s, "ab", %s, "007")' % (self.text(depth), self.text(depth))]
        return r.choice(forms)()

    def piece(self, depth):
        """substr or strend of a value where it lies (a number kept
        unwritten, a text cut by its room, an empty text) from before its
        start, at its ends and past them."""
        r, held = self.r, self.r.choice(HELD)
        start = r.choice(['0', '1', '2', 'length(%s)' % held, 'length(%s) + 1' % held, 'i', self.number(depth + 1)])
        if r.random() < 0.3:
            return 'strend(%s, %s)' % (held, r.choice(['1', '2', 'length(%s)' % held, '99', '0', '-1']))
        if r.random() < 0.4:
            return 'substr(%s, %s)' % (held, start)
        return 'substr(%s, %s, %s)' % (held, start, r.choice(['1', '2', '0', '-1', '99', 'i']))

    def search(self, depth):
        """strpos or strcnt with the needle at the text's start, at its end,
        absent, empty or longer than the text, or one character looked for
        in a text longer than a block of the search."""
        r, t = self.r, self.text(depth)
        needles = ['substr(%s, 1, 1)' % t, 'substr(%s, 1, 2)' % t, 'strend(%s, 1)' % t, 'strend(%s, 2)' % t,
                   '"#"', '""', 'rjust(%s, 41, "a")' % t]
        if r.random() < 0.3:
            # A printable character, in the set or not: a control character
            # would break the trace's line in the run as calls.
            t, needles = '"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"', ['itoc(80 + %s %% 45)' % self.number(depth)]
        return '%s(%s, %s)' % (r.choice(['strpos', 'strcnt']), t, r.choice(needles))

    def test(self):
        r = self.r
        forms = [lambda: '%s %s %s' % (self.call(1), r.choice(COMPARES), self.number(1)),
                 lambda: self.bits(1), lambda: 'not %s' % self.bits(1),
                 lambda: '%s %s %s' % (self.text(1), r.choice(['streq', 'strneq']), self.text(1)),
                 lambda: 'strcmp(e[i %% 6], %s) > 0' % r.choice(TEXTS),
                 lambda: 'e[i %% 6] streq %s' % r.choice(TEXTS + ['k[i % 4]']),
                 lambda: '%s %s %s' % (r.choice(HELD), r.choice(['streq', 'strneq']), r.choice(HELD)),
                 lambda: 'strcmp(%s, %s) %s %d' % (r.choice(HELD), r.choice(HELD), r.choice(COMPARES), r.randint(-1, 1)),
                 lambda: '%s %s %s' % (r.choice(HELD), r.choice(COMPARES), r.choice(HELD)),
                 lambda: self.call(1), lambda: self.piece(1)]
        return r.choice(forms)()

    def statement(self, depth):
        r, pad = self.r, '  ' * depth
        target = r.choice(NUMS + TEXTS + ['e[i % 6]'])
        forms = [lambda: '%s = %s;' % (target, self.number()),
                 lambda: '%s = %s;' % (r.choice(TEXTS + ['e[i % 6]']), self.text()),
                 lambda: '%s = %s;' % (r.choice(NUMS), self.call(0)),
                 lambda: '%s = %s;' % (target, self.bits(0)),
                 lambda: '%s = %s %s %s(%s, %s);' % (r.choice(NUMS), r.choice(NUMS + TEXTS), r.choice(['+', '-', '*']),
                                                     r.choice(BITS), r.choice(NUMS + TEXTS + ['i']), r.choice(EDGES)),
                 lambda: 'if (%s) %s = %s; else %s = %s; endif' % (self.test(), r.choice(NUMS), self.number(1),
                                                                  r.choice(TEXTS), self.text(1)),
                 lambda: 'if (%s and %s) %s = %s + 1; endif' % (self.test(), self.test(), r.choice(NUMS), r.choice(NUMS)),
                 lambda: 'pymlog("v ", %s, " ", %s);' % (self.text(), self.number()),
                 lambda: '%s = %s;' % (r.choice(NUMS + TEXTS + ['e[i % 6]']), self.piece(0)),
                 lambda: '%s = substr(%s, %s);' % (target, target, r.choice(['0', '1', '2', 'i'])),
                 lambda: '%s = %s(%s, %s);' % (r.choice(NUMS), r.choice(['strpos', 'strcmp']), r.choice(HELD),
                                               r.choice(HELD)),
                 lambda: 'pymlog("p ", %s, "|", %s);' % (self.piece(0), self.piece(0)),
                 lambda: 'if (%s %s %s) %s = 1; endif' % (self.piece(0), r.choice(['streq', 'strneq']),
                                                          r.choice(HELD + ['"a"', '" "', '""']), r.choice(NUMS)),
                 lambda: text_check(r, r.choice(HELD), r.choice(HELD))]
        if depth < 2 and r.random() < 0.2:
            return self.loop(depth + 1)
        return [pad + r.choice(forms)()]

    def loop(self, depth):
        r, pad = self.r, '  ' * depth
        counter = 'i' if depth == 1 else 'j'
        if r.random() < 0.5:
            head = ['%sfor (%s = %d; %s <= %d; %s++)' % (pad, counter, r.randint(-1, 2), counter, r.randint(3, 12), counter)]
            tail = pad + 'endfor'
        else:
            test = r.choice(['not (e[%s %% 6] streq %s)' % (counter, r.choice(TEXTS)),
                             'e[%s %% 6] strneq %s' % (counter, r.choice(HELD)),
                             '%s strneq %s' % (r.choice(HELD), r.choice(HELD)),
                             'strcmp(e[%s %% 6], %s) > 0' % (counter, r.choice(HELD))])
            head = ['%s%s = 0;' % (pad, counter),
                    '%swhile (%s < %d and %s)' % (pad, counter, r.randint(3, 12), test)]
            tail = pad + 'endwhile'
        body = [l for _ in range(r.randint(1, 4)) for l in self.statement(depth + 1)]
        if tail.endswith('endwhile'):
            body.append('%s  %s++;' % (pad, counter))
        return head + body + [tail]

    def program(self):
        r = self.r
        lines = ['dec',
                 '  var %s, i : 10, j : 10;' % ', '.join('%s : %d' % (v, r.choice(WIDTHS)) for v in NUMS + TEXTS),
                 '  var e[0..5] : %d, k[0..3] : %d;' % (r.choice(WIDTHS), r.choice(WIDTHS)),
                 'enddec', 'program']
        lines += ['  %s = %s;' % (v, r.choice([str(r.randint(-300, 70000))] * 3 + ['"%s"' % r.choice(READINGS)]))
                  for v in NUMS]
        lines += ['  %s = "%s";' % (v, r.choice(['abc', 'ab', 'Zebra', '12', 'qqqqqqqqqqqqqqqqqqqqqqq', ''])) for v in TEXTS]
        lines += ['  e[%d] = "%s";' % (n, r.choice(['ab', 'abc', '7', 'zz', 'Apple', ''] + READINGS)) for n in range(6)]
        lines += ['  k[%d] = %d;' % (n, r.randint(0, 99)) for n in range(4)]
        lines.append('  i = 0;')
        for _ in range(r.randint(2, 5)):
            lines += r.choice([self.loop(1), self.statement(1)])
            lines.append('  pymlog("r ", %s);' % ', " ", '.join(NUMS + TEXTS + ['e[0]', 'k[1]']))
        return lines + ['endprogram']

    def settings(self):
        r = self.r
        return ['#pym [KLC] StackDepth=%d' % r.choice([12, 40, 1000, 1000]),
                '#pym [KLC] StackSize=%d' % r.choice([60, 200, 60000, 60000]),
                '#pym [Task] MaxStringLength=%d' % r.choice([127, 1000, 1000])]


def as_calls(folder, text, settings):
    """The lines of the program run with builtins traced from its start,
    the trace lines left out."""
    at = text.index('program') + 1
    lines = run(folder, [('p', text[:at] + ['  trace(2);'] + text[at:])], settings).get(0)
    return [l for l in (lines or []) if not l.startswith('@B ') and not l.startswith('@b ')]


def make(rnd):
    program = Program(rnd)
    return program.program(), program.settings()


def main(argv):
    return fuzz(argv or ['100'], make, 'qel-builtinfuzz-', 'in expressions', [('as calls', as_calls)])


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
