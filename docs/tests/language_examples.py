#!/usr/bin/env python3
"""Runs the examples of docs/qel.md with the script-test runner.

  language_examples.py <qel.md> <runner> [runner arguments...]

Each ```qel block named NAME.ks is a program with its expected '#>' lines;
it is written to a folder of its own and the runner is called on that folder.
A ```qel block with another name (an include file, a function file) is
written to the folder above the ones the runner compiles in, which is the
folder TMPDIR names for the runner. Unnamed ```qel blocks are shown, not run.
"""
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r'^```qel(?: (\S+))?\s*$')


def blocks(path):
    lines, out, i = open(path, encoding='utf-8').read().split('\n'), [], 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        i += 1
        if not m:
            continue
        body = []
        while i < len(lines) and lines[i].rstrip() != '```':
            body.append(lines[i])
            i += 1
        i += 1
        if m.group(1):
            out.append((m.group(1), '\n'.join(body) + '\n'))
    return out


def main():
    doc, runner = sys.argv[1], sys.argv[2:]
    named = blocks(doc)
    examples = [n for n, _ in named if n.endswith('.ks')]
    if len(set(n for n, _ in named)) != len(named):
        sys.exit('two examples of %s share a name' % doc)
    if not examples:
        sys.exit('no examples in %s' % doc)
    with tempfile.TemporaryDirectory(prefix='qel-doc-') as shared:
        folder = os.path.join(shared, 'examples')
        os.makedirs(folder)
        for name, body in named:
            with open(os.path.join(folder if name.endswith('.ks') else shared, name), 'w',
                      encoding='utf-8') as f:
                f.write(body)
        env = dict(os.environ, TMPDIR=shared)
        return subprocess.run(runner + [folder], env=env).returncode


if __name__ == '__main__':
    sys.exit(main())
