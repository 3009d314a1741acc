// Inputs that declare their own delimiters, shared by the tests of the fields of such inputs:
// the python3 program that writes them and their oracles (run it with the record count).
#pragma once

// Writes three inputs that declare their own delimiters: a.csv cut at ';', b.csv at ',' with
// fields quoted by '"' as csv.writer quotes them, c.csv at '|', each holding the others'
// separators (and a.csv and c.csv quotes) as data; the same records sorted by field 2 in
// a.s.csv, b.s.csv and c.s.csv. The oracles hold fields 3, 1 and 2 of each record as csv.reader
// or split reads them, cut or blank-padded to 12 bytes and joined by '|': want.txt in input
// order, sorted.txt in the stable order of field 2, bycut.txt of field 3 cut to 12 bytes,
// merged.txt the sorted files merged by field 2. With the target's separator (argument 2, '#'
// when none is given), in the same three orders (no suffix, _sorted, _merged): whole*.txt holds
// each record with that separator in place of its own, its fields as they stand (quoted ones
// with their quotes, as csv.writer wrote them); span*.txt field 1 and the span of fields 2 and 3
// (each as csv.reader or split reads it) joined by that separator.
inline constexpr char kMixedGenerator[] = R"(
import csv, random, sys
count = int(sys.argv[1])
tsep = sys.argv[2] if len(sys.argv) > 2 else '#'
random.seed(4949)
def word(extra):
    return ''.join(random.choice('abcdefghij0123456789' + extra)
                   for _ in range(random.randint(1, 14)))
inputs = [('a', ';', ',|"'), ('b', ',', ';|'), ('c', '|', ';,"')]
def make(sep, extra):
    rows = []
    for i in range(count):
        row = [word(extra)]
        for j in range(random.randint(0, 5)):
            r = random.random()
            if r < 0.1:
                row.append('')
            elif sep == ',' and r < 0.25:
                row.append(word('') + ',' + word(''))
            elif sep == ',' and r < 0.35:
                row.append('say "' + word('') + '" now')
            else:
                row.append(word(extra))
        rows.append(row)
    return rows
def write(name, sep, rows):
    with open(name, 'w', newline='') as f:
        if sep == ',':
            csv.writer(f, lineterminator='\n').writerows(rows)
        else:
            f.writelines(sep.join(r) + '\n' for r in rows)
def read(name, sep):
    if sep == ',':
        return list(csv.reader(open(name, newline='')))
    return [l[:-1].split(sep) for l in open(name, newline='')]
def field(r, n):
    return r[n] if n < len(r) else ''
def cut(r, n):
    return (field(r, n) + ' ' * 12)[:12]
def line(r):
    return '|'.join([cut(r, 2), cut(r, 0), cut(r, 1)]) + '\n'
got, merged = [], []
for name, sep, extra in inputs:
    rows = make(sep, extra)
    write(name + '.csv', sep, rows)
    write(name + '.s.csv', sep, sorted(rows, key=lambda r: field(r, 1)))
    got += read(name + '.csv', sep)
    merged += read(name + '.s.csv', sep)
open('want.txt', 'w').writelines(line(r) for r in got)
open('sorted.txt', 'w').writelines(line(r) for r in sorted(got, key=lambda r: field(r, 1)))
open('bycut.txt', 'w').writelines(line(r) for r in sorted(got, key=lambda r: cut(r, 2)))
open('merged.txt', 'w').writelines(line(r) for r in sorted(merged, key=lambda r: field(r, 1)))
def quoted(f):
    return '"' + f.replace('"', '""') + '"' if any(c in f for c in ',"\r\n') else f
def records(name, sep):
    rows = read(name, sep)
    raws = [[quoted(f) for f in r] for r in rows] if sep == ',' else rows
    for text, raw in zip(open(name, newline=''), raws):
        assert sep.join(raw) + '\n' == text
    return list(zip(rows, raws))
plain, merging = [], []
for name, sep, extra in inputs:
    plain += records(name + '.csv', sep)
    merging += records(name + '.s.csv', sep)
orders = [('', plain), ('_sorted', sorted(plain, key=lambda t: field(t[0], 1))),
          ('_merged', sorted(merging, key=lambda t: field(t[0], 1)))]
for suffix, ts in orders:
    open('whole' + suffix + '.txt', 'w').writelines(tsep.join(t[1]) + '\n' for t in ts)
    open('span' + suffix + '.txt', 'w').writelines(
        t[1][0] + tsep + tsep.join(t[0][1:3]) + '\n' for t in ts)
)";

