"""Prints the start-up figures of bench/run: times of both programs from mapwait's lines, and the
instructions callgrind counted in each thread until the final picture."""
import glob
import os
import re
import statistics
import sys


def load(path):
    rows = [line.split(maxsplit=4) for line in open(path) if line.strip()]
    return {"mapped": [float(r[0]) for r in rows], "painted": [float(r[1]) for r in rows],
            "complete": [float(r[2]) for r in rows], "memory": [int(r[3]) / 1024 for r in rows],
            "titles": {r[4].strip() for r in rows}}


def instructions(folder):
    # One file a thread and process, "out.PID-01" a process's main thread; its "summary:" line
    # holds the count. A process forked to start D-Bus inherits the counts up to the fork and
    # ends soon after: the program is the process with the most.
    processes = {}
    for path in glob.glob(os.path.join(folder, "out.*-*")):
        match = re.search(r"out\.(\d+)-(\d+)$", path)
        if not match:
            continue
        for line in open(path, errors="replace"):
            if line.startswith(("summary:", "totals:")):
                processes.setdefault(match.group(1), {})[int(match.group(2))] = int(line.split()[1])
                break
    return max(processes.values(), key=lambda t: sum(t.values()), default={})


floor, program = load(sys.argv[1]), load(sys.argv[2])
print("  windows timed:", ", ".join(sorted(floor["titles"] | program["titles"])))
rows = (("mapped", "window mapped", "ms", 1.25), ("painted", "first frame drawn", "ms", None),
        ("complete", "final picture", "ms", 0.95), ("memory", "peak RSS", "MiB", 1.25))
for key, label, unit, _ in rows:
    for name, runs in (("floor", floor), ("Lumidary", program)):
        v = runs[key]
        print(f"  {name + ', ' + label:<29} min {min(v):7.1f}  median {statistics.median(v):7.1f}"
              f"  max {max(v):7.1f} {unit}")
print("  ratio of medians, Lumidary / floor:")
for key, label, unit, goal in rows:
    r = statistics.median(program[key]) / statistics.median(floor[key])
    verdict = "" if goal is None else f"  goal <= {goal:.2f}: " + ("met" if r <= goal else "MISSED")
    print(f"    {label:<27} {r:5.2f}{verdict}")

counted = [instructions(sys.argv[3]), instructions(sys.argv[4])]
if not all(counted):
    print("  instructions: not counted (callgrind wrote nothing)")
    sys.exit()
print("  instructions until the final picture (callgrind), floor / Lumidary / ratio:")
for label, pick in (("main thread", lambda t: t.get(1, 0)),
                    ("all threads", lambda t: sum(t.values()))):
    f, p = (pick(t) / 1e6 for t in counted)
    verdict = "  goal <= 1.10: " + ("met" if p <= 1.10 * f else "MISSED")
    print(f"    {label:<27} {f:7.1f} M  {p:7.1f} M  {p / f:5.2f}{verdict}")
print(f"    threads: floor {len(counted[0])}, Lumidary {len(counted[1])}")
