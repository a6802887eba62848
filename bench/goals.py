"""Prints the diary benchmarks' figures against their goals, from Google Benchmark's JSON."""
import json
import re
import sys

UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# The median of the repetitions where there are several, else the one run.
results = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        continue
    # A fixed iteration count shows in the name ("/iterations:30"); the figures do not care.
    name = re.sub(r"/iterations:\d+", "", b.get("run_name", b["name"]))
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
        results[name] = b["real_time"] * UNIT[b["time_unit"]]
    elif b.get("run_type", "iteration") == "iteration":
        results.setdefault(name, b["real_time"] * UNIT[b["time_unit"]])


def ratio(label, name, floor, goal=None):
    if name not in results or floor not in results:
        print(f"  {label:<44} not measured ({name} or {floor} missing)")
        return
    r = results[name] / results[floor]
    verdict = "" if goal is None else ("  goal <= %.2g: %s" % (goal, "met" if r <= goal else "MISSED"))
    print(f"  {label:<44} {results[name]:9.2f} ms / {results[floor]:9.2f} ms = {r:6.2f}{verdict}")


print("Against the goals (real time, median of the repetitions):")
ratio("reader load, 3,650 vs 0 day files", "Reader_Load/3650", "Reader_Load/0", 1.5)
ratio("add screen load, 3,650 vs 0 day files", "AddNote_Load/3650", "AddNote_Load/0", 1.5)
ratio("showing a 10 MB day file vs reading it", "Reader_SelectDayFile/10", "Floor_ReadDayFile/10", 5)
print("For the record:")
ratio("reader load, 100,000 vs 0 day files", "Reader_Load/100000", "Reader_Load/0")
ratio("add screen load, 100,000 vs 0 day files", "AddNote_Load/100000", "AddNote_Load/0")
ratio("reader load, 3,650 files vs listing them", "Reader_Load/3650", "Floor_ListAndChoose/3650")
ratio("showing a 1 MB day file vs reading it", "Reader_SelectDayFile/1", "Floor_ReadDayFile/1")
ratio("editor with a 1 MB day file vs reading it", "Editor_Open/1", "Floor_ReadDayFile/1")
ratio("editor with a 10 MB day file vs reading it", "Editor_Open/10", "Floor_ReadDayFile/10")
ratio("saving an entry before 10 MB vs the store", "AddNote_SaveInFront/10", "Floor_SaveEntryInFront/10")
