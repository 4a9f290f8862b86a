#!/usr/bin/python3
"""Workbooks and the yardstick of bench_excel.

    bench_excel.py make FOLDER   writes rows.xls (65,534 x 50) and
                                 columns.xls (16,384 x 256) with xlwt, unless
                                 they are there already
    bench_excel.py read FILE     reads FILE with xlrd and sums its numbers

Installs python3-xlwt and python3-xlrd when they are missing.
"""
import os
import subprocess
import sys


def install():
    wanted = ["python3-xlwt", "python3-xlrd"]
    missing = [p for p in wanted
               if subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", p],
                                 capture_output=True, text=True).stdout != "installed"]
    if missing:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "update", "-q"], check=True, env=env, stdout=subprocess.DEVNULL)
        subprocess.run(sudo + ["apt-get", "install", "-y", "-q", "--no-install-recommends"] + missing,
                       check=True, env=env, stdout=subprocess.DEVNULL)


def make_sheet(path, rows, columns):
    """An identifier text in column 0, then integers (RK and MULRK records)
    in the first half of the columns and reals (NUMBER records) in the
    rest."""
    import xlwt
    book = xlwt.Workbook()
    sheet = book.add_sheet("Data")
    half = columns // 2
    for r in range(rows):
        row = sheet.row(r)
        row.write(0, "id%06d" % r)
        for c in range(1, half):
            row.write(c, (r * c) % 100000)
        for c in range(half, columns):
            row.write(c, r + c / 7.0)
        if r % 1000 == 999:
            sheet.flush_row_data()
    tmp = path + ".part"
    book.save(tmp)
    os.replace(tmp, path)


def main():
    install()
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        folder = sys.argv[2]
        os.makedirs(folder, exist_ok=True)
        for name, rows, columns in (("rows.xls", 65534, 50), ("columns.xls", 16384, 256)):
            path = os.path.join(folder, name)
            if not os.path.exists(path):
                make_sheet(path, rows, columns)
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "read":
        import xlrd
        book = xlrd.open_workbook(sys.argv[2])
        sheet = book.sheet_by_index(0)
        total = 0.0
        cells = 0
        for r in range(sheet.nrows):
            for v in sheet.row_values(r):
                cells += 1
                if isinstance(v, float):
                    total += v
        print(cells, total)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
