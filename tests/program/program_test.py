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
import unittest
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vigilo_atspi  # noqa: E402

BUILD_DIR = None
_desktop = None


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
        self.prg = vigilo_atspi.make_installation(BUILD_DIR, root.name, demo=self.demo, today=demo_day)
        self.desktop = desktop()

    def start(self, argument):
        program = self.desktop.start(self.prg, argument, today=self.today)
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


class ImportWindows(ProgramCase):

    def test_autovia_window_closes_with_its_button(self):
        program = self.start("IMPORT_AUTOVIA")
        with self.screen_kept_on_failure():
            window = program.find("dialog", re.compile(r"^Import"))
            program.click(program.find("push button", "Zavřít", within=window))
            status = program.wait_exit()
        self.assertEqual(status, 0, program.output())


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


class VehicleDeletionOnTheDemoLot(ProgramCase):
    demo = True
    today = "2024-12-09"

    def numbers_in(self, table):
        """The order numbers of a table of the demo's DATA, read by vigilo-admin."""
        data = os.path.join(os.path.dirname(self.prg), "DATA")
        dumped = subprocess.run([os.path.join(BUILD_DIR, "vigilo-admin"), "dump", data, table],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(dumped.returncode, 0, dumped.stderr)
        return re.findall(r"^CIS_ZAK = (.*)$", dumped.stdout, re.MULTILINE)

    def answer(self, program, caption, text, button):
        # Found by its text: a box of the same caption just answered may still be on the bus.
        box = program.find("label", text).parent
        self.assertEqual((box.getRoleName(), box.name), ("alert", caption))
        program.click(program.find("push button", button, within=box))

    def test_the_buyout_form_of_a_typed_number_is_deleted_with_its_ledger_rows(self):
        # The demo's V48/24 has no TScheck.DB row; that table is passed over.
        tables = ("Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "Pokladna.DB", "Mzdy.DB")
        for table in tables:
            self.assertIn("V48/24", self.numbers_in(table), table)
        data = os.path.join(os.path.dirname(self.prg), "DATA")
        photo = os.path.join(data, "FOTO", "FOTO2024", "V48_24_1.JPG")
        self.assertTrue(os.path.exists(photo))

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
