"""What bench/program_start.py and bench/workstations.py share: the servers
(the plain test cluster, or the TLS+scram cluster of bench/pg-tls-cluster),
demo lots made by vigilo-admin, lots grown to many orders, a lot put back as
it was before a start that changes it, and the sessions a start opened."""

import os
import re
import shutil
import sqlite3
import subprocess
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
PG_CLUSTER = os.path.join(HERE, "..", "tests", "support", "pg-cluster")
PG_TLS_CLUSTER = os.path.join(HERE, "pg-tls-cluster")
DEMO_DAY = "1.6.2030"
DEMO_ALIAS = "ZURUV1"  # the alias of DATA, where init puts the demo lot
# Unsold mediation order of the demo lot: the one copied to grow a lot, and
# the one XML*/ZPR-VYK* of the benches name.
TEMPLATE_ORDER = "31/30"
# The button of a conversion's form that carries it out.
CARRY_OUT = "Provést"
# Starts that change the lot: each is measured on the lot as it was.
CHANGING = ("ZPR-VYK", "VYK-ZPR", "SMAZAT", "STORNO", "PREC-ZAK", "PRESUN")


def run(args, **options):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=1800, **options)


class Ended:
    """How a program started by start() ended: wall and CPU seconds (its
    rusage), exit code (negative: the signal), its standard error, and
    whether it ended by itself within the limit."""

    def __init__(self, wall, cpu, code, errors, in_time):
        self.wall, self.cpu, self.code, self.errors, self.in_time = wall, cpu, code, errors, in_time


def start(command, cwd, env, limit):
    """Runs a program to its end; one still running after limit seconds is killed."""
    began = time.perf_counter()
    program = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    in_time = True
    while True:
        pid, status, usage = os.wait4(program.pid, os.WNOHANG)
        if pid:
            break
        if time.perf_counter() > began + limit:
            program.kill()
            _, status, usage = os.wait4(program.pid, 0)
            in_time = False
            break
        time.sleep(0.002)
    wall = time.perf_counter() - began
    # The offscreen platform's own complaint is left out.
    errors = "\n".join(line for line in program.stderr.read().decode(errors="replace").splitlines()
                       if "propagateSizeHints" not in line).strip()
    program.stderr.close()
    return Ended(wall, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status), errors, in_time)


def changes_lot(argument):
    return argument.split("*", 1)[0].split("_", 1)[0] in CHANGING


def with_database(uri, database):
    # A later dbname in the URI's query overrides the path's.
    return uri + ("&" if "?" in uri else "?") + "dbname=" + database


class Server:
    """A cluster for the run. kind "plain": tests/support/pg-cluster (trust,
    fsync off) or VIGILO_BENCH_SERVER; kind "tls": bench/pg-tls-cluster
    (TLS, scram, fsync on, an ordinary role) or the running one whose state
    directory VIGILO_BENCH_TLS names. Databases made here are dropped by
    close()."""

    def __init__(self, kind, work, max_connections=None):
        self.kind = kind
        self.state = None
        self.env = {}
        self.databases = []
        if kind == "tls":
            given = os.environ.get("VIGILO_BENCH_TLS")
            if given and max_connections is None:
                state = given
            else:
                self.state = state = os.path.join(work, "pgtls-%d" % (max_connections or 0))
                extra = ["--max-connections", str(max_connections)] if max_connections else []
                run([PG_TLS_CLUSTER, "start", state] + extra)
            self.uri = read(os.path.join(state, "uri"))
            self.admin = read(os.path.join(state, "admin-uri"))
            self.log = os.path.join(state, "log")
            self.env = {"PGPASSFILE": os.path.join(state, "pgpass")}
        else:
            self.log = None
            self.uri = os.environ.get("VIGILO_BENCH_SERVER")
            if not self.uri:
                self.state = os.path.join(work, "pg")
                run([PG_CLUSTER, "start", self.state])
                self.uri = read(os.path.join(self.state, "uri"))
            self.admin = self.uri

    def psql(self, sql, database=None):
        uri = with_database(self.admin, database) if database else self.admin
        return run(["psql", uri, "-qAt", "-v", "ON_ERROR_STOP=1", "-c", sql]).stdout

    def create_database(self, template=None):
        name = "bench_" + uuid.uuid4().hex[:16]
        owner = " OWNER lot" if self.kind == "tls" else ""
        source = ' TEMPLATE "%s" STRATEGY FILE_COPY' % template if template else ""
        self.psql('CREATE DATABASE "%s"%s%s' % (name, owner, source))
        self.databases.append(name)
        return name

    def drop_database(self, name):
        self.psql('DROP DATABASE IF EXISTS "%s" WITH (FORCE)' % name)

    def lot_uri(self, database):
        return with_database(self.uri, database)

    def log_size(self):
        return os.path.getsize(self.log) if self.log else 0

    def sessions_since(self, offset, database):
        """Sessions opened in the database since the log held offset bytes."""
        if not self.log:
            return None
        with open(self.log, "rb") as log:
            log.seek(offset)
            text = log.read().decode(errors="replace")
        return len(re.findall(r"connection authorized: user=\S+ database=%s\b" % re.escape(database), text))

    def close(self):
        for name in self.databases:
            subprocess.run(["psql", self.admin, "-qAtc", 'DROP DATABASE IF EXISTS "%s" WITH (FORCE)' % name],
                           capture_output=True, timeout=120)
        if self.state:
            script = PG_TLS_CLUSTER if self.kind == "tls" else PG_CLUSTER
            subprocess.run([script, "stop", self.state], capture_output=True, timeout=120)


def read(path):
    with open(path) as f:
        return f.read().strip()


class Lot:
    """A demo installation of vigilo-admin, on files or with its tables in a
    database of a Server, grown to `orders` orders when asked."""

    def __init__(self, build_dir, root, server=None, orders=0, env=None):
        self.root = root
        self.server = server
        self.database = server.create_database() if server else None
        args = [os.path.join(build_dir, "vigilo-admin"), "init", root, "--demo", "--today", DEMO_DAY]
        if server:
            args += ["--server", server.lot_uri(self.database)]
        run(args, env=env)
        # init links PRG/vigilo to the vigilo beside it.
        self.prg = os.path.join(root, "PRG")
        self.orders = self.count_orders()
        if orders > self.orders:
            self.grow(orders - self.orders, first=1000)
        self.pristine = None

    # --- the tables, whichever engine holds them --------------------------------
    def order_tables(self):
        """(table, columns) of every table of the demo alias with a CIS_ZAK field."""
        if self.server:
            rows = self.server.psql(
                "SELECT table_name, string_agg(column_name, ',' ORDER BY ordinal_position) FROM "
                "information_schema.columns WHERE table_schema = '%s' GROUP BY table_name" % DEMO_ALIAS,
                self.database)
            tables = [(line.split("|")[0], line.split("|")[1].split(",")) for line in rows.splitlines() if line]
        else:
            tables = []
            data = os.path.join(self.root, "DATA")
            for name in sorted(os.listdir(data)):
                if name.upper().endswith(".DB"):
                    with sqlite3.connect(os.path.join(data, name)) as db:
                        for (table,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'"):
                            columns = [c[1] for c in db.execute('PRAGMA table_info("%s")' % table)]
                            tables.append(((name, table), columns))
        return [(t, c) for t, c in tables if "CIS_ZAK" in c]

    def overview(self):
        for table, columns in self.order_tables():
            name = table if self.server else table[1]
            if name.lower().startswith("prehledy"):
                return table
        raise RuntimeError("the lot has no overview table")

    def count_orders(self):
        table = self.overview()
        if self.server:
            return int(self.server.psql('SELECT count(*) FROM "%s"."%s"' % (DEMO_ALIAS, table), self.database))
        with sqlite3.connect(os.path.join(self.root, "DATA", table[0])) as db:
            return db.execute('SELECT count(*) FROM "%s"' % table[1]).fetchone()[0]

    def grow(self, count, first, template=TEMPLATE_ORDER):
        """count copies of the template order's rows in every order table, in
        one transaction per table file (one for the server), numbered
        first/yy, first+1/yy, ...; PORADI after the table's last, no photos."""
        year = template.split("/")[1]
        for table, columns in self.order_tables():
            values = []
            for column in columns:
                if column == "CIS_ZAK":
                    values.append("{number}")
                elif column == "PORADI":
                    values.append("{last} + n")
                elif column == "FOTKY":
                    values.append("''")
                else:
                    values.append('"%s"' % column)
            names = ", ".join('"%s"' % c for c in columns)
            if self.server:
                sql = ('INSERT INTO "{schema}"."{table}" ({names}) SELECT {values} FROM "{schema}"."{table}", '
                       'generate_series(1, {count}) AS n WHERE "CIS_ZAK" = \'{template}\'').format(
                    schema=DEMO_ALIAS, table=table, names=names, count=count, template=template,
                    values=", ".join(values).format(
                        number="(n + %d)::text || '/%s'" % (first - 1, year),
                        last='(SELECT coalesce(max("PORADI"), 0) FROM "%s"."%s")' % (DEMO_ALIAS, table)))
                self.server.psql("BEGIN; %s; COMMIT" % sql, self.database)
            else:
                with sqlite3.connect(os.path.join(self.root, "DATA", table[0])) as db:
                    last = '(SELECT coalesce(max("PORADI"), 0) FROM "%s")' % table[1]
                    sql = ('WITH RECURSIVE series(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM series WHERE n < {count}) '
                           'INSERT INTO "{table}" ({names}) SELECT {values} FROM "{table}", series '
                           'WHERE "CIS_ZAK" = \'{template}\'').format(
                        table=table[1], names=names, count=count, template=template,
                        values=", ".join(values).format(number="(n + %d) || '/%s'" % (first - 1, year), last=last))
                    db.execute(sql)
        self.orders = self.count_orders()
        return ["%d/%s" % (first + i, year) for i in range(count)]

    # --- putting a changed lot back -------------------------------------------
    def keep(self):
        """Keeps the lot as it is now, for restore() to put back."""
        self.pristine = self.root + ".kept"
        shutil.copytree(self.root, self.pristine, symlinks=True)
        if self.server:
            self.kept_database = self.server.create_database(template=self.database)

    def restore(self):
        shutil.rmtree(self.root)
        shutil.copytree(self.pristine, self.root, symlinks=True)
        if self.server:
            # The lot's URI names its database: the kept copy is copied back under that name.
            self.server.drop_database(self.database)
            self.server.psql('CREATE DATABASE "%s"%s TEMPLATE "%s" STRATEGY FILE_COPY' % (
                self.database, " OWNER lot" if self.server.kind == "tls" else "", self.kept_database))
        # The copy's dirty pages would otherwise be written by the measured start's
        # first fsync (ext4 commits the whole journal with it).
        os.sync()
