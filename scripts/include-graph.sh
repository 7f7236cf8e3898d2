#!/usr/bin/env bash
# Lists the include edges between the source folders (one line a pair of folders: how many
# include lines, one of them as file:line) and then every cycle among them, or "no cycle".
# A folder is a library's folder: the sub-folders of communication, gui/framework, gui/screens
# and standins count as their parent. Last, the file circles inside a folder (a file and its
# header count as one), or "no file cycle". scripts/include-graph.sh [--cycles]
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - "$@" <<'EOF'
import os, re, subprocess, sys
files = set(subprocess.run(["git", "ls-files", "*.h", "*.cpp", "*.c", "*.rc"],
                           capture_output=True, text=True, check=True).stdout.split())
def folder(path):
    d = os.path.dirname(path)
    for parent in ("communication", "gui/framework", "gui/screens", "standins"):
        if d == parent or d.startswith(parent + "/"):
            return parent
    return d or "."
edges = {}
unit_edges = {}
def unit(path):
    return os.path.splitext(path)[0]
for f in sorted(files):
    with open(f, encoding="utf-8", errors="replace") as text:
        for n, line in enumerate(text, 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m:
                continue
            near = os.path.normpath(os.path.join(os.path.dirname(f), m.group(1)))
            target = near if near in files else os.path.normpath(m.group(1))
            if target in files and folder(target) != folder(f):
                edges.setdefault((folder(f), folder(target)), []).append(f"{f}:{n}")
            elif target in files and unit(target) != unit(f):
                unit_edges.setdefault((unit(f), unit(target)), []).append(f"{f}:{n}")
if "--cycles" not in sys.argv:
    for (a, b), where in sorted(edges.items()):
        print(f"{a} -> {b}  {len(where)}  e.g. {where[0]}")
def components(pairs):
    """Tarjan's strongly connected components of more than one node."""
    graph = {}
    for a, b in pairs:
        graph.setdefault(a, set()).add(b)
    index, low, stack, on, found = {}, {}, [], set(), []
    def visit(v):
        index[v] = low[v] = len(index); stack.append(v); on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w); low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop(); on.discard(w); comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                found.append(sorted(comp))
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found
def report(kind, pairs):
    comps = components(pairs)
    for comp in comps:
        inner = [f"{a} -> {b} ({pairs[(a, b)][0]})" for (a, b) in sorted(pairs) if a in comp and b in comp]
        print(kind + ": " + ", ".join(inner))
    if not comps:
        print("no " + kind)
# A component of more than one folder is a cycle; of more than one file inside a folder, a file cycle.
report("cycle", edges)
report("file cycle", unit_edges)
EOF
