#!/usr/bin/python3
"""The whole program's start beside a bare Qt Widgets program (build/bare_start:
one label shown, then the end), and with --server or --tls the same start
with the tables on a PostgreSQL server: the built vigilo run with the argument
(HLIDANI by default) on demo lots made by vigilo-admin. The lots are made for
a day years ahead, so nothing is due today: HLIDANI reads the environment, the
settings and the watch query and then ends by itself, with no window to close.

    bench/program_start.py [--build-dir build] [--runs 21] [--xvfb] [--server | --tls]
                           [--orders N] [--no-bare] [--other VIGILO] [ARGUMENT]

Each round starts every program once, the order turning round from one round
to the next; wall time and the CPU time of the program (user + system, from
its rusage) are reported as median, quartiles and extremes, and the pairs
(vigilo/bare, server/files, a lot of N orders/the demo lot, files/other) as
the median and quartiles of the rounds' ratios, so that a machine busy with
other work moves both sides of a ratio alike.

- --server: the plain test cluster (tests/support/pg-cluster: trust over TCP,
  fsync off) or the one of VIGILO_BENCH_SERVER.
- --tls: the lot's real set-up, bench/pg-tls-cluster (TLS checked against its
  CA, scram password of an ordinary role, fsync on), or the running one whose
  state directory VIGILO_BENCH_TLS names; the server sessions each start
  opened are counted from the server's log.
- --orders N: lots grown to N orders (copies of the demo's order 31/30, in one
  transaction per table) started in the same rounds beside the demo lots.
  Beside them the floor of any start on the server, build/bare_server_start
  (bench/bare_server_start.cpp: the bare program plus one connection begun on
  a thread before the application and one query), on the same database, and
  the same without the label (floor-nolabel: a watch with nothing due shows no
  window either); their pairs with the bare program and with vigilo, and per round
  (files + floor - bare) / files, the least server/files of a start that
  connects once.
- --other: another vigilo (a build from before a change) started on the files
  lot in the same rounds, and with --server or --tls on the server lot too.

Message boxes are answered at once and a form's "Provést" is pressed
(build/bench/libvigilo_bench_answers.so, preloaded into every vigilo, not
into the bare program), so a conversion such as
ZPR-VYK*31/30 ends by itself; an argument
that changes the lot is started on the lot put back as it was each time.
XML*31/30 exports the order. Programs run offscreen, or with --xvfb on an X
server of their own (Xvfb).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

import benchlot

HERE = os.path.dirname(os.path.abspath(__file__))


def start_once(command, cwd, env):
    """Wall and CPU seconds of one start that must end by itself with status 0."""
    ended = benchlot.start(command, cwd, env, 60)
    if not ended.in_time:
        raise RuntimeError("%s did not end within 60 s: %s" % (" ".join(command), ended.errors))
    if ended.code != 0:
        raise RuntimeError("%s ended with %d: %s" % (" ".join(command), ended.code, ended.errors))
    return ended.wall, ended.cpu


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


class Program:
    """One program started in the rounds: its command and directory, the
    environment it adds, and for vigilo the lot it runs on."""

    def __init__(self, command, cwd, env=None, lot=None):
        self.command, self.cwd, self.env, self.lot = command, cwd, env or {}, lot
        self.wall, self.cpu, self.sessions, self.boxes = [], [], [], []

    def start(self, env, restore, record=False):
        if restore and self.lot:
            self.lot.restore()
        server = self.lot.server if self.lot else None
        offset = server.log_size() if server else 0
        answers = os.path.join(self.cwd, ".bench-answers")
        if os.path.exists(answers):
            os.unlink(answers)
        wall, cpu = start_once(self.command, self.cwd, dict(env, VIGILO_BENCH_ANSWERS=answers, **self.env))
        if record:
            self.wall.append(wall)
            self.cpu.append(cpu)
            if server and server.log:
                self.sessions.append(server.sessions_since(offset, self.lot.database))
        if os.path.exists(answers):
            with open(answers, encoding="utf-8") as boxes:
                self.boxes = boxes.read().splitlines()
            os.unlink(answers)


def measure(programs, runs, env, restore):
    """Rounds of one start of each program, the order turning round each time."""
    for program in programs.values():  # one unmeasured start each: caches, the server's catalog
        program.start(env, restore)
    for i in range(runs):
        order = list(programs) if i % 2 == 0 else list(reversed(list(programs)))
        for name in order:
            programs[name].start(env, restore, record=True)


def report(argument, runs, display, programs, pairs):
    print("vigilo %s, %d rounds (%s), alternating; milliseconds: median, quartiles, min-max" % (argument, runs, display))
    print("%-14s %-5s %7s  %-15s  %-15s" % ("program", "time", "median", "quartiles", "extremes"))
    for name, program in programs.items():
        print("%-14s %-5s %s" % (name, "wall", summary(program.wall)))
        print("%-14s %-5s %s" % (name, "CPU", summary(program.cpu)))
    print("ratios of the rounds: median, quartiles")
    for ours, theirs in pairs:
        for kind in ("wall", "cpu"):
            ratios = [a / b for a, b in zip(getattr(programs[ours], kind), getattr(programs[theirs], kind))]
            print("%-28s %-5s %s" % (ours + "/" + theirs, "CPU" if kind == "cpu" else kind, ratio_summary(ratios)))
    if all(name in programs for name in ("bare", "files", "floor")):
        # What the server costs the bare program added to vigilo's start on files: the
        # least server/files of a start that connects once.
        for kind in ("wall", "cpu"):
            bare, files, floor = (getattr(programs[name], kind) for name in ("bare", "files", "floor"))
            ratios = [(f + (l - b)) / f for b, f, l in zip(bare, files, floor)]
            print("%-28s %-5s %s" % ("(files+floor-bare)/files", "CPU" if kind == "cpu" else kind,
                                     ratio_summary(ratios)))
    for name, program in programs.items():
        if program.sessions:
            print("%-14s server sessions per start: median %g, %d-%d" % (
                name, statistics.median(program.sessions), min(program.sessions), max(program.sessions)))
    for name, program in programs.items():
        if program.boxes:
            print("%-14s last start's message boxes: %s" % (name, " | ".join(program.boxes)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--xvfb", action="store_true", help="run on an X server of its own instead of offscreen")
    parser.add_argument("--server", action="store_true", help="also start with the tables on a PostgreSQL server")
    parser.add_argument("--tls", action="store_true",
                        help="the server is the TLS+scram cluster of bench/pg-tls-cluster (implies --server)")
    parser.add_argument("--orders", type=int, default=0,
                        help="also start on lots grown to this many orders, beside the demo lots")
    parser.add_argument("--no-bare", action="store_true", help="leave out the bare Qt program")
    parser.add_argument("--other", help="another vigilo program to start on the files lot (and the server lot) in "
                                         "the same rounds")
    parser.add_argument("argument", nargs="?", default="HLIDANI")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    server_kind = "tls" if args.tls else "plain" if args.server else None

    env = dict(os.environ)
    # Message boxes are answered at once, so a start that ends in one ends by itself.
    answering = {"LD_PRELOAD": os.path.join(build_dir, "bench", "libvigilo_bench_answers.so"),
                 "VIGILO_BENCH_PRESS": benchlot.CARRY_OUT}
    xvfb = None
    if args.xvfb:
        xvfb, display = start_xvfb()
        env.update(QT_QPA_PLATFORM="xcb", DISPLAY=display)
    else:
        env.update(QT_QPA_PLATFORM="offscreen")
    restore = benchlot.changes_lot(args.argument)
    server = None
    with tempfile.TemporaryDirectory(prefix="vigilo-start-") as work:
        try:
            programs = {}
            pairs = []
            if not args.no_bare:
                programs["bare"] = Program([os.path.join(build_dir, "bare_start")], work)

            def add(name, lot, pair_with=None):
                programs[name] = Program([os.path.join(lot.prg, "vigilo"), args.argument], lot.prg,
                                         dict(answering, **(lot.server.env if lot.server else {})), lot)
                if not args.no_bare:
                    pairs.append((name, "bare"))
                if pair_with:
                    pairs.append((name, pair_with))

            add("files", benchlot.Lot(build_dir, os.path.join(work, "files")))
            if args.orders:
                add("files-%d" % args.orders,
                    benchlot.Lot(build_dir, os.path.join(work, "files-big"), orders=args.orders), "files")
            if args.other:
                # Linked into the lot's PRG: the program directory is where the program is
                # started from, and Route.ddd lies there.
                lot = programs["files"].lot
                other = os.path.join(lot.prg, "vigilo-other")
                os.symlink(os.path.abspath(args.other), other)
                programs["other"] = Program([other, args.argument], lot.prg, answering, lot)
                pairs.append(("files", "other"))
            if server_kind:
                server = benchlot.Server(server_kind, work)
                lot_env = dict(os.environ, **server.env)
                add("server", benchlot.Lot(build_dir, os.path.join(work, "server"), server, env=lot_env), "files")
                if not args.no_bare:
                    # The floor of any start on the server, on the same database as vigilo's.
                    lot = programs["server"].lot
                    floor = os.path.join(build_dir, "bare_server_start")
                    uri = server.lot_uri(lot.database)
                    programs["floor"] = Program([floor, uri], work, server.env)
                    programs["floor-nolabel"] = Program([floor, "--no-label", uri], work, server.env)
                    pairs.extend([("floor", "bare"), ("floor", "files"), ("server", "floor"),
                                  ("floor-nolabel", "files"), ("server", "floor-nolabel")])
                if args.other:
                    lot = programs["server"].lot
                    other = os.path.join(lot.prg, "vigilo-other")
                    os.symlink(os.path.abspath(args.other), other)
                    programs["other-server"] = Program([other, args.argument], lot.prg,
                                                       dict(answering, **server.env), lot)
                    pairs.extend([("other-server", "other"), ("server", "other-server")])
                if args.orders:
                    add("server-%d" % args.orders, benchlot.Lot(build_dir, os.path.join(work, "server-big"), server,
                                                                 orders=args.orders, env=lot_env), "server")
                    pairs.append(("server-%d" % args.orders, "files-%d" % args.orders))
            if restore:  # kept once the lots are complete (--other's link lies in the files lot)
                for lot in {id(p.lot): p.lot for p in programs.values() if p.lot}.values():
                    lot.keep()
            measure(programs, args.runs, env, restore)
        finally:
            if server:
                server.close()
            if xvfb:
                xvfb.terminate()
                xvfb.wait()

    display = "Xvfb" if args.xvfb else "offscreen"
    if server_kind:
        display += ", server %s" % ("TLS+scram, fsync on" if server_kind == "tls" else "plain")
    if args.orders:
        display += ", lots of %d orders beside the demo's" % args.orders
    report(args.argument, args.runs, display, programs, pairs)
    print("load average at the end: %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())
