// The internal nodes over quoted comma-separated records that python3's csv module wrote: a
// reduce node over a span of fields gives each field without its quotes, joined by the record's
// separator; an enclose node gives the field as csv.writer(quoting=QUOTE_ALL) writes it; an
// enclose node checked for UTF-16 fields encloses with two-byte characters; an encode-enclosed
// node converting a span into UTF-16LE describes its separators in UTF-16LE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhopcls.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/vhrvecfl.h"
#include "engine/functions/VHInternalFunctionNodes.h"
#include "engine/functions/VHReplaceDelimiter.h"
#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// The tests share one path: a descriptor finds the fields of a line, runWith puts a node over one
// of its values, and valuesOf evaluates the result line by line for comparison with the expected
// text.
class InternalNodes : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhpiini();
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array. If it
    // fails, the fatal check leaves dir_ empty.
    char pattern[] = "/tmp/tlv_internal_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    vhpiini_term();
    InvocationTest::TearDown();
    // TearDown also runs after a failed SetUp; the test for an empty name then skips the removal.
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // The node over the engine record of a code-base value, ready for records.
  static ProcessingDescriptor* runWith(VHFunctionNode* node, const ValueDescriptor* value,
                                       std::int32_t encoding = kEncodingDefaultAscii) {
    // The node works on engine records, so the value of the descriptor is wrapped into one first.
    // The same record then serves both as the argument and inside its processing information.
    ProcessingDescriptor* record = valuerecord_from_function_value(value);
    FieldProcessingInfo* info = vh_new_field_processing_info(0, 0, 1, 0, nullptr, record, nullptr,
                                                             nullptr, nullptr, nullptr);
    ValueAttributes attributes;
    vh_init_field_attributes(&attributes);
    attributes.valid = 1;
    attributes.dataType = 0;
    FieldResolutionContext context{};
    // The attributes name no format, so this default is what tells the node the encoding of the
    // field.
    context.defaultFieldEncoding = encoding;
    // EXPECT and not ASSERT, because a fatal check cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(node->validateArgument(1, &attributes, &context, nullptr));
    // The two lists run in parallel: entry i of runtimeArguments describes entry i of
    // argumentValues. Both are filled before makeValueRecord, which looks at the arguments to
    // decide whether the node can be folded.
    node->argumentValues.append(record);
    node->runtimeArguments.append(info);
    return node->makeValueRecord();
  }

  // What value gives for each line of the file, evaluated as the line's record.
  static std::vector<std::string> eachRecord(
      const RecordDescriptor& descriptor, const std::vector<std::string>& records,
      const std::function<std::string(RecordInstance*, ValueEvaluationState*)>& value) {
    // One object holds the field positions and is used again for each line, so a value has to be
    // read before the next line is processed.
    std::unique_ptr<ProcessedRecordInformation> information(
        descriptor.newProcessedRecordInformation());
    std::vector<std::string> values;
    for (const std::string& line : records) {
      // The fields must be located before the evaluation, which finds them through
      // record.processedRecordInformation. The bytes are not copied into the record here, so the
      // lines have to stay in place meanwhile.
      information->processRecord(reinterpret_cast<const unsigned char*>(line.data()),
                                 static_cast<uint32_t>(line.size()));
      RecordInstance record{};
      record.data = line.data();
      record.length = static_cast<std::int32_t>(line.size());
      record.processedRecordInformation = information.get();
      ValueEvaluationState state;
      valueevaluationstate_init(&state);
      // The callback returns a string of its own, since the bytes behind a value may be reused for
      // the next line.
      values.push_back(value(&record, &state));
    }
    return values;
  }

  // The node's value for each line of the file.
  static std::vector<std::string> valuesOf(ProcessingDescriptor* result,
                                           const RecordDescriptor& descriptor,
                                           const std::vector<std::string>& records) {
    return eachRecord(descriptor, records, [result](RecordInstance* record,
                                                    ValueEvaluationState* state) {
      const unsigned char* bytes = nullptr;
      std::int32_t bit = 0;
      std::int32_t length = 0;
      std::int32_t status = 0;
      ValueResultFormat format = vh_empty_result_format();
      vhrvfld(result, record, state, &bytes, &bit, &length, &format, &status);
      // Copied with its length, as values can hold zero bytes in UTF-16 and need not end with one.
      return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    });
  }

  // The newline at the end of a text does not open another line, so a file of 20000 terminated
  // lines gives 20000 strings. Empty lines in between are kept, which holds records and expected
  // values in step.
  static std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Stays empty until mkdtemp has succeeded.
  std::string dir_;
};

// The creator ends with this function while the format goes on to the caller, who has to keep it
// for as long as a descriptor uses it.
std::unique_ptr<ValueFormat> textFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(400, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// Python writes the input and both expected files from one fixed seed, so a failing record can be
// produced again. A second field "e""f" gives e"f when reduced and "e""f" when enclosed; an empty
// one gives nothing and "".
TEST_F(InternalNodes, ReducedAndEnclosedFieldsMatchPythonsCsvModule) {
  // 20,000 records of four fields; some fields hold commas, quotes or both.
  const std::string script =
      "import csv, random\n"
      "random.seed(50)\n"
      "pieces = ['ab', 'c,d', 'e\"f', '\"', ',', 'gh i', '']\n"
      "rows = [[''.join(random.choice(pieces) for _ in range(random.randint(1, 3)))\n"
      "         for _ in range(4)] for _ in range(20000)]\n"
      "with open('in.csv', 'w', newline='') as f:\n"
      "    csv.writer(f, lineterminator='\\n').writerows(rows)\n"
      "with open('reduced.txt', 'w') as f:\n"
      "    for row in csv.reader(open('in.csv', newline='')):\n"
      "        f.write(','.join(row[1:3]) + '\\n')\n"
      "with open('enclosed.txt', 'w', newline='') as f:\n"
      "    w = csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator='\\n')\n"
      "    for row in csv.reader(open('in.csv', newline='')):\n"
      "        w.writerow([row[1]])\n";
  writeFile(dir_ + "/make.py", script);
  // The script opens its files by relative name, hence the change of directory. Python 3 has to be
  // on the path; without it the test ends here.
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && python3 make.py").c_str()), 0);
  const std::vector<std::string> records = linesOf(readFile(dir_ + "/in.csv"));
  // No piece contains a line break, so one line of the file is one record.
  ASSERT_EQ(records.size(), 20000u);

  UserRecordDescriptorImp descriptor;
  descriptor.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
  descriptor.addEnclosingCharacters("\"", "\"");
  const auto format = textFormat();
  // Value 1 spans fields 2 to 3, counted from 1, which is row[1:3] in the script. Value 2 begins
  // and ends at field 2, which is row[1].
  ASSERT_TRUE(descriptor.addEnclosedDelimitedField(CustomValueId(1), 2, 0, false, 3, 0, false,
                                                   format.get()));
  ASSERT_TRUE(descriptor.addEnclosedDelimitedField(CustomValueId(2), 2, 0, false, 2, 0, false,
                                                   format.get()));

  VHReduceValueFunctionNode reduce(1, nullptr);
  ProcessingDescriptor* reduced = runWith(&reduce, descriptor.getFieldValue(CustomValueId(1)));
  // The argument changes with the record, so the node must not have been folded into a constant.
  EXPECT_EQ(reduced->kind, kDescFunctionValue);
  const std::vector<std::string> want = linesOf(readFile(dir_ + "/reduced.txt"));
  // Compared as a whole and tested as a condition, so a failure does not print the two long lists.
  EXPECT_TRUE(valuesOf(reduced, descriptor, records) == want) << "the reduced spans differ";

  VHEncloseValueFunctionNode enclose('"', '"', kEncodingAscii, 0, nullptr);
  ProcessingDescriptor* enclosed = runWith(&enclose, descriptor.getFieldValue(CustomValueId(2)));
  const std::vector<std::string> wantEnclosed = linesOf(readFile(dir_ + "/enclosed.txt"));
  EXPECT_TRUE(valuesOf(enclosed, descriptor, records) == wantEnclosed)
      << "the enclosed fields differ";
}

// The enclosing characters are given in ASCII and converted when the argument is validated. In
// UTF-16 the quote takes two bytes, with the zero byte first in big endian and last in little
// endian.
TEST_F(InternalNodes, EnclosingCharactersTakeTheFieldsEncoding) {
  struct Case {
    std::int32_t encoding;
    std::int32_t length;
    std::string opening;
  };
  const Case cases[] = {
      {kEncodingDefaultAscii, 1, "\""},
      {kEncodingAscii, 1, "\""},
      {kEncodingUtf16BE, 2, std::string("\0\"", 2)},
      {kEncodingUtf16LE, 2, std::string("\"\0", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    VHEncloseValueFunctionNode node('"', '"', kEncodingAscii, 0, nullptr);
    ValueAttributes attributes;
    vh_init_field_attributes(&attributes);
    attributes.valid = 1;
    attributes.dataType = 0;
    FieldResolutionContext context{};
    context.defaultFieldEncoding = c.encoding;
    ASSERT_TRUE(node.validateArgument(1, &attributes, &context, nullptr));
    // Fatal on a mismatch, because the comparison below reads as many bytes as the case expects.
    ASSERT_EQ(node.getEnclosingLength(), c.length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(node.getOpeningCharacter()),
                          static_cast<size_t>(c.length)),
              c.opening);
  }
}

// A compress node checked for fields of the default encoding or ASCII trims one-byte blanks and
// tabs; checked for UTF-16 fields it trims the two-byte blank and tab of the byte order, whole
// characters only.
TEST_F(InternalNodes, CompressTrimsTheBlanksOfTheFieldsEncoding) {
  // Tab, blank, a, blank, b, blank, tab: seven characters in 14 bytes for each byte order.
  const std::string little("\t\0 \0a\0 \0b\0 \0\t\0", 14);
  const std::string big("\0\t\0 \0a\0 \0b\0 \0\t", 14);
  struct Case {
    std::int32_t encoding;
    std::string record;
    std::string want;
  };
  // Read as one-byte text, the little endian record loses its first tab and then meets a zero
  // byte, and at the end it has a zero byte at once, so 13 bytes remain. Read as UTF-16 it shrinks
  // to a, blank, b, with the inner blank kept.
  const Case cases[] = {
      {kEncodingDefaultAscii, little, little.substr(1)},
      {kEncodingAscii, "\t a b \t", "a b"},
      {kEncodingUtf16LE, little, std::string("a\0 \0b\0", 6)},
      {kEncodingUtf16BE, big, std::string("\0a\0 \0b", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    UserRecordDescriptorImp descriptor;
    // The records hold no comma, so field 1 is the whole record, blanks and zero bytes included.
    descriptor.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
    const auto format = textFormat();
    ASSERT_TRUE(descriptor.addEnclosedDelimitedField(CustomValueId(1), 1, 0, false, 1, 0, false,
                                                     format.get()));
    VHCompressValueFunctionNode compress(0);
    ProcessingDescriptor* trimmed =
        runWith(&compress, descriptor.getFieldValue(CustomValueId(1)), c.encoding);
    EXPECT_EQ(valuesOf(trimmed, descriptor, {c.record}), std::vector<std::string>{c.want});
  }
}

// An encode-enclosed node over a span of quoted fields, converted field by field into UTF-16LE:
// the value is the span's bytes in UTF-16LE, and its description lets separator replacement put
// a two-byte bar between the fields while the commas inside quotes stay (python3's csv module
// writes the expected fields).
TEST_F(InternalNodes, ASpanConvertedIntoUtf16KeepsItsSeparatorsFindable) {
  const std::string script =
      "import csv, random\n"
      "random.seed(51)\n"
      "chunks = ['ab', 'c,d', 'e\"f', ',', 'gh i', '']\n"
      "rows = [[''.join(random.choice(chunks) for _ in range(random.randint(1, 3)))\n"
      "         for _ in range(3)] for _ in range(2000)]\n"
      "with open('in.csv', 'w', newline='') as f:\n"
      "    csv.writer(f, lineterminator='\\n').writerows(rows)\n"
      "def raw(field):\n"
      "    return field if not any(c in field for c in ',\"\\n') else "
      "'\"' + field.replace('\"', '\"\"') + '\"'\n"
      "with open('barred.txt', 'w') as f:\n"
      "    for row in csv.reader(open('in.csv', newline='')):\n"
      "        f.write(('|'.join(raw(x) for x in row[0:2])).encode('utf-16-le').hex() + '\\n')\n";
  writeFile(dir_ + "/make.py", script);
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && python3 make.py").c_str()), 0);
  const std::vector<std::string> records = linesOf(readFile(dir_ + "/in.csv"));
  ASSERT_EQ(records.size(), 2000u);
  // The expected values, written in hexadecimal one a line.
  std::vector<std::string> want;
  // Hexadecimal keeps the bytes of UTF-16 out of reach of the line splitting. Two digits make a
  // byte: "7c00" gives the bar, 7c and then 00.
  for (const std::string& hex : linesOf(readFile(dir_ + "/barred.txt"))) {
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) {
      bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    want.push_back(bytes);
  }
  ASSERT_EQ(want.size(), records.size());

  UserRecordDescriptorImp descriptor;
  descriptor.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
  descriptor.addEnclosingCharacters("\"", "\"");
  const auto format = textFormat();
  // Fields 1 to 2, which is row[0:2] in the script.
  ASSERT_TRUE(descriptor.addEnclosedDelimitedField(CustomValueId(1), 1, 0, false, 2, 0, false,
                                                   format.get()));
  VHFunctionNode* defined = vhfunction_new_encode_enclosed(kEncodingAscii, kEncodingAscii,
                                                           kEncodingAscii, kEncodingUtf16LE, 0, 1);
  // Evaluations use a clone of the node the factory returns; the collector is told of the clone.
  auto* node = static_cast<VHEncodeEnclosedValueFunctionNode*>(defined->clone());
  runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(node));
  // Analysis over an argument of varying length prepares the converters.
  ConditionOperand* empty = nullptr;
  vh_new_condition_operand(&empty);
  empty->constantKind = 1;
  empty->valueWords[0] = reinterpret_cast<uintptr_t>("");
  empty->valueWords[2] = 7;
  auto* literal = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  literal->valueKind = 1;
  literal->node = empty;
  node->addArgument(literal);
  FieldResolutionContext context{};
  ValueAttributes analysed;
  vh_init_field_attributes(&analysed);
  std::int32_t flag = 0;
  node->analyseArguments(nullptr, &context, nullptr, &analysed, &flag);
  ASSERT_EQ(analysed.valid, 1);
  // The literal above served the analysis. The evaluations read argumentValues, so the span of
  // fields is added there.
  ProcessingDescriptor* value = valuerecord_from_function_value(
      descriptor.getFieldValue(CustomValueId(1)));
  node->argumentValues.append(value);

  const std::vector<std::string> got = eachRecord(
      descriptor, records, [node](RecordInstance* record, ValueEvaluationState* state) {
        const unsigned char* bytes = nullptr;
        std::int32_t bit = 0;
        std::int32_t length = 0;
        std::int32_t status = 0;
        ValueResultFormat result = vh_empty_result_format();
        node->evaluate(record, state, &bytes, &bit, &length, &result, &status);
        // A failure is turned into a text that differs from the expected bytes, so it is counted
        // and reported with its record like any other mismatch.
        if (status != 0) return std::string("status ") + std::to_string(status);
        // The replacement works in place, so it gets a copy and the node's own result is left as
        // it is.
        std::string converted(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        std::int32_t room = 0;
        // The description belongs to the evaluation just made, so it is read before the next
        // record replaces it.
        replaceDelimitersLength(bytes, length, node->getExtractedValueInfo(), 2, &room);
        // The buffer has to hold the value before the replacement as well as the result, so it
        // takes the larger of the two lengths.
        converted.resize(static_cast<size_t>(room > length ? room : length));
        // room goes in as the measured length and comes back as the bytes in use, to which the
        // string is then cut.
        replaceDelimiters(reinterpret_cast<unsigned char*>(converted.data()), length,
                          node->getExtractedValueInfo(),
                          reinterpret_cast<const unsigned char*>("|\0"), 2, &room);
        converted.resize(static_cast<size_t>(room));
        return converted;
      });
  std::int32_t wrong = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    // The counter goes up for each mismatch, but only the first three print their record; the
    // final check gives the total.
    if (got[i] != want[i] && ++wrong <= 3) {
      ADD_FAILURE() << "record " << i + 1 << ": " << records[i];
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace TALVANE_UNITY_ID
