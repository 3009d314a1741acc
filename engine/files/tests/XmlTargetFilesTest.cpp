// XML targets end to end through the command program: python3 makes the records, a task sorts
// them into an XML target over an XML dynamic layout; xmllint checks the document against the
// XML Schema or DTD written beside it, python3's xml.etree reads the values back, iconv checks
// a UTF-16 target; and the targets the engine refuses, each with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class XmlTargetFiles : public TalvaneDirectoryTest {
 protected:
  // Fixed records: a 24-byte text with markup characters and non-ASCII letters (padded with
  // blanks to its bytes), a 12-byte text, an 8-digit number.
  void generate(int count) {
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(11)\n"
                    "letters='ab&<>\\\\x22\\\\x27 \\\\u00e9\\\\u00fc\\\\u20ac\\\\u4e2dxyz'\n"
                    "def text(n):\n"
                    "  while True:\n"
                    "    t=''.join(random.choice(letters) for _ in range(random.randint(1,n//3)))\n"
                    "    b=t.encode()\n"
                    "    if len(b)<=n: return b+b' '*(n-len(b))\n"
                    "with open('in.dat','wb') as f:\n"
                    "  for i in range(" + std::to_string(count) + "):\n"
                    "    f.write(text(24)+text(12)+b'%08d' % random.randint(0,99999999)+b'\\\\n')\""),
              0);
  }
  static std::string task(const std::string& layout, const std::string& target) {
    return "/INFILE in.dat STREAM LF ENCODING UTF-8\n/RECORDLAYOUT rec { R { name 24, note 12, n 8 } }\n" +
           layout + "\n/KEYS rec.R.n\n/OUTFILE " + target + "\n/REFORMAT LAYOUT D\n/END\n";
  }
  // python3's check that the records of the document are the input's, sorted by n.
  int readBack(const std::string& document) {
    return shell("cd '" + dir_ + "' && python3 -c \"import xml.etree.ElementTree as E\n"
                 "rows=[l[:-1] for l in open('in.dat','rb')]\n"
                 "want=sorted(rows,key=lambda r:r[36:44])\n"
                 "got=[(r.find('name').text or '').encode()+(r.find('note').text or '').encode()"
                 "+r.find('n').text.encode() for r in E.parse('" + document + "').getroot()]\n"
                 "assert [w for w in want]==got, (len(want),len(got))\"");
  }
};

TEST_F(XmlTargetFiles, SortedRecordsValidateAgainstTheirSchemaAndReadBack) {
  generate(5000);
  std::string log;
  ASSERT_EQ(run(task("/DYNAMICLAYOUT D XML EXPORT SCHEMA BASELAYOUT rec",
                     "out.xml XML ENCODING UTF-8"),
                &log),
            0)
      << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && xmllint --noout --schema out.xml.xsd out.xml"), 0);
  EXPECT_EQ(readBack("out.xml"), 0);
  const std::string text = readFile(dir_ + "/out.xml");
  EXPECT_EQ(text.substr(0, 22), "<?xml version=\"1.0\"?>\n");
  EXPECT_NE(text.find(" xsi:noNamespaceSchemaLocation=\"out.xml.xsd\">\n\t<R> <name>"),
            std::string::npos);
}

TEST_F(XmlTargetFiles, TheDtdDeclaresContentFirstAndValidatesTheDocument) {
  generate(200);
  std::string log;
  ASSERT_EQ(run(task("/DYNAMICLAYOUT D XML EXPORT DTD BASELAYOUT rec", "out.xml XML ENCODING UTF-8"),
                &log),
            0)
      << log;
  const std::string dtd = readFile(dir_ + "/out.xml.dtd");
  const size_t n = dtd.find("<!ELEMENT n ");
  const size_t note = dtd.find("<!ELEMENT note ");
  const size_t name = dtd.find("<!ELEMENT name ");
  const size_t r = dtd.find("<!ELEMENT R (name , note , n)>");
  const size_t d = dtd.find("<!ELEMENT D (R)*>");
  ASSERT_TRUE(n != std::string::npos && r != std::string::npos && d != std::string::npos) << dtd;
  EXPECT_TRUE(n < note && note < name && name < r && r < d) << dtd;
  EXPECT_EQ(shell("cd '" + dir_ + "' && xmllint --noout --valid out.xml.dtd"), 0);
  // The internal subset taken out validates the document.
  ASSERT_EQ(shell("cd '" + dir_ + "' && sed -n '/^<!ELEMENT/p' out.xml.dtd > subset.dtd"), 0);
  EXPECT_EQ(shell("cd '" + dir_ + "' && xmllint --noout --dtdvalid subset.dtd out.xml"), 0);
  EXPECT_EQ(readBack("out.xml"), 0);
}

TEST_F(XmlTargetFiles, AUtf16TargetIsTheUtf8TextInUtf16) {
  generate(300);
  std::string log;
  const std::string layout = "/DYNAMICLAYOUT D XML BASELAYOUT rec";
  ASSERT_EQ(run(task(layout, "u8.xml XML ENCODING UTF-8"), &log), 0) << log;
  ASSERT_EQ(run(task(layout, "u16.xml XML ENCODING UTF-16LE"), &log), 0) << log;
  const std::string u16 = readFile(dir_ + "/u16.xml");
  ASSERT_GE(u16.size(), 2u);
  EXPECT_EQ(u16.substr(0, 2), "\xFF\xFE");
  ASSERT_EQ(shell("cd '" + dir_ + "' && tail -c +3 u16.xml | iconv -f UTF-16LE -t UTF-8 > back.xml"),
            0);
  const std::string back = readFile(dir_ + "/back.xml");
  const std::string u8 = readFile(dir_ + "/u8.xml");
  EXPECT_EQ(back.substr(0, 42), "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>\n");
  EXPECT_TRUE(back.substr(42) == u8.substr(22));
  EXPECT_EQ(readBack("u16.xml"), 0);
}

TEST_F(XmlTargetFiles, TargetsTheEngineCannotWriteAsXmlAreRefused) {
  generate(3);
  const std::string record = "/RECORDLAYOUT rec { R { name 24, note 12, n 8 } }\n";
  struct Case {
    std::string statements;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"/OUTFILE o XML ENCODING UTF-8\n/REFORMAT rec.R.name, rec.R.n",
       "(FRXT) field reformat for XML target \"o\" is not allowed"},
      {"/OUTFILE o XML ENCODING UTF-8", "(RFXT) reformat not found for XML target \"o\""},
      {"/DYNAMICLAYOUT D POSITIONAL BASELAYOUT rec\n/OUTFILE o XML ENCODING UTF-8\n"
       "/REFORMAT LAYOUT D",
       "(XTNC) XML target \"o\" needs to have a corresponding XML target layout"},
      {"/DYNAMICLAYOUT D XML BASELAYOUT rec\n/OUTFILE o STREAM LF\n/REFORMAT LAYOUT D",
       "(XMLRFMRF) cannot use XML layout with a non-XML target \"o\""},
      {"/DYNAMICLAYOUT D XML BASELAYOUT rec\n/OUTFILE o XML ENCODING UTF-32\n/REFORMAT LAYOUT D",
       "(XMLTIVEN) target XML file cannot be encoded as \"UTF-32"},
  };
  for (const Case& c : cases) {
    std::string log;
    EXPECT_NE(run("/INFILE in.dat STREAM LF\n" + record + "/COPY\n" + c.statements + "\n/END\n",
                  &log),
              0)
        << c.statements;
    EXPECT_NE(log.find(c.message), std::string::npos) << c.statements << "\n" << log;
    EXPECT_NE(shell("test -s '" + dir_ + "/o'"), 0) << c.statements;
  }
}

// A source read with enclosing characters takes them off its delimited fields only: the
// positional fields of the layout keep their bytes and their places in the document's records
// (they were freed of enclosing characters as values of varying length, so the fixed records
// the document reads slid: wrong values and more records than the input has, exit 0).
TEST_F(XmlTargetFiles, PositionalFieldsOfASourceWithEnclosingCharactersKeepTheirPlaces) {
  generate(3000);
  // No record holds an enclosing character: each line stays a record.
  ASSERT_EQ(shell("cd '" + dir_ + "' && tr '\"' x < in.dat > t.dat && mv t.dat in.dat"), 0);
  std::string log;
  ASSERT_EQ(run("/INFILE in.dat STREAM LF ENCLOSEDBY '\"' ENCODING UTF-8\n"
                "/RECORDLAYOUT rec { R { name 24, note 12, n 8 } }\n"
                "/DYNAMICLAYOUT D XML BASELAYOUT rec\n/KEYS rec.R.n\n"
                "/OUTFILE out.xml XML ENCODING UTF-8\n/REFORMAT LAYOUT D\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readBack("out.xml"), 0);
}

// Fields of an input with enclosing characters are written freed of them: python3's csv module
// writes the rows (every field enclosed, or only those that need it: quotes, separators and
// blanks inside, doubled quotes, empty fields) and reads the document's values back.
TEST_F(XmlTargetFiles, EnclosedFieldsAreWrittenAsACsvReaderReadsThem) {
  writeFile(dir_ + "/rows.py",
            "import csv, random\n"
            "random.seed(29)\n"
            "with open('q.csv', 'w', newline='') as f:\n"
            "    for i in range(5000):\n"
            "        quoting = csv.QUOTE_ALL if i % 2 else csv.QUOTE_MINIMAL\n"
            "        n = random.randint(0, 40)\n"
            "        t = ''.join(random.choice('ab \"x,;\\t') for _ in range(n))\n"
            "        w = csv.writer(f, quoting=quoting, lineterminator='\\n')\n"
            "        w.writerow(['%05d' % i, t])\n");
  writeFile(dir_ + "/check.py",
            "import csv, xml.etree.ElementTree as E\n"
            "want = [tuple(r) for r in csv.reader(open('q.csv', newline=''))]\n"
            "got = [(r.find('k').text or '', r.find('t').text or '')\n"
            "       for r in E.parse('q.xml').getroot()]\n"
            "assert got == want, [(g, w) for g, w in zip(got, want) if g != w][:3]\n");
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  std::string log;
  ASSERT_EQ(run("/INFILE q.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
                "/DELIMITEDRECORDLAYOUT rec { R { k, t } }\n/COPY\n"
                "/DYNAMICLAYOUT D XML BASELAYOUT rec\n/OUTFILE q.xml XML ENCODING UTF-8\n"
                "/REFORMAT LAYOUT D\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && python3 check.py"), 0);
}

// A bit field beside values of varying length is written as its value of one bit, as beside
// fixed values (it stopped the run as not built): python3 reads each record's bit (the fourth
// of its byte) and the text after it back.
TEST_F(XmlTargetFiles, ABitBesideValuesOfVaryingLengthIsWrittenAsItsValue) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(7)\n"
                  "with open('b.csv','wb') as f:\n"
                  "  for i in range(2000):\n"
                  "    t=''.join(random.choice('abc<&') for _ in range(random.randint(0,9)))\n"
                  "    f.write(b'%04d%c,%s\\\\n' % (i, random.choice(b'!#0AOopq'), t.encode()))\""),
            0);
  std::string log;
  ASSERT_EQ(run("/INFILE b.csv STREAM LF FIELDSEPARATOR ','\n"
                "/RECORDLAYOUT src { R { k 4, g BITS 3, f BITS 1, h BITS 4 } }\n/FIELDS t 2:\n"
                "/DYNAMICLAYOUT D XML BASELAYOUT src MODIFICATION D.R.g DELETE, D.R.h DELETE, "
                "t INCLUDEAFTER D.R.f\n/COPY\n/OUTFILE out.xml XML ENCODING UTF-8\n"
                "/REFORMAT LAYOUT D\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import xml.etree.ElementTree as E\n"
                  "rows=[l[:-1] for l in open('b.csv','rb')]\n"
                  "want=[(r[:4].decode(), 'true' if r[4] & 0x10 else 'false', "
                  "r[6:].decode()) for r in rows]\n"
                  "got=[(r.find('k').text, r.find('f').text, r.find('t').text or '') "
                  "for r in E.parse('out.xml').getroot()]\n"
                  "assert got==want, [(g, w) for g, w in zip(got, want) if g != w][:3]\""),
            0);
}

// A number a record lacks (the record ends before it) or holds as blanks is no number: nil in a
// document with a schema, an empty element without one (its fill of blanks was written, which
// the schema's xsd:decimal refuses); texts keep their fill; numbers a record holds are written
// as they stand. xmllint validates the document, python3 reads every record back.
TEST_F(XmlTargetFiles, ANumberARecordLacksOrLeavesBlankIsNil) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(12)\n"
                  "with open('s.txt','w') as f:\n"
                  "  for i in range(3000):\n"
                  "    n=random.choice(['%5d' % random.randint(-9999,99999), ' '*5, '  42', '7'])\n"
                  "    f.write(('%04d' % i + n)[:random.choice([2,4,6,9,9,9])] + '\\\\n')\""),
            0);
  const std::string check =
      "import sys, xml.etree.ElementTree as E\n"
      "nil = '{http://www.w3.org/2001/XMLSchema-instance}nil'\n"
      "missing = None if sys.argv[2] == 'nil' else ''\n"
      "want = []\n"
      "for l in open('s.txt').read().splitlines():\n"
      "  n = l[4:9].ljust(5)\n"
      "  want.append((l[:4].ljust(4), n if n.strip() else missing))\n"
      "text = lambda e: None if e.get(nil) == 'true' else e.text or ''\n"
      "got = [(text(r.find('t')), text(r.find('n'))) for r in E.parse(sys.argv[1]).getroot()]\n"
      "assert got == want, [(g, w) for g, w in zip(got, want) if g != w][:3]\n";
  writeFile(dir_ + "/check.py", check);
  const std::string task =
      "/INFILE s.txt STREAM LF\n/RECORDLAYOUT rec { R { t 4, n 5 EN } }\n/COPY\n";
  std::string log;
  ASSERT_EQ(run(task + "/DYNAMICLAYOUT D XML EXPORT SCHEMA BASELAYOUT rec\n"
                "/OUTFILE out.xml XML ENCODING UTF-8\n/REFORMAT LAYOUT D\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && xmllint --noout --schema out.xml.xsd out.xml"), 0);
  EXPECT_NE(readFile(dir_ + "/out.xml.xsd").find("type=\"xsd:decimal\" nillable=\"true\""),
            std::string::npos);
  EXPECT_EQ(shell("cd '" + dir_ + "' && python3 check.py out.xml nil"), 0);
  // Without a schema no element is nil: the number a record lacks is empty.
  ASSERT_EQ(run(task + "/DYNAMICLAYOUT D XML BASELAYOUT rec\n"
                "/OUTFILE bare.xml XML ENCODING UTF-8\n/REFORMAT LAYOUT D\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && python3 check.py bare.xml empty"), 0);
}

// A date, time or timestamp a record lacks (the record ends before it) or holds as blanks is
// null as a number is: nil in a document with a schema, whose date, time and dateTime types take
// no blanks (an empty element was written, with a warning per value); an empty element without
// one; the dates a record holds are written in the schema's form. xmllint validates the
// document, python3 reads every record back.
TEST_F(XmlTargetFiles, ADateARecordLacksOrLeavesBlankIsNil) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(13)\n"
                  "r=random.randint\n"
                  "with open('s.txt','w') as f:\n"
                  "  for i in range(3000):\n"
                  "    d='%04d-%02d-%02d' % (r(1900,2099),r(1,12),r(1,28))\n"
                  "    t='%02d:%02d:%02d' % (r(0,23),r(0,59),r(0,59))\n"
                  "    l='%04d' % i + ''.join(random.choice([v,' '*len(v)]) for v in\n"
                  "                           (d,t,d+' '+t))\n"
                  "    f.write(l[:random.choice([2,4,14,22,41,41,41])] + '\\\\n')\""),
            0);
  const std::string check =
      "import sys, xml.etree.ElementTree as E\n"
      "nil = '{http://www.w3.org/2001/XMLSchema-instance}nil'\n"
      "missing = None if sys.argv[2] == 'nil' else ''\n"
      "want = []\n"
      "for l in open('s.txt').read().splitlines():\n"
      "  l = l.ljust(41)\n"
      "  v = [l[4:14], l[14:22], l[22:41].replace(' ', 'T')]\n"
      "  want.append((l[:4],) + tuple(x if x.strip(' T') else missing for x in v))\n"
      "text = lambda e: None if e.get(nil) == 'true' else e.text or ''\n"
      "got = [tuple(text(r.find(n)) for n in 'tdhs') for r in E.parse(sys.argv[1]).getroot()]\n"
      "assert got == want, [(g, w) for g, w in zip(got, want) if g != w][:3]\n";
  writeFile(dir_ + "/check.py", check);
  const std::string task =
      "/INFILE s.txt STREAM LF\n/RECORDLAYOUT rec { R { t 4, d DATETIME (YEAR-MM0-DD0) 10, "
      "h DATETIME (HH0:MI0:SE0) 8, s DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19 } }\n/COPY\n";
  std::string log;
  ASSERT_EQ(run(task + "/DYNAMICLAYOUT D XML EXPORT SCHEMA BASELAYOUT rec\n"
                "/OUTFILE out.xml XML ENCODING UTF-8\n/REFORMAT LAYOUT D\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(log.find("XMLINVDT"), std::string::npos) << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && xmllint --noout --schema out.xml.xsd out.xml"), 0);
  const std::string schema = readFile(dir_ + "/out.xml.xsd");
  for (const char* type : {"date", "time", "dateTime"}) {
    EXPECT_NE(schema.find("type=\"xsd:" + std::string(type) + "\" nillable=\"true\""),
              std::string::npos)
        << type;
  }
  EXPECT_EQ(shell("cd '" + dir_ + "' && python3 check.py out.xml nil"), 0);
  // Without a schema no element is nil: the date a record lacks is empty.
  ASSERT_EQ(run(task + "/DYNAMICLAYOUT D XML BASELAYOUT rec\n"
                "/OUTFILE bare.xml XML ENCODING UTF-8\n/REFORMAT LAYOUT D\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && python3 check.py bare.xml empty"), 0);
  // Delimited dates left empty, blank or lacking are nil alike.
  writeFile(dir_ + "/s.csv", "a,2024-01-31,10:00:00\nb,,\nc,   , \nd\n");
  ASSERT_EQ(run("/INFILE s.csv STREAM LF FIELDSEPARATOR ','\n/DELIMITEDRECORDLAYOUT rec { R { t, "
                "d DATETIME (YEAR-MM0-DD0), h DATETIME (HH0:MI0:SE0) } }\n/COPY\n"
                "/DYNAMICLAYOUT D XML EXPORT SCHEMA BASELAYOUT rec\n"
                "/OUTFILE csv.xml XML ENCODING UTF-8\n/REFORMAT LAYOUT D\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && xmllint --noout --schema csv.xml.xsd csv.xml"), 0);
  const std::string nils = "<d xsi:nil=\"true\"/> <h xsi:nil=\"true\"/>";
  const std::string document = readFile(dir_ + "/csv.xml");
  EXPECT_NE(document.find("<t>a</t> <d>2024-01-31</d> <h>10:00:00</h>"), std::string::npos);
  for (const char* t : {"b", "c", "d"}) {
    EXPECT_NE(document.find("<t>" + std::string(t) + "</t> " + nils), std::string::npos)
        << t << "\n" << document;
  }
}

// The parts of a date (gYear, gYearMonth, gMonth, gMonthDay, gDay) take no blanks either.
TEST_F(XmlTargetFiles, APartialDateARecordLacksOrLeavesBlankIsNil) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(17)\n"
                  "r=random.randint\n"
                  "with open('p.txt','w') as f:\n"
                  "  for i in range(3000):\n"
                  "    y,m,d='%04d' % r(1900,2099),'%02d' % r(1,12),'%02d' % r(1,28)\n"
                  "    l='%04d' % i + ''.join(random.choice([v,' '*len(v)]) for v in\n"
                  "                           (y,y+'-'+m,m,m+'-'+d,d))\n"
                  "    f.write(l[:random.choice([2,4,8,15,17,22,24,24,24])] + '\\\\n')\""),
            0);
  // Each field's schema type and the prefix its lexical form puts before the record's text.
  const struct {
    const char* name;
    const char* type;
    const char* prefix;
  } fields[] = {{"y", "gYear", ""},
                {"ym", "gYearMonth", ""},
                {"m", "gMonth", "--"},
                {"md", "gMonthDay", "--"},
                {"dd", "gDay", "---"}};
  std::string names;
  std::string prefixes;
  for (const auto& field : fields) {
    names += std::string(names.empty() ? "" : ",") + "'" + field.name + "'";
    prefixes += std::string(prefixes.empty() ? "" : ",") + "'" + field.prefix + "'";
  }
  writeFile(dir_ + "/check.py",
            "import sys, xml.etree.ElementTree as E\n"
            "nil = '{http://www.w3.org/2001/XMLSchema-instance}nil'\n"
            "names, prefixes = [" + names + "], [" + prefixes + "]\n"
            "bounds = [(4, 8), (8, 15), (15, 17), (17, 22), (22, 24)]\n"
            "want = []\n"
            "for l in open('p.txt').read().splitlines():\n"
            "  l = l.ljust(24)\n"
            "  v = [l[a:b] for a, b in bounds]\n"
            "  want.append((l[:4],) + tuple(p + x if x.strip() else None\n"
            "                               for p, x in zip(prefixes, v)))\n"
            "text = lambda e: None if e.get(nil) == 'true' else e.text or ''\n"
            "got = [tuple(text(r.find(n)) for n in ['t'] + names)\n"
            "       for r in E.parse(sys.argv[1]).getroot()]\n"
            "assert got == want, [(g, w) for g, w in zip(got, want) if g != w][:3]\n");
  std::string log;
  ASSERT_EQ(run("/INFILE p.txt STREAM LF\n/RECORDLAYOUT rec { R { t 4, y DATETIME (YEAR) 4, "
                "ym DATETIME (YEAR-MM0) 7, m DATETIME (MM0) 2, md DATETIME (MM0-DD0) 5, "
                "dd DATETIME (DD0) 2 } }\n/COPY\n"
                "/DYNAMICLAYOUT D XML EXPORT SCHEMA BASELAYOUT rec\n"
                "/OUTFILE out.xml XML ENCODING UTF-8\n/REFORMAT LAYOUT D\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(log.find("XMLINVDT"), std::string::npos) << log;
  const std::string schema = readFile(dir_ + "/out.xml.xsd");
  for (const auto& field : fields) {
    EXPECT_NE(schema.find("type=\"xsd:" + std::string(field.type) + "\" nillable=\"true\""),
              std::string::npos)
        << field.type << "\n" << schema;
  }
  EXPECT_EQ(shell("cd '" + dir_ + "' && xmllint --noout --schema out.xml.xsd out.xml"), 0);
  EXPECT_EQ(shell("cd '" + dir_ + "' && python3 check.py out.xml"), 0);
}

TEST_F(XmlTargetFiles, AFullDeviceEndsTheRunWithItsError) {
  generate(2000);
  std::string log;
  EXPECT_NE(run(task("/DYNAMICLAYOUT D XML BASELAYOUT rec", "/dev/full XML ENCODING UTF-8"), &log),
            0);
  EXPECT_NE(log.find("(OFEXH) a disk-full error occurred while writing to target file "
                     "\"/dev/full\""),
            std::string::npos)
      << log;
}

}  // namespace TALVANE_UNITY_ID
