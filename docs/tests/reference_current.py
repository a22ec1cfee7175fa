#!/usr/bin/env python3
"""The reference pages in the tree equal the ones the tables produce.

  reference_current.py <pages in the tree> <pages made by the build> NAME...
"""
import difflib
import os
import sys


def main():
    tree, made, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    stale = 0
    for name in names:
        old = open(os.path.join(tree, name), encoding='utf-8').read().splitlines()
        new = open(os.path.join(made, name), encoding='utf-8').read().splitlines()
        if old == new:
            continue
        stale += 1
        print('docs/%s differs from what the tables give:' % name)
        sys.stdout.writelines(l + '\n' for l in list(difflib.unified_diff(
            old, new, 'docs/' + name, 'generated', lineterm='', n=1))[:60])
    if stale:
        print('Write the pages anew: cmake --build <build dir> --target docs_update')
    return 1 if stale else 0


if __name__ == '__main__':
    sys.exit(main())
