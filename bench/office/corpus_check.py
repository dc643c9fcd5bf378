#!/usr/bin/python3
"""Every workbook of a folder through `ruvo-smeta-cli sheet-recalc`, then the
copies as other programs see them.

  corpus_check.py [--corpus DIR] [--cli PATH] [--work DIR] [--keep]
                  [--only TEXT] [--no-openpyxl] [--no-libreoffice] [--batch N]

1. sheet-recalc writes a copy of each file (a refusal, a crash or a hang is
   counted by its reason);
2. openpyxl reads original and copy: sheets, cell values, formulas (array ones
   with their area) and merges must be equal;
3. LibreOffice opens originals and copies (many files per process, a private
   profile) and saves them again; the sheet names and the number of filled
   cells of each sheet must be equal.

Prints the counts, then one line per file that differs; exit code 1 when any
file differs. Needs /usr/bin/python3 with openpyxl and `soffice` on PATH.
"""

import argparse
import collections
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


def default_corpus():
    d = SOURCE
    while True:
        candidate = os.path.join(d, 'shared', 'corpus', 'xlsx-excel')
        if os.path.isdir(candidate):
            return candidate
        parent = os.path.dirname(d)
        if parent == d:
            return None
        d = parent


# --- 1. our copies -----------------------------------------------------------

def write_copies(cli, files, out_dir, failures):
    """Runs sheet-recalc over each file; returns {name: json} of those written."""
    results = {}
    for path in files:
        name = os.path.basename(path)
        copy = os.path.join(out_dir, os.path.splitext(name)[0] + '.xlsx')
        try:
            p = subprocess.run([cli, 'sheet-recalc', path, '--out', copy],
                               capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            failures[name].append(('cli', 'no answer in 120 s'))
            continue
        if p.returncode != 0:
            what = p.stderr.decode('utf-8', 'replace').strip().splitlines()
            reason = 'refused' if p.returncode == 1 else 'exit code %d' % p.returncode
            failures[name].append(('cli', '%s: %s' % (reason, what[-1] if what else '')))
            continue
        try:
            results[name] = json.loads(p.stdout.decode('utf-8').strip().splitlines()[-1])
        except (ValueError, IndexError) as e:
            failures[name].append(('cli', 'unreadable answer: %s' % e))
            continue
        results[name]['copy'] = copy
    with open(os.path.join(out_dir, 'sheet-recalc.jsonl'), 'w') as log:
        for name in sorted(results):
            log.write(json.dumps(results[name], ensure_ascii=False) + '\n')
    return results


# --- 2. openpyxl -------------------------------------------------------------

def openpyxl_content(path):
    import openpyxl
    try:
        from openpyxl.worksheet.formula import ArrayFormula
    except ImportError:  # older openpyxl reads array formulas as plain ones
        ArrayFormula = ()
    wb = openpyxl.load_workbook(path)
    sheets = {}
    for ws in wb.worksheets:
        cells = {}
        # The stored cells only: iter_rows() would make up every cell of the
        # used area, and one cell at the last row makes that a billion.
        for c in ws._cells.values():
            v = c.value
            if v is None:
                continue
            if isinstance(v, ArrayFormula):
                v = 'array %s %s' % (v.ref, v.text)
            elif hasattr(v, 'isoformat'):
                v = 'date ' + v.isoformat()
            else:
                v = type(v).__name__ + ' ' + repr(v)
            cells[c.coordinate] = v
        sheets[ws.title] = (cells, sorted(str(m) for m in ws.merged_cells.ranges))
    return wb.sheetnames, sheets


def compare_openpyxl(original, copy):
    """Differences as (kind, what); None when openpyxl cannot read the original."""
    try:
        a_names, a = openpyxl_content(original)
    except Exception:
        return None
    try:
        b_names, b = openpyxl_content(copy)
    except Exception as e:
        return [('openpyxl: copy unreadable', str(e)[:200])]
    if a_names != b_names:
        return [('openpyxl: sheets', '%s -> %s' % (a_names, b_names))]
    out = []
    for name in a:  # worksheets; chart sheets have only their names compared
        ca, ma = a[name]
        cb, mb = b[name]
        if ma != mb:
            out.append(('openpyxl: merges', name))
        bad = [k for k in sorted(set(ca) | set(cb)) if ca.get(k) != cb.get(k)]
        if bad:
            k = bad[0]
            out.append(('openpyxl: cells', '%s!%s %s -> %s (%d cells)'
                        % (name, k, ca.get(k), cb.get(k), len(bad))))
    return out


# --- 3. LibreOffice ----------------------------------------------------------

def convert(soffice, profile, files, out_dir, batch, stall=90):
    """Has LibreOffice open each file and save it as xlsx into out_dir, many
    files per process, in the order given. A process that makes no file for
    `stall` seconds is ended; the file it was on counts as not opened and the
    rest go on in a new process. Files already converted are left as they are.
    Returns the files given up on."""
    def target(f):
        return os.path.join(out_dir, os.path.splitext(os.path.basename(f))[0] + '.xlsx')

    given_up = []
    pending = [f for f in files if not os.path.exists(target(f))]
    while pending:
        chunk = pending[:batch]
        cmd = [soffice, '-env:UserInstallation=file://' + profile, '--headless',
               '--norestore', '--convert-to', 'xlsx:Calc MS Excel 2007 XML',
               '--outdir', out_dir] + chunk
        # Its own process group: `soffice` is a wrapper, the office runs below it.
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
        done = 0
        last = time.monotonic()
        while p.poll() is None:
            time.sleep(1)
            now_done = sum(1 for f in chunk if os.path.exists(target(f)))
            if now_done != done:
                done, last = now_done, time.monotonic()
            elif time.monotonic() - last > stall:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
                break
        # Files in order: the first one without a result is where it stopped
        # (or one it refused); those after it are tried again.
        missing = [f for f in chunk if not os.path.exists(target(f))]
        if missing:
            given_up.append(missing[0])
            pending = missing[1:] + pending[len(chunk):]
        else:
            pending = pending[len(chunk):]
    return given_up


SHEET_RE = re.compile(rb'<(?:\w+:)?sheet\b[^>]*?\bname="([^"]*)"[^>]*?\br:id="([^"]*)"')
REL_RE = re.compile(rb'<(?:\w+:)?Relationship\b[^>]*>')
CELL_RE = re.compile(rb'<(?:\w+:)?c\b[^>]*?(?:/>|>(.*?)</(?:\w+:)?c>)', re.S)
FILLED_RE = re.compile(rb'<(?:\w+:)?(?:v|f|is)\b')


def xml_unescape(b):
    s = b.decode('utf-8')
    for a, c in (('&lt;', '<'), ('&gt;', '>'), ('&quot;', '"'), ('&apos;', "'"), ('&amp;', '&')):
        s = s.replace(a, c)
    return s


def sheets_as_saved(path):
    """[(sheet name, filled cells)] of an xlsx LibreOffice wrote."""
    with zipfile.ZipFile(path) as z:
        wb = z.read('xl/workbook.xml')
        rels = z.read('xl/_rels/workbook.xml.rels')
        targets = {}
        for rel in REL_RE.findall(rels):
            rid = re.search(rb'\bId="([^"]*)"', rel)
            target = re.search(rb'\bTarget="([^"]*)"', rel)
            if rid and target:
                t = target.group(1).decode()
                targets[rid.group(1)] = t.lstrip('/') if t.startswith('/') else 'xl/' + t
        out = []
        names = set(z.namelist())
        for name, rid in SHEET_RE.findall(wb):
            part = targets.get(rid)
            cells = 0
            if part in names:
                for body in CELL_RE.findall(z.read(part)):
                    if body and FILLED_RE.search(body):
                        cells += 1
            out.append((xml_unescape(name), cells))
        return out


def compare_libreoffice(original_lo, copy_lo):
    if not os.path.exists(original_lo):
        return None  # LibreOffice does not open the original itself
    if not os.path.exists(copy_lo):
        return [('LibreOffice: copy not opened', '')]
    a = sheets_as_saved(original_lo)
    b = sheets_as_saved(copy_lo)
    if [n for n, _ in a] != [n for n, _ in b]:
        return [('LibreOffice: sheets', '%s -> %s' % ([n for n, _ in a], [n for n, _ in b]))]
    out = []
    for (name, ca), (_, cb) in zip(a, b):
        if ca != cb:
            out.append(('LibreOffice: cell count', '%s %d -> %d' % (name, ca, cb)))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--corpus', default=default_corpus())
    ap.add_argument('--cli', default=os.path.join(SOURCE, 'build', 'default', 'src', 'ruvo-smeta-cli'))
    ap.add_argument('--work', help='folder for the copies (default: a temporary one)')
    ap.add_argument('--keep', action='store_true', help='keep the temporary folder')
    ap.add_argument('--soffice', default=shutil.which('soffice') or 'soffice')
    ap.add_argument('--batch', type=int, default=100, help='files per LibreOffice process')
    ap.add_argument('--only', default='', help='only the files whose name holds this text')
    ap.add_argument('--reuse', action='store_true',
                    help='take the copies and their answers already in --work')
    ap.add_argument('--no-openpyxl', action='store_true')
    ap.add_argument('--no-libreoffice', action='store_true')
    args = ap.parse_args()
    if not args.corpus or not os.path.isdir(args.corpus):
        print('no corpus folder (shared/corpus/xlsx-excel): nothing to check')
        return 0

    work = args.work or tempfile.mkdtemp(prefix='ruvo-corpus-')
    copies_dir = os.path.join(work, 'copies')
    lo_originals = os.path.join(work, 'lo-originals')
    lo_copies = os.path.join(work, 'lo-copies')
    for d in (copies_dir, lo_originals, lo_copies):
        os.makedirs(d, exist_ok=True)

    files = sorted(os.path.join(args.corpus, f) for f in os.listdir(args.corpus)
                   if f.lower().endswith(('.xlsx', '.xlsm')) and args.only in f)
    failures = collections.defaultdict(list)  # file -> [(kind, what)]
    timing = {}

    t = time.monotonic()
    log = os.path.join(copies_dir, 'sheet-recalc.jsonl')
    if args.reuse and os.path.exists(log):
        written = {}
        for line in open(log, encoding='utf-8'):
            r = json.loads(line)
            written[os.path.basename(r['file'])] = r
    else:
        written = write_copies(args.cli, files, copies_dir, failures)
    timing['sheet-recalc'] = time.monotonic() - t
    uncached = sum(len(r['uncached']) for r in written.values())
    uncached_files = sum(1 for r in written.values() if r['uncached'])

    openpyxl_checked = openpyxl_skipped = 0
    if not args.no_openpyxl:
        t = time.monotonic()
        for path in files:
            name = os.path.basename(path)
            if name not in written:
                continue
            diff = compare_openpyxl(path, written[name]['copy'])
            if diff is None:
                openpyxl_skipped += 1
                continue
            openpyxl_checked += 1
            failures[name].extend(diff)
        timing['openpyxl'] = time.monotonic() - t

    lo_checked = lo_skipped = 0
    if not args.no_libreoffice:
        t = time.monotonic()
        profile = tempfile.mkdtemp(prefix='ruvo-lo-profile-')
        try:
            given_up = convert(args.soffice, profile, files, lo_originals, args.batch)
            given_up += convert(args.soffice, profile,
                    [written[os.path.basename(f)]['copy'] for f in files
                     if os.path.basename(f) in written], lo_copies, args.batch)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        for path in files:
            name = os.path.basename(path)
            if name not in written:
                continue
            stem = os.path.splitext(name)[0] + '.xlsx'
            diff = compare_libreoffice(os.path.join(lo_originals, stem),
                                       os.path.join(lo_copies, stem))
            if diff is None:
                lo_skipped += 1
                continue
            lo_checked += 1
            failures[name].extend(diff)
        timing['LibreOffice'] = time.monotonic() - t
        if given_up:
            print('LibreOffice made nothing of: ' + ', '.join(os.path.basename(f) for f in given_up))

    by_kind = collections.Counter(kind for diffs in failures.values() for kind, _ in
                                  {(k, None) for k, _ in diffs})
    differing = sum(1 for f in failures.values() if f)
    print('files %d, written %d, identical %d, differing %d'
          % (len(files), len(written), len(files) - differing, differing))
    print('formulas left without a cached value: %d in %d files' % (uncached, uncached_files))
    if not args.no_openpyxl:
        print('openpyxl compared %d copies (%d originals it cannot read)'
              % (openpyxl_checked, openpyxl_skipped))
    if not args.no_libreoffice:
        print('LibreOffice compared %d copies (%d originals it does not open)'
              % (lo_checked, lo_skipped))
    for kind, n in sorted(by_kind.items()):
        print('differing by %s: %d files' % (kind, n))
    print('time: ' + ', '.join('%s %.0f s' % kv for kv in timing.items()))
    for name in sorted(failures):
        for kind, what in failures[name]:
            print('%s: %s %s' % (name, kind, what))
    if args.work is None and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    elif args.keep:
        print('copies kept in ' + work)
    return 1 if differing else 0


if __name__ == '__main__':
    sys.exit(main())
