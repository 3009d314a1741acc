// Dynamic layouts end to end through the command program: a target's /REFORMAT LAYOUT writes
// its records in the layout a /DYNAMICLAYOUT derives from a record layout, checked against
// python3's slices of the same generated lines; the modifications and their faults; and the
// description file EXPORT writes next to the target, in TLVDataDirectory or in the working
// directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class DynamicLayoutFiles : public TalvaneDirectoryTest {
 protected:
  // Lines of 100 random letters and digits, made by python3 (which also gives the oracle).
  void generate(int count) {
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(7)\n"
                    "a='abcdefghijklmnopqrstuvwxyz0123456789'\n"
                    "with open('in.txt','w') as f:\n"
                    "  for i in range(" + std::to_string(count) + "):\n"
                    "    f.write(''.join(random.choice(a) for _ in range(100))+'\\\\n')\""),
              0);
  }
  // python3's output of the expression of each input line x (a text of x's slices).
  std::string oracle(const std::string& expression) {
    EXPECT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import sys\n"
                    "for x in open('in.txt').read().split('\\\\n')[:-1]:\n"
                    "  sys.stdout.write(" + expression + "+'\\\\n')\" > oracle.out"),
              0);
    return readFile(dir_ + "/oracle.out");
  }
  static std::string task(const std::string& layouts, const std::string& target = "o",
                          const std::string& reformat = "/REFORMAT LAYOUT out") {
    return "/INFILE in.txt STREAM LF\n" + layouts + "\n/COPY\n/OUTFILE " + target +
           " STREAM LF\n" + reformat + "\n";
  }
};

constexpr const char* kRecord = "/RECORDLAYOUT rec { a 8, b 10, c 6, d 4 }\n";

TEST_F(DynamicLayoutFiles, APositionalLayoutWritesTheSlicesOfEveryLineAndDescribesItself) {
  generate(100000);
  std::string log;
  ASSERT_EQ(run(task(std::string(kRecord) +
                     "/DYNAMICLAYOUT out POSITIONAL EXPORT BASELAYOUT rec MODIFICATION out.b "
                     "DELETE, out.d MOVEBEFORE out.a"),
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/o") == oracle("x[24:28]+x[0:8]+x[18:24]"));
  // The description is a record layout of the fields as written, in their order.
  const std::string description = readFile(dir_ + "/out.txt");
  const size_t d = description.find("d CHARACTER 4");
  const size_t a = description.find("a CHARACTER 8");
  const size_t c = description.find("c CHARACTER 6");
  ASSERT_NE(description.find("/RECORDLAYOUT"), std::string::npos) << description;
  ASSERT_NE(d, std::string::npos) << description;
  EXPECT_LT(d, a);
  EXPECT_LT(a, c);
  EXPECT_EQ(description.find(" b "), std::string::npos) << description;
}

TEST_F(DynamicLayoutFiles, TheDescriptionGoesNextToTheTargetElseToTheDataDirectory) {
  generate(3);
  ASSERT_EQ(shell("mkdir -p '" + dir_ + "/sub' '" + dir_ + "/data'"), 0);
  const std::string layouts =
      std::string(kRecord) + "/DYNAMICLAYOUT out POSITIONAL EXPORT BASELAYOUT rec";
  struct Case {
    const char* target;
    std::string environment;
    const char* description;
  };
  const Case cases[] = {
      {"sub/o", "TLVDataDirectory='" + dir_ + "/data'", "sub/out.txt"},
      {"o", "TLVDataDirectory='" + dir_ + "/data'", "data/out.txt"},
      {"o", "TLVDataDirectory=", "out.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    shell("cd '" + dir_ + "' && rm -f o sub/o out.txt sub/out.txt data/out.txt");
    std::string log;
    ASSERT_EQ(run(task(layouts, c.target), &log, c.environment), 0) << log;
    EXPECT_TRUE(exists(dir_ + "/" + c.description)) << log;
    int made = 0;
    for (const char* place : {"out.txt", "sub/out.txt", "data/out.txt"}) {
      made += exists(dir_ + "/" + place) ? 1 : 0;
    }
    EXPECT_EQ(made, 1);
  }
}

TEST_F(DynamicLayoutFiles, TargetsNamingOneDescriptionFileShareItAndItsFaultIsReportedOnce) {
  generate(50);
  ASSERT_EQ(shell("mkdir -p '" + dir_ + "/sub'"), 0);
  const std::string layouts =
      std::string(kRecord) + "/DYNAMICLAYOUT out POSITIONAL EXPORT BASELAYOUT rec MODIFICATION "
      "out.b DELETE";
  const std::string second = "/OUTFILE sub/p STREAM LF\n/REFORMAT LAYOUT out\n";
  std::string log;
  ASSERT_EQ(run(task(layouts, "sub/o") + second, &log), 0) << log;
  const std::string want = oracle("x[0:8]+x[18:28]");
  EXPECT_TRUE(readFile(dir_ + "/sub/o") == want);
  EXPECT_TRUE(readFile(dir_ + "/sub/p") == want);
  const std::string description = readFile(dir_ + "/sub/out.txt");
  EXPECT_EQ(description.find("/RECORDLAYOUT"), description.rfind("/RECORDLAYOUT")) << description;
  ASSERT_NE(description.find("c CHARACTER 6"), std::string::npos) << description;

  // A folder that does not exist: the description cannot be exported, said once for the file.
  EXPECT_NE(run(task(layouts, "none/o") + "/OUTFILE none/p STREAM LF\n/REFORMAT LAYOUT out\n",
                &log),
            0);
  auto count = [&log](const std::string& what) {
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("(UNEXPRLF)"), 1) << log;
  EXPECT_EQ(count("(ISRFL)"), 1) << log;
}

TEST_F(DynamicLayoutFiles, ModificationsChangeTheFieldsAndTheirGroups) {
  generate(50);
  const std::string record =
      "/RECORDLAYOUT rec { a 2, g { h 3 }, k { m 2, n 2 }, z 1 }\n/FIELDS extra 1 CHARACTER 3\n";
  struct Case {
    const char* modifications;
    const char* expression;  // x[0:2] a, x[2:5] h, x[5:7] m, x[7:9] n, x[9:10] z
  };
  const Case cases[] = {
      // The only member of g goes with g; one of k's two leaves k with n.
      {"out.g.h DELETE, out.k.m DELETE", "x[0:2]+x[7:9]+x[9:10]"},
      // After a group: after its last member, at the group's level.
      {"extra INCLUDEAFTER out.k", "x[0:9]+x[0:3]+x[9:10]"},
      {"extra INCLUDEBEFORE out.k.n", "x[0:7]+x[0:3]+x[7:10]"},
      {"out.a REPLACEWITH extra, out.z MOVEAFTER out.g", "x[0:3]+x[2:5]+x[9:10]+x[5:9]"},
      {"out.k MOVEBEFORE out.a", "x[5:9]+x[0:5]+x[9:10]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifications);
    shell("rm -f '" + dir_ + "/o'");
    std::string log;
    ASSERT_EQ(run(task(record + "/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec MODIFICATION " +
                       c.modifications),
                  &log),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/o"), oracle(c.expression));
  }
}

// Arrays of a base layout are written occurrence by occurrence, each member at its own place,
// and described folded back to one field or group with its repeat count.
TEST_F(DynamicLayoutFiles, RepeatedFieldsAreWrittenMemberByMember) {
  generate(2000);
  const std::string record = "/RECORDLAYOUT rec { a 2 REPEAT 3, g { h 3, k 1 } REPEAT 2, z 4 }\n";
  struct Case {
    const char* modifications;
    const char* expression;  // x[0:6] a, x[6:14] g (h x[6:9], k x[9:10], ...), x[14:18] z
  };
  const Case cases[] = {
      {"", "x[0:18]"},
      {" MODIFICATION out.z MOVEBEFORE out.a", "x[14:18]+x[0:14]"},
      {" MODIFICATION out.g DELETE", "x[0:6]+x[14:18]"},
      {" MODIFICATION out.a MOVEAFTER out.z", "x[6:18]+x[0:6]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifications);
    shell("rm -f '" + dir_ + "/o' '" + dir_ + "/out.txt'");
    std::string log;
    ASSERT_EQ(run(task(record + "/DYNAMICLAYOUT out POSITIONAL EXPORT BASELAYOUT rec" +
                       c.modifications),
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/o") == oracle(c.expression)) << c.expression;
  }
  // The description of the whole layout reads back: a copy through it gives the same bytes.
  shell("rm -f '" + dir_ + "/o'");
  std::string log;
  ASSERT_EQ(run(task(record + "/DYNAMICLAYOUT out POSITIONAL EXPORT BASELAYOUT rec"), &log), 0)
      << log;
  const std::string description = readFile(dir_ + "/out.txt");
  EXPECT_NE(description.find("a CHARACTER 2 REPEAT 3"), std::string::npos) << description;
  EXPECT_NE(description.find("} REPEAT 2"), std::string::npos) << description;
  EXPECT_EQ(description.find("["), std::string::npos) << description;
  // Read back (without its byte-order mark), it places z after both arrays.
  ASSERT_EQ(description.compare(0, 3, "\xEF\xBB\xBF"), 0);
  ASSERT_EQ(run("/INFILE o STREAM LF\n" + description.substr(3) +
                    "/COPY\n/OUTFILE p STREAM LF\n/REFORMAT out.z, out.a\n",
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/p") == oracle("x[14:18]+x[0:6]"));
}

TEST_F(DynamicLayoutFiles, RepeatedDelimitedFieldsAreWrittenMemberByMember) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(3)\n"
                  "with open('in.csv','w') as f, open('want','w') as w:\n"
                  "  for i in range(3000):\n"
                  "    r=[str(random.randint(0,10**random.randint(0,6))) for _ in range(6)]\n"
                  "    f.write(','.join(r)+'\\n')\n"
                  "    w.write(','.join([r[5]]+r[0:5])+'\\n')\""),
            0);
  std::string log;
  ASSERT_EQ(run("/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
                "/DELIMITEDRECORDLAYOUT rec { x, p { q, w } REPEAT 2, y }\n"
                "/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec MODIFICATION out.y MOVEBEFORE out.x\n"
                "/COPY\n/OUTFILE o STREAM LF ','\n/REFORMAT LAYOUT out\n",
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/o") == readFile(dir_ + "/want"));
}

// A whole array named as one value (a VALUE of the layout, an item of a reformat) is written
// member by member: each member of a delimited array as a field of the target, enclosed on its
// own; a copybook array whose occurrences have padding between them without the padding. Both
// as the description gives them: the element repeated.
TEST_F(DynamicLayoutFiles, WholeArraysAreWrittenMemberByMember) {
  // Rows x, a[1..3], p[1..2] { q, w }, y; lines of a copybook record: G[1..3] of 7 bytes each
  // followed by 1 byte of padding (N aligned on 4 bytes), then Z.
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(5)\n"
                  "L='abcdefghijklmnopqrstuvwxyz0123456789'\n"
                  "w=lambda k: ''.join(random.choice(L) for _ in range(k))\n"
                  "rows=[[w(random.randint(0,4)) for _ in range(9)] for _ in range(3000)]\n"
                  "lines=[w(26) for _ in range(3000)]\n"
                  "out=lambda n, t: open(n,'w').write(''.join(x+'\\\\n' for x in t))\n"
                  "out('in.csv', [','.join(r) for r in rows])\n"
                  "out('value.want', [','.join([r[8]]+r[1:8]) for r in rows])\n"
                  "out('items.want', [','.join(r[4:8]+[r[0]]+r[1:4]) for r in rows])\n"
                  "q=lambda v: ';'.join(chr(34)+x+chr(34) for x in v)\n"
                  "out('enclosed.want', [q([r[8]]+r[1:4]+[r[4]+','+r[5], r[6]+','+r[7]])"
                  " for r in rows])\n"
                  "out('in.txt', lines)\n"
                  "g=lambda x: x[0:7]+x[8:15]+x[16:23]\n"
                  "out('cvalue.want', [g(x)+x[24:26] for x in lines])\n"
                  "out('citems.want', [x[24:26]+g(x) for x in lines])\n\""),
            0);
  writeFile(dir_ + "/rec.cpy",
            "       01 R.\n           05 G OCCURS 3.\n              10 N PIC S9(9) COMP SYNC.\n"
            "              10 C PIC X(3).\n           05 Z PIC X(2).\n");
  const std::string csv =
      "/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
      "/DELIMITEDRECORDLAYOUT rec { x, a REPEAT 3, p { q, w } REPEAT 2, y }\n";
  // The dialect that aligns SYNC items.
  const std::string copybook = "/INFILE in.txt STREAM LF\n/DATADICTIONARY rec.cpy VSCOBOL\n";
  struct Case {
    std::string definitions;
    const char* target;
    const char* want;
    const char* described;  // a line of the layout's description, or null
  };
  const Case cases[] = {
      {csv + "/DYNAMICLAYOUT out DELIMITED EXPORT VALUE rec.y ALIAS yy, rec.a ALIAS aa, "
             "rec.p ALIAS pp",
       "o STREAM LF ','\n/REFORMAT LAYOUT out", "value.want", "aa CHARACTER REPEAT 3,"},
      // Enclosed, each member is a field of its own; a group's member is the span of its
      // fields, as the group itself would be written.
      {csv + "/DYNAMICLAYOUT out DELIMITED VALUE rec.y ALIAS yy, rec.a ALIAS aa, rec.p ALIAS pp",
       "o STREAM LF ';'\n/REFORMAT LAYOUT out ENCLOSEDBY '\"'", "enclosed.want", nullptr},
      {csv, "o STREAM LF ','\n/REFORMAT rec.p, rec.x, rec.a", "items.want", nullptr},
      {copybook + "/DYNAMICLAYOUT out POSITIONAL EXPORT VALUE G ALIAS g, Z ALIAS z",
       "o STREAM LF\n/REFORMAT LAYOUT out", "cvalue.want", "g CHARACTER 7 REPEAT 3,"},
      {copybook + "/DYNAMICLAYOUT out POSITIONAL EXPORT BASELAYOUT R",
       "o STREAM LF\n/REFORMAT LAYOUT out", "cvalue.want", "} REPEAT 3,"},
      {copybook, "o STREAM LF\n/REFORMAT Z, G", "citems.want", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definitions + c.target);
    shell("rm -f '" + dir_ + "/o' '" + dir_ + "/out.txt'");
    std::string log;
    ASSERT_EQ(run(c.definitions + "\n/COPY\n/OUTFILE " + c.target + "\n", &log), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/o") == readFile(dir_ + "/" + c.want)) << log;
    if (c.described != nullptr) {
      const std::string description = readFile(dir_ + "/out.txt");
      EXPECT_NE(description.find(c.described), std::string::npos) << description;
    }
  }
}

// What each field is written as, against python3: a positional layout gives a character field
// of open length 256 bytes in the middle and leaves it open at the end (a delimited field, or a
// positional one without a length, which runs to the end of its record); a composite whose only
// bit field takes an indicator byte (NULLBYTEPREFIX) is closed by a filler of zero bits before
// the next composite's bits, which otherwise share its byte; a delimited layout writes a packed
// decimal as edited numeric text of its scaled length.
constexpr const char* kOutputFieldsGenerator = R"(import random
random.seed(115)
words = [''.join(random.choice('abcdefgh') for _ in range(random.randint(1, 9)))
         for _ in range(2000)]
rows = [(words[i], words[-1 - i]) for i in range(1000)]
open('v.csv', 'w').write(''.join(a + ',' + b + '\n' for a, b in rows))
open('v.want', 'w').write(''.join(a.ljust(256) + b + '\n' for a, b in rows))
bits = [b for b in range(256) if b != 10]
open('bits.bin', 'wb').write(b''.join(bytes([b, 10]) for b in bits))
open('bits.want', 'wb').write(b''.join(bytes([b, 10]) for b in bits))
open('filler.want', 'wb').write(b''.join(bytes([b & 0xE0, (b << 3) & 0xF8, 10]) for b in bits))
def packed(v):
    digits = '%05d' % abs(v)
    nibbles = [int(d) for d in digits] + [0xD if v < 0 else 0xC]
    return bytes(nibbles[i] * 16 + nibbles[i + 1] for i in range(0, 6, 2))
values = [v for v in (random.randint(-99999, 99999) for _ in range(3000)) if 10 not in packed(v)]
open('pd.bin', 'wb').write(b''.join(b'ab' + packed(v) + b'\n' for v in values))
open('pd.want', 'w').write(''.join('ab;' + str(v).rjust(6) + '\n' for v in values))
lines = [''.join(random.choice('abcdefgh') for _ in range(random.randint(0, 300)))
         for _ in range(3000)]
open('open.txt', 'w').write(''.join(x + '\n' for x in lines))
open('last.want', 'w').write(''.join(x[0:8].ljust(8) + x[12:] + '\n' for x in lines))
open('middle.want', 'w').write(''.join(x[12:268].ljust(256) + x[0:8].ljust(8) + '\n'
                                       for x in lines))
)";

TEST_F(DynamicLayoutFiles, EachFieldIsWrittenInTheFormItsLayoutGivesIt) {
  writeFile(dir_ + "/gen.py", kOutputFieldsGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string bits =
      "/INFILE bits.bin STREAM LF\n"
      "/RECORDLAYOUT rec { g1 { p 3 BITS }, g2 { x 2 BITS, y 3 BITS } }\n"
      "/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec";
  const std::string open =
      "/INFILE open.txt STREAM LF\n/RECORDLAYOUT rec { a 8, b 4, c CHARACTER }\n"
      "/DYNAMICLAYOUT out POSITIONAL EXPORT BASELAYOUT rec ";
  struct Case {
    std::string definitions;
    const char* target;
    const char* want;
    std::vector<std::string> described;  // lines of the description, in order
  };
  const Case cases[] = {
      {"/INFILE v.csv STREAM LF FIELDSEPARATOR ','\n/DELIMITEDRECORDLAYOUT rec { a, b }\n"
       "/DYNAMICLAYOUT out POSITIONAL EXPORT BASELAYOUT rec",
       "o STREAM LF", "v.want", {"a CHARACTER 256,", "b CHARACTER\n"}},
      {bits, "o STREAM LF", "bits.want", {}},
      {bits + " MODIFICATION out.g1.p REPLACEWITH rec.g1.p NULLBYTEPREFIX", "o STREAM LF",
       "filler.want", {}},
      {"/INFILE pd.bin STREAM LF\n/RECORDLAYOUT rec { a 2, n 3 PD }\n"
       "/DYNAMICLAYOUT out DELIMITED EXPORT BASELAYOUT rec",
       "o STREAM LF ';'", "pd.want", {"a CHARACTER,", "n EN\n"}},
      // A positional field without a length runs to the end of its record.
      {open + "MODIFICATION out.b DELETE", "o STREAM LF", "last.want",
       {"a CHARACTER 8,", "c CHARACTER\n"}},
      {open + "MODIFICATION out.b DELETE, out.c MOVEBEFORE out.a", "o STREAM LF",
       "middle.want", {"c CHARACTER 256,", "a CHARACTER 8\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definitions);
    shell("rm -f '" + dir_ + "/o' '" + dir_ + "/out.txt'");
    std::string log;
    ASSERT_EQ(run(c.definitions + "\n/COPY\n/OUTFILE " + c.target + "\n/REFORMAT LAYOUT out\n",
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/o") == readFile(dir_ + "/" + c.want)) << log;
    const std::string description = c.described.empty() ? "" : readFile(dir_ + "/out.txt");
    size_t at = 0;
    for (const std::string& line : c.described) {
      at = description.find("    " + line, at);
      EXPECT_NE(at, std::string::npos) << line << " in\n" << description;
    }
  }
}

// Rows of four fields as python3's csv module writes them (quoted only where needed), some
// holding commas, quotes or both, and the oracles: the rows without f2 written again quoted
// where needed and quoted throughout.
constexpr const char* kCsvGenerator = R"(import csv, random
random.seed(51)
pieces = ['ab', 'c,d', 'e"f', '"', ',', 'gh i', '', '9']
rows = [[''.join(random.choice(pieces) for _ in range(random.randint(1, 3)))
         for _ in range(4)] for _ in range(20000)]
with open('in.csv', 'w', newline='') as f:
    csv.writer(f, lineterminator='\n').writerows(rows)
for name, quoting in (('minimal.out', csv.QUOTE_MINIMAL), ('all.out', csv.QUOTE_ALL)):
    with open(name, 'w', newline='') as f:
        w = csv.writer(f, quoting=quoting, lineterminator='\n')
        w.writerow(['f1', 'f3', 'f4'])
        for row in csv.reader(open('in.csv', newline='')):
            w.writerow([row[0], row[2], row[3]])
)";

TEST_F(DynamicLayoutFiles, ADelimitedLayoutWritesTheFieldsAsPythonsCsvWriter) {
  writeFile(dir_ + "/gen.py", kCsvGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string layouts =
      "/DELIMITEDRECORDLAYOUT rec { f1, f2, f3, f4 }\n"
      "/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec MODIFICATION out.f2 DELETE";
  struct Case {
    const char* reformat;
    const char* target;
    const char* oracle;
    bool header;  // the oracle's first line is the names' record
  };
  const Case cases[] = {
      // Enclosed: every value quoted, its quotes doubled, a quoted source value taken unquoted.
      {"/REFORMAT LAYOUT out ENCLOSEDBY '\"'", "o STREAM LF \",\"", "all.out", false},
      {"/REFORMAT LAYOUT out ENCLOSEDBY '\"'", "o STREAM LF \",\" HEADER", "all.out", true},
      {"/REFORMAT LAYOUT out", "o STREAM LF \",\" HEADER", "minimal.out", true},
      // Not enclosed: each value as it stands in its record.
      {"/REFORMAT LAYOUT out", "o STREAM LF \",\"", "minimal.out", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reformat) + " / " + c.target);
    shell("rm -f '" + dir_ + "/o'");
    std::string log;
    ASSERT_EQ(run("/INFILE in.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n" + layouts +
                      "\n/COPY\n/OUTFILE " + c.target + "\n" + c.reformat + "\n",
                  &log),
              0)
        << log;
    std::string want = readFile(dir_ + "/" + c.oracle);
    if (!c.header) want.erase(0, want.find('\n') + 1);
    EXPECT_TRUE(readFile(dir_ + "/o") == want) << "the target differs from python3's csv writer";
  }
}

// A target in an encoding of its own writes every field in it, also a field of another encoding
// of its own (warned once): the target is iconv's conversion of the lines.
TEST_F(DynamicLayoutFiles, ATargetEncodingOverridesTheFieldsEncodings) {
  generate(500);
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/RECORDLAYOUT rec { a CHARACTER 20 ENCODING UTF-8, "
                "b 80 }\n/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec\n/COPY\n"
                "/OUTFILE o STREAM LF ENCODING UTF-16LE\n/REFORMAT LAYOUT out\n",
                &log),
            0)
      << log;
  const std::string warning = "(TEOFE) the character encoding \"UTF-16LE\" for the target will "
                              "override all field encodings in the target layout";
  const size_t at = log.find(warning);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("(TEOFE)", at + 1), std::string::npos) << log;
  ASSERT_EQ(shell("cd '" + dir_ + "' && iconv -f UTF-8 -t UTF-16LE in.txt > iconv.out"), 0);
  EXPECT_TRUE(readFile(dir_ + "/o") == readFile(dir_ + "/iconv.out"));
}

TEST_F(DynamicLayoutFiles, FaultsOfTheLayoutAndItsModificationsStopTheTaskBeforeTheRun) {
  generate(3);
  struct Case {
    std::string layouts;
    std::string reformat;
    std::string target;
    std::vector<std::string> messages;  // in the order of the log
  };
  const std::string base = "/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec";
  const Case cases[] = {
      {kRecord + base + " MODIFICATION out.zz DELETE", "", "o",
       {"(MDDLFLNF) unable to remove field \"out.zz\" from dynamic layout \"out\"",
        "(FLND) the referenced field \"out.zz\" is not defined"}},
      {kRecord + base + " MODIFICATION out.zz MOVEAFTER out.a", "", "o",
       {"(MDMBFLNF) unable to move field \"out.zz\"", "(FLND)"}},
      {kRecord + base + " MODIFICATION out.d MOVEBEFORE out.zz", "", "o",
       {"(MDMAFLNF) unable to move a field next to the field \"out.zz\"", "(FLND)"}},
      {kRecord + base + " MODIFICATION d DELETE", "", "o",
       {"(MDDLFLNF)", "(QUALIEXP) fully qualified name is required"}},
      {kRecord + base + " MODIFICATION out.a DELETE, out.b DELETE, out.c DELETE, out.d DELETE",
       "", "o", {"(DNLYEMTY) dynamic layout \"out\" has no fields"}},
      {std::string(kRecord) + "/DELIMITEDRECORDLAYOUT drec { f1, f2 }\n"
       "/DYNAMICLAYOUT out BASELAYOUT rec, drec",
       "", "o", {"(LYTYNTSP) layout type not specified for the dynamic layout \"out\""}},
      {kRecord + base, "/REFORMAT LAYOUT nosuch", "o",
       {"(LYINRFND) dynamic layout \"nosuch\" used in reformat not defined"}},
      {kRecord + base + "\n" + base, "", "o", {"(DUPNM) field \"out\" has been defined more"}},
      {kRecord + base, "/REFORMAT LAYOUT out ENCLOSEDBY '\"'", "o",
       {"(ENCLNTVL) enclosing characters cannot be specified for dynamic layout \"out\""}},
      {kRecord + base + " NOFIELDENCODINGS", "", "o STREAM LF ENCODING EBCDIC",
       {"(ERWOWNFE) a target encoding is required"}},
      {"/RECORDLAYOUT rec { a 2 REPEAT 3, b 1 }\n/DYNAMICLAYOUT out XML BASELAYOUT rec", "", "o",
       {"(XMLARRNA) the array field \"a\" cannot be included in the target XML layout \"out\""}},
      {kRecord + base, "", "o STREAM LF\n/REPORT 10 LINES",
       {"(DYNLYINV) a dynamic layout is not supported for a report"}},
      // The layout is bound all the same: its own faults are reported after it.
      {kRecord + base + " MODIFICATION out.zz DELETE", "", "o STREAM LF\n/REPORT 10 LINES",
       {"(DYNLYINV) a dynamic layout is not supported for a report",
        "(MDDLFLNF) unable to remove field \"out.zz\" from dynamic layout \"out\""}},
      {std::string(kRecord) +
           "/DYNAMICLAYOUT out XML BASELAYOUT rec\n/CONDITION c1 a EQ \"x\"\n"
           "/CONDITION c2 a NE \"x\"",
       "", "o.xml OVERWRITE XML\n/INCLUDE c1\n/REFORMAT LAYOUT out\n/INCLUDE c2",
       {"(XMLMRFMT) cannot have multiple reformats for XML target \"o.xml\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages.front());
    shell("rm -f '" + dir_ + "/o'");
    std::string log;
    std::string text = "/INFILE in.txt STREAM LF\n" + c.layouts + "\n/COPY\n/OUTFILE " +
                       (c.target == "o" ? std::string("o STREAM LF") : c.target) + "\n" +
                       (c.reformat.empty() ? std::string("/REFORMAT LAYOUT out") : c.reformat) +
                       "\n";
    EXPECT_EQ(run(text, &log), 2) << log;
    size_t at = 0;
    for (const std::string& message : c.messages) {
      at = log.find(message, at);
      ASSERT_NE(at, std::string::npos) << message << "\n" << log;
    }
    // Each fault is reported once, and nothing is written.
    EXPECT_EQ(log.find(c.messages.front(), log.find(c.messages.front()) + 1), std::string::npos)
        << log;
    EXPECT_FALSE(exists(dir_ + "/o"));
  }
}

// A large-object field of a delimited layout is written as the locator of its file, as the
// source holds it.
TEST_F(DynamicLayoutFiles, ALargeObjectOfADelimitedLayoutIsWrittenAsItsLocator) {
  std::string data;
  std::string want;
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    data += "k" + n + ",lobs/f" + n + ".bin,t" + n + "\n";
    want += "k" + n + ";lobs/f" + n + ".bin\n";
  }
  writeFile(dir_ + "/in.csv", data);
  std::string log;
  ASSERT_EQ(run("/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
                "/DELIMITEDRECORDLAYOUT rec { k, f LOB, t }\n"
                "/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec MODIFICATION out.t DELETE\n"
                "/COPY\n/OUTFILE o STREAM LF \";\"\n/REFORMAT LAYOUT out\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/o"), want);
}

// A COMPRESSED delimited layout writes its text fields without the blanks around them; without
// COMPRESSED they are written as read. python3's strip() is the oracle.
TEST_F(DynamicLayoutFiles, ACompressedDelimitedLayoutWritesItsTextWithoutBlanks) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(3)\n"
                  "w=lambda: ' '*random.randint(0,3)+random.choice(['a','b c','d  e'])+"
                  "' '*random.randint(0,3)\n"
                  "rows=[[w(),w(),'t'] for _ in range(300)]\n"
                  "open('in.csv','w').write(''.join(','.join(r)+'\\\\n' for r in rows))\n"
                  "open('plain.out','w').write(''.join(';'.join(r[:2])+'\\\\n' for r in rows))\n"
                  "open('strip.out','w').write(''.join(';'.join(x.strip() for x in r[:2])"
                  "+'\\\\n' for r in rows))\""),
            0);
  for (const char* option : {"", "COMPRESSED "}) {
    SCOPED_TRACE(option);
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
                              "/DELIMITEDRECORDLAYOUT rec { a, b, t }\n"
                              "/DYNAMICLAYOUT out DELIMITED ") +
                      option + "BASELAYOUT rec MODIFICATION out.t DELETE\n"
                      "/COPY\n/OUTFILE o STREAM LF OVERWRITE \";\"\n/REFORMAT LAYOUT out\n",
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/o") ==
                readFile(dir_ + (*option != 0 ? "/strip.out" : "/plain.out")));
  }
}

// The null kinds a layout writes its fields with, as its description gives them: a positional
// field of a type that has no null form loses NULLIFEMPTY with warning 2629 (once, naming the
// field and the layout); text keeps NULLIFEMPTY; a delimited layout has no indicator bytes
// (NULLBYTEPREFIX becomes NULLIFEMPTY); no record carries indicator bytes, so none is described.
TEST_F(DynamicLayoutFiles, NullKindsFollowWhatTheLayoutCanWrite) {
  writeFile(dir_ + "/in.txt", "aaaaaaaa12345678\n");
  const char* const kLost =
      "(NULLLOST) nullability of field \"p\" in layout \"out\" will be lost";
  struct Case {
    const char* layouts;
    std::vector<std::string> described;
    bool warned;
  };
  const Case cases[] = {
      {"/RECORDLAYOUT rec { a 8, p 8 INTEGER }\n/DYNAMICLAYOUT out POSITIONAL EXPORT BASELAYOUT "
       "rec MODIFICATION out.p MOVEBEFORE out.a NULLIFEMPTY, out.a MOVEAFTER out.p NULLIFEMPTY",
       {"p INTEGER 8 NOTNULLABLE,", "a CHARACTER 8 NULLIFEMPTY\n"}, true},
      {"/RECORDLAYOUT rec { a 8, p 8 INTEGER }\n/DYNAMICLAYOUT out POSITIONAL EXPORT BASELAYOUT "
       "rec MODIFICATION out.p MOVEBEFORE out.a NULLBYTEPREFIX",
       {"p INTEGER 8,", "a CHARACTER 8\n"}, false},
      {"/DELIMITEDRECORDLAYOUT rec { a, b }\n/DYNAMICLAYOUT out DELIMITED EXPORT BASELAYOUT rec "
       "MODIFICATION out.b MOVEBEFORE out.a NULLBYTEPREFIX",
       {"b CHARACTER NULLIFEMPTY,", "a CHARACTER\n"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layouts);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    run(task(c.layouts, "o OVERWRITE"), &log);
    const size_t lost = log.find(kLost);
    EXPECT_EQ(lost != std::string::npos, c.warned) << log;
    if (lost != std::string::npos) {
      EXPECT_EQ(log.find(kLost, lost + 1), std::string::npos) << log;
    }
    const std::string description = readFile(dir_ + "/out.txt");
    size_t at = 0;
    for (const std::string& line : c.described) {
      at = description.find("    " + line, at);
      EXPECT_NE(at, std::string::npos) << line << " in\n" << description << log;
    }
  }
}

}  // namespace TALVANE_UNITY_ID
