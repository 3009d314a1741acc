// Source-name (ALIAS) tests in the selections of a join's targets, through the command program: a
// joined record holds a record of each side present, so a test of a side's source holds for the
// joined records that hold that side. An outer join against python3's join of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Left lines: a 6-digit key and 4 letters; right lines: a 6-digit key and 6 letters; keys unique
// on each side, about half on both. Writes, in key order, each joined record's left letters (4
// blanks without a left record) and its right letters (6 blanks without a right one): all of
// them (all.want), those holding a right record, no left record, both, no right record.
const char kGenerator[] = R"(
import random
random.seed(49)
L = 'abcdefghijklmnopqrstuvwxyz'
w = lambda k: ''.join(random.choice(L) for _ in range(k))
left = {k: w(4) for k in random.sample(range(100000, 200000), 3000)}
right = {k: w(6).upper() for k in random.sample(range(100000, 200000), 2000)}
for k in random.sample(sorted(left), 1500):
    right[k] = w(6).upper()
def out(name, lines):
    with open(name, 'w') as f:
        f.writelines(l + '\n' for l in lines)
out('l.txt', [str(k) + v for k, v in left.items()])
out('r.txt', [str(k) + v for k, v in right.items()])
rows = [(k in left, k in right, left.get(k, '    ') + right.get(k, '      '))
        for k in sorted(set(left) | set(right))]
out('holds_right.want', [t for l, r, t in rows if r])
out('right_only.want', [t for l, r, t in rows if r and not l])
out('paired.want', [t for l, r, t in rows if r and l])
out('left_only.want', [t for l, r, t in rows if l and not r])
out('all.want', [t for l, r, t in rows])
)";

class JoinSourceTests : public TalvaneDirectoryTest {};

TEST_F(JoinSourceTests, ATestOfASidesSourceHoldsForTheJoinedRecordsHoldingThatSide) {
  writeFile(dir_ + "/gen.py", kGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string sides =
      "/INFILE l.txt ALIAS lft STREAM LF\n/FIELDS lk 1 CHARACTER 6, lv 7 CHARACTER 4\n"
      "/JOINKEYS lk\n"
      "/INFILE r.txt ALIAS rgt STREAM LF\n/FIELDS rk 1 CHARACTER 6, rv 7 CHARACTER 6\n"
      "/JOINKEYS rk\n/JOIN UNPAIRED\n";
  struct Case {
    const char* condition;
    const char* selection;
    const char* want;
  };
  const Case cases[] = {
      {"ALIAS EQ rgt", "INCLUDE", "holds_right.want"},
      {"ALIAS NE lft", "INCLUDE", "right_only.want"},
      {"ALIAS EQ lft AND ALIAS EQ rgt", "INCLUDE", "paired.want"},
      {"ALIAS EQ rgt", "OMIT", "left_only.want"},
      {"ALIAS EQ lft OR ALIAS EQ rgt", "INCLUDE", "all.want"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.selection) + " " + c.condition);
    std::string log;
    ASSERT_EQ(run(sides + "/CONDITION c " + c.condition +
                      "\n/OUTFILE out.txt STREAM LF OVERWRITE\n"
                      "/REFORMAT LEFTSIDE:lv, RIGHTSIDE:rv\n/" + c.selection + " c\n",
                  &log),
              0)
        << log;
    const std::string got = readFile(dir_ + "/out.txt");
    const std::string want = readFile(dir_ + "/" + c.want);
    EXPECT_TRUE(got == want) << "differs from python3 (" << got.size() << " bytes, "
                             << want.size() << " wanted): " << got.substr(0, 200);
  }
}

// A target's condition on a side's header field reads it where that side's own header puts the
// name (the right side's B used to be read at the left header's place: the right record "q;k2"
// gave "k2" and the pair of k2 was dropped).
TEST_F(JoinSourceTests, AConditionReadsASidesFieldWhereItsOwnHeaderPutsIt) {
  writeFile(dir_ + "/h1.csv", "A,B\nk1,x\nk2,y\nk3,z\n");
  writeFile(dir_ + "/h2.csv", "B;A\nx;k1\nq;k2\nz;k4\n");
  const std::string task =
      "/HEADER n1 1 RECORDS NAMESRECORD 1 LAYOUT l1 /HEADER n2 1 RECORDS NAMESRECORD 1 LAYOUT l2\n"
      "/INFILE h1.csv STREAM LF FIELDSEPARATOR ',' HEADER n1 LAYOUT l1 /JOINKEYS A\n"
      "/INFILE h2.csv STREAM LF FIELDSEPARATOR ';' HEADER n2 LAYOUT l2 /JOINKEYS A\n"
      "/JOIN UNPAIRED\n/CONDITION c RIGHTSIDE:B EQ \"q\" OR LEFTSIDE:B EQ \"z\"\n"
      "/OUTFILE out.txt STREAM LF \",\" OVERWRITE\n"
      "/REFORMAT LEFTSIDE:A, LEFTSIDE:B, RIGHTSIDE:A, RIGHTSIDE:B\n/INCLUDE c\n";
  std::string log;
  ASSERT_EQ(run(task, &log), 0) << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "k2,y,k2,q\nk3,z,,\n");
}

// Left lines: a 6-digit key and 4 letters, in two sources (l1, l2); right lines: a 6-digit key and
// 6 letters, in two sources (r1, r2); keys repeat on each side. Writes every joined record (its
// left key and letters, 10 blanks without a left record, then its right key and letters, 12
// blanks without a right one) in the join's order for an outer join (.both) and one that keeps
// the right side's unpaired records (.right): all of them, and those a test of the records'
// sources takes. The argument multiplies the records and keys (files *.sorted: in key order).
const char kSourcesGenerator[] = R"(
import random, sys
random.seed(4949)
L = 'abcdefghijklmnopqrstuvwxyz'
w = lambda k: ''.join(random.choice(L) for _ in range(k))
scale = int(sys.argv[1]) if len(sys.argv) > 1 else 1
keys = range(100000, 100000 + 2000 * scale)
def side(count, width, upper):
    rows = []
    for _ in range(count):
        v = w(width)
        rows.append((random.choice(keys), v.upper() if upper else v))
    return rows
sources = {'l1': side(3000 * scale, 4, False), 'l2': side(3000 * scale, 4, False),
           'r1': side(2000 * scale, 6, True), 'r2': side(2000 * scale, 6, True)}
def out(name, lines):
    with open(name, 'w') as f:
        f.writelines(l + '\n' for l in lines)
for name, rows in sources.items():
    out(name + '.txt', [str(k) + v for k, v in rows])
    # The same records in key order, for sides that arrive sorted.
    out(name + '.sorted', [str(k) + v for k, v in sorted(rows, key=lambda r: r[0])])
def held(names):
    # A side's records by key, in the side's input order (a stable sort of its inputs).
    by = {}
    for n in names:
        for k, v in sources[n]:
            by.setdefault(k, []).append((n, v))
    return by
left, right = held(['l1', 'l2']), held(['r1', 'r2'])
def pairs(ls, rs):
    # The join's order for a key: both sides grow alternately until one is complete; the product
    # so far, then each further record of the other side with the complete group.
    nl, nr, leftComplete = 1, 1, False
    while True:
        if nl == len(ls):
            leftComplete = True
            break
        nl += 1
        if nr == len(rs):
            break
        nr += 1
    for a in ls[:nl]:
        for b in rs[:nr]:
            yield a, b
    if leftComplete:
        for b in rs[nr:]:
            for a in ls[:nl]:
                yield a, b
    else:
        for a in ls[nl:]:
            for b in rs[:nr]:
                yield a, b
def joined(keepLeft, keepRight):
    for k in sorted(set(left) | set(right)):
        ls, rs = left.get(k, []), right.get(k, [])
        if ls and rs:
            for a, b in pairs(ls, rs):
                yield a[0], b[0], str(k) + a[1] + str(k) + b[1]
        elif ls and keepLeft:
            for a in ls:
                yield a[0], None, str(k) + a[1] + ' ' * 12
        elif rs and keepRight:
            for b in rs:
                yield None, b[0], ' ' * 10 + str(k) + b[1]
tests = {
    'from_l2': lambda l, r: l == 'l2',
    'r1_without_l1': lambda l, r: r == 'r1' and l != 'l1',
    'l1_or_r2': lambda l, r: l == 'l1' or r == 'r2',
}
for join, keep in (('inner', (0, 0)), ('both', (1, 1)), ('right', (0, 1))):
    rows = list(joined(*keep))
    out('all.' + join, [t for l, r, t in rows])
    for name, test in tests.items():
        out(name + '.' + join, [t for l, r, t in rows if test(l, r)])
)";

// Sources of each side with headers of their own: h1.csv (A,B,C by ',') and h2.csv (C;A;B) on
// the left, h3.csv (K|V) and h4.csv (W,V,K by ',') on the right; keys repeat. Writes, in the join's
// order, each joined record's A, B, C, K and V separated by ',' (empty without the side): all of
// them and those two conditions take, for an inner join (.inner), an outer one (.both) and one
// that keeps the right side's unpaired records (.right); *.sorted.csv in key order.
const char kHeadersGenerator[] = R"(
import random, sys
random.seed(4950)
L = 'abcdefghijklmnopqrstuvwxyz'
w = lambda k: ''.join(random.choice(L) for _ in range(k))
keys = range(200000, 202500)
# Each source's records as {name: value}; its header orders the names its own way.
def rows(count, make):
    return [make(random.choice(keys)) for _ in range(count)]
left = [('h1', 'h1.csv', ',', ['A', 'B', 'C'],
         rows(3000, lambda k: {'A': str(k), 'B': w(4), 'C': 'c%d' % random.randrange(5)})),
        ('h2', 'h2.csv', ';', ['C', 'A', 'B'],
         rows(3000, lambda k: {'A': str(k), 'B': w(4), 'C': 'c%d' % random.randrange(5)}))]
right = [('h3', 'h3.csv', '|', ['K', 'V'], rows(2000, lambda k: {'K': str(k), 'V': w(6).upper()})),
         ('h4', 'h4.csv', ',', ['W', 'V', 'K'],
          rows(2000, lambda k: {'K': str(k), 'V': w(6).upper(), 'W': w(3)}))]
for order in ('txt', 'sorted'):
    for alias, name, sep, names, recs in left + right:
        key = 'A' if 'A' in names else 'K'
        if order == 'sorted':
            recs = sorted(recs, key=lambda r: r[key])
            name = name.replace('.csv', '.sorted.csv')
        with open(name, 'w') as f:
            f.write(sep.join(names) + '\n')
            f.writelines(sep.join(r[n] for n in names) + '\n' for r in recs)
def held(sources, key):
    by = {}
    for alias, name, sep, names, recs in sources:
        for r in recs:
            by.setdefault(r[key], []).append((alias, r))
    return by
lby, rby = held(left, 'A'), held(right, 'K')
def pairs(ls, rs):
    # The join's order for a key: both sides grow alternately until one is complete; the product
    # so far, then each further record of the other side with the complete group.
    nl, nr, leftComplete = 1, 1, False
    while True:
        if nl == len(ls):
            leftComplete = True
            break
        nl += 1
        if nr == len(rs):
            break
        nr += 1
    out = [(a, b) for a in ls[:nl] for b in rs[:nr]]
    if leftComplete:
        out += [(a, b) for b in rs[nr:] for a in ls[:nl]]
    else:
        out += [(a, b) for a in ls[nl:] for b in rs[:nr]]
    return out
def joined(keepLeft, keepRight):
    for k in sorted(set(lby) | set(rby)):
        ls, rs = lby.get(k, []), rby.get(k, [])
        if ls and rs:
            yield from pairs(ls, rs)
        elif ls and keepLeft:
            yield from ((a, None) for a in ls)
        elif rs and keepRight:
            yield from ((None, b) for b in rs)
def line(a, b):
    l = a[1] if a else {}
    r = b[1] if b else {}
    return ','.join([l.get('A', ''), l.get('B', ''), l.get('C', ''), r.get('K', ''),
                     r.get('V', '')])
tests = {
    # LEFTSIDE:C EQ "c1" OR RIGHTSIDE:V GT "M"
    'fields': lambda a, b: (a and a[1]['C'] == 'c1') or (b and b[1]['V'] > 'M'),
    # ALIAS EQ htwo AND RIGHTSIDE:V LT "M" OR ALIAS EQ hfour AND LEFTSIDE:B LT "m"
    'sources': lambda a, b: (a and a[0] == 'h2' and b and b[1]['V'] < 'M') or
                            (b and b[0] == 'h4' and a and a[1]['B'] < 'm'),
}
for join, keep in (('inner', (0, 0)), ('both', (1, 1)), ('right', (0, 1))):
    got = list(joined(*keep))
    with open('all.' + join, 'w') as f:
        f.writelines(line(a, b) + '\n' for a, b in got)
    for test, holds in tests.items():
        with open(test + '.' + join, 'w') as f:
            f.writelines(line(a, b) + '\n' for a, b in got if holds(a, b))
)";

// The run's output files (name.out) against python3's (name.join), in order, or sorted for a
// join whose output is not in key order.
void expectOutputs(const std::string& dir, const std::vector<std::string>& names,
                   const std::string& join, bool sorted) {
  for (const std::string& name : names) {
    std::string got = readFile(dir + "/" + name + ".out");
    std::string want = readFile(dir + "/" + name + "." + join);
    if (sorted) {
      const auto lines = [](const std::string& text) {
        std::vector<std::string> all;
        size_t at = 0;
        for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
          all.push_back(text.substr(at, end - at));
        }
        std::sort(all.begin(), all.end());
        std::string joined;
        for (const std::string& line : all) joined += line + "\n";
        return joined;
      };
      got = lines(got);
      want = lines(want);
    }
    EXPECT_TRUE(got == want) << name << " differs from python3 (" << got.size() << " bytes, "
                             << want.size() << " wanted): " << got.substr(0, 200);
  }
}

// The ways a join runs its sides: their tasks in threads of their own (the default) or one after
// the other, the hash join (the left side streamed as a copy of its sources), sides that arrive
// sorted (a merge of each side's sources) and a side sort through sortwork.
struct Road {
  const char* name;
  const char* environment;
  const char* statements;  // before the outputs
  bool sortedFiles;
  bool anyOrder;           // the output is not in key order
};
const Road kRoads[] = {
    {"threads", "", "", false, false},
    {"one after the other", "TLV_HIGH_SPEED_JOIN=7", "", false, false},
    {"hash join", "TLV_SMALL_JOIN_SIDE=2", "/NOTSORTEDOUTPUT\n", false, true},
    {"sorted sides", "", "", true, false},
    {"sorted sides one after the other", "TLV_HIGH_SPEED_JOIN=7", "", true, false},
};

TEST_F(JoinSourceTests, ATestOfOneSourceOfASideHoldsForTheJoinedRecordsHoldingItsRecords) {
  writeFile(dir_ + "/gen.py", kSourcesGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string items =
      " STREAM LF OVERWRITE\n/REFORMAT LEFTSIDE:lk, LEFTSIDE:lv, RIGHTSIDE:rk, RIGHTSIDE:rv\n";
  const std::string outputs =
      "/CONDITION l2 ALIAS EQ ltwo\n/CONDITION r1 ALIAS EQ rone AND ALIAS NE lone\n"
      "/CONDITION either ALIAS EQ lone OR ALIAS EQ rtwo\n"
      "/OUTFILE all.out" + items + "/OUTFILE from_l2.out" + items + "/INCLUDE l2\n"
      "/OUTFILE r1_without_l1.out" + items + "/INCLUDE r1\n"
      "/OUTFILE l1_or_r2.out" + items + "/INCLUDE either\n";
  const auto sides = [](const std::string& suffix, const char* sorted) {
    return "/INFILE l1." + suffix + " ALIAS lone STREAM LF /INFILE l2." + suffix +
           " ALIAS ltwo STREAM LF\n/FIELDS lk 1 CHARACTER 6, lv 7 CHARACTER 4\n/JOINKEYS " +
           sorted + "lk\n/INFILE r1." + suffix + " ALIAS rone STREAM LF /INFILE r2." + suffix +
           " ALIAS rtwo STREAM LF\n/FIELDS rk 1 CHARACTER 6, rv 7 CHARACTER 6\n/JOINKEYS " +
           sorted + "rk\n";
  };
  const std::vector<std::string> names = {"all", "from_l2", "r1_without_l1", "l1_or_r2"};
  const std::pair<const char*, const char*> joins[] = {{"/JOIN UNPAIRED\n", "both"},
                                                       {"/JOIN UNPAIRED RIGHTSIDE\n", "right"}};
  for (const Road& road : kRoads) {
    for (const auto& [join, suffix] : joins) {
      SCOPED_TRACE(std::string(road.name) + " " + join);
      const std::string task = sides(road.sortedFiles ? "sorted" : "txt",
                                     road.sortedFiles ? "SORTED " : "") +
                               join + road.statements + outputs;
      std::string log;
      ASSERT_EQ(run(task, &log, road.environment), 0) << log;
      expectOutputs(dir_, names, suffix, road.anyOrder);
    }
  }
  // A side sort through sortwork keeps each record's source in its key area.
  const std::string big = dir_ + "/big";
  ASSERT_EQ(shell("mkdir '" + big + "' && cd '" + big + "' && python3 ../gen.py 20"), 0);
  const std::string task = sides("txt", "") + "/JOIN UNPAIRED\n/MEMORY 1 MEGABYTES\n/WORKSPACE " +
                           big + "\n" + outputs;
  std::string log;
  writeFile(big + "/job.task", task);
  ASSERT_EQ(shell("cd '" + big + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
      << readFile(big + "/job.log");
  expectOutputs(big, names, "both", false);
}

TEST_F(JoinSourceTests, EachRecordOfASideIsReadWhereItsOwnSourcesHeaderPutsItsFields) {
  writeFile(dir_ + "/gen.py", kHeadersGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const auto sides = [](const char* suffix, const char* sorted) {
    return std::string(
               "/HEADER n1 1 RECORDS NAMESRECORD 1 LAYOUT l1\n"
               "/HEADER n2 1 RECORDS NAMESRECORD 1 LAYOUT l2\n"
               "/HEADER n3 1 RECORDS NAMESRECORD 1 LAYOUT l3\n"
               "/HEADER n4 1 RECORDS NAMESRECORD 1 LAYOUT l4\n/INFILE h1") +
           suffix + " ALIAS hone STREAM LF FIELDSEPARATOR ',' HEADER n1 LAYOUT l1\n/INFILE h2" +
           suffix + " ALIAS htwo STREAM LF FIELDSEPARATOR ';' HEADER n2 LAYOUT l2\n/JOINKEYS " +
           sorted + "A\n/INFILE h3" + suffix +
           " ALIAS hthree STREAM LF FIELDSEPARATOR '|' HEADER n3 LAYOUT l3\n/INFILE h4" + suffix +
           " ALIAS hfour STREAM LF FIELDSEPARATOR ',' HEADER n4 LAYOUT l4\n/JOINKEYS " + sorted +
           "K\n";
  };
  const std::string items = " STREAM LF \",\" OVERWRITE\n"
                            "/REFORMAT LEFTSIDE:A, LEFTSIDE:B, LEFTSIDE:C, RIGHTSIDE:K, "
                            "RIGHTSIDE:V\n";
  const std::string all = "/OUTFILE all.out" + items;
  // Conditions on an inner join would go to the sides' own tasks: only the pairing is checked.
  const std::string selected =
      "/CONDITION fields LEFTSIDE:C EQ \"c1\" OR RIGHTSIDE:V GT \"M\"\n"
      "/CONDITION sources ALIAS EQ htwo AND RIGHTSIDE:V LT \"M\" OR "
      "ALIAS EQ hfour AND LEFTSIDE:B LT \"m\"\n" + all +
      "/OUTFILE fields.out" + items + "/INCLUDE fields\n/OUTFILE sources.out" + items +
      "/INCLUDE sources\n";
  struct Join {
    const char* statement;
    const char* suffix;
    std::string outputs;
    std::vector<std::string> names;
  };
  const Join joins[] = {
      {"", "inner", all, {"all"}},
      {"/JOIN UNPAIRED\n", "both", selected, {"all", "fields", "sources"}},
      {"/JOIN UNPAIRED RIGHTSIDE\n", "right", selected, {"all", "fields", "sources"}},
  };
  for (const Road& road : kRoads) {
    for (const Join& join : joins) {
      SCOPED_TRACE(std::string(road.name) + " " + join.statement);
      const std::string task =
          sides(road.sortedFiles ? ".sorted.csv" : ".csv", road.sortedFiles ? "SORTED " : "") +
          join.statement + road.statements + join.outputs;
      std::string log;
      ASSERT_EQ(run(task, &log, road.environment), 0) << log;
      expectOutputs(dir_, join.names, join.suffix, road.anyOrder);
    }
  }
}

// A side of more sources than a byte counts, whose headers place the key apart: each record is
// read where its own source's header puts its fields, and a test of a source past the 255th
// holds for that source's records only. The right side's two sources are told apart too, so both
// sides' slots share a joined record's sources.
TEST_F(JoinSourceTests, ASideOfHundredsOfSourcesReadsEachRecordByItsOwnSource) {
  constexpr int kLeft = 257;
  constexpr int kKeys = 7;
  // Each source has a header of its own.
  std::string task;
  const auto source = [&task](const std::string& name, const std::string& alias, int n) {
    const std::string header = "h" + std::to_string(n);
    const std::string layout = "g" + std::to_string(n);
    task += "/HEADER " + header + " 1 RECORDS NAMESRECORD 1 LAYOUT " + layout + "\n/INFILE " +
            name + " ALIAS " + alias + " STREAM LF FIELDSEPARATOR ',' HEADER " + header +
            " LAYOUT " + layout + "\n";
  };
  for (int i = 0; i < kLeft; ++i) {
    const std::string key = "k" + std::to_string(i % kKeys);
    const std::string value = "L" + std::to_string(i);
    const std::string name = "m" + std::to_string(i) + ".csv";
    writeFile(dir_ + "/" + name, i % 2 == 0 ? "A,B\n" + key + "," + value + "\n"
                                            : "B,A\n" + value + "," + key + "\n");
    source(name, "s" + std::to_string(i), i);
  }
  writeFile(dir_ + "/r0.csv", "K,V\nk0,R0\nk1,R1\nk2,R2\nk3,R3\n");
  writeFile(dir_ + "/r1.csv", "V,K\nR4,k4\nR5,k5\nR6,k6\n");
  task += "/JOINKEYS A\n";
  source("r0.csv", "rzero", kLeft);
  source("r1.csv", "rone", kLeft + 1);
  task += "/JOINKEYS K\n";
  const std::string items = " STREAM LF \",\" OVERWRITE\n/REFORMAT LEFTSIDE:A, LEFTSIDE:B, "
                            "RIGHTSIDE:K, RIGHTSIDE:V\n";
  // The pairs of the keys from k<first> on: in key order, each key's left records in their
  // sources' order.
  const auto pairsFrom = [&](int first) {
    std::string lines;
    for (int k = first; k < kKeys; ++k) {
      for (int i = k; i < kLeft; i += kKeys) {
        lines += "k" + std::to_string(k) + ",L" + std::to_string(i) + ",k" + std::to_string(k) +
                 ",R" + std::to_string(k) + "\n";
      }
    }
    return lines;
  };
  const int late = 256;  // the 257th source; its key k4 is paired from r1
  const std::string outputs =
      "/CONDITION late ALIAS EQ s" + std::to_string(late) + "\n/CONDITION right ALIAS EQ rone\n"
      "/OUTFILE all.out" + items + "/OUTFILE late.out" + items + "/INCLUDE late\n"
      "/OUTFILE right.out" + items + "/INCLUDE right\n";
  for (const char* environment : {"", "TLV_HIGH_SPEED_JOIN=7"}) {
    SCOPED_TRACE(environment);
    std::string log;
    ASSERT_EQ(run(task + outputs, &log, environment), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/all.out"), pairsFrom(0));
    EXPECT_EQ(readFile(dir_ + "/late.out"), "k4,L256,k4,R4\n");
    // r1 holds k4 to k6.
    EXPECT_EQ(readFile(dir_ + "/right.out"), pairsFrom(4));
  }
}

}  // namespace TALVANE_UNITY_ID
