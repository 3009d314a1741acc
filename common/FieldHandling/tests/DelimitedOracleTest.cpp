// Delimited records read through user record descriptors against outside tools: python3's csv
// reader splits 20,000 generated records (empty fields, separators and doubled quotes inside
// quotes), python3 cuts character ranges out of the unquoted ones, and iconv turns the same
// records into UTF-16LE, read with a two-byte separator and positions in code units.
#include "common/FieldHandling/UserRecordDescriptor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

constexpr int kRecords = 20000;
// Sets the largest record generate can make, the number of field ids that Descriptors registers
// and the number that compare reads. A record of 3 fields is therefore also asked for fields 4 to
// 12, which must come back as missing.
constexpr uint32_t kMostFields = 12;

// The ranges read from unquoted records: start field and position, end field and position (end
// field 0: to the record's end), positions in characters.
struct Range {
  // Positions count from 1 and the end position is included. In the record kab,kcd,kefgh the range
  // {2, 2, 3, 3} starts at offset 4 + 1 = 5 and ends before offset 8 + 3 = 11, which gives cd,kef
  // with the separator kept. A position past its field's end is cut to the field's length.
  uint32_t startField, startPosition, endField, endPosition;
};
// The order is shared: the script prints one code per range in this order, and both Descriptors
// and compare number the ranges from 1 the same way. {4, 3, 0, 0} is missing in a record of three
// fields, while {2, 1, 5, 2} then runs to the record's end. {1, 5, 1, 2} ends before it starts, so
// it is always the empty value, not a missing one.
const Range kRanges[] = {{2, 2, 3, 3}, {1, 1, 2, 1}, {3, 2, 3, 4}, {2, 1, 5, 2}, {4, 3, 0, 0},
                         {1, 5, 1, 2}};

// Splits with csv.reader; cuts the ranges out of records without quotes by plain slicing.
const char kOracle[] = R"PY(
import csv, sys
ranges = [tuple(int(x) for x in r.split(':')) for r in sys.argv[2].split(',')]
def code(text):
    return text.encode().hex() if text else '-'
with open(sys.argv[1], newline='') as f:
    lines = f.read().split('\n')[:-1]
for line, fields in zip(lines, csv.reader(lines)):
    print(' '.join([str(len(fields))] + [code(x) for x in fields]))
    if '"' in line:
        print('Q')
        continue
    parts = line.split(',')
    starts = []
    at = 0
    for p in parts:
        starts.append(at)
        at += len(p) + 1
    out = []
    for sf, sp, ef, ep in ranges:
        if sf > len(parts):
            out.append('M')
            continue
        s = starts[sf - 1] + min(sp - 1, len(parts[sf - 1]))
        if ef == 0 or ef > len(parts):
            e = len(line)
        else:
            e = starts[ef - 1] + min(ep, len(parts[ef - 1]))
        out.append(code(line[s:e]) if e > s else '-')
    print(' '.join(out))
)PY";

// Hands back the raw status of std::system. The callers compare it with 0, which for commands
// joined by && means that each of them succeeded.
int shell(const std::string& command) { return std::system(command.c_str()); }

// Binary mode keeps the zero bytes of the UTF-16 file as they are. A file that cannot be opened
// gives an empty string, which the callers notice when they compare record counts.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Reverses code() of the script: 6b2d becomes k-. An empty value is written as a single dash
// because an empty word would vanish between the blanks that separate the codes.
std::string unhex(const std::string& code) {
  if (code == "-") return "";
  std::string out;
  for (size_t i = 0; i + 1 < code.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(code.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Widens ASCII to UTF-16LE by adding a zero high byte, so a comma becomes 2c 00. That holds only
// for characters below 128, and generate makes no others.
std::string wide(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Builds one record of 1 to 12 fields. No field holds a newline, so a line of the input is exactly
// one record, and quotes appear only in enclosed fields, so a record without a quote can be cut at
// its commas.
std::string generate(std::mt19937& random) {
  const std::string plain = "abcxyz0189 .-";
  const std::string quoted = "ab ,\"";
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int fields = 1 + pick(static_cast<int>(kMostFields));
  std::string record;
  for (int f = 0; f < fields; ++f) {
    if (f > 0) record.push_back(',');
    const int kind = pick(10);
    // The test for more than one field keeps the record from being an empty line. A lone field
    // that draws 0 or 1 falls through to the quoted branch instead, where it becomes at least a
    // pair of quotes.
    if (kind < 2 && fields > 1) continue;  // empty
    if (kind < 5) {
      record.push_back('"');
      // Counts characters of the content, 0 to 6, not bytes written: each quote in the content
      // takes two. The content a" with n = 2 is written as "a""" in the record.
      const int n = pick(7);
      for (int i = 0; i < n; ++i) {
        const char c = quoted[static_cast<size_t>(pick(static_cast<int>(quoted.size())))];
        record.push_back(c);
        if (c == '"') record.push_back('"');
      }
      record.push_back('"');
    } else {
      const int n = 1 + pick(8);
      record.push_back('k');  // never a leading blank
      for (int i = 1; i < n; ++i) {
        record.push_back(plain[static_cast<size_t>(pick(static_cast<int>(plain.size())))]);
      }
    }
  }
  return record;
}

// The setup runs again for each test, so each has its own directory and its own run of the tools.
// records_, fields_ and ranges_ run in parallel: index i is the same record in all three, and
// compare relies on that.
class DelimitedOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talvane-delimited-XXXXXX";
    // mkdtemp writes the final name into its argument, so the pattern has to be a writable array.
    // dir_ is set only after success, which keeps TearDown from removing anything when no
    // directory was made.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The standard fixes the sequence of mt19937 for a given seed, and pick reduces it with a
    // plain remainder instead of a library distribution, so a failing record number names the same
    // record on the next run.
    std::mt19937 random(4711);
    std::string all;
    for (int i = 0; i < kRecords; ++i) {
      records_.push_back(generate(random));
      // The last record gets its newline too. The script drops the empty piece after the final
      // newline, and the UTF-16 test finds the end of each record by it.
      all += records_.back() + "\n";
    }
    // Both streams are temporaries that are closed at the end of their statement, so the files are
    // complete before the shell commands read them.
    std::ofstream(dir_ + "/in.csv", std::ios::binary) << all;
    std::ofstream(dir_ + "/oracle.py") << kOracle;
    std::string ranges;
    for (const Range& r : kRanges) {
      if (!ranges.empty()) ranges += ",";
      ranges += std::to_string(r.startField) + ":" + std::to_string(r.startPosition) + ":" +
                std::to_string(r.endField) + ":" + std::to_string(r.endPosition);
    }
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 oracle.py in.csv " + ranges + " > expected"),
              0);
    // Naming the byte order in UTF-16LE makes iconv write no byte order mark, so the first record
    // begins at byte 0.
    ASSERT_EQ(shell("cd '" + dir_ + "' && iconv -f UTF-8 -t UTF-16LE in.csv > in16.csv"), 0);
    std::istringstream lines(readFile(dir_ + "/expected"));
    std::string fieldsLine;
    std::string rangesLine;
    // The script prints two lines per record, fields first and ranges second, so they have to be
    // taken in pairs.
    while (std::getline(lines, fieldsLine) && std::getline(lines, rangesLine)) {
      std::istringstream f(fieldsLine);
      size_t n = 0;
      f >> n;
      std::vector<std::string> fields(n);
      for (std::string& field : fields) {
        std::string code;
        f >> code;
        field = unhex(code);
      }
      if (fields.empty()) fields.emplace_back();  // csv gives no field for an empty line
      fields_.push_back(fields);
      ranges_.push_back(rangesLine);
    }
    // Catches output that stopped early; without it compare would index past the end of the
    // expected values.
    ASSERT_EQ(fields_.size(), records_.size());
  }
  void TearDown() override {
    if (!dir_.empty()) shell("rm -rf '" + dir_ + "'");
  }

  std::string dir_;
  std::vector<std::string> records_;
  std::vector<std::vector<std::string>> fields_;
  std::vector<std::string> ranges_;  // "Q" for a record with quotes, else one code per range
};

std::unique_ptr<ValueFormat> variableChar() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(4096, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// Reads the value of an id from one record: its text, or "M" when it is missing.
struct RecordReader {
  // The information is made by the same descriptor that read() asks later, and it is reused from
  // record to record.
  explicit RecordReader(UserRecordDescriptorImp& d)
      : descriptor(d), info(d.newProcessedRecordInformation()), buffer(nullptr, 0, 65535) {}
  // Keeps a pointer to the record's bytes, not a copy, so the record must stay alive and unchanged
  // until the last read() that follows. Must run before the first read().
  void process(const std::string& record) {
    bytes = reinterpret_cast<const unsigned char*>(record.data());
    length = static_cast<uint32_t>(record.size());
    info->processRecord(bytes, length);
  }
  // Only a missing value is told apart; after any other answer the text of out is returned. The
  // marker M cannot be mistaken for data, because a generated field that is not enclosed starts
  // with k and an enclosed one never holds an M.
  std::string read(const ValueId& id) {
    ValueSlice out{};
    ValueExtractionInformation information{};
    const int answer = descriptor.getFieldValue(id)->extractValueGrowing(bytes, length, info.get(),
                                                                         buffer, out, information);
    if (answer == ValueDescriptor::kMissing) return "M";
    return std::string(reinterpret_cast<const char*>(out.data), out.length);
  }
  UserRecordDescriptorImp& descriptor;
  std::unique_ptr<ProcessedRecordInformation> info;
  WorkBuffer buffer;
  const unsigned char* bytes = nullptr;
  uint32_t length = 0;
};

// The descriptors of one encoding: quoted fields 1-12 and the ranges without quotes.
struct Descriptors {
  // The width is the number of bytes in one character: 1 for ASCII, 2 for UTF-16LE. It only
  // converts the positions of the ranges.
  Descriptors(EncodingEnum encoding, const std::string& comma, const std::string& quote,
              const std::string& blanks, uint32_t width) {
    const auto format = variableChar();
    fields.createSeparatorScanner(comma.data(), static_cast<uint32_t>(comma.size()), encoding,
                                  blanks.data());
    fields.addEnclosingCharacters(quote.data(), quote.data());
    // The id equals the field number. Position 0 at both ends asks for the whole field.
    for (uint32_t m = 1; m <= kMostFields; ++m) {
      fields.addSingleDelimitedField(CustomValueId(static_cast<int32_t>(m)), m, 0, false, m, 0,
                                     false, format.get());
    }
    // No enclosing characters are added here, so compare passes this descriptor only records
    // without quotes.
    ranges.createSeparatorScanner(comma.data(), static_cast<uint32_t>(comma.size()), encoding,
                                  blanks.data());
    int32_t id = 0;
    // With width 2, start position 2 becomes byte 3 and end position 3 becomes byte 6, which are
    // exactly the bytes of characters 2 and 3. An end position of 0 stays 0 and so keeps its
    // meaning.
    for (const Range& r : kRanges) {
      // Positions are given to the descriptor in bytes.
      ranges.addSingleDelimitedField(CustomValueId(++id), r.startField,
                                     (r.startPosition - 1) * width + 1, false, r.endField,
                                     r.endPosition * width, false, format.get());
    }
  }
  UserRecordDescriptorImp fields;
  UserRecordDescriptorImp ranges;
};

void compare(Descriptors& d, const std::vector<std::string>& records,
             const std::vector<std::vector<std::string>>& expectedFields,
             const std::vector<std::string>& expectedRanges, bool utf16) {
  RecordReader fields(d.fields);
  RecordReader ranges(d.ranges);
  auto encode = [&](const std::string& s) { return utf16 && s != "M" ? wide(s) : s; };
  int mismatches = 0;
  int rangesRead = 0;
  // The limit keeps one broken rule from flooding the log. It is checked between records, so a
  // single record may still report more than five mismatches.
  for (size_t i = 0; i < records.size() && mismatches < 5; ++i) {
    fields.process(records[i]);
    const std::vector<std::string>& expected = expectedFields[i];
    for (uint32_t m = 1; m <= kMostFields; ++m) {
      const std::string want = m <= expected.size() ? encode(expected[m - 1]) : "M";
      const std::string got = fields.read(CustomValueId(static_cast<int32_t>(m)));
      if (got != want) {
        ADD_FAILURE() << "record " << i << " field " << m << ": got [" << got << "] want ["
                      << want << "]";
        ++mismatches;
      }
    }
    if (expectedRanges[i] == "Q") continue;
    ranges.process(records[i]);
    std::istringstream codes(expectedRanges[i]);
    int32_t id = 0;
    // The id advances for each code, including M and the dash, so it stays in step with the ranges
    // registered by Descriptors.
    for (std::string code; codes >> code;) {
      const std::string want = code == "M" ? "M" : encode(unhex(code));
      const std::string got = ranges.read(CustomValueId(++id));
      ++rangesRead;
      if (got != want) {
        ADD_FAILURE() << "record " << i << " range " << id << ": got [" << got << "] want ["
                      << want << "]";
        ++mismatches;
      }
    }
  }
  // Records with quotes are skipped above, so without this check the range comparison could pass
  // without having read anything.
  EXPECT_GT(rangesRead, 1000);  // enough unquoted records were compared
}

TEST_F(DelimitedOracle, FieldsAndRangesAgreeWithPython) {
  Descriptors d(kEncodingAscii, ",", "\"", " \t", 1);
  compare(d, records_, fields_, ranges_, false);
}

TEST_F(DelimitedOracle, Utf16RecordsFromIconvAgreeToo) {
  const std::string all = readFile(dir_ + "/in16.csv");
  std::vector<std::string> records;
  // The length is given because the constructor would otherwise stop at the zero byte. The
  // separator, quote and blanks further down need it for the same reason.
  const std::string newline("\n\0", 2);
  for (size_t at = 0; at < all.size();) {
    // The search moves two bytes at a time from the record's start, so it looks only at whole code
    // units. The next record starts two bytes after the match, and as the last record has a
    // newline too, no empty record is added at the end.
    size_t end = at;
    while (end + 1 < all.size() && all.compare(end, 2, newline) != 0) end += 2;
    records.push_back(all.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(records.size(), records_.size());
  // Ties the output of iconv to wide(), which compare uses to build the expected values.
  EXPECT_EQ(records[7], wide(records_[7]));
  Descriptors d(kEncodingUtf16LE, std::string(",\0", 2), std::string("\"\0", 2),
                std::string(" \0\t\0", 4), 2);
  compare(d, records, fields_, ranges_, true);
}

}  // namespace TALVANE_UNITY_ID
