"""Prints the diary benchmarks' figures against their goals, from Google Benchmark's JSON, and
beside them the same figures taken each in a fresh process ("name milliseconds" lines)."""
import json
import re
import statistics
import sys

UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# The median of the repetitions where there are several, else the one run; real and CPU time.
results = {}
cpu = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        continue
    # A fixed iteration count shows in the name ("/iterations:30"); the figures do not care.
    name = re.sub(r"/iterations:\d+", "", b.get("run_name", b["name"]))
    real, used = (b[k] * UNIT[b["time_unit"]] for k in ("real_time", "cpu_time"))
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
        results[name], cpu[name] = real, used
    elif b.get("run_type", "iteration") == "iteration":
        results.setdefault(name, real)
        cpu.setdefault(name, used)


# In a fresh process each: the median of the runs of each benchmark.
fresh_runs = {}
if len(sys.argv) > 2:
    for line in open(sys.argv[2]):
        if line.strip():
            name, ms = line.split()
            fresh_runs.setdefault(name, []).append(float(ms))
fresh = {name: statistics.median(runs) for name, runs in fresh_runs.items()}


def missing(label, *names):
    gone = [n for n in names if n not in results]
    if gone:
        print(f"  {label:<48} not measured ({', '.join(gone)} missing)")
    return bool(gone)


def verdict(met, goal):
    return f"  goal {goal}: " + ("met" if met else "MISSED")


def ratio(label, name, floor, goal=None):
    if missing(label, name, floor):
        return
    r = results[name] / results[floor]
    print(f"  {label:<48} {results[name]:9.2f} ms / {results[floor]:9.2f} ms = {r:6.2f}"
          + ("" if goal is None else verdict(r <= goal, f"<= {goal:g}")))


def above(label, name, floor, goal):
    if missing(label, name, floor):
        return
    d = results[name] - results[floor]
    print(f"  {label:<48} {results[name]:9.2f} ms - {results[floor]:9.2f} ms = {d:6.2f} ms"
          + verdict(d <= goal, f"<= {goal:g} ms"))


def busy(label, name):
    # One second of the screen left alone per iteration: its CPU time is the share of a core.
    if missing(label, name):
        return
    print(f"  {label:<48} {cpu[name]:9.2f} ms CPU a second = {cpu[name] / 10:5.2f} % of a core")


def both(label, name, floor, goal, judged_fresh):
    # The in-process figure and beside it the fresh-process one. A large file is judged fresh, as
    # a user meets it; a screen's first showing in a process costs more than any archive, so the
    # complete screens are judged in-process.
    if missing(label, name, floor):
        return
    r = results[name] / results[floor]
    line = f"  {label:<48} {results[name]:9.2f} ms / {results[floor]:9.2f} ms = {r:6.2f}"
    judged = r
    if name in fresh and floor in fresh:
        f = fresh[name] / fresh[floor]
        line += f";  fresh {fresh[name]:8.2f} / {fresh[floor]:8.2f} ms = {f:5.2f}"
        judged = f if judged_fresh else r
    elif judged_fresh:
        line += ";  fresh not measured"
    print(line + verdict(judged <= goal, f"<= {goal:g}" + (" fresh" if judged_fresh else "")))


print("Against the goals (real time, median of the repetitions; fresh: median of fresh processes):")
both("add screen complete, 3,650 day files vs readdir", "AddNote_Settled/3650",
     "Floor_Readdir/3650", 1.5, False)
both("add screen complete, 100,000 day files vs readdir", "AddNote_Settled/100000",
     "Floor_Readdir/100000", 1.5, False)
both("reader complete, 3,650 day files vs readdir", "Reader_Listed/3650", "Floor_Readdir/3650", 2,
     False)
both("empty reader vs readdir of 3,650 day files", "Reader_Listed/0", "Floor_Readdir/3650", 1.2,
     False)
both("reader showing a 10 MB day file vs reading it", "Reader_Select/DayFile/10",
     "Floor_ReadDayFile/10", 2.5, True)
both("editor with a 10 MB day file vs reading it", "Editor_Open/DayFile/10", "Floor_ReadDayFile/10",
     2.5, True)
both("saving an entry before 10 MB vs the raw write", "AddNote_SaveInFront/10",
     "Floor_RawWriteInFront/10", 1.3, True)
both("search to the end, 3,650 files vs reading them", "Search_ToTheEnd/3650",
     "Floor_ReadAllDayFiles/3650", 2, True)
for size in (10, 50):
    both(f"editor's save of a {size} MB day vs the raw rewrite", f"Editor_Save/{size}",
         f"Floor_RawRewrite/{size}", 1.5, True)
    both("the same vs the raw rewrite that keeps a copy first", f"Editor_Save/{size}",
         f"Floor_RawRewriteWithVersion/{size}", 1.5, True)
    both("the same, no day's version kept", f"Editor_SaveVersionsOff/{size}",
         f"Floor_RawRewrite/{size}", 1.5, True)
for size in (1, 10, 50):
    name = f"Editor_Save/{size}"
    if name + ":peak_mib" in fresh:
        peak = fresh[name + ":peak_mib"]
        met = peak <= 2 * size + 0.5
        print(f"  {'memory of that save above its start, ' + str(size) + ' MB':<48} {peak:9.1f} MiB"
              f" = {peak / size:5.2f} x the file" + verdict(met, "<= 2 x the file, fresh"))
for size in (1, 10):
    both(f"reader showing a {size} MB line vs reading it", f"Reader_Select/OneLine/{size}",
         f"Floor_ReadOneLine/{size}", 3, size == 10)
    both(f"editor with a {size} MB line vs reading it", f"Editor_Open/OneLine/{size}",
         f"Floor_ReadOneLine/{size}", 3, size == 10)
    if not missing(f"a key at the end of a {size} MB line", f"Editor_TypeAtEndOneLine/{size}"):
        t = results[f"Editor_TypeAtEndOneLine/{size}"]
        print(f"  {'a key typed at the end of a ' + str(size) + ' MB line':<48} {t:9.2f} ms"
              + verdict(t < 16, "< 16 ms to its paint"))
print("Earlier goals:")
above("reader complete, 3,650 vs 0 day files", "Reader_Listed/3650", "Reader_Listed/0", 3)
above("add screen complete, 3,650 vs 0 day files", "AddNote_Settled/3650", "AddNote_Settled/0", 3)
ratio("showing a 10 MB day file vs reading it", "Reader_Select/DayFile/10", "Floor_ReadDayFile/10",
      3)
print("For the record:")
ratio("reader's first frame, 3,650 vs 0 day files", "Reader_Load/3650", "Reader_Load/0")
ratio("add screen's first frame, 3,650 vs 0 day files", "AddNote_Load/3650", "AddNote_Load/0")
ratio("reader complete, 3,650 files vs listing them", "Reader_Listed/3650", "Floor_ListAndChoose/3650")
ratio("reader complete, 100,000 vs 0 day files", "Reader_Listed/100000", "Reader_Listed/0")
ratio("add screen complete, 100,000 vs 0 day files", "AddNote_Settled/100000", "AddNote_Settled/0")
ratio("showing a 1 MB day file vs reading it", "Reader_Select/DayFile/1", "Floor_ReadDayFile/1")
ratio("showing a 10 MB line vs 10 MB of lines", "Reader_Select/OneLine/10",
      "Reader_Select/DayFile/10")
ratio("showing a 1 MB line vs 1 MB of lines", "Reader_Select/OneLine/1", "Reader_Select/DayFile/1")
ratio("editor with a 1 MB day file vs reading it", "Editor_Open/DayFile/1", "Floor_ReadDayFile/1")
ratio("editor with a 10 MB day file vs reading it", "Editor_Open/DayFile/10", "Floor_ReadDayFile/10")
ratio("editor with a 1 MB line vs 1 MB of lines", "Editor_Open/OneLine/1", "Editor_Open/DayFile/1")
ratio("saving an entry before 10 MB vs the store", "AddNote_SaveInFront/10", "Floor_SaveEntryInFront/10")
ratio("the store's save in front of 10 MB vs the raw write", "Floor_SaveEntryInFront/10",
      "Floor_RawWriteInFront/10")
ratio("search to the end, 36,500 files vs reading them", "Search_ToTheEnd/36500",
      "Floor_ReadAllDayFiles/36500")
ratio("F3 to its message, 3,650 files vs the search", "Reader_FindNothing/3650", "Search_ToTheEnd/3650")
ratio("F3 to its message, 36,500 vs 3,650 files", "Reader_FindNothing/36500", "Reader_FindNothing/3650")
ratio("list in its order vs the listing, 36,500 files", "Floor_ListInOrder/36500",
      "Floor_ListAndChoose/36500")
busy("entry box holding 1 MB of lines, left alone", "AddNote_Idle/ManyLines/1")
busy("entry box holding a 1 MB line, left alone", "AddNote_Idle/OneLine/1")
