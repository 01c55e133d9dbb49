#!/usr/bin/python3
"""Workstations converting at once: N processes, each starting the built
vigilo with ZPR-VYK*NUMBER for orders of its own one after the other, all on
one lot; conversions per second of the whole, on files and with the tables on
the TLS+scram server (bench/pg-tls-cluster: fsync on, an ordinary role over
TCP with TLS and a scram password).

    bench/workstations.py [--build-dir build] [--counts 1,4,8] [--conversions 4] [--rounds 5]
                          [--crowd 16 --max-connections 20]

Each round runs every count on both engines, files and server in turn, the
order turning round from one round to the next; the lot is put back as it was
before every run. Reported per count: conversions per second (median and
quartiles over the rounds), the CPU time of the programs per conversion, and
the rounds' ratios server/files. --crowd N runs N workstations once more on a
cluster of its own started with --max-connections (17 slots for the role, 3
being the superuser's), and reports every start that failed with its
message. A start counts as failed when it ends with another status than 0,
shows no box saying the order was converted, or has not ended after 60 s
(a start that cannot connect says so and leaves its form open: it is
killed).
"""

import argparse
import os
import statistics
import sys
import tempfile
import threading
import time

import benchlot

HERE = os.path.dirname(os.path.abspath(__file__))
DONE = "byla převedena"  # the box a conversion ends with
START_LIMIT = 60  # seconds; a conversion takes about one


def convert(prg, number, env, workstation):
    """One start converting one order: (CPU seconds, failure or None)."""
    answers = os.path.join(prg, ".answers-%d" % workstation)
    if os.path.exists(answers):
        os.unlink(answers)
    # A start that could not do its work leaves the form open after the message:
    # it is ended, and counted as failed with the message it showed.
    ended = benchlot.start([os.path.join(prg, "vigilo"), "ZPR-VYK*" + number], prg,
                           dict(env, VIGILO_BENCH_ANSWERS=answers), START_LIMIT)
    boxes = ""
    if os.path.exists(answers):
        with open(answers, encoding="utf-8") as f:
            boxes = f.read().strip()
    failure = None
    if ended.code != 0 or DONE not in boxes:
        failure = "%s: status %d; %s %s" % (number, ended.code, boxes.replace("\n", " | "),
                                            ended.errors.replace("\n", " "))
    return ended.cpu, failure


def run_workstations(lot, numbers, count, env):
    """count workstations converting numbers split among them; wall seconds,
    CPU seconds of all starts, failures."""
    lot.restore()
    shares = [numbers[i::count] for i in range(count)]
    cpu, failures = [], []
    lock = threading.Lock()
    go = threading.Barrier(count + 1)
    lot_env = dict(env, **(lot.server.env if lot.server else {}))

    def workstation(index):
        go.wait()
        for number in shares[index]:
            used, failure = convert(lot.prg, number, lot_env, index)
            with lock:
                cpu.append(used)
                if failure:
                    failures.append(failure)

    threads = [threading.Thread(target=workstation, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    go.wait()
    began = time.perf_counter()
    for thread in threads:
        thread.join()
    return time.perf_counter() - began, sum(cpu), failures


def quartiles(values, form="%.2f"):
    q = statistics.quantiles(values, n=4, method="inclusive") if len(values) > 1 else values * 3
    return (form + " (" + form + "-" + form + ")") % (q[1], q[0], q[2])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--counts", default="1,4,8", help="numbers of workstations, comma-separated")
    parser.add_argument("--conversions", type=int, default=4, help="conversions of each workstation per run")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--crowd", type=int, default=0, help="workstations of the run on a small cluster")
    parser.add_argument("--max-connections", type=int, default=20, help="max_connections of the --crowd cluster")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    counts = [int(c) for c in args.counts.split(",") if c]

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               LD_PRELOAD=os.path.join(build_dir, "bench", "libvigilo_bench_answers.so"),
               VIGILO_BENCH_PRESS=benchlot.CARRY_OUT)
    servers = []
    with tempfile.TemporaryDirectory(prefix="vigilo-workstations-") as work:
        try:
            results = {}
            if counts and args.rounds:
                most = max(counts) * args.conversions
                server = benchlot.Server("tls", work)
                servers.append(server)
                lots = {"files": benchlot.Lot(build_dir, os.path.join(work, "files")),
                        "server": benchlot.Lot(build_dir, os.path.join(work, "server"), server,
                                               env=dict(os.environ, **server.env))}
                numbers = {}
                for name, lot in lots.items():
                    numbers[name] = lot.grow(most, first=1000)
                    lot.keep()
                results = {(n, e): [] for n in counts for e in lots}
                for round_ in range(args.rounds):
                    engines = list(lots) if round_ % 2 == 0 else list(reversed(list(lots)))
                    for count in counts:
                        for engine in engines:
                            chosen = numbers[engine][:count * args.conversions]
                            wall, cpu, failures = run_workstations(lots[engine], chosen, count, env)
                            results[(count, engine)].append((len(chosen) / wall, cpu / len(chosen), failures))
                            for failure in failures:
                                print("round %d, %d workstations, %s: %s" % (round_ + 1, count, engine, failure))
            crowd = None
            if args.crowd:
                small = benchlot.Server("tls", work, max_connections=args.max_connections)
                servers.append(small)
                lot = benchlot.Lot(build_dir, os.path.join(work, "crowd"), small, env=dict(os.environ, **small.env))
                chosen = lot.grow(args.crowd * args.conversions, first=1000)
                lot.keep()
                crowd = run_workstations(lot, chosen, args.crowd, env)
        finally:
            for server in servers:
                server.close()

    if results:
        print("workstations converting at once, %d conversions each, %d rounds, files and server (TLS+scram, "
              "fsync on) alternating" % (args.conversions, args.rounds))
        print("%-4s %-7s %-22s %-22s %s" % ("N", "engine", "conversions/s", "CPU ms per conversion", "failed starts"))
    for (count, engine), runs in results.items():
        print("%-4d %-7s %-22s %-22s %d" % (count, engine, quartiles([r[0] for r in runs]),
                                          quartiles([r[1] * 1e3 for r in runs], "%.0f"),
                                          sum(len(r[2]) for r in runs)))
    for count in counts if results else []:
        ratios = [s[0] / f[0] for s, f in zip(results[(count, "server")], results[(count, "files")])]
        print("N=%d: server/files conversions per second, median (quartiles) of the rounds: %s" % (
            count, quartiles(ratios)))
    if crowd:
        wall, cpu, failures = crowd
        print("%d workstations on a server with max_connections=%d: %d of %d starts failed, %.2f conversions/s" % (
            args.crowd, args.max_connections, len(failures), args.crowd * args.conversions,
            (args.crowd * args.conversions - len(failures)) / wall))
        for failure in failures:
            print("  " + failure)
    print("load average at the end: %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())
