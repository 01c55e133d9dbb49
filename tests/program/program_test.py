#!/usr/bin/python3
"""Whole-program cases: the real program, started in an installation made by
vigilo-admin, seen and worked through the accessibility bus as a person
would work it.

    /usr/bin/python3 program_test.py --build-dir BUILD [Case.test_name ...]
    /usr/bin/python3 program_test.py --list

The cases of one run share one private desktop; each case gets a fresh
installation and starts the program itself. A case that fails leaves a
picture of the screen in BUILD/Testing/program/.
"""

import argparse
import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid
import warnings

# No __pycache__ left in the source tree by a test run.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vigilo_atspi  # noqa: E402

BUILD_DIR = None
_desktop = None


def psql(uri, sql):
    """Runs SQL on the server of the URI; its rows, each a list of fields."""
    done = subprocess.run(["psql", uri, "-XAtq", "-v", "ON_ERROR_STOP=1", "-F", "\x1f", "-c", sql],
                          capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError("psql failed (%d): %s" % (done.returncode, done.stderr.strip()))
    return [line.split("\x1f") for line in done.stdout.splitlines()]


def desktop():
    """The run's desktop, started with the first case that needs it."""
    global _desktop
    if _desktop is None:
        _desktop = vigilo_atspi.Desktop()
        _desktop.__enter__()
    return _desktop


def close_desktop():
    global _desktop
    if _desktop is not None:
        closing, _desktop = _desktop, None
        closing.close()


class ProgramCase(unittest.TestCase):
    """A fresh installation per case; the program runs on the shared desktop
    and is ended, if it still runs, when the case is over."""

    demo = False
    today = None  # "2024-12-09": the demo lot of that day, and the program's clock
    server = False  # every environment's tables in a database of their own on the test cluster

    def setUp(self):
        for tool in ("vigilo", "vigilo-admin"):
            if not os.access(os.path.join(BUILD_DIR, tool), os.X_OK):
                self.fail("%s is not built in %s" % (tool, BUILD_DIR))
        root = tempfile.TemporaryDirectory(prefix="vigilo-program-")
        self.addCleanup(root.cleanup)
        demo_day = None
        if self.today:
            year, month, day = self.today.split("-")
            demo_day = "%d.%d.%s" % (int(day), int(month), year)
        self.server_uri = self.scratch_database() if self.server else None
        self.prg = vigilo_atspi.make_installation(BUILD_DIR, root.name, demo=self.demo, today=demo_day,
                                                  server=self.server_uri)
        self.desktop = desktop()

    def scratch_database(self):
        """A new database on the test cluster (build/pg/uri, started by the
        CTest fixture), dropped after the case; its URI."""
        try:
            with open(os.path.join(BUILD_DIR, "pg", "uri")) as written:
                cluster = written.read().strip()
        except OSError:
            cluster = ""
        if not cluster:
            if os.environ.get("VIGILO_REQUIRE_SERVER") == "1":
                self.fail("no PostgreSQL test cluster: %s/pg/uri is missing" % BUILD_DIR)
            self.skipTest("no PostgreSQL test cluster (tests/support/pg-cluster start %s/pg)" % BUILD_DIR)
        name = "p_" + uuid.uuid4().hex[:20]
        psql(cluster, 'CREATE DATABASE "%s"' % name)
        self.addCleanup(psql, cluster, 'DROP DATABASE IF EXISTS "%s" WITH (FORCE)' % name)
        # A later dbname in the URI's query overrides the path's.
        return cluster + ("&" if "?" in cluster else "?") + "dbname=" + name

    def start(self, argument, prg=None, **options):
        program = self.desktop.start(prg or self.prg, argument, today=self.today, **options)
        self.addCleanup(program.stop)
        return program

    @contextlib.contextmanager
    def screen_kept_on_failure(self):
        try:
            yield
        except Exception:
            shots = os.path.join(BUILD_DIR, "Testing", "program")
            shot = os.path.join(shots, self.id().split(".", 1)[-1] + ".png")
            try:
                os.makedirs(shots, exist_ok=True)
                self.desktop.screenshot(shot)
            except Exception as error:  # the case's own failure matters more
                print("no screenshot of the failure: %s" % error, file=sys.stderr)
            raise


class CommandLine(unittest.TestCase):
    """What a person meets typing the program's name: no installation, no display."""

    MODE_WORDS = ("HLIDANI", "HLIDANI_ZPRG", "HLIDANI_STK", "HLIDANI_RUCENI", "SMAZAT", "STORNO", "ZPR-VYK",
                  "ZPR-VYK_PRODANE", "VYK-ZPR", "PREC-ZAK", "PRESUN", "XML", "IMPORT_AUTOVIA", "IMPORT_TIPMOTO",
                  "IMPORT_SAUTO", "IMPORT_TIP", "IMPORT")

    def run_program(self, argument):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        with tempfile.TemporaryDirectory(prefix="vigilo-help-") as cwd:
            return subprocess.run([os.path.join(BUILD_DIR, "vigilo"), argument], capture_output=True, text=True,
                                  env=env, cwd=cwd, timeout=30)

    def test_help_names_the_argument_form_and_every_mode_word(self):
        for option in ("--help", "-h"):
            done = self.run_program(option)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stderr, "")
            lines = done.stdout.splitlines()
            self.assertTrue(lines[0].startswith("Použití: vigilo MÓD"), lines[0])  # Czech first
            self.assertIn("MODE[*ORDER[*SUBFUNCTION]]", done.stdout)
            listed = {line.split()[0].split("*")[0] for line in lines if line.startswith("  ")}
            for word in self.MODE_WORDS:
                self.assertIn(word, listed, option)
            self.assertIn("--version", done.stdout)

    def test_version(self):
        done = self.run_program("--version")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"^vigilo \d+\.\d+\.\d+\n$")


class OutsideAnInstallation(ProgramCase):

    def test_a_start_without_route_ddd_says_where_it_looked_and_how_to_make_one(self):
        # The program linked into a directory of its own, with nothing beside it;
        # and a session without a runtime directory, which Qt must not complain of.
        bare = tempfile.TemporaryDirectory(prefix="vigilo-bare-")
        self.addCleanup(bare.cleanup)
        os.symlink(os.path.join(BUILD_DIR, "vigilo"), os.path.join(bare.name, "vigilo"))
        program = self.start("HLIDANI", prg=bare.name, without_env=("XDG_RUNTIME_DIR",))
        with self.screen_kept_on_failure():
            box = program.find("alert", "Upozornění ...")
            label = program.find("label", re.compile(r"^Vigilo nenašlo soubor Route\.ddd v adresáři\n"), within=box)
            self.assertIn("\n%s/\n" % bare.name, label.name)
            self.assertIn("vigilo-admin init ADRESÁŘ", label.name)
            program.click(program.find("push button", "OK", within=box))
            status = program.wait_exit()
        self.assertEqual(status, 1, program.output())
        self.assertNotIn("XDG_RUNTIME_DIR", program.output())
        self.assertNotIn("Unknown database alias", program.output())


class ImportWindows(ProgramCase):

    def test_the_autovia_window_opens_for_its_mode(self):
        program = self.start("IMPORT_AUTOVIA")
        with self.screen_kept_on_failure():
            window = program.find("dialog", re.compile(r"Import"))
            program.find("push button", "Přerušit", within=window)
        program.stop()


class TransferOfAMissingOrder(ProgramCase):

    def test_the_window_says_at_once_that_the_order_is_not_here(self):
        # An unknown page word shows the Export tab as well.
        for argument, number in (("PRESUN*404/24*EXPORT", "404/24"), ("PRESUN*55/24*BLBOST", "55/24")):
            program = self.start(argument)
            with self.screen_kept_on_failure():
                window = program.find("dialog", "Převod zakázky do jiného datového prostředí")
                program.find("label", "Zakázka číslo  %s  v tomto datovém prostředí neexistuje." % number,
                             within=window)
                program.find("page tab", "Export", within=window)
                program.find("push button", "Provést Export", within=window)
                # Nothing is blocked: the targets can still be chosen.
                self.assertTrue(program.has_state(program.find("radio button", "Firma 2", within=window), "enabled"))
            program.stop()



HTTP_PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imports", "http_peer.py")


def connected():
    """Whether the machine has a network interface besides loopback that is up,
    as the program asks before it downloads a photograph."""
    for name in os.listdir("/sys/class/net"):
        if name == "lo":
            continue
        try:
            with open(os.path.join("/sys/class/net", name, "operstate")) as state:
                if state.read().strip() in ("up", "unknown"):
                    return True
        except OSError:
            continue
    return False


class DiscountWatch(ProgramCase):

    def test_a_day_with_nothing_due_is_reported_before_the_end(self):
        program = self.start("HLIDANI_ZPRG")
        with self.screen_kept_on_failure():
            box = program.find("alert", "Upozornění ...")
            program.find("label", "Ke dnešnímu dni nejsou žádná vozidla ke slevení.", within=box)
            program.click(program.find("push button", "OK", within=box))
            status = program.wait_exit()
        self.assertEqual(status, 0, program.output())


class DiscountWatchOnTheDemoLot(ProgramCase):
    demo = True
    today = "2024-12-09"

    def due_numbers(self, program):
        table = program.find("table", re.compile(""))
        return sorted(row[1] for row in program.rows(table))

    def test_closing_keeps_the_due_vehicles_for_next_time(self):
        due = ["212/23", "31/24", "34/24", "38/24", "40/24", "56/24", "V45/24"]
        for start in ("first", "second"):
            program = self.start("HLIDANI")
            with self.screen_kept_on_failure():
                self.assertEqual(self.due_numbers(program), due, start)
                program.click(program.find("push button", "Zavřít - zobrazit příště"))
                status = program.wait_exit()
            self.assertEqual(status, 0, program.output())


class DemoLotCase(ProgramCase):
    """The demo lot of 9.12.2024, with its tables read back by vigilo-admin."""
    demo = True
    today = "2024-12-09"

    def data_dir(self, name="DATA"):
        return os.path.join(os.path.dirname(self.prg), name)

    def rows_of(self, table, number=None, data="DATA"):
        """The rows of a table (of one order number), each a dict of its
        fields; a memo's lines joined by CR LF as stored."""
        args = [os.path.join(BUILD_DIR, "vigilo-admin"), "dump", self.data_dir(data), table]
        if number is not None:
            args.append(number)
        dumped = subprocess.run(args, capture_output=True, text=True, timeout=60)
        self.assertEqual(dumped.returncode, 0, dumped.stderr)
        rows = []
        field = None
        for line in dumped.stdout.splitlines():
            if line.startswith("-- row "):
                rows.append({})
            elif rows and line.startswith("    ") and field:
                rows[-1][field] += "\r\n" + line[4:]
            elif rows and " = " in line:
                field, value = line.split(" = ", 1)
                field = field.split(" ", 1)[0]  # "NAME (null)"
                rows[-1][field] = value
        return rows

    def numbers_in(self, table, data="DATA"):
        """The order numbers of a table of an environment of the demo."""
        return [row["CIS_ZAK"] for row in self.rows_of(table, data=data)]

    def answer(self, program, caption, text, button):
        """Answers a message box found by its text (a box of the same caption
        just answered may still be on the bus); returns the text shown."""
        label = program.find("label", text)
        box = label.parent
        self.assertEqual((box.getRoleName(), box.name), ("alert", caption))
        program.click(program.find("push button", button, within=box))
        return label.name

    def photo_files(self, photo_list):
        """Every file of a photo list: each base image with its _MAX and _WEB companions."""
        for entry in filter(None, photo_list.split("\r\n")):
            stem, extension = os.path.splitext(entry)
            yield from (entry, stem + "_MAX" + extension, stem + "_WEB" + extension)

    def existing(self, data, relative):
        """The file a stored "\\" path names in an environment, found as the
        program finds it, without regard to case; None when there is none."""
        path = self.data_dir(data)
        for part in relative.split("\\"):
            try:
                match = [n for n in os.listdir(path) if n.lower() == part.lower()]
            except OSError:
                return None
            if not match:
                return None
            path = os.path.join(path, match[0])
        return path


    def delete_typed_48_24(self):
        """Deletes the demo's V48/24 through the window, typed as 48/24, with
        its cash-book and wage rows."""
        program = self.start("SMAZAT")
        with self.screen_kept_on_failure():
            window = program.find("dialog", "Výmaz vozidla z evidence")
            field = program.find("text", "Zadejte číslo smlouvy a stiskněte ENTER", within=window)
            field.queryEditableText().setTextContents("48/24")
            program.click(program.find("push button", "Smazat", within=window))
            # Only the buyout order V48/24 exists under 48/24: it is taken without a choice.
            self.answer(program, "Upozornění ...", "Zakázka číslo  V48/24  byla vymazána.", "OK")
            self.answer(program, "Pozor", "Chcete odstranit informace o této zakázce i z pokladní knihy?", "Yes")
            self.answer(program, "Pozor", "Chcete odstranit informace o této zakázce i z evidence mezd?", "Yes")
            status = program.wait_exit()
        self.assertEqual(status, 0, program.output())


class VehicleDeletionOnTheDemoLot(DemoLotCase):

    def test_the_buyout_form_of_a_typed_number_is_deleted_with_its_ledger_rows(self):
        # The demo's V48/24 has no TScheck.DB row; that table is passed over.
        tables = ("Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "Pokladna.DB", "Mzdy.DB")
        for table in tables:
            self.assertIn("V48/24", self.numbers_in(table), table)
        data = os.path.join(os.path.dirname(self.prg), "DATA")
        photo = os.path.join(data, "FOTO", "FOTO2024", "V48_24_1.JPG")
        self.assertTrue(os.path.exists(photo))

        self.delete_typed_48_24()

        for table in tables + ("TScheck.DB",):
            numbers = self.numbers_in(table)
            self.assertNotIn("V48/24", numbers, table)
            self.assertTrue(numbers, table)  # the other orders stay
        self.assertIn("V45/24", self.numbers_in("Pokladna.DB"))
        self.assertFalse(os.path.exists(photo))
        with open(os.path.join(data, "DataMenu", "Zprac_pokl.TXT"), "rb") as flag:
            self.assertEqual(flag.read(), b"True\r\n")
        with open(os.path.join(data, "DataMenu", "stor_24.txt"), "rb") as log:
            lines = log.read().decode("cp1250").splitlines()
        self.assertEqual(len(lines), 1)
        self.assertTrue(lines[0].startswith("SMAZAT    9.12.2024-9:"), lines[0])
        self.assertIn("Dacia Duster", lines[0])
        self.assertIn(" 48/24        ", lines[0])  # as typed


class DiscountWatchOnAServerLot(DiscountWatchOnTheDemoLot):
    """The same watch list with the lot's tables on a PostgreSQL server."""
    server = True


class ServerLotCase(DemoLotCase):
    """The demo lot with every environment's tables on a PostgreSQL server."""
    server = True

    def server_tables(self):
        """Every row of every table of every schema, as text, with its order
        number: {(schema, table): [(CIS_ZAK or "", row text), ...]}."""
        tables = psql(self.server_uri, "SELECT table_schema, table_name FROM information_schema.tables "
                                       "WHERE table_schema NOT IN ('pg_catalog', 'information_schema')")
        self.assertTrue(tables)
        contents = {}
        for schema, table in tables:
            # The row text in hex: memos hold line breaks.
            rows = psql(self.server_uri, """SELECT coalesce(to_jsonb(t)->>'CIS_ZAK', ''), """
                                         """encode(convert_to(t::text, 'UTF8'), 'hex') FROM "%s"."%s" t"""
                        % (schema, table))
            contents[(schema, table)] = sorted(tuple(row) for row in rows)
        return contents


class VehicleDeletionOnAServerLot(ServerLotCase):

    def test_the_orders_rows_leave_every_table_and_nothing_else_changes(self):
        before = self.server_tables()
        # The lot's move to the server made the pending file work's table, so a workstation needs no right to make it.
        self.assertEqual(before[("ZURUV1", "Nedokoncene")], [])
        order_tables = ("Prijeti", "Prehledy", "TSvyb", "Pokladna", "Mzdy")
        for table in order_tables:
            self.assertIn("V48/24", [n for n, _ in before[("ZURUV1", table)]], table)
        photo = os.path.join(self.data_dir(), "FOTO", "FOTO2024", "V48_24_1.JPG")
        self.assertTrue(os.path.exists(photo))

        self.delete_typed_48_24()

        after = self.server_tables()
        # The pending file work is empty once the photos are gone.
        self.assertEqual(after[("ZURUV1", "Nedokoncene")], [])
        self.assertEqual(sorted(after), sorted(before))  # no table made or dropped
        for key, rows in before.items():
            kept = [row for row in rows if not (key[0] == "ZURUV1" and row[0] == "V48/24")]
            self.assertEqual(after[key], kept, key)  # the order's rows gone, every other row as it was
        for table in order_tables:
            self.assertNotEqual(after[("ZURUV1", table)], before[("ZURUV1", table)], table)
        self.assertFalse(os.path.exists(photo))


class TransferOnTheDemoLot(DemoLotCase):

    def series_counter(self, data, section):
        """The counter of a numbering series of an environment."""
        with open(self.existing(data, "INI\\cislovani.ini"), encoding="cp1250") as ini:
            text = ini.read()
        block = re.search(r"^\[%s\]$(.*?)(?=^\[|\Z)" % section, text, re.MULTILINE | re.DOTALL | re.IGNORECASE)
        self.assertIsNotNone(block, section)
        return int(re.search(r"^Poradi=(\d+)", block.group(1), re.MULTILINE).group(1))

    def test_a_buyout_order_moves_to_another_environment_with_its_photographs(self):
        # V48/24: offered, three photographs, a cash-book and a wage row.
        source = self.rows_of("Prehledy.DB", "V48/24")
        self.assertEqual(len(source), 1)
        source_photos = list(self.photo_files(source[0]["FOTKY"]))
        self.assertEqual(len(source_photos), 9)
        for photo in source_photos:
            self.assertIsNotNone(self.existing("DATA", photo), photo)
        self.assertEqual(self.numbers_in("Prehledy.DB", data="DATA2"), [])
        counter = self.series_counter("DATA2", "Odkoupeni")

        program = self.start("PRESUN*V48/24*EXPORT")
        with self.screen_kept_on_failure():
            window = program.find("dialog", "Převod zakázky do jiného datového prostředí")
            program.wait_text(program.find("text", "Převod zakázky  č.", within=window), "48/24")
            program.find("panel", "Vozidlo - VÝKUP", within=window)
            program.find("label", "Dacia Duster 1.5 dCi 4x4", within=window)

            program.click(program.find("radio button", "Firma 2", within=window))
            self.assertTrue(program.has_state(program.find("radio button", "Dle číselné řady zakázek",
                                                           within=window), "checked"))
            # The number the target's series would issue next, shown before anything is written.
            preview = program.wait_text(program.find("text", "Nové číslo zakázky", within=window),
                                        re.compile(r"\S"))
            delete = program.find("check box", "SMAZAT vozidlo po převodu", within=window)
            program.click(delete)
            self.assertTrue(program.has_state(delete, "checked"))
            self.assertTrue(program.has_state(program.find("check box", "Přenést fotografie", within=window),
                                              "checked"))
            program.click(program.find("push button", "Provést Export", within=window))
            # The cash-book rows stay; the wage rows go without a question.
            self.answer(program, "Pozor", "Chcete odstranit informace o této zakázce i z pokladní knihy?", "No")
            self.answer(program, "Upozornění ...", "Přenos zakázky byl proveden.", "OK")
            status = program.wait_exit()
        self.assertEqual(status, 0, program.output())

        arrived = "V" + preview
        self.assertEqual(preview, "%d/24" % counter)
        for table in ("Prijeti.DB", "Prehledy.DB", "TSvyb.DB"):
            self.assertEqual(self.numbers_in(table, data="DATA2"), [arrived], table)
        target = self.rows_of("Prehledy.DB", arrived, data="DATA2")[0]
        self.assertEqual((target["ZNACKA_TYP"], target["SPZ"], target["TYP_SMLOUVY"]),
                         (source[0]["ZNACKA_TYP"], source[0]["SPZ"], "VYKUP"))
        target_photos = list(self.photo_files(target["FOTKY"]))
        self.assertEqual(len(target_photos), len(source_photos), target["FOTKY"])
        for photo in target_photos:
            self.assertTrue(photo.upper().startswith("FOTO\\FOTO2024\\"), photo)
            self.assertIsNotNone(self.existing("DATA2", photo), photo)
        self.assertEqual(self.series_counter("DATA2", "Odkoupeni"), counter + 1)

        for table in ("Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "Mzdy.DB"):
            numbers = self.numbers_in(table)
            self.assertNotIn("V48/24", numbers, table)
            self.assertTrue(numbers, table)  # the other orders stay
        self.assertEqual(self.numbers_in("Pokladna.DB").count("V48/24"), 1)
        for photo in source_photos:
            self.assertIsNone(self.existing("DATA", photo), photo)


class ContractConversionOnTheDemoLot(DemoLotCase):

    def test_a_mediation_order_becomes_a_buyout_order_under_the_next_number(self):
        # 31/24: offered on mediation, three photographs, a note and a scan list.
        intake = self.rows_of("Prijeti.DB", "31/24")
        self.assertEqual([row["TYP_SMLOUVY"] for row in intake], ["ZPROSTREDKOVANI"])
        photos = list(self.photo_files(self.rows_of("Prehledy.DB", "31/24")[0]["FOTKY"]))
        self.assertEqual(len(photos), 9)
        vehicle = intake[0]["ZNACKA_VOZIDLA"] + " " + intake[0]["TYP_VOZIDLA"]

        program = self.start("ZPR-VYK*31/24")
        with self.screen_kept_on_failure():
            window = program.find("dialog", "Převod zprostředkování na výkup vozidla")
            # The preset number is looked up as the window comes up.
            program.find("label", vehicle, within=window)
            copy = program.find("check box", "Vytvořit kopii vozidla a převést vozidlo na VÝKUP", within=window)
            self.assertFalse(program.has_state(copy, "checked"))
            program.click(program.find("push button", "Provést", within=window))
            shown = self.answer(program, "Upozornění ...", re.compile(
                r"^Zakázka číslo  31/24  byla převedena do vykoupených vozidel pod číslem  .+\.$"), "OK")
            status = program.wait_exit()
        self.assertEqual(status, 0, program.output())

        issued = re.search(r"pod číslem  (.+)\.$", shown).group(1)
        self.assertEqual(issued, "62/24")  # the demo's buyout series goes on after V61/24
        number = "V" + issued
        form = number.replace("/", "_")  # the number as file names carry it
        for table in ("Prijeti.DB", "Prehledy.DB"):
            rows = self.rows_of(table, number)
            self.assertEqual([row["TYP_SMLOUVY"] for row in rows], ["VYKUP"], table)
        self.assertEqual(self.rows_of("Prijeti.DB", number)[0]["DATUM_PRIJETI"], "9.12.2024")
        for table in ("Prijeti.DB", "Prehledy.DB", "TSvyb.DB"):
            numbers = self.numbers_in(table)
            self.assertNotIn("31/24", numbers, table)
            self.assertEqual(numbers.count(number), 1, table)
        renamed = list(self.photo_files(self.rows_of("Prehledy.DB", number)[0]["FOTKY"]))
        self.assertEqual(len(renamed), len(photos))
        for old, new in zip(photos, renamed):
            self.assertIsNone(self.existing("DATA", old), old)
            self.assertIsNotNone(self.existing("DATA", new), new)
            self.assertIn("\\%s_" % form, new)
        # Taken in this year: the note and the scan list are renamed where they are.
        for kind in ("Pozn_", "Scan_"):
            self.assertIsNone(self.existing("DATA", "Info\\2024\\%s31_24.txt" % kind), kind)
            self.assertIsNotNone(self.existing("DATA", "Info\\2024\\%s%s.txt" % (kind, form)), kind)

class TableProtectionOnTheDemoLot(DemoLotCase):

    def table_header(self, table):
        with open(os.path.join(self.data_dir(), table), "rb") as f:
            return f.read(16)

    def start_showing(self, messages):
        """Starts the discount watch, answers the messages in their order and
        closes the list; the due numbers it showed."""
        program = self.start("HLIDANI")
        with self.screen_kept_on_failure():
            for text in messages:
                self.answer(program, "Vigilo", text, "OK")
            table = program.find("table", re.compile(""))
            if not messages:
                with self.assertRaises(vigilo_atspi.HarnessError):
                    program.find("alert", re.compile(""), timeout=1)
            due = sorted(row[1] for row in program.rows(table))
            program.click(program.find("push button", "Zavřít - zobrazit příště"))
            status = program.wait_exit()
        self.assertEqual(status, 0, program.output())
        return due

    def test_the_marker_protects_the_personal_data_once_and_the_second_marker_takes_it_off(self):
        plain = b"SQLite format 3\0"
        intake = self.numbers_in("Prijeti.DB")
        due = ["212/23", "31/24", "34/24", "38/24", "40/24", "56/24", "V45/24"]
        open(os.path.join(self.prg, "GDPR_activ.ddd"), "w").close()
        self.assertEqual(self.start_showing(["Tabulka  Prijeti.db BYLA ZAŠIFROVÁNA",
                                             "Tabulka  Pokladna.db BYLA ZAŠIFROVÁNA"]), due)
        self.assertNotEqual(self.table_header("Prijeti.DB"), plain)
        self.assertNotEqual(self.table_header("Pokladna.DB"), plain)
        self.assertEqual(self.table_header("Prehledy.DB"), plain)
        self.assertEqual(self.start_showing([]), due)

        open(os.path.join(self.prg, "Kontrola_STK.ddd"), "w").close()
        self.assertEqual(self.start_showing(["Šifrování TABULKY Prijeti.db zrušeno",
                                             "Šifrování TABULKY Pokladna.db zrušeno"]), due)
        self.assertEqual(self.table_header("Prijeti.DB"), plain)
        self.assertEqual(self.numbers_in("Prijeti.DB"), intake)


class PrintingOnTheDemoLot(DemoLotCase):

    def test_the_discount_list_goes_from_its_button_to_paper(self):
        # The print program installed by vigilo-admin saves what its preview
        # would show into the file the variable names.
        link = os.path.join(self.prg, "Print", "Print_Taliso.exe")
        self.assertEqual(os.path.realpath(link), os.path.realpath(os.path.join(BUILD_DIR, "vigilo-print")))
        pdf = os.path.join(os.path.dirname(self.prg), "tisk-slev.pdf")
        program = self.start("HLIDANI", extra_env={"VIGILO_PRINT_PDF": pdf})
        with self.screen_kept_on_failure():
            program.click(program.find("push button", re.compile(r"Tisk\s+slev")))
            deadline = time.monotonic() + 60
            while not os.path.exists(pdf) and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertTrue(os.path.exists(pdf), "no PDF from the print program:\n" + program.output())
            # The window stays open for the discounts themselves.
            program.click(program.find("push button", "Zavřít - zobrazit příště"))
            status = program.wait_exit()
        self.assertEqual(status, 0, program.output())

        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60)
        self.assertEqual(text.returncode, 0, text.stderr)
        page = re.sub(r"[ \t]+", " ", text.stdout)
        self.assertEqual(page.count("\f"), 1, page)  # one page
        for shown in ("Autobazar Vigilo s.r.o.", "IČ 12345678", "Přehled slev vozidel", "Datum: 9.12.2024",
                      "strana 1/1", "Počet vozidel: 7"):
            self.assertIn(shown, page)
        for number, prices in (("31/24", "129 000 Kč 119 000 Kč"), ("V45/24", "119 000 Kč 112 000 Kč")):
            line = next((l for l in page.splitlines() if " %s " % number in l), "")
            self.assertIn(prices, line, page)


class ReadableLabelsOnTheDemoLot(DemoLotCase):
    """Whatever a label of a window shows, a screen reader reads: the text
    drawn is the label's name, its description or its text contents (a
    count that only a caption names would be lost)."""

    # The windows fill their values once shown (the maintenance window looks
    # its order up, the import windows count their offers).
    SETTLE_SECONDS = 1.5

    def check(self, *arguments):
        for argument in arguments:
            with self.subTest(argument):
                program = self.start(argument)
                with self.screen_kept_on_failure():
                    window = program.active_window()
                    time.sleep(self.SETTLE_SECONDS)
                    self.assertEqual(program.unreadable_labels(window), [], argument)
                program.stop()

    def test_the_watch_windows(self):
        self.check("HLIDANI", "HLIDANI_STK", "HLIDANI_RUCENI")

    def test_the_maintenance_windows_and_the_choice_of_two_orders(self):
        self.check("SMAZAT*31/24", "STORNO*31/24", "ZPR-VYK*31/24", "VYK-ZPR*V45/24", "PREC-ZAK*31/24",
                   "SMAZAT*55/24")

    def test_the_transfer_window_on_each_tab(self):
        self.check("PRESUN*31/24*EXPORT", "PRESUN*31/24*IMPORT", "PRESUN*31/24*NASTAVENI")

    def test_the_import_windows(self):
        self.check("IMPORT_AUTOVIA", "IMPORT_TIPMOTO", "IMPORT_SAUTO", "IMPORT", "IMPORT_TIP")


class PortalImportOnTheDemoLot(DemoLotCase):
    """AutoVia over HTTP from a server of the test, into the demo lot."""

    def setUp(self):
        super().setUp()
        files = tempfile.TemporaryDirectory(prefix="vigilo-portal-")
        self.addCleanup(files.cleanup)
        root = os.path.join(files.name, "files")
        os.makedirs(os.path.join(root, "import"))
        os.makedirs(os.path.join(root, "f"))
        subprocess.run(["convert", "-size", "1024x768", "gradient:red-blue", "-quality", "90",
                        os.path.join(root, "f", "a1.jpg")], check=True, timeout=60)
        lines = [""] * 58
        for line, text in {2: "Osobné", 3: "Škoda", 4: "Fabia", 5: "1.2 HTP", 7: "2010", 16: "červená metalíza",
                           20: "98000", 22: "145000", 33: "2.12.2024", 58: "-" * 20}.items():
            lines[line - 1] = text
        server = subprocess.Popen(["/usr/bin/python3", HTTP_PEER, root, os.path.join(files.name, "requests.log")],
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(server.stdout.close)
        self.addCleanup(server.wait, 10)
        self.addCleanup(server.terminate)
        port = int(server.stdout.readline().split()[1])
        lines[47] = "http://127.0.0.1:%d/f/a1.jpg" % port
        with open(os.path.join(root, "import", "import_install_data.asp"), "wb") as body:
            body.write(("\r\n".join(lines) + "\r\n").encode("cp1250"))
        ini_path = os.path.join(self.prg, "Vigilo.ini")
        with open(ini_path, "rb") as ini:
            text = ini.read()
        self.assertIn(b"AutoVia=\r\n", text)
        with open(ini_path, "wb") as ini:
            ini.write(text.replace(b"AutoVia=\r\n", b"AutoVia=http://127.0.0.1:%d\r\n" % port))

    def enabled(self, program, button, timeout=15):
        deadline = time.monotonic() + timeout
        while not program.has_state(button, "enabled") and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertTrue(program.has_state(button, "enabled"), button.name)
        return button

    def test_a_dealers_offer_becomes_an_order_with_its_photograph(self):
        if not connected():
            self.skipTest("no network interface besides loopback: the program would not download")
        program = self.start("IMPORT_AUTOVIA")
        with self.screen_kept_on_failure():
            window = program.find("dialog", "Importní modul ")
            name = program.find("text", "Zadejte název prodejce pro IMPORT", within=window)
            name.queryEditableText().setTextContents("Auto Hlavák")
            program.click(program.find("push button", re.compile("Potvrdit název"), within=window))
            start = self.enabled(program, program.find("push button", "Import z AutoVia", within=window))
            program.wait_text(program.find("text", "Číslo smlouvy", within=window), "61/24")
            program.click(start)
            self.answer(program, "Upozornenie", re.compile("Naozaj chcete importovať vozidlá z AutoVia"), "Yes")
            self.answer(program, "Upozornenie ...",
                        re.compile("Prenos vozidiel do databázy Dorvane bol vykonaný"), "OK")
            program.wait_text(program.find("text", "Číslo smlouvy", within=window), "62/24")
            # The window is given back once the final message is answered.
            program.click(self.enabled(program, program.find("push button", "Zavřít", within=window)))
            status = program.wait_exit()
        self.assertEqual(status, 0, program.output())

        [intake] = self.rows_of("Prijeti.DB", "61/24")
        self.assertEqual((intake["DRUH_VOZIDLA"], intake["BARVA_VOZIDLA"], intake["PRODEJNI_CENA"]),
                         ("osobný", "červená", "145000"))
        [overview] = self.rows_of("Prehledy.DB", "61/24")
        self.assertEqual(overview["ZNACKA_TYP"], "Škoda Fabia 1.2 HTP")
        self.assertEqual(overview["FOTKY"], "FOTO\\FOTO2024\\61_24_1.JPG")
        for table in ("TSvyb.DB", "TScheck.DB"):
            self.assertEqual(len(self.rows_of(table, "61/24")), 1, table)
        for photo in self.photo_files(overview["FOTKY"]):
            self.assertIsNotNone(self.existing("DATA", photo), photo)
        size = subprocess.run(["identify", "-format", "%wx%h",
                               os.path.join(self.data_dir(), "FOTO", "FOTO2024", "61_24_1.JPG")],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(size.stdout, "270x202")


def case_names():
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    names = []
    for group in suite:
        for case in group:
            names.append(case.id().split(".", 1)[1])
    return names


def main():
    global BUILD_DIR
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir")
    parser.add_argument("--list", action="store_true", help="print the cases, one a line")
    args, rest = parser.parse_known_args()
    if args.list:
        print("\n".join(case_names()))
        return 0
    if not args.build_dir:
        parser.error("--build-dir is required")
    BUILD_DIR = os.path.abspath(args.build_dir)

    # pyatspi still calls GObject methods that newer libatspi marks deprecated.
    warnings.simplefilter("default")
    warnings.filterwarnings("ignore", category=DeprecationWarning, module=r"pyatspi(\.|$)")
    warnings.filterwarnings("ignore", category=ImportWarning)

    # A run ended from outside (CTest's timeout) still ends its desktop.
    def interrupted(signum, _frame):
        raise KeyboardInterrupt("signal %d" % signum)
    signal.signal(signal.SIGTERM, interrupted)
    try:
        result = unittest.main(argv=[sys.argv[0], "-v"] + rest, warnings=False, exit=False).result
    finally:
        close_desktop()
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
