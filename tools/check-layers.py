#!/usr/bin/env python3
"""Checks the layering of the tree.

check-layers.py sources ROOT LAYERS     every quoted include of the product's
                                        code goes to its own folder or below
check-layers.py targets GRAPH           the project's CMake targets form no
                                        cycle, and the DSP links no JUCE
Exits 1 with one line per fault.
"""
import collections
import os
import re
import subprocess
import sys

SOURCE = re.compile(r'\.(cpp|h|inc)$')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def read_layers(path):
    below = {}
    for line in open(path, encoding='utf-8'):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        name, _, rest = line.partition(':')
        below[name.strip()] = set(rest.split())
    for name, deps in below.items():
        for d in deps:
            if d not in below:
                sys.exit(f'{path}: {name} names unknown folder {d}')
    # Everything reachable from a folder is below it.
    closed = {}
    for name in below:
        seen, todo = set(), list(below[name])
        while todo:
            d = todo.pop()
            if d not in seen:
                seen.add(d)
                todo.extend(below[d])
        if name in seen:
            sys.exit(f'{path}: {name} lies below itself')
        closed[name] = seen
    return closed


def owner(path, folders):
    best = None
    for f in folders:
        if path == f or path.startswith(f + '/'):
            if best is None or len(f) > len(best):
                best = f
    return best


def check_sources(root, layers_path):
    below = read_layers(layers_path)
    files = subprocess.check_output(['git', 'ls-files'], cwd=root, text=True).split('\n')
    faults = []
    for f in files:
        if not SOURCE.search(f):
            continue
        mine = owner(f, below)
        if mine is None:
            continue
        text = open(os.path.join(root, f), encoding='utf-8', errors='replace').read()
        for m in INCLUDE.finditer(text):
            inc = m.group(1)
            if '/' not in inc:
                continue
            if not os.path.exists(os.path.join(root, inc)):
                continue  # a system or generated header on the include path
            theirs = owner(inc, below)
            if theirs is None:
                faults.append(f'{f}: includes "{inc}", which is outside the product\'s folders')
            elif theirs != mine and theirs not in below[mine]:
                faults.append(f'{f}: {mine} may not include {theirs} ("{inc}")')
    return faults


def check_targets(graph_path):
    deps = collections.defaultdict(set)
    for line in open(graph_path, encoding='utf-8'):
        name, _, rest = line.strip().partition(':')
        if name:
            deps[name] |= set(rest.split())
    faults = []
    state = {}

    def visit(node, path):
        state[node] = 1
        for d in sorted(deps.get(node, ())):
            if d not in deps:
                continue
            if state.get(d) == 1:
                cycle = path[path.index(d):] + [d] if d in path else [node, d]
                faults.append('cycle: ' + ' -> '.join(cycle))
            elif d not in state:
                visit(d, path + [d])
        state[node] = 2

    for n in sorted(deps):
        if n not in state:
            visit(n, [n])

    def reach(n):
        seen, todo = set(), [n]
        while todo:
            x = todo.pop()
            for d in deps.get(x, ()):
                if d not in seen:
                    seen.add(d)
                    todo.append(d)
        return seen

    for dsp in ('qmr_vector', 'qmr_blocks', 'qmr_chain', 'qmr_base', 'qmr_product_range'):
        if dsp in deps and 'qmr_juce' in reach(dsp):
            faults.append(f'{dsp} links JUCE')
    return faults


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'sources':
        faults = check_sources(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == 'targets':
        faults = check_targets(sys.argv[2])
    else:
        sys.exit(__doc__)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
