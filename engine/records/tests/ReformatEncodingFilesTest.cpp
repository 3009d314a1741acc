// Reformatted targets in another character encoding than their sources, run through the command
// program: each text field is written in the target's encoding (UTF-16 and UTF-32 in both byte
// orders, EBCDIC code pages), padded with the fill character in that encoding, and the lines
// end in it; the file must be what iconv makes of the expected records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// A small deterministic generator, so that a failing case can be run again.
struct Generator {
  uint32_t state;
  uint32_t next(uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  }
};

std::string padded(std::string text, size_t length, char fill) {
  text.resize(length, fill);
  return text;
}

class ReformatEncodingFiles : public TalvaneDirectoryTest {
 protected:
  // The file iconv makes of the text from one encoding into another.
  std::string iconv(const std::string& text, const char* from, const char* to) {
    writeFile(dir_ + "/expected.in", text);
    const std::string out = dir_ + "/expected.out";
    EXPECT_EQ(shell("iconv -f " + std::string(from) + " -t " + to + " '" + dir_ +
                    "/expected.in' > '" + out + "'"),
              0)
        << to;
    return readFile(out);
  }
  // Runs the task (its sources and fields) copied into the target "out" of the clauses given,
  // which must equal the file of python3's named want.
  void expectTarget(const std::string& task, const std::string& target, const std::string& want) {
    shell("rm -f '" + dir_ + "/out'");
    std::string log;
    ASSERT_EQ(run(task + "/COPY\n/OUTFILE out " + target + "/END\n", &log), 0) << log;
    const std::string got = readFile(dir_ + "/out");
    const std::string expected = readFile(dir_ + "/" + want);
    ASSERT_FALSE(expected.empty()) << want;
    EXPECT_TRUE(got == expected) << "the target differs from python3's csv and codecs ("
                                 << got.size() << " bytes against " << expected.size() << ")";
  }
  bool unicodeDriverBuilt() const {
    return exists(std::string(TALVANE_BINARY_DIR) + "/drivers/libROZOVAzadov.so");
  }
};

// The engine's name of a target encoding and iconv's name of the same.
struct TargetEncoding {
  const char* engine;
  const char* iconv;
  int width;  // bytes per character
  bool unicode;
};

const TargetEncoding kTargets[] = {
    {"UTF-16LE", "UTF-16LE", 2, true},    {"UTF-16BE", "UTF-16BE", 2, true},
    {"UTF-32LE", "UTF-32LE", 4, true},    {"UTF-32BE", "UTF-32BE", 4, true},
    {"CP500GLOBAL", "IBM500", 1, false},  {"CP37USA", "IBM037", 1, false},
};

TEST_F(ReformatEncodingFiles, AsciiFieldsAreWrittenInTheTargetsEncoding) {
  // Records of a key, a text and a number; some end inside the text or before the number, so
  // that fields are padded with the fill character.
  Generator g{17};
  std::string input;
  std::string expectedRecords;  // in ASCII, one per line
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    std::string key, text, number;
    for (int k = 0; k < 6; ++k) key += static_cast<char>('A' + g.next(26));
    const uint32_t textLength = g.next(4) == 0 ? g.next(10) : 10;
    for (uint32_t k = 0; k < textLength; ++k) text += static_cast<char>(' ' + g.next(95));
    if (textLength == 10) {
      for (int k = 0; k < 5; ++k) number += static_cast<char>('0' + g.next(10));
    }
    input += key + text + number + "\n";
    char recordNumber[16];
    std::snprintf(recordNumber, sizeof recordNumber, "%010d", i + 1);
    expected.push_back(padded(number, 5, '*') + key + padded(text, 10, '*') + recordNumber);
  }
  writeFile(dir_ + "/in.txt", input);
  const size_t recordChars = expected[0].size();
  for (const TargetEncoding& t : kTargets) {
    if (t.unicode && !unicodeDriverBuilt()) continue;
    // A stream target, and a fixed one whose records are three blanks longer than the fields.
    const std::string fixedLength = std::to_string((recordChars + 3) * t.width);
    struct Form {
      std::string clause;
      bool fixed;
    } forms[] = {{"STREAM LF", false}, {"FIXED " + fixedLength, true}};
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(t.engine) + " " + form.clause);
      std::string lines;
      for (const std::string& r : expected) {
        lines += form.fixed ? padded(r, recordChars + 3, ' ') : r + "\n";
      }
      shell("rm -f '" + dir_ + "/out'");
      std::string log;
      ASSERT_EQ(run("/INFILE in.txt STREAM LF\n"
                    "/FIELDS k 1 CHARACTER 6, t 7 CHARACTER 10, n 17 EN 5\n/COPY\n"
                    "/PADBYTE '*'\n/OUTFILE out " +
                        form.clause + " ENCODING " + t.engine +
                        "\n/REFORMAT n, k, t, RECORDNUMBER\n/END\n",
                    &log),
                0)
          << log;
      const std::string want = iconv(lines, "ASCII", t.iconv);
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(readFile(dir_ + "/out"), want) << log;
    }
  }
}

// Whole UTF-8 characters of a field of n bytes, the rest of the bytes blanks.
std::string utf8Field(Generator* g, size_t n) {
  static const char* const kCharacters[] = {"a", "b", "x", " ", "\xC3\xA4", "\xC3\xA9",
                                            "\xC3\xBC", "\xC3\x9F"};
  std::string field;
  for (;;) {
    const std::string c = kCharacters[g->next(8)];
    if (field.size() + c.size() > n) break;
    field += c;
  }
  return padded(field, n, ' ');
}

size_t utf8Characters(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

TEST_F(ReformatEncodingFiles, Utf8FieldsAreConvertedCharacterByCharacter) {
  // Sorted by a number given in descending order: the output is the records reversed. A field
  // of n bytes takes n characters in the target, so a field of fewer characters is padded.
  Generator g{5};
  const int count = 200;
  std::vector<std::string> expected(count);
  std::string input;
  for (int i = 0; i < count; ++i) {
    const std::string text = utf8Field(&g, 8);
    char id[8];
    std::snprintf(id, sizeof id, "%04d", count - i);
    input += text + id + "\n";
    expected[static_cast<size_t>(count - 1 - i)] =
        std::string(id) + text + std::string(8 - utf8Characters(text), ' ');
  }
  writeFile(dir_ + "/in.txt", input);
  const TargetEncoding targets[] = {
      {"UTF-16BE", "UTF-16BE", 2, true},
      {"UTF-32LE", "UTF-32LE", 4, true},
      {"CP500GLOBAL", "IBM500", 1, false},
  };
  for (const TargetEncoding& t : targets) {
    if (t.unicode && !unicodeDriverBuilt()) continue;
    SCOPED_TRACE(t.engine);
    std::string lines;
    for (const std::string& r : expected) lines += r + "\n";
    shell("rm -f '" + dir_ + "/out'");
    std::string log;
    ASSERT_EQ(run("/INFILE in.txt STREAM LF ENCODING UTF-8\n"
                  "/FIELDS a 1 CHARACTER 8, id 9 CHARACTER 4\n/KEYS id\n"
                  "/OUTFILE out STREAM LF ENCODING " +
                      std::string(t.engine) + "\n/REFORMAT id, a\n/END\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out"), iconv(lines, "UTF-8", t.iconv)) << log;
  }
}

TEST_F(ReformatEncodingFiles, TheEbcdicTargetTakesTextInItsCodePageAndBinaryFieldsAsTheyAre) {
  // The plain "EBCDIC" encoding writes letters, digits and blanks as every EBCDIC code page;
  // the bytes of a binary integer are not characters and are written unchanged. The 63
  // characters of the text fields and the line end, with their codes as iconv gives them:
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \n";
  const std::string codes = iconv(letters, "ASCII", "IBM500");
  ASSERT_EQ(codes.size(), letters.size());
  std::string table(256, '?');
  for (size_t i = 0; i < letters.size(); ++i) {
    table[static_cast<unsigned char>(letters[i])] = codes[i];
  }
  auto ebcdic = [&](const std::string& text) {
    std::string out;
    for (char c : text) out += table[static_cast<unsigned char>(c)];
    return out;
  };
  const char binary[] = {0x01, 0x7F, static_cast<char>(0x80), static_cast<char>(0xC1),
                         static_cast<char>(0xFF), 0x41};
  Generator g{3};
  std::string input;
  std::string want;
  for (int i = 0; i < 100; ++i) {
    std::string a;
    for (int k = 0; k < 12; ++k) a += letters[g.next(63)];
    std::string n;
    for (int k = 0; k < 4; ++k) n += binary[g.next(6)];
    input += a + n + "\n";
    want += ebcdic(a.substr(6) + a.substr(0, 6)) + n + ebcdic("\n");
  }
  writeFile(dir_ + "/in.txt", input);
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n"
                "/FIELDS a 1 CHARACTER 6, b 7 CHARACTER 6, n 13 4 INTEGER\n/COPY\n"
                "/OUTFILE out STREAM LF ENCODING EBCDIC\n/REFORMAT b, a, n\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out"), want) << log;
}

// Writes in.csv, 5,000 quoted CSV records that python3's csv module made, in the source codec,
// and for each target codec want.<codec>: the records reformatted as "f1, r, f2, f4 ENCLOSEDBY
// '"'" lay them out (f1 and f2 as they stand, r the span of fields 2 and 3 joined by the
// target's separator, f4 between quotes), separated by ';' and encoded by python3's codecs;
// whole.<codec>: the records as they are with ';' between their fields (a quoted field keeps its
// quotes and the commas inside them); numbered.<codec>: each record's number and f4 between
// quotes; layout.<codec>: a header of the names of fields 1, 3 and 4, then those fields of each
// record between quotes; derived.<codec>: the same with the text "x, y" between quotes after the
// first field.
const char kQuotedCsv[] = R"(
import csv, io, random, sys
source, targets = sys.argv[1], sys.argv[2:]
random.seed(52)
chunks = ['ab', 'c,d', 'e"f', '"', ',', 'gh i', '', '\u00e9', '\u00fc\u00f1', 'x)']
if all(c.startswith('utf-16') or c.startswith('utf-32') for c in [source] + targets):
    # A character whose second byte is the first of a UTF-16LE comma, before one whose first
    # byte is its second: bytes a separator only when read out of step with the characters.
    chunks.append('\u2c00\u0100')
rows = [[''.join(random.choice(chunks) for _ in range(random.randint(0, 3)))
         for _ in range(4)] for _ in range(5000)]
text = io.StringIO()
csv.writer(text, lineterminator='\n').writerows(rows)
open('in.csv', 'wb').write(text.getvalue().encode(source))
def raw(field):
    return '"' + field.replace('"', '""') + '"' if any(c in field for c in ',"\n') else field
def quoted(field):
    return '"' + field.replace('"', '""') + '"'
got = list(csv.reader(io.StringIO(text.getvalue(), newline='')))
assert got == rows
lines = ''.join(';'.join([raw(r[0]), ';'.join(r[1:3]), raw(r[1]), quoted(r[3])]) + '\n'
                for r in got)
whole = ''.join(';'.join(raw(f) for f in r) + '\n' for r in got)
numbered = ''.join('%010d;%s\n' % (i + 1, quoted(r[3])) for i, r in enumerate(got))
layout = '"g1";"g3";"g4"\n' + ''.join(';'.join(quoted(r[i]) for i in (0, 2, 3)) + '\n'
                                      for r in got)
derived = '"g1";"d";"g3";"g4"\n' + ''.join(
    ';'.join([quoted(r[0]), quoted('x, y'), quoted(r[2]), quoted(r[3])]) + '\n' for r in got)
for target in targets:
    open('want.' + target, 'wb').write(lines.encode(target))
    open('whole.' + target, 'wb').write(whole.encode(target))
    open('numbered.' + target, 'wb').write(numbered.encode(target))
    open('layout.' + target, 'wb').write(layout.encode(target))
    open('derived.' + target, 'wb').write(derived.encode(target))
)";

const char kQuotedCsvFields[] = "/FIELDS f1 1:, f2 2:, f4 4:, r 2: - 3:\n";
const char kQuotedCsvItems[] = "/REFORMAT f1, r, f2, f4 ENCLOSEDBY '\"'\n";
// The layouts of layout.<codec> and derived.<codec>: out without the second field, withd with
// the text "x, y" after the first.
const char kQuotedCsvLayouts[] =
    "/DELIMITEDRECORDLAYOUT rec { g1, g2, g3, g4 }\n"
    "/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec MODIFICATION out.g2 DELETE\n"
    "/DERIVEDFIELD d \"x, y\" 4 CHARACTER\n"
    "/DYNAMICLAYOUT withd DELIMITED BASELAYOUT rec MODIFICATION "
    "withd.g2 DELETE, d INCLUDEAFTER withd.g1\n";

// One run of a task over in.csv: its target's clauses and reformat, and the file of python3's
// the target must equal.
struct TargetRun {
  const char* what;
  std::string target;
  std::string want;
};

std::string quotedCsvSource(const std::string& encoding) {
  return "/INFILE in.csv STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"' ENCODING " + encoding +
         "\n" + kQuotedCsvFields;
}

// Quoted CSV records that python3's csv module wrote, in UTF-8 or in the EBCDIC code page 37,
// reformatted into a delimited target of another encoding: a field, a span of two fields, a
// field as it stands and a field written ENCLOSEDBY '"' come out as python3 makes them and
// encodes them with its codecs, the target's separator (also between the span's fields, as a
// target of the sources' encoding has it) and the enclosing quotes in the target's encoding
// (before, the separator was lost, an enclosed UTF-8 field was converted twice, an enclosed
// EBCDIC field written in its own code page between ASCII quotes, and the span kept the input's
// comma). A layout's fields ENCLOSEDBY '"', its header's names and a derived text come out the
// same way (before, EBCDIC and wide sources' fields were written unconverted between ASCII
// quotes, and the names between the sources' quotes or ASCII ones).
TEST_F(ReformatEncodingFiles, QuotedDelimitedFieldsAreConvertedWithTheirSeparatorsAndQuotes) {
  writeFile(dir_ + "/make.py", kQuotedCsv);
  struct Case {
    const char* source;  // the engine's name and python3's
    const char* sourceCodec;
    const char* target;
    const char* targetCodec;
  };
  const Case cases[] = {
      {"UTF-8", "utf-8", "UTF-16LE", "utf-16-le"},
      {"UTF-8", "utf-8", "CP37USA", "cp037"},
      {"CP37USA", "cp037", "UTF-8", "utf-8"},
      {"CP37USA", "cp037", "UTF-16LE", "utf-16-le"},
      {"UTF-16LE", "utf-16-le", "UTF-8", "utf-8"},
      {"UTF-16BE", "utf-16-be", "CP37USA", "cp037"},
      {"UTF-32BE", "utf-32-be", "UTF-16LE", "utf-16-le"},
      {"UTF-32LE", "utf-32-le", "UTF-32BE", "utf-32-be"},
  };
  for (const Case& c : cases) {
    if ((c.sourceCodec[0] == 'u' || c.targetCodec[0] == 'u') && !unicodeDriverBuilt()) continue;
    SCOPED_TRACE(std::string(c.source) + " into " + c.target);
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py " + c.sourceCodec + " " +
                    c.targetCodec),
              0);
    const TargetRun runs[] = {
        {"items", "STREAM LF ';' ENCODING " + std::string(c.target) + "\n" + kQuotedCsvItems,
         "want."},
        {"layout with a header",
         "STREAM LF ';' HEADER ENCODING " + std::string(c.target) +
             "\n/REFORMAT LAYOUT out ENCLOSEDBY '\"'\n",
         "layout."},
        {"layout with a derived field",
         "STREAM LF ';' HEADER ENCODING " + std::string(c.target) +
             "\n/REFORMAT LAYOUT withd ENCLOSEDBY '\"'\n",
         "derived."},
    };
    for (const TargetRun& r : runs) {
      SCOPED_TRACE(r.what);
      expectTarget(quotedCsvSource(c.source) + kQuotedCsvLayouts, r.target,
                   r.want + c.targetCodec);
    }
  }
}

// Quoted CSV records in UTF-16, UTF-32 or an EBCDIC code page written into a delimited target of
// the same encoding that names its own separator: the reformatted items, the span's fields and
// whole records are separated by ';' in that encoding, a comma inside quotes stays data, and a
// target that names the sources' separator gets the records as they are; items and a layout's
// fields ENCLOSEDBY '"', the header's names and record numbers are written in that encoding too
// (before, the items were written with no separator at all, whole records kept their commas,
// and quotes, names and numbers were ASCII bytes among the encoding's).
TEST_F(ReformatEncodingFiles, TargetsOfTheSourcesEncodingWriteTheSeparatorTheyName) {
  writeFile(dir_ + "/make.py", kQuotedCsv);
  struct Case {
    const char* engine;
    const char* codec;
  };
  const Case cases[] = {
      {"UTF-16LE", "utf-16-le"}, {"UTF-16BE", "utf-16-be"}, {"UTF-32LE", "utf-32-le"},
      {"UTF-32BE", "utf-32-be"}, {"CP37USA", "cp037"},      {"CP500GLOBAL", "cp500"},
  };
  for (const Case& c : cases) {
    if (c.codec[0] == 'u' && !unicodeDriverBuilt()) continue;
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py " + std::string(c.codec) + " " +
                    c.codec),
              0);
    const TargetRun runs[] = {
        {"items", "STREAM LF ';'\n" + std::string(kQuotedCsvItems), "want." + std::string(c.codec)},
        {"items, encoding named", "STREAM LF ';' ENCODING " + std::string(c.engine) + "\n" +
                                      kQuotedCsvItems,
         "want." + std::string(c.codec)},
        {"whole records", "STREAM LF ';'\n", "whole." + std::string(c.codec)},
        {"numbered", "STREAM LF ';'\n/REFORMAT RECORDNUMBER, f4 ENCLOSEDBY '\"'\n",
         "numbered." + std::string(c.codec)},
        {"layout with a header",
         "STREAM LF ';' HEADER\n/REFORMAT LAYOUT out ENCLOSEDBY '\"'\n",
         "layout." + std::string(c.codec)},
        {"layout with a derived field",
         "STREAM LF ';' HEADER\n/REFORMAT LAYOUT withd ENCLOSEDBY '\"'\n",
         "derived." + std::string(c.codec)},
        {"the sources' separator", "STREAM LF ','\n", "in.csv"},
    };
    for (const TargetRun& r : runs) {
      SCOPED_TRACE(std::string(c.engine) + ", " + r.what);
      expectTarget(quotedCsvSource(c.engine) + kQuotedCsvLayouts, r.target, r.want);
    }
  }
}

// One reformat of the task's group serves targets of different encodings: each target converts
// the items from their values as written (the second target used to find them converted into
// the first one's encoding, and the run stopped), in whatever order the targets come; a target
// of the sources' encoding between them takes the values as they are. Each writes the span with
// its separator between the fields, whatever its encoding.
TEST_F(ReformatEncodingFiles, OneGroupReformatServesTargetsOfDifferentEncodings) {
  writeFile(dir_ + "/make.py", kQuotedCsv);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py utf-8 utf-8 utf-16-le cp037"), 0);
  struct Target {
    const char* engine;
    const char* codec;
  };
  const std::vector<Target> orders[] = {
      {{"UTF-8", "utf-8"}, {"UTF-16LE", "utf-16-le"}, {"CP37USA", "cp037"}},
      {{"CP37USA", "cp037"}, {"UTF-8", "utf-8"}, {"UTF-16LE", "utf-16-le"}},
  };
  for (const std::vector<Target>& targets : orders) {
    // Each target has a reformat of its own (a target of another encoding needs one); the
    // task's group takes every record and lays it out by its own list.
    std::string task = quotedCsvSource("UTF-8") + "/COPY\n/INCLUDE ALL\n" + kQuotedCsvItems;
    for (size_t i = 0; i < targets.size(); ++i) {
      task += "/OUTFILE out" + std::to_string(i) + " STREAM LF ';' ENCODING " +
              targets[i].engine + "\n/REFORMAT f2, f1\n";
    }
    shell("rm -f '" + dir_ + "'/out?");
    std::string log;
    ASSERT_EQ(run(task + "/END\n", &log), 0) << log;
    for (size_t i = 0; i < targets.size(); ++i) {
      SCOPED_TRACE(targets[i].engine);
      const std::string got = readFile(dir_ + "/out" + std::to_string(i));
      const std::string want = readFile(dir_ + "/want." + targets[i].codec);
      EXPECT_TRUE(got == want) << "the target differs from python3's csv and codecs ("
                               << got.size() << " bytes against " << want.size() << ")";
    }
  }
}

// A target whose fields are converted into its encoding writes its separator in it, converted
// from ASCII (a byte a character): in the C locale a LOCAL target cannot write the section sign
// the task gives, and the task is refused with 2425 naming it (the run used to stop with "not
// built"). A target of the sources' encoding writes the separator as given, between its items
// and between the fields of a span.
TEST_F(ReformatEncodingFiles, ASeparatorTheTargetsEncodingCannotWriteIsRefused) {
  writeFile(dir_ + "/make.py", kQuotedCsv);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py cp037"), 0);
  const std::string separator = "\xC2\xA7";  // the section sign in UTF-8
  auto task = [&](const char* source, const char* target) {
    return quotedCsvSource(source) + "/COPY\n/OUTFILE out STREAM LF '" + separator +
           "' ENCODING " + target + "\n" + kQuotedCsvItems + "/END\n";
  };
  std::string log;
  EXPECT_EQ(run(task("CP37USA", "LOCAL"), &log, "LC_ALL=C"), 2) << log;
  EXPECT_NE(log.find("(INUNIVAL) The text string <" + separator +
                     "> cannot be interpreted as <ASCII> encoded Unicode characters"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Records read"), std::string::npos) << log;
  EXPECT_FALSE(exists(dir_ + "/out"));
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py utf-8 utf-8"), 0);
  ASSERT_EQ(run(task("UTF-8", "UTF-8"), &log, "LC_ALL=C"), 0) << log;
  std::string want = readFile(dir_ + "/want.utf-8");
  for (size_t at = want.find(';'); at != std::string::npos; at = want.find(';', at + 2)) {
    want.replace(at, 1, separator);
  }
  EXPECT_TRUE(readFile(dir_ + "/out") == want);
}

}  // namespace
