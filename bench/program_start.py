#!/usr/bin/python3
"""The whole program's start beside a bare Qt Widgets program (build/bare_start:
one label shown, then the end), and with --server the same start with the
tables on a PostgreSQL server: the built vigilo run with the argument (HLIDANI
by default) on demo lots made by vigilo-admin. The lots are made for a day
years ahead, so nothing is due today: HLIDANI reads the environment, the
settings and the watch query and then ends by itself, with no window to close.

    bench/program_start.py [--build-dir build] [--runs 21] [--xvfb] [--server] [--other VIGILO] [ARGUMENT]

Each round starts every program once, the order turning round from one round
to the next; wall time and the CPU time of the program (user + system, from
its rusage) are reported as median, quartiles and extremes, and each program
beside the bare one as the median and quartiles of the rounds' ratios, so
that a machine busy with other work moves both sides of a ratio alike.
--other adds another vigilo (a build from before a change) started on the
same lot, in the same rounds, and the rounds' ratios of the built vigilo to it. Programs run offscreen, or with --xvfb on an X server of their own (Xvfb).
The server is a private cluster (tests/support/pg-cluster) or the one of
VIGILO_BENCH_SERVER, in a database of its own dropped afterwards.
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


def start_once(command, cwd, env):
    """Wall and CPU seconds of one start that must end by itself with status 0."""
    began = time.perf_counter()
    program = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = began + 60
    while True:
        pid, status, usage = os.wait4(program.pid, os.WNOHANG)
        if pid:
            break
        if time.perf_counter() > deadline:
            program.kill()
            program.wait()
            raise RuntimeError("%s did not end within 60 s" % " ".join(command))
        time.sleep(0.002)
    wall = time.perf_counter() - began
    program.returncode = os.waitstatus_to_exitcode(status)
    errors = program.stderr.read().decode(errors="replace")
    program.stderr.close()
    if program.returncode != 0:
        raise RuntimeError("%s ended with %d: %s" % (" ".join(command), program.returncode, errors))
    return wall, usage.ru_utime + usage.ru_stime


def summary(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return "%7.1f  %7.1f-%-7.1f  %7.1f-%-7.1f" % (q[1] * 1e3, q[0] * 1e3, q[2] * 1e3, min(values) * 1e3,
                                                 max(values) * 1e3)


def start_xvfb():
    """An X server of our own on a free display: the process and the display."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display:
        number = display.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def ratio_summary(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return "%5.2f  %5.2f-%-5.2f" % (q[1], q[0], q[2])


def measure(programs, runs, env):
    """Rounds of one start of each program, the order turning round each time."""
    times = {name: ([], []) for name in programs}
    for name, (command, cwd) in programs.items():  # one unmeasured start each: caches, the server's catalog
        start_once(command, cwd, env)
    for i in range(runs):
        order = list(programs) if i % 2 == 0 else list(reversed(list(programs)))
        for name in order:
            wall, cpu = start_once(*programs[name], env)
            times[name][0].append(wall)
            times[name][1].append(cpu)
    return times


def report(argument, runs, display, times):
    print("vigilo %s, %d rounds (%s), alternating; milliseconds: median, quartiles, min-max" % (argument, runs, display))
    print("%-8s %-5s %7s  %-15s  %-15s" % ("program", "time", "median", "quartiles", "extremes"))
    for name in times:
        print("%-8s %-5s %s" % (name, "wall", summary(times[name][0])))
        print("%-8s %-5s %s" % (name, "CPU", summary(times[name][1])))
    print("ratios of the rounds: median, quartiles")
    for name in times:
        if name == "bare":
            continue
        for kind, index in (("wall", 0), ("CPU", 1)):
            ratios = [ours / bare for ours, bare in zip(times[name][index], times["bare"][index])]
            print("%-8s %-5s %s" % (name + "/bare", kind, ratio_summary(ratios)))
    if "other" in times:
        for kind, index in (("wall", 0), ("CPU", 1)):
            ratios = [ours / other for ours, other in zip(times["files"][index], times["other"][index])]
            print("%-8s %-5s %s" % ("files/other", kind, ratio_summary(ratios)))
    if "server" in times:
        print("server/files, median wall: %.2f" % (statistics.median(times["server"][0]) / statistics.median(times["files"][0])))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--xvfb", action="store_true", help="run on an X server of its own instead of offscreen")
    parser.add_argument("--server", action="store_true", help="also start with the tables on a PostgreSQL server")
    parser.add_argument("--other", help="another vigilo program to start on the files lot in the same rounds")
    parser.add_argument("argument", nargs="?", default="HLIDANI")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)

    env = dict(os.environ)
    xvfb = None
    if args.xvfb:
        xvfb, display = start_xvfb()
        env.update(QT_QPA_PLATFORM="xcb", DISPLAY=display)
    else:
        env.update(QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory(prefix="vigilo-start-") as work:
        cluster_uri = os.environ.get("VIGILO_BENCH_SERVER") if args.server else None
        state = os.path.join(work, "pg")
        database = "start_" + uuid.uuid4().hex[:16]
        try:
            files = make_lot(build_dir, os.path.join(work, "files"))
            programs = {
                "bare": ([os.path.join(build_dir, "bare_start")], work),
                "files": ([os.path.join(files, "vigilo"), args.argument], files),
            }
            if args.other:
                # Linked into the lot's PRG: the program directory is where the program is
                # started from, and Route.ddd lies there.
                other = os.path.join(files, "vigilo-other")
                os.symlink(os.path.abspath(args.other), other)
                programs["other"] = ([other, args.argument], files)
            if args.server:
                if not cluster_uri:
                    run([PG_CLUSTER, "start", state])
                    with open(os.path.join(state, "uri")) as uri:
                        cluster_uri = uri.read().strip()
                run(["psql", cluster_uri, "-qAtc", 'CREATE DATABASE "%s"' % database])
                server = make_lot(build_dir, os.path.join(work, "server"), with_database(cluster_uri, database))
                programs["server"] = ([os.path.join(server, "vigilo"), args.argument], server)
            times = measure(programs, args.runs, env)
        finally:
            if cluster_uri:
                subprocess.run(["psql", cluster_uri, "-qAtc", 'DROP DATABASE IF EXISTS "%s" WITH (FORCE)' % database],
                               capture_output=True, timeout=60)
            if os.path.exists(os.path.join(state, "dir")):
                subprocess.run([PG_CLUSTER, "stop", state], capture_output=True, timeout=120)
            if xvfb:
                xvfb.terminate()
                xvfb.wait()

    report(args.argument, args.runs, "Xvfb" if args.xvfb else "offscreen", times)
    return 0


if __name__ == "__main__":
    sys.exit(main())
