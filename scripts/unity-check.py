#!/usr/bin/env python3
"""Compiles, for each library and test program, all of its sources as one
translation unit (syntax only) and prints the errors: names with internal
linkage that two sources of one target share, which a unity build (see
CMakeLists.txt) would meet as soon as the two land in one batch.

    scripts/unity-check.py [BUILD_DIR] [TARGET_REGEX] [JOBS]

BUILD_DIR is a configured build folder (build/debug by default; its
compile_commands.json is read), TARGET_REGEX picks targets by their CMake
folder name (e.g. 'geometry_tests'), JOBS runs that many at once."""
import collections
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build/debug')
pick = re.compile(sys.argv[2] if len(sys.argv) > 2 else '.')
jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 2

groups = collections.defaultdict(list)
for entry in json.load(open(os.path.join(build, 'compile_commands.json'))):
    command = entry.get('command', '')
    found = re.search(r'CMakeFiles/([^/]+)\.dir/', command)
    if not found or entry['file'].endswith('.c'):
        continue
    if not os.path.exists(entry['file']):
        continue  # gone since the build was configured
    if re.search(r'^#include <sql(ext|types)?\.h>', open(entry['file'], errors='replace').read(), re.M):
        continue  # compiled alone in unity builds
    if pick.search(found.group(1)):
        groups[found.group(1)].append(entry)

scratch = tempfile.mkdtemp(prefix='unity-check-')


def sources_of(entry):
    if '/Unity/' not in entry['file']:
        return [entry['file']]
    return re.findall(r'#include "([^"]+)"', open(entry['file']).read())


def check(target):
    entries = groups[target]
    files = [f for e in entries for f in sources_of(e)]
    unit = os.path.join(scratch, target + '.cpp')
    with open(unit, 'w') as out:
        out.writelines(f'#include "{f}"\n' for f in files)
    command = entries[0]['command'].replace('/usr/bin/ccache ', '')
    command = re.sub(r' -o \S+', '', command)
    command = re.sub(r' -c \S+', '', command)
    command = re.sub(r' -MD -MT \S+ -MF \S+', '', command)
    command += f' -fsyntax-only -fmax-errors=0 -c {unit}'
    run = subprocess.run(command, shell=True, cwd=entries[0]['directory'], capture_output=True, text=True)
    errors = [line for line in run.stderr.splitlines() if ' error: ' in line]
    return target, len(files), errors


failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for target, count, errors in pool.map(check, sorted(groups)):
        print(f'== {target} ({count} sources): {len(errors)} errors', flush=True)
        for line in errors:
            print(line)
        failed += bool(errors)
sys.exit(1 if failed else 0)
