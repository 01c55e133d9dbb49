#!/usr/bin/python3
"""The whole program's start with the tables in files beside the same start
with them on a PostgreSQL server: the built vigilo run offscreen with the
argument (HLIDANI by default) on two demo lots made by vigilo-admin, one with
--server. The lots are made for a day years ahead, so nothing is due today:
HLIDANI reads the environment, the settings and the watch query and then ends
by itself, with no window to close.

    bench/program_start.py [--build-dir build] [--runs 21] [ARGUMENT]

Runs alternate between the two lots; wall time and the CPU time of the
program (user + system, from its rusage) are reported as median, quartiles
and extremes. The server is a private cluster (tests/support/pg-cluster) or
the one of VIGILO_BENCH_SERVER, in a database of its own dropped afterwards.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
PG_CLUSTER = os.path.join(HERE, "..", "tests", "support", "pg-cluster")
DEMO_DAY = "1.6.2030"


def run(args, **options):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=300, **options)


def with_database(uri, database):
    # A later dbname in the URI's query overrides the path's.
    return uri + ("&" if "?" in uri else "?") + "dbname=" + database


def make_lot(build_dir, root, server_uri=None):
    args = [os.path.join(build_dir, "vigilo-admin"), "init", root, "--demo", "--today", DEMO_DAY]
    if server_uri:
        args += ["--server", server_uri]
    run(args)
    # init links PRG/vigilo to the vigilo beside it.
    return os.path.join(root, "PRG")


def start_once(prg, argument):
    """Wall and CPU seconds of one start that must end by itself with status 0."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    began = time.perf_counter()
    program = subprocess.Popen([os.path.join(prg, "vigilo"), argument], cwd=prg, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = began + 60
    while True:
        pid, status, usage = os.wait4(program.pid, os.WNOHANG)
        if pid:
            break
        if time.perf_counter() > deadline:
            program.kill()
            program.wait()
            raise RuntimeError("%s %s did not end within 60 s" % (prg, argument))
        time.sleep(0.002)
    wall = time.perf_counter() - began
    program.returncode = os.waitstatus_to_exitcode(status)
    errors = program.stderr.read().decode(errors="replace")
    program.stderr.close()
    if program.returncode != 0:
        raise RuntimeError("%s %s ended with %d: %s" % (prg, argument, program.returncode, errors))
    return wall, usage.ru_utime + usage.ru_stime


def summary(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return "%7.1f  %7.1f-%-7.1f  %7.1f-%-7.1f" % (q[1] * 1e3, q[0] * 1e3, q[2] * 1e3, min(values) * 1e3,
                                                 max(values) * 1e3)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("argument", nargs="?", default="HLIDANI")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)

    with tempfile.TemporaryDirectory(prefix="vigilo-start-") as work:
        cluster_uri = os.environ.get("VIGILO_BENCH_SERVER")
        state = os.path.join(work, "pg")
        database = "start_" + uuid.uuid4().hex[:16]
        try:
            if not cluster_uri:
                run([PG_CLUSTER, "start", state])
                with open(os.path.join(state, "uri")) as uri:
                    cluster_uri = uri.read().strip()
            run(["psql", cluster_uri, "-qAtc", 'CREATE DATABASE "%s"' % database])
            lots = {
                "files": make_lot(build_dir, os.path.join(work, "files")),
                "server": make_lot(build_dir, os.path.join(work, "server"), with_database(cluster_uri, database)),
            }
            times = {name: ([], []) for name in lots}
            for name in lots:  # one unmeasured start each: caches, the server's catalog
                start_once(lots[name], args.argument)
            for i in range(args.runs):
                order = list(lots) if i % 2 == 0 else list(reversed(list(lots)))
                for name in order:
                    wall, cpu = start_once(lots[name], args.argument)
                    times[name][0].append(wall)
                    times[name][1].append(cpu)
        finally:
            if cluster_uri:
                subprocess.run(["psql", cluster_uri, "-qAtc", 'DROP DATABASE IF EXISTS "%s" WITH (FORCE)' % database],
                               capture_output=True, timeout=60)
            if os.path.exists(os.path.join(state, "dir")):
                subprocess.run([PG_CLUSTER, "stop", state], capture_output=True, timeout=120)

    print("vigilo %s, %d starts each, alternating; milliseconds: median, quartiles, min-max" % (args.argument, args.runs))
    print("%-8s %-5s %7s  %-15s  %-15s" % ("tables", "time", "median", "quartiles", "extremes"))
    for name in times:
        print("%-8s %-5s %s" % (name, "wall", summary(times[name][0])))
        print("%-8s %-5s %s" % (name, "CPU", summary(times[name][1])))
    print("server/files, median wall: %.2f" % (statistics.median(times["server"][0]) / statistics.median(times["files"][0])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
