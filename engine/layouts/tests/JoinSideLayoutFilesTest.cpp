// Layouts of join targets end to end through the command program: a dynamic or mapped layout
// whose fields are the sides' fields writes each joined record as the sides hold them (checked
// against python3's join of the same files, and against the same join with the fields listed);
// one that converts, encloses or delimits them writes their values as a plain record's layout
// does (against python3's packing and csv writer), as listed fields of a delimited target are
// separated by its separator, with the names record first when the target asks for one; an XML
// layout's document holds each joined record's values (python3's xml.etree, xmllint); a side's
// field outside a join is refused at its qualifier (JSIDEIV).
#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// The joins a case runs under, with the suffix of python3's file for each: the inner join, both
// sides' unpaired records, the right side's alone.
constexpr std::pair<const char*, const char*> kJoins[] = {
    {"", "inner"}, {"/JOIN UNPAIRED\n", "both"}, {"/JOIN UNPAIRED RIGHTSIDE ONLY\n", "right"}};
// The roads of the join's records: unset and 2 allow the output leg, 7 forbids it.
constexpr const char* kJoinRoads[] = {"env -u TLV_HIGH_SPEED_JOIN", "TLV_HIGH_SPEED_JOIN=2",
                                      "TLV_HIGH_SPEED_JOIN=7"};

class JoinSideLayoutFiles : public TalvaneDirectoryTest {
 protected:
  // Left lines: a 6-digit key and 4 letters; right lines: a 6-digit key and 6 letters. Keys are
  // unique on each side, some on both; inner.want is python3's inner join in key order: the
  // left letters, then the right ones.
  void SetUp() override {
    TalvaneDirectoryTest::SetUp();
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(5)\n"
                    "L='abcdefghijklmnopqrstuvwxyz'\n"
                    "w=lambda k: ''.join(random.choice(L) for _ in range(k))\n"
                    "left={k: w(4) for k in random.sample(range(100000, 200000), 3000)}\n"
                    "right={k: w(6).upper() for k in random.sample(range(100000, 200000), 3000)}\n"
                    "for k in random.sample(sorted(left), 1500): right[k] = w(6).upper()\n"
                    "out=lambda n, t: open(n,'w').write(''.join(x+'\\\\n' for x in t))\n"
                    "out('l.txt', [str(k)+v for k, v in left.items()])\n"
                    "out('r.txt', [str(k)+v for k, v in right.items()])\n"
                    "out('inner.want', [left[k]+right[k] for k in sorted(set(left) & set(right))])"
                    "\""),
              0);
  }
  // Runs the task with the targets written after it, target i with its names apart: the file o
  // becomes o<i>, and the layouts tgt, rec and out and the derived fields dc and dv take the
  // suffix too. Answers the run's status; outputs gets each target's file.
  int runTargets(const std::string& task, const std::vector<std::string>& targets,
                 std::vector<std::string>* outputs, std::string* log,
                 const std::string& setting) {
    std::string text = task;
    for (size_t i = 0; i < targets.size(); ++i) {
      const std::string suffix = std::to_string(i);
      shell("rm -f '" + dir_ + "/o" + suffix + "'");
      const std::string& target = targets[i];
      for (size_t at = 0; at < target.size();) {
        size_t end = at;
        while (end < target.size() && (std::isalnum(static_cast<unsigned char>(target[end])) ||
                                       target[end] == '_')) {
          ++end;
        }
        if (end == at) {
          text += target[at++];
          continue;
        }
        const std::string word = target.substr(at, end - at);
        const bool renamed = word == "o" || word == "tgt" || word == "rec" || word == "out" ||
                             word == "dc" || word == "dv";
        text += renamed ? word + suffix : word;
        at = end;
      }
    }
    const int status = run(text, log, setting);
    outputs->clear();
    for (size_t i = 0; i < targets.size(); ++i) {
      outputs->push_back(readFile(dir_ + "/o" + std::to_string(i)));
    }
    return status;
  }
  // A target's text and the python3 file its records must be, without the join's suffix, after
  // the names record it writes first (if any).
  struct Target {
    std::string text;
    const char* oracle;
    std::string names;
  };
  // For each join and join road, each group of targets written by one run over the sides.
  void expectTargets(const std::string& sides, const std::vector<std::vector<Target>>& groups) {
    for (const auto& [join, suffix] : kJoins) {
      for (const char* setting : kJoinRoads) {
        for (const std::vector<Target>& group : groups) {
          std::vector<std::string> texts;
          for (const Target& t : group) texts.push_back(t.text);
          std::string log;
          std::vector<std::string> outputs;
          ASSERT_EQ(runTargets(sides + join, texts, &outputs, &log, setting), 0)
              << join << setting << "\n" << log;
          for (size_t i = 0; i < group.size(); ++i) {
            SCOPED_TRACE(std::string(join) + setting + "\n" + group[i].text);
            EXPECT_TRUE(outputs[i] ==
                        group[i].names + readFile(dir_ + "/" + group[i].oracle + "." + suffix))
                << "the target differs from python3's " << group[i].oracle << "." << suffix;
          }
        }
      }
    }
  }
  static std::string task(const std::string& join, const std::string& layouts,
                          const std::string& reformat) {
    return "/INFILE l.txt STREAM LF\n/FIELDS lk 1 CHARACTER 6, lv 7 CHARACTER 4\n/JOINKEYS lk\n"
           "/INFILE r.txt STREAM LF\n/FIELDS rk 1 CHARACTER 6, rv 7 CHARACTER 6\n/JOINKEYS rk\n" +
           join + layouts + "/OUTFILE o STREAM LF OVERWRITE\n/REFORMAT " + reformat + "\n";
  }
};

constexpr const char* kDynamic =
    "/RECORDLAYOUT rec { a 4, b 6 }\n"
    "/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec "
    "MODIFICATION out.a REPLACEWITH LEFTSIDE:lv, out.b REPLACEWITH RIGHTSIDE:rv\n";
constexpr const char* kMapped = "/RECORDLAYOUT tgt { x 4, y 6 }\n";
constexpr const char* kMappings = "LAYOUT tgt MAPPINGS tgt.x EQ LEFTSIDE:lv, tgt.y EQ RIGHTSIDE:rv";
TEST_F(JoinSideLayoutFiles, ALayoutOfTheSidesFieldsWritesThemAsTheSidesHoldThem) {
  struct Case {
    const char* join;
    const char* layouts;
    const char* reformat;
  };
  const Case cases[] = {
      {"", kDynamic, "LAYOUT out"},
      {"", kMapped, kMappings},
      // A side's field named among the base layout's fields, and a moved one.
      {"", "/RECORDLAYOUT rec { a 4, b 6 }\n/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec "
           "MODIFICATION out.b REPLACEWITH LEFTSIDE:lv, out.a REPLACEWITH RIGHTSIDE:rv, "
           "out.rv MOVEAFTER out.lv\n",
       "LAYOUT out"},
      // Records of one side alone: the missing side's fields are filled as for listed fields.
      {"/JOIN UNPAIRED\n", kDynamic, "LAYOUT out"},
      {"/JOIN UNPAIRED LEFTSIDE\n", kMapped, kMappings},
      {"/JOIN UNPAIRED RIGHTSIDE ONLY\n", kDynamic, "LAYOUT out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.join) + c.layouts + c.reformat);
    std::string log;
    shell("rm -f '" + dir_ + "/o'");
    ASSERT_EQ(run(task(c.join, "", "LEFTSIDE:lv, RIGHTSIDE:rv"), &log), 0) << log;
    const std::string listed = readFile(dir_ + "/o");
    if (c.join[0] == '\0') EXPECT_EQ(listed, readFile(dir_ + "/inner.want"));
    shell("rm -f '" + dir_ + "/o'");
    ASSERT_EQ(run(task(c.join, c.layouts, c.reformat), &log), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/o"), listed);
  }
}

TEST_F(JoinSideLayoutFiles, ASidesFieldOutsideAJoinIsRefusedAtItsQualifier) {
  struct Case {
    std::string task;
    const char* message;
  };
  const Case cases[] = {
      // A side's field outside a join, as for a listed item.
      {"/INFILE l.txt STREAM LF\n/FIELDS lv 7 CHARACTER 4\n/RECORDLAYOUT rec { a 4 }\n"
       "/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec MODIFICATION out.a REPLACEWITH LEFTSIDE:lv\n"
       "/COPY\n/OUTFILE o STREAM LF\n/REFORMAT LAYOUT out\n",
       "(JSIDEIV) side qualifier is not expected"},
      {"/INFILE l.txt STREAM LF\n/FIELDS lv 7 CHARACTER 4\n/RECORDLAYOUT tgt { x 4 }\n/COPY\n"
       "/OUTFILE o STREAM LF\n/REFORMAT LAYOUT tgt MAPPINGS tgt.x EQ RIGHTSIDE:lv\n",
       "(JSIDEIV) side qualifier is not expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string log;
    shell("rm -f '" + dir_ + "/o'");
    EXPECT_EQ(run(c.task, &log), 2) << c.task << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/o"));
  }
}

// Sides for layouts that convert, enclose or delimit: n.txt and m.txt are positional (a 6-digit
// key, 4 letters and a 5-byte edited number on the left; a key and 6 letters on the right),
// l.csv and r.csv are python3's csv of a key and texts holding commas, quotes and blanks. Every
// oracle is python3's, for the inner join, both sides' unpaired records and the right side's
// alone: a missing side's values are missing (blanks in positional fields, empty delimited ones).
// texts.* are the left letters, the right ones and the left number as written, all enclosed.
constexpr const char* kConvertingSides = R"(
import csv, random, struct
random.seed(11)
L = 'abcdefghijklmnopqrstuvwxyz'
w = lambda k: ''.join(random.choice(L) for _ in range(k))
keys = random.sample(range(100000, 200000), 6000)
left, right = set(keys[:4000]), set(keys[2000:])
# Numbers whose 4-byte integer holds no line feed, so that records stay lines.
def number():
    while True:
        v = random.randint(-9999, 99999)
        if 10 not in struct.pack('<i', v): return v
lv = {k: w(4) for k in left}
ln = {k: number() for k in left}
rv = {k: w(6).upper() for k in right}
pieces = ['ab', 'c,d', 'e"f', '"', ',', 'gh i', '', '9']
text = lambda: ''.join(random.choice(pieces) for _ in range(random.randint(0, 3)))
lt = {k: (text(), text()) for k in left}
rt = {k: text() for k in right}
open('n.txt', 'w').write(''.join('%d%s%5d\n' % (k, lv[k], ln[k]) for k in left))
open('m.txt', 'w').write(''.join('%d%s\n' % (k, rv[k]) for k in right))
def rows(name, table):
    with open(name, 'w', newline='') as f:
        csv.writer(f, lineterminator='\n').writerows([str(k)] + list(v) for k, v in table.items())
rows('l.csv', lt)
rows('r.csv', {k: (v,) for k, v in rt.items()})
def packed(v):
    return bytes.fromhex('%07d%s' % (abs(v), 'D' if v < 0 else 'C'))
def mapped(k):
    l, r = k in left, k in right
    out = (lv[k] + ' ').encode() if l else b' ' * 5
    out += (rv[k] + ' ').encode() if r else b' ' * 7
    out += packed(ln[k]) + struct.pack('<i', ln[k]) + ('%8d' % ln[k]).encode() if l else b' ' * 16
    return out + b'\n'
joins = {'inner': sorted(left & right), 'both': sorted(left | right),
         'right': sorted(right - left)}
for join, ks in joins.items():
    open('mapped.' + join, 'wb').write(b''.join(mapped(k) for k in ks))
    with open('texts.' + join, 'w', newline='') as f:
        csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator='\n').writerows(
            [lv[k] if k in left else '', rv[k] if k in right else '',
             '%5d' % ln[k] if k in left else ''] for k in ks)
    for name, quoting in (('all', csv.QUOTE_ALL), ('minimal', csv.QUOTE_MINIMAL)):
        with open(name + '.' + join, 'w', newline='') as f:
            csv.writer(f, quoting=quoting, lineterminator='\n').writerows(
                [lt[k][1] if k in left else '', lt[k][0] if k in left else '',
                 rt[k] if k in right else '', str(k) if k in left else ''] for k in ks)
)";

TEST_F(JoinSideLayoutFiles, ALayoutThatConvertsEnclosesOrDelimitsTheSidesFieldsWritesTheirValues) {
  writeFile(dir_ + "/sides.py", kConvertingSides);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 sides.py"), 0);
  const std::string positional =
      "/INFILE n.txt STREAM LF\n/FIELDS lk 1 CHARACTER 6, lv 7 CHARACTER 4, ln 11 EN 5\n"
      "/JOINKEYS lk\n/INFILE m.txt STREAM LF\n/FIELDS rk 1 CHARACTER 6, rv 7 CHARACTER 6\n"
      "/JOINKEYS rk\n";
  const std::string delimited =
      "/INFILE l.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n/FIELDS lk 1:, la 2:, lb 3:\n"
      "/JOINKEYS lk\n/INFILE r.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
      "/FIELDS rk 1:, ra 2:\n/JOINKEYS rk\n";
  // The numbers become packed, binary and longer edited numbers; the texts are lengthened.
  const std::string mapped =
      "/RECORDLAYOUT tgt { x 5, y 7, p 4 PD, i 4 INTEGER, e 8 EN }\n/OUTFILE o STREAM LF\n"
      "/REFORMAT LAYOUT tgt MAPPINGS tgt.x EQ LEFTSIDE:lv, tgt.y EQ RIGHTSIDE:rv, "
      "tgt.p EQ LEFTSIDE:ln, tgt.i EQ LEFTSIDE:ln, tgt.e EQ LEFTSIDE:ln\n";
  // Converted values enclosed in a delimited layout.
  const std::string texts =
      "/DELIMITEDRECORDLAYOUT tgt { x, y, n EN }\n/OUTFILE o STREAM LF \",\"\n"
      "/REFORMAT LAYOUT tgt ENCLOSEDBY '\"' MAPPINGS tgt.x EQ LEFTSIDE:lv, "
      "tgt.y EQ RIGHTSIDE:rv, tgt.n EQ LEFTSIDE:ln\n";
  // Fields of both sides, moved among each other, written delimited.
  const std::string dynamic =
      "/DELIMITEDRECORDLAYOUT rec { a, b, c, d }\n/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec "
      "MODIFICATION out.a REPLACEWITH LEFTSIDE:la, out.b REPLACEWITH LEFTSIDE:lb, "
      "out.c REPLACEWITH RIGHTSIDE:ra, out.d REPLACEWITH LEFTSIDE:lk, out.lb MOVEBEFORE out.la\n"
      "/OUTFILE o STREAM LF \",\"\n";
  // The targets of one pair of sides are written by one run.
  struct Case {
    std::string sides;
    std::vector<std::string> targets;
    std::vector<const char*> oracles;  // the python3 files, without the join's suffix
  };
  const Case cases[] = {
      {positional, {mapped, texts}, {"mapped", "texts"}},
      // Not enclosed: each value as it stands in its record.
      {delimited,
       {dynamic + "/REFORMAT LAYOUT out ENCLOSEDBY '\"'\n", dynamic + "/REFORMAT LAYOUT out\n"},
       {"all", "minimal"}},
  };
  for (const auto& [join, suffix] : kJoins) {
    for (const Case& c : cases) {
      std::string log;
      std::vector<std::string> outputs;
      ASSERT_EQ(runTargets(c.sides + join, c.targets, &outputs, &log, ""), 0) << log;
      for (size_t i = 0; i < c.targets.size(); ++i) {
        SCOPED_TRACE(c.sides + join + c.targets[i]);
        EXPECT_TRUE(outputs[i] == readFile(dir_ + "/" + c.oracles[i] + "." + suffix))
            << "the target differs from python3's " << c.oracles[i] << "." << suffix;
      }
    }
  }
}

// Fields of both sides listed for a delimited target go out separated by its separator, as a
// copy's listed fields do, each value as it stands in its record (enclosed ones holding commas
// and quotes included) and a missing side's empty: python3's csv of the same values, for the
// join's own thread and its output leg alike.
TEST_F(JoinSideLayoutFiles, ListedFieldsOfADelimitedTargetAreSeparatedByItsSeparator) {
  writeFile(dir_ + "/sides.py", kConvertingSides);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 sides.py"), 0);
  const std::string sides =
      "/INFILE l.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n/FIELDS lk 1:, la 2:, lb 3:\n"
      "/JOINKEYS lk\n/INFILE r.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
      "/FIELDS rk 1:, ra 2:\n/JOINKEYS rk\n";
  const std::string target = "/OUTFILE o STREAM LF \",\"\n"
                             "/REFORMAT LEFTSIDE:lb, LEFTSIDE:la, RIGHTSIDE:ra, LEFTSIDE:lk\n";
  for (const auto& [join, suffix] : kJoins) {
    for (const char* setting : kJoinRoads) {
      SCOPED_TRACE(std::string(join) + setting);
      std::string log;
      shell("rm -f '" + dir_ + "/o'");
      ASSERT_EQ(run(sides + join + target, &log, setting), 0) << log;
      EXPECT_TRUE(readFile(dir_ + "/o") == readFile(dir_ + "/minimal." + suffix))
          << "the target differs from python3's minimal." << suffix;
    }
  }
}

// Two sources a side whose headers order the names their own way and whose separators differ:
// on the left la.csv (A,B,C by ',') and lb.csv (C;A;B), texts holding commas, semicolons and
// quotes enclosed; on the right ra.csv (K|V) and rb.csv (W,V,K). Keys are unique over a side's
// sources. Writes, in key order, python3's csv of B, A and V, all enclosed (enclosed.*), and
// A, C and V cut or blank-padded to 6, 4 and 8 bytes (cut.*), for the inner join, both sides'
// unpaired records and the right side's alone, and C and V as they stand separated by '|'
// (plain.*); copy.want is the enclosed B and A of the left records in the order of their
// sources.
constexpr const char* kHeaderSides = R"(
import csv, random
random.seed(4951)
L = 'abcdefghijklmnopqrstuvwxyz'
w = lambda k: ''.join(random.choice(L) for _ in range(k))
pieces = ['ab', 'c,d', 'e;f', 'g"h', '"', ',', ';', 'ij k', '', '9']
text = lambda: ''.join(random.choice(pieces) for _ in range(random.randint(0, 3)))
keys = [str(k) for k in random.sample(range(100000, 200000), 6000)]
left = [{'A': k, 'B': text(), 'C': 'c%d' % random.randrange(100)} for k in keys[:4000]]
right = [{'K': k, 'V': w(random.randint(1, 9)).upper(), 'W': w(3)} for k in keys[2000:]]
def write(name, sep, names, records):
    with open(name, 'w', newline='') as f:
        out = csv.writer(f, delimiter=sep, lineterminator='\n')
        out.writerow(names)
        out.writerows([r[n] for n in names] for r in records)
write('la.csv', ',', ['A', 'B', 'C'], left[:2000])
write('lb.csv', ';', ['C', 'A', 'B'], left[2000:])
write('ra.csv', '|', ['K', 'V'], right[:1000])
write('rb.csv', ',', ['W', 'V', 'K'], right[1000:])
lby = {r['A']: r for r in left}
rby = {r['K']: r for r in right}
def rows(name, quoting, keys, make):
    with open(name, 'w', newline='') as f:
        csv.writer(f, quoting=quoting, lineterminator='\n').writerows(make(k) for k in keys)
cut = lambda v, n: v[:n].ljust(n)
joins = {'inner': sorted(set(lby) & set(rby)), 'both': sorted(set(lby) | set(rby)),
         'right': sorted(set(rby) - set(lby))}
for join, ks in joins.items():
    rows('enclosed.' + join, csv.QUOTE_ALL, ks,
         lambda k: [lby[k]['B'] if k in lby else '', lby[k]['A'] if k in lby else '',
                    rby[k]['V'] if k in rby else ''])
    with open('cut.' + join, 'w') as f:
        f.writelines(cut(lby.get(k, {}).get('A', ''), 6) + cut(lby.get(k, {}).get('C', ''), 4) +
                     cut(rby.get(k, {}).get('V', ''), 8) + '\n' for k in ks)
    with open('plain.' + join, 'w') as f:
        f.writelines(lby.get(k, {}).get('C', '') + '|' + rby.get(k, {}).get('V', '') + '\n'
                     for k in ks)
    # The records a condition on C and W takes (a missing side's values are empty, as is W in
    # the records of ra.csv, whose header lacks it), and the values of derived fields over C and
    # V, each of its length.
    rbw = {r['K']: r['W'] for r in right[1000:]}
    with open('chosen.' + join, 'w') as f:
        f.writelines(lby.get(k, {}).get('C', '') + '|' + rby.get(k, {}).get('V', '') + '\n'
                     for k in ks if lby.get(k, {}).get('C') == 'c7' or rbw.get(k, '') >= 'x')
    with open('derived.' + join, 'w') as f:
        f.writelines(cut(lby.get(k, {}).get('C', ''), 4) + '|' +
                     cut(rby.get(k, {}).get('V', ''), 9) + '\n' for k in ks)
    with open('plaincut.' + join, 'w') as f:
        f.writelines(cut(lby.get(k, {}).get('C', ''), 4) + '|' + rby.get(k, {}).get('V', '') +
                     '\n' for k in ks)
rows('copy.want', csv.QUOTE_ALL, [r['A'] for r in left], lambda k: [lby[k]['B'], k])
)";

// A layout that converts, encloses or delimits the sides' fields reads each side's record where
// its own source's header and separator put the fields (it used to read every record of a side
// by its first source's, and stopped when they lay apart); an enclosed value of a plain copy is
// read so too (it took every record for one of the first source: exit 0, wrong values).
TEST_F(JoinSideLayoutFiles, EachSidesRecordIsLaidOutWhereItsOwnSourcePutsItsFields) {
  writeFile(dir_ + "/sides.py", kHeaderSides);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 sides.py"), 0);
  const std::string headers =
      "/HEADER na 1 RECORDS NAMESRECORD 1 LAYOUT pa\n/HEADER nb 1 RECORDS NAMESRECORD 1 LAYOUT pb\n"
      "/HEADER nc 1 RECORDS NAMESRECORD 1 LAYOUT pc\n"
      "/HEADER nd 1 RECORDS NAMESRECORD 1 LAYOUT pd\n";
  const std::string left =
      "/INFILE la.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER na LAYOUT pa\n"
      "/INFILE lb.csv STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY '\"' HEADER nb LAYOUT pb\n";
  const std::string sides =
      headers + left + "/JOINKEYS A\n/INFILE ra.csv STREAM LF FIELDSEPARATOR '|' HEADER nc "
      "LAYOUT pc\n/INFILE rb.csv STREAM LF FIELDSEPARATOR ',' HEADER nd LAYOUT pd\n/JOINKEYS K\n";
  const std::string enclosed =
      "/DELIMITEDRECORDLAYOUT tgt { x, y, z }\n/OUTFILE o STREAM LF \",\" OVERWRITE\n"
      "/REFORMAT LAYOUT tgt ENCLOSEDBY '\"' MAPPINGS tgt.x EQ LEFTSIDE:B, tgt.y EQ LEFTSIDE:A, "
      "tgt.z EQ RIGHTSIDE:V\n";
  const std::string cut =
      "/RECORDLAYOUT tgt { x 6, y 4, z 8 }\n/OUTFILE o STREAM LF OVERWRITE\n"
      "/REFORMAT LAYOUT tgt MAPPINGS tgt.x EQ LEFTSIDE:A, tgt.y EQ LEFTSIDE:C, "
      "tgt.z EQ RIGHTSIDE:V\n";
  expectTargets(sides, {{{enclosed, "enclosed", ""}, {cut, "cut", ""}}});
  ASSERT_FALSE(HasFatalFailure());
  std::string log;
  shell("rm -f '" + dir_ + "/o'");
  ASSERT_EQ(run(headers + left + "/COPY\n/DELIMITEDRECORDLAYOUT tgt { x, y }\n"
                "/OUTFILE o STREAM LF \",\" OVERWRITE\n"
                "/REFORMAT LAYOUT tgt ENCLOSEDBY '\"' MAPPINGS tgt.x EQ B, tgt.y EQ A\n",
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/o") == readFile(dir_ + "/copy.want"))
      << "the copy differs from python3's copy.want";
}

// A name of a source's header that only one side's sources hold is that side's field without
// its side, in a mapped or dynamic layout and among listed fields, as if qualified by it (the
// run stopped as not built): the same bytes as python3's join for the inner join, both sides'
// unpaired records and the right side's alone, on every join road.
TEST_F(JoinSideLayoutFiles, ANameOnlyOneSidesSourcesHoldIsThatSidesField) {
  writeFile(dir_ + "/sides.py", kHeaderSides);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 sides.py"), 0);
  const std::string sides =
      "/HEADER na 1 RECORDS NAMESRECORD 1 LAYOUT pa\n/HEADER nb 1 RECORDS NAMESRECORD 1 LAYOUT pb\n"
      "/HEADER nc 1 RECORDS NAMESRECORD 1 LAYOUT pc\n"
      "/HEADER nd 1 RECORDS NAMESRECORD 1 LAYOUT pd\n"
      "/INFILE la.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER na LAYOUT pa\n"
      "/INFILE lb.csv STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY '\"' HEADER nb LAYOUT pb\n"
      "/JOINKEYS A\n/INFILE ra.csv STREAM LF FIELDSEPARATOR '|' HEADER nc LAYOUT pc\n"
      "/INFILE rb.csv STREAM LF FIELDSEPARATOR ',' HEADER nd LAYOUT pd\n/JOINKEYS K\n";
  // The layouts' targets together; the listed fields by a run of their own (a target of a
  // layout keeps the output leg from every target of its run).
  expectTargets(
      sides,
      {{{"/DELIMITEDRECORDLAYOUT rec { x, y, z }\n/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec "
         "MODIFICATION out.x REPLACEWITH B, out.y REPLACEWITH A, out.z REPLACEWITH V\n"
         "/OUTFILE o STREAM LF \",\" OVERWRITE\n/REFORMAT LAYOUT out ENCLOSEDBY '\"'\n",
         "enclosed", ""},
        {"/RECORDLAYOUT tgt { x 6, y 4, z 8 }\n/OUTFILE o STREAM LF OVERWRITE\n"
         "/REFORMAT LAYOUT tgt MAPPINGS tgt.x EQ A, tgt.y EQ C, tgt.z EQ V\n",
         "cut", ""}},
       {{"/OUTFILE o STREAM LF \"|\" OVERWRITE\n/REFORMAT C, V\n", "plain", ""}}});
}

// A condition and derived fields of a join's target naming header fields without their side
// read each from the side whose sources alone hold its name, as if qualified by it (the run
// stopped as not built): python3's records and values for the inner join, both sides' unpaired
// records and the right side's alone, on every join road.
TEST_F(JoinSideLayoutFiles, ConditionsAndDerivedFieldsReadANameFromTheSideThatHoldsIt) {
  writeFile(dir_ + "/sides.py", kHeaderSides);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 sides.py"), 0);
  const std::string sides =
      "/HEADER na 1 RECORDS NAMESRECORD 1 LAYOUT pa\n/HEADER nb 1 RECORDS NAMESRECORD 1 LAYOUT pb\n"
      "/HEADER nc 1 RECORDS NAMESRECORD 1 LAYOUT pc\n"
      "/HEADER nd 1 RECORDS NAMESRECORD 1 LAYOUT pd\n"
      "/INFILE la.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER na LAYOUT pa\n"
      "/INFILE lb.csv STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY '\"' HEADER nb LAYOUT pb\n"
      "/JOINKEYS A\n/INFILE ra.csv STREAM LF FIELDSEPARATOR '|' HEADER nc LAYOUT pc\n"
      "/INFILE rb.csv STREAM LF FIELDSEPARATOR ',' HEADER nd LAYOUT pd\n/JOINKEYS K\n";
  // A selection or a derived field keeps the output leg from a target: the three together.
  expectTargets(sides,
                {{{"/CONDITION c C EQ \"c7\" OR W GE \"x\"\n/OUTFILE o STREAM LF \"|\" OVERWRITE\n"
                   "/REFORMAT C, V\n/INCLUDE c\n",
                   "chosen", ""},
                  {"/DERIVEDFIELD dc C 4 CHARACTER\n/DERIVEDFIELD dv V 9 CHARACTER\n"
                   "/OUTFILE o STREAM LF \"|\" OVERWRITE\n/REFORMAT dc, dv\n",
                   "derived", ""},
                  {"/DERIVEDFIELD dc C 4 CHARACTER\n/OUTFILE o STREAM LF \"|\" OVERWRITE\n"
                   "/REFORMAT dc, RIGHTSIDE:V\n",
                   "plaincut", ""}}});
}

// A derived field over a side's field, listed among the target's items, is computed over each
// joined record (the run stopped as not built): the same records as the side's field listed. A
// derived field named with its side reads its own unqualified names in that side's records, and
// keeps its length where a record lacks the side (it was left out: the record's later fields
// slid, exit 0).
TEST_F(JoinSideLayoutFiles, AListedDerivedFieldIsComputedOverEachJoinedRecord) {
  const std::string own = "/DERIVEDFIELD dv lv 4 CHARACTER\n";
  const std::pair<std::string, const char*> cases[] = {
      {"/DERIVEDFIELD dv LEFTSIDE:lv 4 CHARACTER\n", "dv, RIGHTSIDE:rv"},
      {own, "LEFTSIDE:dv, RIGHTSIDE:rv"},
      {own + "/RECORDLAYOUT tgt { x 4, y 6 }\n",
       "LAYOUT tgt MAPPINGS tgt.x EQ LEFTSIDE:dv, tgt.y EQ RIGHTSIDE:rv"},
  };
  for (const auto& [join, suffix] : kJoins) {
    for (const char* setting : kJoinRoads) {
      std::string log;
      if (std::string(setting) == kJoinRoads[2]) {
        // Where the output leg is forbidden each target takes the same road alone or beside
        // others: the side's field listed and every case are targets of one run.
        std::vector<std::string> targets = {"/OUTFILE o STREAM LF OVERWRITE\n"
                                            "/REFORMAT LEFTSIDE:lv, RIGHTSIDE:rv\n"};
        for (const auto& [layouts, reformat] : cases) {
          targets.push_back(layouts + "/OUTFILE o STREAM LF OVERWRITE\n/REFORMAT " + reformat +
                            "\n");
        }
        // The sides and the join without task()'s own target; each target's names apart.
        std::string sides = task(join, "", "");
        sides.resize(sides.find("/OUTFILE"));
        std::vector<std::string> outputs;
        ASSERT_EQ(runTargets(sides, targets, &outputs, &log, setting), 0)
            << join << setting << "\n" << log;
        if (join[0] == '\0') {
          EXPECT_EQ(outputs[0], readFile(dir_ + "/inner.want"));
        }
        for (size_t i = 1; i < targets.size(); ++i) {
          SCOPED_TRACE(std::string(join) + setting + "\n" + targets[i]);
          EXPECT_EQ(outputs[i], outputs[0]);
        }
        continue;
      }
      shell("rm -f '" + dir_ + "/o'");
      ASSERT_EQ(run(task(join, "", "LEFTSIDE:lv, RIGHTSIDE:rv"), &log, setting), 0) << log;
      const std::string listed = readFile(dir_ + "/o");
      if (join[0] == '\0') {
        EXPECT_EQ(listed, readFile(dir_ + "/inner.want"));
      }
      for (const auto& [layouts, reformat] : cases) {
        SCOPED_TRACE(std::string(join) + setting + "\n" + layouts + reformat);
        shell("rm -f '" + dir_ + "/o'");
        ASSERT_EQ(run(task(join, layouts, reformat), &log, setting), 0) << log;
        EXPECT_EQ(readFile(dir_ + "/o"), listed);
      }
    }
  }
}

// Two sources of one side whose headers name the same fields share one layout: its names are
// that side's alone (the second source holds them too), whatever the other side's sources hold.
TEST_F(JoinSideLayoutFiles, NamesOfALayoutTheSourcesOfOneSideShareAreThatSidesFields) {
  writeFile(dir_ + "/a.csv", "K,B\n1,b1\n2,b2\n4,b4\n");
  writeFile(dir_ + "/c.csv", "K,V\n1,v1\n3,v3\n");
  writeFile(dir_ + "/d.csv", "K,V\n4,v4\n");
  const std::string task =
      "/HEADER ha 1 RECORDS NAMESRECORD 1 LAYOUT pa\n/HEADER hc 1 RECORDS NAMESRECORD 1 LAYOUT pc\n"
      "/INFILE a.csv STREAM LF FIELDSEPARATOR ',' HEADER ha LAYOUT pa\n/JOINKEYS pa.K\n"
      "/INFILE c.csv STREAM LF FIELDSEPARATOR ',' HEADER hc LAYOUT pc\n"
      "/INFILE d.csv STREAM LF FIELDSEPARATOR ',' HEADER hc LAYOUT pc\n/JOINKEYS pc.K\n"
      "/JOIN UNPAIRED\n/OUTFILE o STREAM LF \",\" OVERWRITE\n/REFORMAT B, V\n";
  for (const char* setting : kJoinRoads) {
    SCOPED_TRACE(setting);
    std::string log;
    shell("rm -f '" + dir_ + "/o'");
    ASSERT_EQ(run(task, &log, setting), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/o"), "b1,v1\nb2,\n,v3\nb4,v4\n");
  }
}

// A name that the sources of both sides hold, without its side, is ambiguous: 464 names it and
// the run ends before the target is made, in a layout and among listed fields alike.
TEST_F(JoinSideLayoutFiles, ANameBothSidesHoldNeedsItsSide) {
  writeFile(dir_ + "/a.csv", "K,B\n1,x\n");
  writeFile(dir_ + "/b.csv", "B,K\n2,1\n");
  const std::string headers =
      "/HEADER ha 1 RECORDS NAMESRECORD 1 LAYOUT pa\n/HEADER hb 1 RECORDS NAMESRECORD 1 LAYOUT pb\n"
      "/INFILE a.csv STREAM LF FIELDSEPARATOR ',' HEADER ha LAYOUT pa\n/JOINKEYS pa.K\n"
      "/INFILE b.csv STREAM LF FIELDSEPARATOR ',' HEADER hb LAYOUT pb\n/JOINKEYS pb.K\n"
      "/OUTFILE o STREAM LF \",\"\n";
  struct Case {
    std::string task;
    const char* name;
  };
  const Case cases[] = {
      {headers + "/REFORMAT B\n", "B"},
      {headers + "/DELIMITEDRECORDLAYOUT tgt { x }\n/REFORMAT LAYOUT tgt MAPPINGS tgt.x EQ B\n",
       "B"},
      // A field of the task's own layout lies in every source's records.
      {task("", "", "lv, RIGHTSIDE:rv"), "lv"},
      {task("", "/RECORDLAYOUT rec { a 4 }\n/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec "
                "MODIFICATION out.a REPLACEWITH rv\n",
            "LAYOUT out"),
       "rv"},
      // In a condition and a listed derived field alike.
      {task("", "/CONDITION c lv EQ \"abcd\"\n", "LEFTSIDE:lv\n/INCLUDE c"), "lv"},
      {task("", "/DERIVEDFIELD d rv 6 CHARACTER\n", "LEFTSIDE:lv, d"), "rv"},
      // Also after the derived field was checked under a side.
      {task("", "/DERIVEDFIELD d lv 4 CHARACTER\n", "LEFTSIDE:d, d"), "lv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    std::string log;
    shell("rm -f '" + dir_ + "/o'");
    EXPECT_EQ(run(c.task, &log), 2) << log;
    EXPECT_NE(log.find(std::string("(IQNAM) field reference \"") + c.name +
                       "\" is ambiguous; further qualification is required"),
              std::string::npos)
        << log;
    EXPECT_FALSE(exists(dir_ + "/o"));
  }
}

// Sides with bit fields and arrays: left lines n.txt of a 6-digit key, a 2-byte array of 2
// occurrences and two bytes whose bits the fields lb (5 bits from bit 2) and lc (3 bits from bit
// 1) read; right rows m.csv of a key, a text rv and a delimited array of 2 texts. Written by
// python3 for the inner join, both sides' unpaired records and the right side's alone:
// listed.* the delimited target (each array member a field; lb's bits in place in their byte,
// the others zero; the key last; a missing side's positional values blank, its bits zero, its
// delimited values empty), enclosed.* the arrays and rv enclosed, packed.* the positional
// target (the array whole, lb and lc packed into one byte, rv last and of varying length).
constexpr const char* kBitsAndArrays = R"(
import random
random.seed(4952)
L = 'abcdefghijklmnopqrstuvwxyz'
w = lambda k: ''.join(random.choice(L) for _ in range(k))
keys = random.sample(range(100000, 200000), 6000)
left, right = keys[:4000], keys[2000:]
# Bytes of the bit fields: printable, never a line feed.
byte = lambda: random.randrange(0x21, 0x7f)
ln = {k: (w(4).encode(), byte(), byte()) for k in left}
rn = {k: (w(random.randint(0, 8)), w(random.randint(0, 3)), w(random.randint(0, 3)))
      for k in right}
open('n.txt', 'wb').write(b''.join(b'%d%s%c%c\n' % (k, a, b, c) for k, (a, b, c) in ln.items()))
open('m.csv', 'w').write(''.join('%d,%s,%s,%s\n' % ((k,) + v) for k, v in rn.items()))
def listed(k):
    a, b, c = ln.get(k, (b'    ', 0, 0))
    v, r1, r2 = rn.get(k, ('', '', ''))
    key = b'%d' % k if k in ln else b' ' * 6
    return b','.join([a[:2], a[2:], bytes([b & 0x7C]), r1.encode(), r2.encode(), v.encode(), key])
def enclosed(k):
    a = ln[k][0].decode() if k in ln else ''
    v, r1, r2 = rn.get(k, ('', '', ''))
    return ','.join('"%s"' % x for x in (a[:2], a[2:], r1, r2, v)).encode()
def packed(k):
    a, b, c = ln.get(k, (b'    ', 0, 0))
    v = rn[k][0] if k in rn else ''
    return a + bytes([((b >> 2) & 0x1F) << 3 | c >> 5]) + v.encode()
joins = {'inner': sorted(set(left) & set(right)), 'both': sorted(set(left) | set(right)),
         'right': sorted(set(right) - set(left))}
for join, ks in joins.items():
    for name, f in (('listed', listed), ('enclosed', enclosed), ('packed', packed)):
        open(name + '.' + join, 'wb').write(b''.join(f(k) + b'\n' for k in ks))
)";

// A layout that converts, encloses or delimits the sides' fields writes a side's bits and whole
// arrays as a plain record's layout does, each read within its side's part of the joined record
// (they stopped the run as not built).
TEST_F(JoinSideLayoutFiles, ASidesBitsAndArraysAreWrittenAsAPlainRecordsAre) {
  writeFile(dir_ + "/sides.py", kBitsAndArrays);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 sides.py"), 0);
  const std::string sides =
      "/RECORDLAYOUT lr { lk 6, la 2 REPEAT 2 }\n/FIELDS lb 11 b2 5 BITS, lc 12 b1 3 BITS\n"
      "/DELIMITEDRECORDLAYOUT rr { rk, rv, ra REPEAT 2 }\n"
      "/INFILE n.txt STREAM LF\n/JOINKEYS lr.lk\n"
      "/INFILE m.csv STREAM LF FIELDSEPARATOR ','\n/JOINKEYS rr.rk\n";
  const std::string delimited =
      "/DELIMITEDRECORDLAYOUT rec { a, b, c, d, e }\n/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec "
      "MODIFICATION out.a REPLACEWITH LEFTSIDE:lr.la, out.b REPLACEWITH LEFTSIDE:lb, "
      "out.c REPLACEWITH RIGHTSIDE:rr.ra, out.d REPLACEWITH RIGHTSIDE:rr.rv, "
      "out.e REPLACEWITH LEFTSIDE:lr.lk\n"
      "/OUTFILE o STREAM LF \",\" OVERWRITE\n/REFORMAT LAYOUT out";
  const std::string enclosed =
      "/DELIMITEDRECORDLAYOUT rec { a, c, d }\n/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec "
      "MODIFICATION out.a REPLACEWITH LEFTSIDE:lr.la, out.c REPLACEWITH RIGHTSIDE:rr.ra, "
      "out.d REPLACEWITH RIGHTSIDE:rr.rv\n/OUTFILE o STREAM LF \",\" OVERWRITE\n"
      "/REFORMAT LAYOUT out ENCLOSEDBY '\"'";
  const std::string packed =
      "/RECORDLAYOUT rec { a 4, b 1 BITS, c 1 BITS, d 6 }\n/DYNAMICLAYOUT out POSITIONAL "
      "BASELAYOUT rec MODIFICATION out.a REPLACEWITH LEFTSIDE:lr.la, out.b REPLACEWITH "
      "LEFTSIDE:lb, out.c REPLACEWITH LEFTSIDE:lc, out.d REPLACEWITH RIGHTSIDE:rr.rv\n"
      "/OUTFILE o STREAM LF OVERWRITE\n/REFORMAT LAYOUT out";
  expectTargets(sides, {{{delimited + "\n", "listed", ""},
                         {enclosed + "\n", "enclosed", ""},
                         {packed + "\n", "packed", ""}}});
}

// A delimited join target with HEADER writes the names record first, as a copy's target does:
// the names of its listed fields, or of its layout's fields enclosed as its values are, then
// the records (python3's csv), for the join's own thread and its output leg alike.
TEST_F(JoinSideLayoutFiles, ADelimitedJoinTargetWritesItsNamesRecordFirst) {
  writeFile(dir_ + "/sides.py", kConvertingSides);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 sides.py"), 0);
  const std::string sides =
      "/INFILE l.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n/FIELDS lk 1:, la 2:, lb 3:\n"
      "/JOINKEYS lk\n/INFILE r.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
      "/FIELDS rk 1:, ra 2:\n/JOINKEYS rk\n";
  const std::string target = "/OUTFILE o STREAM LF \",\" OVERWRITE HEADER\n";
  struct Case {
    std::string reformat;
    const char* names;
    const char* oracle;
  };
  const Case cases[] = {
      {"/REFORMAT LEFTSIDE:lb, LEFTSIDE:la, RIGHTSIDE:ra, LEFTSIDE:lk\n", "lb,la,ra,lk\n",
       "minimal"},
      {"/DELIMITEDRECORDLAYOUT rec { a, b, c, d }\n/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec "
       "MODIFICATION out.a REPLACEWITH LEFTSIDE:la, out.b REPLACEWITH LEFTSIDE:lb, "
       "out.c REPLACEWITH RIGHTSIDE:ra, out.d REPLACEWITH LEFTSIDE:lk, out.lb MOVEBEFORE out.la\n"
       "/REFORMAT LAYOUT out ENCLOSEDBY '\"'\n",
       "\"lb\",\"la\",\"ra\",\"lk\"\n", "all"},
      {"/DELIMITEDRECORDLAYOUT tgt { w, x, y, z }\n/REFORMAT LAYOUT tgt MAPPINGS "
       "tgt.w EQ LEFTSIDE:lb, tgt.x EQ LEFTSIDE:la, tgt.y EQ RIGHTSIDE:ra, tgt.z EQ LEFTSIDE:lk\n",
       "w,x,y,z\n", "minimal"},
  };
  // The listed fields, which the output leg writes, by a run of their own (a target of a layout
  // keeps the leg from every target of its run); the layouts' targets together.
  expectTargets(sides, {{{target + cases[0].reformat, cases[0].oracle, cases[0].names}},
                        {{target + cases[1].reformat, cases[1].oracle, cases[1].names},
                         {target + cases[2].reformat, cases[2].oracle, cases[2].names}}});
}

// python3's check of XML targets over the kConvertingSides files: `check.py form join doc...`
// reads each document with xml.etree and compares each record's elements with the join of the
// sides, in key order (its status has bit i set when document i differs): form "fixed" the
// positional sides' lv, rv and ln (a missing side's texts are its fields' fill, its number ln
// nil), "varying" the csv sides' la, ra, lk, rk and the left key as a number ln (a missing
// side's texts empty, its number nil), "mixed" the left side's bit lf (the fourth of lv's first
// byte; zero without the side) and lv beside the right csv side's ra. A nil element
// (xsi:nil="true") reads as None.
constexpr const char* kXmlCheck = R"(
import csv, sys
import xml.etree.ElementTree as E
form, join = sys.argv[1], sys.argv[2]
if form == 'fixed':
    left = {l[:6]: (l[6:10], l[10:15]) for l in open('n.txt').read().splitlines()}
    right = {l[:6]: (l[6:12],) for l in open('m.txt').read().splitlines()}
    names = ['lv', 'rv', 'ln']
    row = lambda k: [left[k][0] if k in left else ' ' * 4, right[k][0] if k in right else ' ' * 6,
                     left[k][1] if k in left else None]
elif form == 'mixed':
    left = {l[:6]: l[6:10] for l in open('n.txt').read().splitlines()}
    right = {r[0]: r for r in csv.reader(open('r.csv', newline=''))}
    names = ['lf', 'lv', 'ra']
    bit = lambda v: 'true' if ord(v[0]) & 0x10 else 'false'
    row = lambda k: [bit(left[k]) if k in left else 'false', left.get(k, ' ' * 4),
                     right[k][1] if k in right else '']
else:
    left = {r[0]: r for r in csv.reader(open('l.csv', newline=''))}
    right = {r[0]: r for r in csv.reader(open('r.csv', newline=''))}
    names = ['la', 'ra', 'lk', 'rk', 'ln']
    row = lambda k: [left[k][1] if k in left else '', right[k][1] if k in right else '',
                     k if k in left else '', k if k in right else '', k if k in left else None]
keys = {'inner': set(left) & set(right), 'both': set(left) | set(right),
        'right': set(right) - set(left)}[join]
want = [row(k) for k in sorted(keys)]
nil = '{http://www.w3.org/2001/XMLSchema-instance}nil'
text = lambda e: None if e.get(nil) == 'true' else e.text or ''
failed = 0
for i, document in enumerate(sys.argv[3:]):
    got = [[text(r.find(n)) for n in names] for r in E.parse(document).getroot()]
    if got != want:
        print(document, len(got), len(want), [(g, w) for g, w in zip(got, want) if g != w][:3])
        failed |= 1 << i
sys.exit(failed)
)";

// An XML layout of the sides' fields writes each joined record's values as a plain record's XML
// layout does, each read within its side's part of the record: fixed values from positional
// sides, values of varying length (built by the layout's record descriptor) from csv sides, and
// a side's bit and positional field beside the other side's csv values; for the join's own
// thread and its output leg alike (the run stopped as not built). Each document validates
// against the schema written beside it: a missing side's number is nil (its fill of blanks,
// which no xsd:decimal takes, was written in the fixed form, its empty text in the varying).
TEST_F(JoinSideLayoutFiles, AnXmlLayoutWritesTheSidesFieldsOfEachJoinedRecord) {
  writeFile(dir_ + "/sides.py", kConvertingSides);
  writeFile(dir_ + "/check.py", kXmlCheck);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 sides.py"), 0);
  const std::string target = "/OUTFILE o.xml XML ENCODING UTF-8 OVERWRITE\n/REFORMAT LAYOUT D\n";
  const std::string fixed =
      "/INFILE n.txt STREAM LF\n/FIELDS lk 1 CHARACTER 6, lv 7 CHARACTER 4, ln 11 EN 5\n"
      "/JOINKEYS lk\n/INFILE m.txt STREAM LF\n/FIELDS rk 1 CHARACTER 6, rv 7 CHARACTER 6\n"
      "/JOINKEYS rk\n";
  const std::string fixedLayout =
      "/RECORDLAYOUT rec { R { a 4, b 6, c 5 } }\n/DYNAMICLAYOUT D XML EXPORT SCHEMA "
      "BASELAYOUT rec "
      "MODIFICATION D.R.a REPLACEWITH LEFTSIDE:lv, D.R.b REPLACEWITH RIGHTSIDE:rv, "
      "D.R.c REPLACEWITH LEFTSIDE:ln\n";
  const std::string varying =
      "/INFILE l.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
      "/FIELDS lk 1:, la 2:, lb 3:, ln 1: EN\n"
      "/JOINKEYS lk\n/INFILE r.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
      "/FIELDS rk 1:, ra 2:\n/JOINKEYS rk\n";
  const std::string varyingLayout =
      "/DELIMITEDRECORDLAYOUT rec { R { a, b, c, d, e } }\n/DYNAMICLAYOUT D XML EXPORT SCHEMA "
      "BASELAYOUT rec MODIFICATION D.R.a REPLACEWITH LEFTSIDE:la, D.R.b REPLACEWITH RIGHTSIDE:ra, "
      "D.R.c REPLACEWITH LEFTSIDE:lk, D.R.d REPLACEWITH RIGHTSIDE:rk, "
      "D.R.e REPLACEWITH LEFTSIDE:ln\n";
  // A bit and a positional field of the left side beside the right side's csv values.
  const std::string mixed =
      "/INFILE n.txt STREAM LF\n/FIELDS lk 1 CHARACTER 6, lv 7 CHARACTER 4, lf 7 b4 1 BITS\n"
      "/JOINKEYS lk\n/INFILE r.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
      "/FIELDS rk 1:, ra 2:\n/JOINKEYS rk\n";
  const std::string mixedLayout =
      "/DELIMITEDRECORDLAYOUT rec { R { a, b, c } }\n/DYNAMICLAYOUT D XML EXPORT SCHEMA "
      "BASELAYOUT rec "
      "MODIFICATION D.R.a REPLACEWITH LEFTSIDE:lf, D.R.b REPLACEWITH LEFTSIDE:lv, "
      "D.R.c REPLACEWITH RIGHTSIDE:ra\n";
  for (const auto& [join, suffix] : kJoins) {
    for (const auto& [task, form] : {std::pair{fixed + join + fixedLayout, "fixed"},
                                     std::pair{varying + join + varyingLayout, "varying"},
                                     std::pair{mixed + join + mixedLayout, "mixed"}}) {
      // Each road's document and schema kept as o<i>.xml and o<i>.xml.xsd, then all checked
      // by one python3 (bit i of its status for document i).
      std::string documents;
      for (size_t i = 0; i < std::size(kJoinRoads); ++i) {
        const char* setting = kJoinRoads[i];
        SCOPED_TRACE(std::string(join) + setting + "\n" + task);
        std::string log;
        const std::string document = "o" + std::to_string(i) + ".xml";
        shell("cd '" + dir_ + "' && rm -f o.xml o.xml.xsd " + document + " " + document + ".xsd");
        ASSERT_EQ(run(task + target, &log, setting), 0) << log;
        ASSERT_EQ(shell("cd '" + dir_ + "' && mv o.xml " + document + " && mv o.xml.xsd " +
                        document + ".xsd"),
                  0);
        EXPECT_EQ(shell("cd '" + dir_ + "' && xmllint --noout --schema " + document + ".xsd " +
                        document),
                  0);
        documents += " " + document;
      }
      const int failed = shell("cd '" + dir_ + "' && python3 check.py " + form + " " + suffix +
                               documents);
      for (size_t i = 0; i < std::size(kJoinRoads); ++i) {
        EXPECT_EQ((failed >> i) & 1, 0) << join << kJoinRoads[i] << "\n" << task;
      }
    }
  }
}

// A side's value that fails to convert is reported as a plain record's is, with its bytes, its
// place in the joined record and the record; the record is written with the value's zero and the
// run goes on to its end with a warning's exit.
TEST_F(JoinSideLayoutFiles, ASidesValueThatFailsToConvertIsReportedAndTheRunGoesOn) {
  writeFile(dir_ + "/n.txt", "100001abcd   42\n100002efgh  x17\n100004wxyz    7\n");
  writeFile(dir_ + "/m.txt", "100001ABCDEF\n100004MNOPQR\n");
  std::string log;
  ASSERT_EQ(run("/INFILE n.txt STREAM LF\n/FIELDS lk 1 CHARACTER 6, lv 7 CHARACTER 4, "
                "ln 11 EN 5\n/JOINKEYS lk\n/INFILE m.txt STREAM LF\n/FIELDS rk 1 CHARACTER 6, "
                "rv 7 CHARACTER 6\n/JOINKEYS rk\n/JOIN UNPAIRED LEFTSIDE\n"
                "/RECORDLAYOUT tgt { x 4, e 8 EN }\n/OUTFILE o STREAM LF\n"
                "/REFORMAT LAYOUT tgt MAPPINGS tgt.x EQ LEFTSIDE:lv, tgt.e EQ LEFTSIDE:ln\n",
                &log),
            1)
      << log;
  // The left record starts at byte 7 of the joined record, behind its 6-byte header.
  EXPECT_NE(log.find("(CVROP) unable to interpret X'2020783137' as edited numeric at "
                     "position 17"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("100002efgh  x17"), std::string::npos) << log;
  EXPECT_EQ(readFile(dir_ + "/o"), "abcd      42\nefgh00000000\nwxyz       7\n");
}

// A layout field that reads no record (an unmapped target's null) needs no side and is written
// as in a plain record's layout; a field read from the records without its side stops the run.
TEST_F(JoinSideLayoutFiles, OnlyFieldsReadFromTheRecordsNeedTheirSide) {
  struct Case {
    const char* mappings;
    int exit;
    const char* text;  // in the log, or the target
  };
  const Case cases[] = {
      {"tgt.x EQ LEFTSIDE:lv, tgt.y EQ RIGHTSIDE:rv", 0, nullptr},
      // Every source holds a field of the task's own layout: its name needs its side.
      {"tgt.x EQ lv, tgt.y EQ RIGHTSIDE:rv", 2,
       "(IQNAM) field reference \"lv\" is ambiguous; further qualification is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mappings);
    std::string log;
    shell("rm -f '" + dir_ + "/o'");
    ASSERT_EQ(run(task("", "/RECORDLAYOUT tgt { x 4, y 6, z 3 NULLIFEMPTY }\n",
                       std::string("LAYOUT tgt MAPPINGS ") + c.mappings),
                  &log),
              c.exit)
        << log;
    if (c.text != nullptr) {
      EXPECT_NE(log.find(c.text), std::string::npos) << log;
      continue;
    }
    EXPECT_NE(log.find("(RMAPNULL)"), std::string::npos) << log;
    // The inner join's records, each with z's three blanks.
    std::string want;
    const std::string inner = readFile(dir_ + "/inner.want");
    for (size_t at = 0, end; (end = inner.find('\n', at)) != std::string::npos; at = end + 1) {
      want += inner.substr(at, end - at) + "   \n";
    }
    EXPECT_EQ(readFile(dir_ + "/o"), want);
  }
}

}  // namespace TALVANE_UNITY_ID
