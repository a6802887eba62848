#!/usr/bin/env python3
"""Medians of bench/run gate: Enter on the gate until the target is complete, against the hash
alone, each figure in a fresh process. Lines: 'hash DAYS MS', 'listing DAYS MS',
'enter TARGET DAYS MS GAP_MS SHOWN_TO_COMPLETE_MS'."""
import statistics
import sys
from collections import defaultdict

hashes = defaultdict(list)
listings = defaultdict(list)
enters = defaultdict(list)
gaps = defaultdict(list)
after_show = defaultdict(list)
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == "hash":
        hashes[int(f[1])].append(float(f[2]))
    elif f[0] == "listing":
        listings[int(f[1])].append(float(f[2]))
    elif f[0] == "enter":
        enters[(f[1], int(f[2]))].append(float(f[3]))
        gaps[(f[1], int(f[2]))].append(float(f[4]))
        after_show[(f[1], int(f[2]))].append(float(f[5]))

med = statistics.median
every_hash = [ms for runs in hashes.values() for ms in runs]
print(f"the hash alone (all runs): median {med(every_hash):.1f} ms, "
      f"min {min(every_hash):.1f}, max {max(every_hash):.1f}")
print(f"{'target':9} {'days':>7} {'Enter→complete':>15} {'hash':>7} {'ratio':>6} "
      f"{'listing':>8} {'frozen':>7} {'shown→complete':>15}  goal")
for (target, days), runs in sorted(enters.items(), key=lambda kv: (kv[0][1], kv[0][0])):
    enter, hash_ms = med(runs), med(hashes[days])
    line = (f"{target:9} {days:>7} {enter:>12.1f} ms {hash_ms:>7.1f} {enter / hash_ms:>6.3f} ")
    if days >= 100000 and listings.get(days):
        listing = med(listings[days])
        goal = enter <= hash_ms + listing
        line += f"{listing:>8.1f} "
        verdict = f"≤ hash + listing: {'met' if goal else 'MISSED'}"
    else:
        line += f"{'':>8} "
        verdict = f"≤ 1.05 × hash: {'met' if enter <= 1.05 * hash_ms else 'MISSED'}"
    line += (f"{med(gaps[(target, days)]):>4.0f} ms "
             f"{med(after_show[(target, days)]):>12.1f} ms  {verdict}")
    print(line)
