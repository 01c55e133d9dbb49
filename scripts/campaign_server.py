"""A private PostgreSQL cluster for a campaign's server variant (--server).

The cluster is made and removed by tests/support/pg-cluster, as the tests'
one is; the campaign's installation keeps its tables in the database "inst"
of it, and the states a campaign starts from again and again are databases
made from it as templates (a copy of the files, quick even for the demo lot).
"""

import glob
import os
import subprocess
import time

INSTALLATION_DB = "inst"


def postgres_bin():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin"), key=lambda p: [int(x) for x in p.split("/")[-2].split(".")])
    if not found:
        raise SystemExit("PostgreSQL is not installed (scripts/install-deps)")
    return found[-1]


class PrivateCluster:
    def __init__(self, top, work):
        self.script = os.path.join(top, "tests", "support", "pg-cluster")
        self.state = os.path.join(work, "pg")
        self.bin = postgres_bin()
        subprocess.run([self.script, "start", self.state], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.state, "uri")) as f:
            self.uri = f.read().strip()
        with open(os.path.join(self.state, "dir")) as f:
            self.dir = f.read().strip()
        self.port = self.uri.rsplit(":", 1)[1].split("/", 1)[0]
        self.sql("CREATE DATABASE " + INSTALLATION_DB)
        # Integrity of the tables' indexes, checked by the state reader.
        self.sql("CREATE EXTENSION IF NOT EXISTS amcheck", INSTALLATION_DB)

    def uri_of(self, database):
        return self.uri.rsplit("/", 1)[0] + "/" + database

    def installation_uri(self):
        return self.uri_of(INSTALLATION_DB)

    def sql(self, statement, database="vigilo"):
        return subprocess.run([os.path.join(self.bin, "psql"), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                               "-d", self.uri_of(database), "-c", statement],
                              check=True, capture_output=True, text=True).stdout

    def _copy(self, source, target):
        # A template must have no sessions: a killed client's may linger a moment.
        self.sql(f"SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname = '{source}'")
        self.sql(f"DROP DATABASE IF EXISTS {target} WITH (FORCE)")
        self.sql(f"CREATE DATABASE {target} TEMPLATE {source}")

    def snapshot(self, name):
        """The installation's tables as they are now, kept under a name."""
        self._copy(INSTALLATION_DB, "snap_" + name)

    def restore(self, name):
        """The installation's tables as the snapshot holds them."""
        self._copy("snap_" + name, INSTALLATION_DB)

    def _as_owner(self, args):
        return (["runuser", "-u", "postgres", "--"] + args) if os.geteuid() == 0 else args

    def stop_immediately(self):
        """As a server that loses its power: no shutdown, the next start recovers from the WAL."""
        subprocess.run(self._as_owner([os.path.join(self.bin, "pg_ctl"), "-D", os.path.join(self.dir, "data"),
                                       "-m", "immediate", "-w", "stop"]), check=True, stdout=subprocess.DEVNULL)

    def start_again(self, max_connections=200):
        options = (f"-c listen_addresses=127.0.0.1 -c port={self.port} -c unix_socket_directories={self.dir} "
                   f"-c fsync=off -c max_connections={max_connections}")
        for _ in range(3):
            result = subprocess.run(self._as_owner([os.path.join(self.bin, "pg_ctl"), "-D",
                                                    os.path.join(self.dir, "data"), "-l",
                                                    os.path.join(self.dir, "server.log"), "-w", "-t", "60",
                                                    "-o", options, "start"]), stdout=subprocess.DEVNULL)
            if result.returncode == 0:
                return
            time.sleep(1)
        raise SystemExit("the private cluster did not start again (see its server.log)")

    def close(self):
        subprocess.run([self.script, "stop", self.state], stdout=subprocess.DEVNULL)
