"""Writes a dBase table for the tests with Debian's python3-dbf, a writer
independent of the reader under test.

Usage: dbase_writer.py SPEC.json, SPEC holding "path", "fields" (the dbf
module's field list, e.g. "KLIC C(5); POZN M"), "rows" (lists of values in
field order; {"date": "2009-05-01"} for a date, null for blank), and
optionally "type" (db3, fp, ...), "codepage" (cp1250, cp852, ...) and
"deleted" (indexes of rows to mark deleted)."""
import json
import sys
import warnings

warnings.simplefilter('ignore')
import dbf  # noqa: E402


def value(v):
    if isinstance(v, dict) and 'date' in v:
        year, month, day = map(int, v['date'].split('-'))
        return dbf.Date(year, month, day)
    return v


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        spec = json.load(f)
    table = dbf.Table(spec['path'], spec['fields'], dbf_type=spec.get('type', 'db3'),
                      codepage=spec.get('codepage', 'cp1250'))
    table.open(dbf.READ_WRITE)
    for row in spec['rows']:
        table.append(tuple(value(v) for v in row))
    for index in spec.get('deleted', []):
        dbf.delete(table[index])
    table.close()


if __name__ == '__main__':
    main()
