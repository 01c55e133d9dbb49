#!/usr/bin/python3
"""Two builds of build/engine_bench (e.g. from before and after a change of
compiler flags) run one after the other, the order turning round each
round, on the file engine (--no-server) or with --server on the server
engine (--no-files; each run makes its own cluster); engine_bench's own
arguments follow "--". Per round and operation it takes the engine's microseconds per
operation ("ours") and the CPU ratio ours/bare of each build, and reports the
median and quartiles over the rounds of each build's figures and of the
round's after/before ratios, so that load shared by a round cancels out.
The bare side is the same SQLCipher calls in both builds, so the last
column, after/before of the CPU ratio ours/bare, is the engine's own change.

    bench/engine_builds.py BEFORE AFTER [--rounds 8] [--server] [-- --pairs=5 --only=locate]
"""

import argparse
import statistics
import subprocess
import sys


def run(binary, arguments, server):
    """{operation: (ours microseconds, CPU ratio ours/bare)} of one run."""
    output = subprocess.run([binary, "--no-files" if server else "--no-server"] + arguments, check=True,
                            capture_output=True, text=True, timeout=1800).stdout
    figures = {}
    for line in output.splitlines():
        # operation ours bare wall-ratio wall-quartiles cpu-ratio cpu-quartiles
        words = line.rsplit(None, 6)
        if len(words) == 7 and words[0] in ("locate", "walk 100k", "post", "4-table tx"):
            figures[words[0]] = (float(words[1]), float(words[5]))
    if not figures:
        raise RuntimeError("%s printed no comparison:\n%s" % (binary, output))
    return figures


def quartiles(values):
    if len(values) < 2:
        return "%.2f" % values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return "%.2f (%.2f-%.2f)" % (q[1], q[0], q[2])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--server", action="store_true", help="the server engine instead of the files")
    ours = sys.argv[1:]
    bench_arguments = []
    if "--" in ours:
        bench_arguments = ours[ours.index("--") + 1:]
        ours = ours[:ours.index("--")]
    args = parser.parse_args(ours)

    rounds = []
    for i in range(args.rounds):
        order = ("before", "after") if i % 2 == 0 else ("after", "before")
        results = {name: run(getattr(args, name), bench_arguments, args.server) for name in order}
        rounds.append(results)
        print("round %d of %d done" % (i + 1, args.rounds), file=sys.stderr)

    print("%d rounds, alternating; median (quartiles) over the rounds" % args.rounds)
    columns = ("operation", "before µs", "after µs", "after/before µs", "before CPU ours/bare",
               "after CPU ours/bare", "after/before CPU ratio")
    print(" | ".join(columns))
    for operation in rounds[0]["before"]:
        before = [r["before"][operation] for r in rounds]
        after = [r["after"][operation] for r in rounds]
        print(" | ".join((operation, quartiles([b[0] for b in before]), quartiles([a[0] for a in after]),
                          quartiles([a[0] / b[0] for a, b in zip(after, before)]), quartiles([b[1] for b in before]),
                          quartiles([a[1] for a in after]), quartiles([a[1] / b[1] for a, b in zip(after, before)]))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
