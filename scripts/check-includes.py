#!/usr/bin/env python3
"""Checks every include of app/ against app/INCLUDE_RULES.

   scripts/check-includes.py [root]

Each quoted include is traced to the part of the tree that owns it (a room
of app/, testing, res, one of the libraries or their test helpers); an
include the rules do not allow, or one that names an app header without its
room, fails with the rule it broke. Exit 1 on any failure."""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')
LIBRARIES = {'util': 'pimbrel', 'net': 'brannet', 'toolkit': 'tarvia'}
# Generated into the build folder; every part may name the version.
EVERYWHERE = {'ZendrikVersion.h'}
TEST_FOLDERS = ('tests', 'fuzz', 'bench')


def read_rules(path):
    rules = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            part, sep, allowed = line.partition(':')
            if not sep:
                sys.exit(f'{path}:{number}: expected "part: allowed parts"')
            rules[part.strip()] = set(allowed.split())
    return rules


def owner_of(relpath, rooms):
    """The part of the tree a file belongs to, and whether it is test code
    of that part."""
    parts = relpath.split('/')
    if parts[0] == 'app':
        if len(parts) == 2:
            return parts[1], False  # main.cpp
        if parts[1] in rooms:
            return parts[1], len(parts) > 3 and parts[2] in TEST_FOLDERS
        return parts[1], False  # testing, tests, tools, res
    if parts[0] in LIBRARIES:
        if len(parts) > 2 and parts[1] == 'tests':
            return 'lib-tests', False
        return LIBRARIES[parts[0]], False
    return None, False


def resolve(root, includer, name):
    """The file an include names, relative to root, or None."""
    candidates = [os.path.join(os.path.dirname(includer), name), os.path.join('app', name),
                  os.path.join('app', 'res', name)]
    for library in LIBRARIES:
        candidates += [os.path.join(library, name), os.path.join(library, 'tests', name)]
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check(root):
    rules = read_rules(os.path.join(root, 'app', 'INCLUDE_RULES'))
    rooms = {name for name in rules
             if name not in ('testing', 'tools', 'main.cpp', 'tests')}
    files = subprocess.check_output(['git', 'ls-files', 'app/*.cpp', 'app/*.h'], cwd=root,
                                    text=True).split()
    failures = []
    for relpath in files:
        part, is_test = owner_of(relpath, rooms)
        if part == 'res':
            continue
        rule = part if part in rules else None
        if rule is None:
            failures.append(f'{relpath}: no rule for "{part}" in app/INCLUDE_RULES')
            continue
        allowed = set(rules[rule]) | {part}
        if is_test:
            allowed |= {'testing', 'lib-tests'}
        with open(os.path.join(root, relpath), encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) in EVERYWHERE:
                    continue
                name = match.group(1)
                target = resolve(root, relpath, name)
                where = f'{relpath}:{number}: "{name}"'
                if target is None:
                    failures.append(f'{where}: not found; app headers are included by their '
                                    f'room path ("schedule/Scheduler.h")')
                    continue
                if (target.startswith('app/') and '/' not in name and
                        os.path.dirname(target) != os.path.dirname(relpath)):
                    failures.append(f'{where}: name the room: "{target[len("app/"):]}"')
                    continue
                owner, _ = owner_of(target, rooms)
                if owner not in allowed:
                    kind = f'{part} tests' if is_test else part
                    failures.append(f'{where}: {kind} may not include {owner} (rule "{rule}: '
                                    f'{" ".join(sorted(rules[rule]))}")')
    return failures


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..'))
    failures = check(root)
    for failure in failures:
        print(failure)
    if failures:
        print('check-includes: the includes above break app/INCLUDE_RULES', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
