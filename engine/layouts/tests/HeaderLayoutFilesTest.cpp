// Header layouts of sources through the command program: a source whose /HEADER has a names
// record takes its field names from that record of its file, usable by name in the task; two
// sources share a layout only when their names agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class HeaderLayoutFiles : public TalvaneDirectoryTest {
 protected:
  // A copy of the sources (each naming header hdr) into o, written by the reformat.
  int runSources(const std::string& header, const std::vector<std::string>& sources,
                 const std::string& reformat, std::string* log) {
    std::string text = header + "\n";
    for (const std::string& source : sources) {
      text += "/INFILE " + source + " STREAM LF FIELDSEPARATOR ',' HEADER hdr LAYOUT names\n";
    }
    return run(text + "/COPY\n/OUTFILE o STREAM LF \",\"\n" + reformat + "\n", log);
  }
};

constexpr const char* kNames = "/HEADER hdr 1 RECORDS NAMESRECORD 1 LAYOUT names";

TEST_F(HeaderLayoutFiles, TheNamesRecordNamesTheFields) {
  writeFile(dir_ + "/a.csv", " A , B ,C\nx1,y1,z1\nx2,y2,z2\n");
  writeFile(dir_ + "/b.csv", "A,B,C,\n1,2,3\n");   // a separator at the end opens no field
  struct Case {
    const char* header;
    std::vector<std::string> sources;
    const char* reformat;
    const char* written;  // the header record is no data
  };
  const Case cases[] = {
      // Names are trimmed; skipped leading names do not count as fields.
      {"/HEADER hdr 1 RECORDS NAMESRECORD 1 SKIPFIELDS 1 LAYOUT names", {"a.csv"},
       "/REFORMAT C, B", "y1,x1\ny2,x2\n"},
      {kNames, {"a.csv"}, "/REFORMAT C, A", "z1,x1\nz2,x2\n"},
      {kNames, {"b.csv", "a.csv"}, "/REFORMAT C, A", "3,1\nz1,x1\nz2,x2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reformat);
    shell("rm -f '" + dir_ + "/o'");
    std::string log;
    ASSERT_EQ(runSources(c.header, c.sources, c.reformat, &log), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/o"), c.written);
  }
}

TEST_F(HeaderLayoutFiles, HeadersThatNameNoFieldsOrDisagreeStopTheTask) {
  writeFile(dir_ + "/a.csv", "A,B,C\n1,2,3\n");
  writeFile(dir_ + "/c.csv", "C,B,A\n7,8,9\n");
  writeFile(dir_ + "/e.csv", "\n7,8,9\n");
  struct Case {
    std::vector<std::string> sources;
    const char* message;
  };
  const Case cases[] = {
      {{"a.csv", "c.csv"},
       "(HLTDIFFR) A Header layout \"names\" has been specified for two sources whose layouts\n"},
      {{"e.csv"},
       "(HLTEMPTY) The header record that defines layout \"names\" does not contain any field \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    shell("rm -f '" + dir_ + "/o'");
    std::string log;
    EXPECT_EQ(runSources(kNames, c.sources, "/REFORMAT C, A", &log), 2) << log;
    const size_t at = log.find(c.message);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(c.message, at + 1), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/o"));
  }
}

// Records of two or four bytes a character and EBCDIC records, python3's encodings of one text:
// the names record is found by the terminator written in the encoding (a byte 0x0A is half of
// another character there), a byte-order mark is passed, and the names are read in the locale's
// encoding. The names record is the third of three header records, behind two that hold the
// characters of the data.
constexpr const char* kEncodedSources = R"(import codecs, random
random.seed(51)
# Characters whose UTF-16 or UTF-32 forms hold the bytes of a comma or a line feed.
lines = []
for i in range(2003):
    lines.append(','.join(''.join(random.choice('xyz\u0a2c\u2c0a\u0100\u00e9') for _ in range(3))
                          + str(i) for _ in range(3)))
# In front of the names: a line feed's bytes across two characters in each encoding.
lines[0] = '\u0100\u0a2c\u0100,x,y'
lines[2] = ' A , B ,C'
for name, codec, ending, mark in (('le', 'utf-16-le', '\n', b''), ('be', 'utf-16-be', '\n', b''),
                                  ('crlf', 'utf-16-le', '\r\n', b''),
                                  ('bom', 'utf-16-le', '\n', codecs.BOM_UTF16_LE),
                                  ('w32', 'utf-32-be', '\n', b''), ('ebc', 'cp037', '\n', b'')):
    text = ''.join(l + ending for l in lines)
    if codec == 'cp037':
        text = text.translate({0x0a2c: 'q', 0x2c0a: 'r', 0x100: 't'})
    open(name + '.csv', 'wb').write(mark + text.encode(codec))
    want = ''.join(f[2] + f[0] + '\n' for f in (l.split(',') for l in text.split(ending)[3:-1]))
    open(name + '.want', 'wb').write(want.encode(codec))
)";

TEST_F(HeaderLayoutFiles, NamesRecordsOfOtherEncodingsNameTheFields) {
  writeFile(dir_ + "/gen.py", kEncodedSources);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  struct Case {
    const char* source;
    const char* options;  // between the header and the layout
  };
  const Case cases[] = {
      {"le", " STREAM LF FIELDSEPARATOR ',' HEADER hdr ENCODING UTF-16LE"},
      {"be", " STREAM LF FIELDSEPARATOR ',' HEADER hdr ENCODING UTF-16BE"},
      {"crlf", " STREAM CRLF FIELDSEPARATOR ',' HEADER hdr ENCODING UTF-16LE"},
      {"bom", " STREAM LF FIELDSEPARATOR ',' HEADER hdr BOM ENCODING UTF-16"},
      {"w32", " STREAM LF FIELDSEPARATOR ',' HEADER hdr ENCODING UTF-32BE"},
      {"ebc", " STREAM LF FIELDSEPARATOR ',' HEADER hdr ENCODING EBCDIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    shell("rm -f '" + dir_ + "/o'");
    std::string log;
    ASSERT_EQ(run(std::string("/HEADER hdr 3 RECORDS NAMESRECORD 3 LAYOUT names\n/INFILE ") +
                      c.source + ".csv" + c.options +
                      " LAYOUT names\n/COPY\n/OUTFILE o STREAM LF\n/REFORMAT C, A\n",
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/o") == readFile(dir_ + "/" + c.source + ".want"))
        << "the target differs from python3's fields of the records";
  }
}

// A source read from a pipe: the header's look at the start keeps what it read for the source's
// reading, so every record after the header is copied (looked at through the pipe's own
// descriptor, the records were gone and the run waited for a writer that had left).
TEST_F(HeaderLayoutFiles, APipesHeaderIsReadWithoutConsumingItsRecords) {
  std::string want;
  std::string data = " A , B ,C\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(10000 + i);  // in the order of the sort below
    data += "x" + n + ",y" + n + ",z" + n + "\n";
    want += "y" + n + ",x" + n + "\n";
  }
  writeFile(dir_ + "/data.csv", data);
  // A copy, and a sort by a key that keeps the order.
  for (const char* process : {"/COPY", "/KEYS B"}) {
    SCOPED_TRACE(process);
    ASSERT_EQ(shell("cd '" + dir_ + "' && rm -f p.csv o && mkfifo p.csv && "
                    "(timeout 90 sh -c 'cat data.csv > p.csv' &)"),
              0);
    std::string log;
    // The bound keeps a run that waits for the pipe's records from holding the suite up.
    ASSERT_EQ(run(std::string("/HEADER hdr 1 RECORDS NAMESRECORD 1 SKIPFIELDS 1 LAYOUT names\n") +
                      "/INFILE p.csv STREAM LF FIELDSEPARATOR ',' HEADER hdr LAYOUT names\n" +
                      process + "\n/OUTFILE o STREAM LF \",\"\n/REFORMAT C, B\n",
                  &log, "timeout 60"),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/o"), want);
  }
}


// Sources whose names record is not a plain stream file's line: compressed by gzip or bzip2
// (also through a pipe), fixed-length records (also compressed), and a names record behind
// records longer than the reader's blocks. The names come from the uncompressed records and
// the header's records are passed over, as in a plain file.
TEST_F(HeaderLayoutFiles, NamesRecordsOfCompressedAndFixedLengthSourcesNameTheFields) {
  std::string stream = " A , B ,C\n";
  std::string fixed = "A,B,C" + std::string(15, ' ');  // the name C trimmed
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(10000 + i);
    stream += "x" + n + ",y" + n + ",z" + n + "\n";
    fixed += "x" + n + ",y" + n + ",z" + n;  // 20 bytes a record
    want += "z" + n + ",x" + n + "\n";
  }
  const std::string line(40000, 'w');
  const std::string longFirst = line + "\n" + line + "\n" + stream;
  writeFile(dir_ + "/s.csv", stream);
  writeFile(dir_ + "/f.dat", fixed);
  writeFile(dir_ + "/l.csv", longFirst);
  ASSERT_EQ(shell("cd '" + dir_ + "' && gzip -k s.csv && bzip2 -k s.csv && gzip -k f.dat && "
                  "bzip2 -k l.csv && mkfifo p.csv"),
            0);
  const std::string delimited = " STREAM LF COMPRESSED FIELDSEPARATOR ','";
  struct Case {
    const char* source;
    std::string options;
    const char* header;
    bool pipe;  // the source is read through p.csv, into which cat writes it
  };
  const char* first = "/HEADER hdr 1 RECORDS NAMESRECORD 1 LAYOUT names";
  const Case cases[] = {
      {"s.csv.gz", delimited, first, false},
      {"s.csv.bz2", delimited, first, false},
      {"s.csv.gz", delimited, first, true},
      {"s.csv.bz2", delimited, first, true},
      {"f.dat", " FIXED 20 FIELDSEPARATOR ','", first, false},
      {"f.dat.gz", " FIXED 20 COMPRESSED FIELDSEPARATOR ','", first, false},
      {"l.csv.bz2", delimited, "/HEADER hdr 3 RECORDS NAMESRECORD 3 LAYOUT names", false},
      {"l.csv.bz2", delimited, "/HEADER hdr 3 RECORDS NAMESRECORD 3 LAYOUT names", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + (c.pipe ? " through a pipe" : ""));
    std::string name = c.source;
    std::string command = "cd '" + dir_ + "' && rm -f o";
    if (c.pipe) {
      command += " && (timeout 90 sh -c 'cat " + name + " > p.csv' &)";
      name = "p.csv";
    }
    ASSERT_EQ(shell(command), 0);
    std::string log;
    ASSERT_EQ(run(std::string(c.header) + "\n/INFILE " + name + c.options +
                      " HEADER hdr LAYOUT names\n/COPY\n/OUTFILE o STREAM LF \",\"\n"
                      "/REFORMAT C, A\n",
                  &log, "timeout 60"),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/o"), want);
  }
}

}  // namespace TALVANE_UNITY_ID
