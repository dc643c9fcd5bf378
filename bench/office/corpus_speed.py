#!/usr/bin/python3
"""Read and write speed of our workbook engine against openpyxl on the biggest
workbooks of a folder, both timed in one run.

  corpus_speed.py [--corpus DIR] [--cli PATH] [--files N] [--repeat K]

Ours: `ruvo-smeta-cli sheet-recalc` reports the time of reading and of writing
(the writing recalculates first, as every export does, and syncs the file to
disk), measured inside the process. openpyxl: load_workbook() and save() timed
in this process, the saved file synced to disk alike. The biggest files are
those with the most sheet and string XML. The best of K runs of each is kept;
prints one line per file and the sums.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_check import SOURCE, default_corpus  # noqa: E402


def ours(cli, path, out):
    p = subprocess.run([cli, 'sheet-recalc', path, '--out', out], capture_output=True,
                       timeout=300, check=True)
    r = json.loads(p.stdout.decode('utf-8').strip().splitlines()[-1])
    return r['read_ms'] / 1000.0, r['write_ms'] / 1000.0, r['cells']


def openpyxl_times(path, out):
    import openpyxl
    t = time.perf_counter()
    wb = openpyxl.load_workbook(path)
    read = time.perf_counter() - t
    t = time.perf_counter()
    wb.save(out)
    with open(out, 'rb+') as f:
        os.fsync(f.fileno())
    return read, time.perf_counter() - t


def cell_xml_size(path):
    import zipfile
    with zipfile.ZipFile(path) as z:
        return sum(i.file_size for i in z.infolist()
                   if i.filename.startswith('xl/worksheets/') or 'sharedstrings' in i.filename.lower())


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--corpus', default=default_corpus())
    ap.add_argument('--cli', default=os.path.join(SOURCE, 'build', 'default', 'src', 'ruvo-smeta-cli'))
    ap.add_argument('--files', type=int, default=10)
    ap.add_argument('--repeat', type=int, default=3)
    args = ap.parse_args()
    if not args.corpus or not os.path.isdir(args.corpus):
        print('no corpus folder (shared/corpus/xlsx-excel): nothing to time')
        return 0
    files = sorted((os.path.join(args.corpus, f) for f in os.listdir(args.corpus)
                    if f.lower().endswith(('.xlsx', '.xlsm'))),
                   key=cell_xml_size, reverse=True)[:args.files]
    work = tempfile.mkdtemp(prefix='ruvo-speed-')
    out = os.path.join(work, 'copy.xlsx')
    sums = [0.0, 0.0, 0.0, 0.0]
    print('%-60s %5s %6s  %9s %9s  %9s %9s  %6s %6s' % (
        'file', 'KiB', 'cells', 'our read', 'our write', 'opx read', 'opx write', 'read×', 'write×'))
    print('%-60s %5s %6s  %9s %9s  %9s %9s' % ('', '', '', 'ms', 'ms', 'ms', 'ms'))
    for path in files:
        best = [float('inf')] * 4
        cells = 0
        for _ in range(args.repeat):
            r, w, cells = ours(args.cli, path, out)
            pr, pw = openpyxl_times(path, out)
            best = [min(a, b) for a, b in zip(best, (r, w, pr, pw))]
        sums = [a + b for a, b in zip(sums, best)]
        ratio = lambda a, b: '%6.1f' % (b / a) if a > 0 else '     -'
        print('%-60s %5.0f %6d  %9.2f %9.2f  %9.2f %9.2f  %s %s' % (
            os.path.basename(path)[-60:], os.path.getsize(path) / 1024, cells, best[0] * 1e3,
            best[1] * 1e3, best[2] * 1e3, best[3] * 1e3, ratio(best[0], best[2]),
            ratio(best[1], best[3])))
    print('%-60s %5s %6s  %9.2f %9.2f  %9.2f %9.2f  %6.1f %6.1f' % (
        'all %d files' % len(files), '', '', sums[0] * 1e3, sums[1] * 1e3, sums[2] * 1e3,
        sums[3] * 1e3,
        sums[2] / sums[0] if sums[0] else 0, sums[3] / sums[1] if sums[1] else 0))
    os.remove(out) if os.path.exists(out) else None
    os.rmdir(work)
    return 0


if __name__ == '__main__':
    sys.exit(main())
