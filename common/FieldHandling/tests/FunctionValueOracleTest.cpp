// Enclose and reduce against python3's csv writer: 10,000 generated values (quotes, separators,
// blanks) enclosed give the field text csv.writer writes with QUOTE_ALL and reduce back to
// themselves, and a value over several delimited fields enclosed field by field gives the whole
// row csv.writer writes.
#include "common/FieldHandling/FunctionValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/FunctionValueDescriptorCreator.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

constexpr int kRows = 10000;
const char kQuote[] = "\"";

// Each input line: the row's values in hexadecimal ("-" for an empty one). Each output line: the
// text csv.writer gives each value alone, then the text of the whole row, in hexadecimal.
const char kOracle[] = R"PY(
import csv, io, sys
def code(text):
    return text.encode().hex() if text else '-'
def row_text(values):
    out = io.StringIO()
    csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator='').writerow(values)
    return out.getvalue()
with open(sys.argv[1]) as f:
    for line in f:
        values = ['' if v == '-' else bytes.fromhex(v).decode() for v in line.split()]
        print(' '.join([code(row_text([v])) for v in values] + [code(row_text(values))]))
)PY";

std::string hex(const std::string& text) {
  if (text.empty()) return "-";
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string unhex(const std::string& code) {
  if (code == "-") return "";
  std::string out;
  for (size_t i = 0; i + 1 < code.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(code.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Values of a row: letters, blanks, tabs, quotes and (outside rows read as delimited records)
// commas; one in four up to 70 bytes, so that quotes fall on both sides of sixteen-byte chunks.
std::vector<std::string> generateRow(std::mt19937& random) {
  const std::string alphabet = "ab \"\"x\t|;";
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  std::vector<std::string> row(1 + pick(4));
  for (std::string& value : row) {
    const size_t n = pick(4) == 0 ? pick(71) : pick(9);
    for (size_t i = 0; i < n; ++i) value.push_back(alphabet[pick(alphabet.size())]);
  }
  return row;
}

std::unique_ptr<ValueFormat> textFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(1000, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

std::string extract(const ValueDescriptor& value, const std::string& record,
                    const ProcessedRecordInformation* information, WorkBuffer& buffer,
                    int* answer) {
  ValueSlice out{};
  EnclosureAnalysis analysis{};
  ValueExtractionInformation extraction{};
  extraction.enclosureAnalysis = &analysis;
  *answer = value.extractValueGrowing(reinterpret_cast<const unsigned char*>(record.data()),
                                      static_cast<uint32_t>(record.size()), information, buffer,
                                      out, extraction);
  return std::string(reinterpret_cast<const char*>(out.data), out.length);
}

TEST(FunctionValueOracle, EncloseAndReduceAgreeWithPythonCsv) {
  char pattern[] = "/tmp/talvane-enclose-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::mt19937 random(2718);
  std::vector<std::vector<std::string>> rows;
  std::string input;
  for (int i = 0; i < kRows; ++i) {
    rows.push_back(generateRow(random));
    if (i % 7 == 0) rows.back()[0] += ",\"x,";  // a separator inside a single value
    for (const std::string& v : rows.back()) input += hex(v) + " ";
    input += "\n";
  }
  std::ofstream(dir + "/values.txt") << input;
  std::ofstream(dir + "/oracle.py") << kOracle;
  ASSERT_EQ(std::system(("python3 " + dir + "/oracle.py " + dir + "/values.txt > " + dir +
                         "/expected.txt")
                            .c_str()),
            0);
  std::ifstream expectedFile(dir + "/expected.txt");

  const auto format = textFormat();
  std::unique_ptr<Value> whole(newPositionalFieldValue(format.get(), 0));
  std::unique_ptr<FunctionValue> enclose(
      newEncloseValueFunction(*whole, kQuote, kQuote, 1, 0, nullptr));
  std::unique_ptr<FunctionValue> roundTrip(newReduceValueFunction(*enclose, 0, nullptr));
  UserRecordDescriptorImp d;
  d.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
  d.addSingleDelimitedField(CustomValueId(1), 5, 0, false, 5, 0, false, format.get());
  WorkBuffer buffer(nullptr, 0, 1u << 20);
  int checked = 0;
  for (const auto& row : rows) {
    std::string line;
    ASSERT_TRUE(std::getline(expectedFile, line));
    const std::vector<std::string> expected = words(line);
    ASSERT_EQ(expected.size(), row.size() + 1);
    for (size_t k = 0; k < row.size(); ++k) {
      int answer = -1;
      ASSERT_EQ(extract(*enclose, row[k], nullptr, buffer, &answer), unhex(expected[k]))
          << "value '" << row[k] << "'";
      ASSERT_EQ(answer, 0);
      ASSERT_EQ(extract(*roundTrip, row[k], nullptr, buffer, &answer), row[k]);
    }
    if (row[0].find(',') != std::string::npos) continue;
    // The row as a delimited record, enclosed field by field.
    std::string record;
    for (size_t k = 0; k < row.size(); ++k) record += (k > 0 ? "," : "") + row[k];
    const DelimitedFieldValue span(format.get(), d.getScanner(), 1, 0, false,
                                   static_cast<uint32_t>(row.size()), 0, false);
    std::unique_ptr<FunctionValue> each(
        newEncloseValueFunction(span, kQuote, kQuote, 1, 1, nullptr));
    std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
    info->processRecord(reinterpret_cast<const unsigned char*>(record.data()),
                        static_cast<uint32_t>(record.size()));
    int answer = -1;
    const std::string joined = extract(*each, record, info.get(), buffer, &answer);
    ASSERT_EQ(joined, unhex(expected.back())) << "record '" << record << "'";
    ++checked;
  }
  EXPECT_GT(checked, kRows / 2);
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace TALVANE_UNITY_ID
