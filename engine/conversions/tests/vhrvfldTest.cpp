// Value extraction from records: record fields cut at the record's end, null tests, the node
// kinds that pad, cut, convert and compute, and the per-record memo.
#include <cstring>
#include <string>
#include <vector>

#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/tests/ProcessNumberText.h"
#include "engine/api/InvocationContext.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/RecordInstance.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/functions/vhfunceval.h"
#include "engine/definitions/vhvaldsc.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/vhregex.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vhmem.h"

namespace {

// Runs vhrvfld over one record at a time. The record's bytes, its instance and the evaluation
// state are members because a returned value may point into the record. A result's raw pointer is
// therefore good until the next eval, while its text is a copy that lasts.
class ValueExtractionTest : public DefinitionsTest {
 protected:
  struct Result {
    std::string text;  // the value's bytes; "<null pointer>" for none
    const unsigned char* value = nullptr;
    int32_t length = 0;
    int32_t state = 0;
    ValueResultFormat format{};
  };

  Result eval(ProcessingDescriptor* node, const std::string& data) {
    // The record is copied into the member first, so the instance does not point into a temporary
    // string of the caller.
    record_ = data;
    instance_.data = record_.data();
    instance_.length = static_cast<int32_t>(record_.size());
    Result r;
    const unsigned char* value = nullptr;
    int32_t bit = 0;
    vhrvfld(node, &instance_, &state_, &value, &bit, &r.length, &r.format, &r.state);
    r.value = value;
    // Keeps a missing value apart from an empty one: a field beyond the record gives "", a
    // substring past the end gives the marker text. A negative length counts as empty.
    r.text = value == nullptr ? "<null pointer>"
                              : std::string(reinterpret_cast<const char*>(value),
                                            static_cast<size_t>(r.length > 0 ? r.length : 0));
    return r;
  }

  static ProcessingDescriptor* field(int32_t offset, int32_t length, int32_t type = 0) {
    return vh_new_field_descriptor(offset, 0, length, 1, ' ', type, nullptr, 0);
  }
  static unsigned char* block(int32_t size) {
    auto* b = static_cast<unsigned char*>(vhgtmef(size));
    std::memset(b, 0, static_cast<size_t>(size));
    return b;
  }
  // Turns on the blank test of a descriptor that already has a null indication, and returns the
  // same descriptor so that calls can be nested. No strings leaves the list empty, which makes
  // white space the null value. Each string has to fit the bytes of a NullBlankValue.
  static ProcessingDescriptor* nullIfBlank(ProcessingDescriptor* d,
                                           const std::vector<std::string>& strings) {
    auto* spec = static_cast<NullIndicationSpec*>(d->nullIndication);
    spec->kind = kNullIfBlank;
    NullBlankValue* head = nullptr;
    // New entries go to the head of the list, so walking the strings backwards leaves them in the
    // order given.
    for (auto it = strings.rbegin(); it != strings.rend(); ++it) {
      auto* v = static_cast<NullBlankValue*>(vhgtmef(sizeof(NullBlankValue)));
      v->length = static_cast<int32_t>(it->size());
      std::memcpy(v->bytes, it->data(), it->size());
      v->next = head;
      head = v;
    }
    spec->datum.pointer = head;
    return d;
  }

  std::string record_;
  RecordInstance instance_{};
  // Shared by the evaluations of one test. Tests set conversionFlag to 0 to get a failure back as
  // a state, and to 1 to have it raised as a message.
  ValueEvaluationState state_{0, 0, 12, nullptr, nullptr, {0, 0}, 1, nullptr, 0};
};

TEST_F(ValueExtractionTest, RecordFieldIsCutWhereTheRecordEnds) {
  struct Case {
    int32_t offset, length;
    std::string record, value;
    int32_t shortRecord;
  } cases[] = {
      {2, 3, "abcdefg", "cde", 0},
      {4, 5, "abcdefg", "efg", 0},   // crosses the end: the remaining bytes
      {7, 2, "abcdefg", "", 1},      // starts at the end: empty and short
      {9, 2, "abcdefg", "", 1},      // starts beyond it
  };
  for (const auto& c : cases) {
    Result r = eval(field(c.offset, c.length), c.record);
    EXPECT_EQ(r.text, c.value) << c.offset;
    // A field that is merely cut is not marked short: offset 4 and length 5 in a 7-byte record
    // leave 7 - 4 = 3 bytes, "efg", and shortRecord stays 0. With no byte left it becomes 1, yet
    // the value is still valid and not null.
    EXPECT_EQ(r.format.shortRecord, c.shortRecord) << c.offset;
    EXPECT_EQ(r.state, kValueValid);
  }
  EXPECT_EQ(state_.valueLength, 0);
}

// Strings are taken off the end until nothing is left or none fits. "N/A-N/A" loses "N/A", "-" and
// "N/A" and is null; "N/A0" stops at once at its "0". With no strings given, blanks, tabs and an
// empty field are null, while the "x" in " x " keeps that field.
TEST_F(ValueExtractionTest, NullStringsAreMatchedFromTheFieldsEnd) {
  struct Case {
    std::vector<std::string> strings;
    std::string content;
    bool null;
  } cases[] = {
      {{}, "", true},          {{}, "    ", true},      {{}, "\t\t", true},
      {{}, " x ", false},      {{"N/A", "-"}, "N/A-N/A", true},
      {{"N/A", "-"}, "N/A0", false}, {{"N/A", "-"}, "--", true},
  };
  for (const auto& c : cases) {
    const auto n = static_cast<int32_t>(c.content.size());
    // The field starts at offset 1 and ends before the last byte. The "#" on both sides would
    // spoil the match if the test looked outside the field.
    Result r = eval(nullIfBlank(field(1, n), c.strings), "#" + c.content + "#");
    EXPECT_EQ(r.state == kValueNull, c.null) << '"' << c.content << '"';
  }
}

TEST_F(ValueExtractionTest, IndicatorByteBeforeTheFieldMakesItNull) {
  ProcessingDescriptor* d = field(1, 3);
  auto* spec = static_cast<NullIndicationSpec*>(d->nullIndication);
  spec->kind = kNullIndicatorByte;
  // The position is an offset in the record, here the byte just before the field.
  spec->datum.position = 0;
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(eval(d, std::string("\0abc", 4)).state, kValueNull);
  Result r = eval(d, "Yabc");
  EXPECT_EQ(r.state, kValueValid);
  EXPECT_EQ(r.format.nullPosition, 0);
}

// Null test 4: the indicator is a value of its own. A field of the record is its byte (null
// when 0, its place reported); another value is evaluated for the record and its first byte
// decides, at the place its bytes lie; an indicator of no bytes, or none, says not null.
TEST_F(ValueExtractionTest, IndicatorValueDecidesTheNullTest) {
  // Position 2 of the field at offset 4 is record offset 5, the place the computed cases expect.
  // In the 5-byte record "Yabcx" the inner field has just the "x" at offset 4, so position 2 has
  // no byte and the value is not null.
  ProcessingDescriptor* substring = vh_new_processing_descriptor(kDescSubstring);
  substring->slot[kSubSlotChild].descriptor = field(4, 3);
  substring->slot[kSubSlotStart].word = 2;
  substring->slot[kSubSlotLength].word = 1;
  struct Case {
    const char* what;
    ProcessingDescriptor* indicator;
    std::string record;
    bool null;
    int32_t position;
  } cases[] = {
      {"field, zero byte", field(0, 1), std::string("\0abc", 4) + "xyz", true, 0},
      {"field, other byte", field(0, 1), "Yabcxyz", false, 0},
      {"field beyond the record", field(9, 1), "Yabcxyz", false, -1},
      {"empty field", field(0, 0), std::string("\0abcxyz", 7), false, -1},
      {"computed, zero byte", substring, std::string("Yabcx\0z", 7), true, 5},
      {"computed, other byte", substring, "Yabcxyz", false, 5},
      {"computed past the record's end", substring, "Yabcx", false, -1},
      {"no indicator value", nullptr, std::string("\0abcxyz", 7), false, -1},
  };
  for (const auto& c : cases) {
    ProcessingDescriptor* d = field(1, 3);
    auto* spec = static_cast<NullIndicationSpec*>(d->nullIndication);
    spec->kind = kNullIndicatorValue;
    spec->datum.pointer = c.indicator;
    Result r = eval(d, c.record);
    EXPECT_EQ(r.state == kValueNull, c.null) << c.what;
    EXPECT_EQ(r.format.nullPosition, c.position) << c.what;
    // The field's bytes are handed out even when the indicator makes it null; the state alone
    // tells the caller.
    EXPECT_EQ(r.text, c.record.substr(1, 3)) << c.what;
  }
}

// Repeated occurrences (kind 22) are copied out of the block their source keeps them in, which
// the next value overwrites: the value stays as it was read and keeps its repeated mark; a value
// that is not repeated is passed on where it lies.
TEST_F(ValueExtractionTest, RepeatedOccurrencesAreCopiedOutOfTheirSource) {
  // Static, so that the lambda can use it without a capture. A lambda with captures has no
  // conversion to a function pointer, which the node's routine needs.
  static unsigned char source[16];
  auto repeated = [](const unsigned char* value, int32_t length, void*, ValueResultFormat* format,
                     unsigned char*, int32_t, const unsigned char** out, int32_t* outLength) {
    std::memcpy(source, value, static_cast<size_t>(length));
    // A first byte of "R" stands in for a source that found repeated occurrences, so the record's
    // text decides which path is taken.
    format->repeated = value[0] == 'R' ? 1 : 0;
    *out = source;
    *outLength = length;
    return 42;
  };
  ProcessingDescriptor* text = vh_new_processing_descriptor(kDescTextRoutine);
  text->slot[kTextRoutineSlotChild].descriptor = field(0, 6);
  text->slot[kTextRoutineSlotLength].word = 6;
  text->slot[kTextRoutineSlotBuffer].pointer = block(6);
  text->routine = reinterpret_cast<void*>(+repeated);
  ProcessingDescriptor* occurrences = vh_new_value_descriptor_kind22(text, nullptr);

  // Calls vhrvfld directly, since eval would copy the bytes into a string at once and hide whether
  // the value still lay in the source's block.
  const unsigned char* value = nullptr;
  int32_t bit = 0, length = 0, valueState = 0;
  ValueResultFormat format{};
  record_ = "Rab|cd";
  instance_.data = record_.data();
  instance_.length = 6;
  vhrvfld(occurrences, &instance_, &state_, &value, &bit, &length, &format, &valueState);
  // Overwrites the block before the value is read. Had the node passed on the source's pointer,
  // the value would now be six dots.
  std::memcpy(source, "......", 6);  // the source's next value
  ASSERT_NE(value, source);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), 6), "Rab|cd");
  EXPECT_EQ(format.repeated, 1);

  // The same node then reads a value without the mark, which shows that the mark of the value
  // before it does not linger.
  Result plain = eval(occurrences, "single");
  EXPECT_EQ(plain.text, "single");
  EXPECT_EQ(plain.format.repeated, 0);
}

TEST_F(ValueExtractionTest, FittingPadsWithThePatternCutsAndBlanksANull) {
  ProcessingDescriptor* inner = field(0, 4);
  ProcessingDescriptor* fit = vh_new_processing_descriptor(kDescFitted);
  fit->slot[2].descriptor = inner;
  fit->slot[kBufSlotBuffer].pointer = block(7);
  fit->slot[kBufSlotSize].word = 7;
  static const uint8_t pattern[2] = {'-', '='};
  fit->slot[kFitSlotPattern].pointer = const_cast<uint8_t*>(pattern);
  fit->slot[kFitSlotPatternLength].word = 2;
  fit->length = 7;
  // The pad is 7 - 4 = 3 bytes, so the two-byte pattern is run through once and begun again:
  // "-=-".
  EXPECT_EQ(eval(fit, "abcd").text, "abcd-=-");
  EXPECT_EQ(eval(fit, "ab").text, "ab-=-=-");  // short record: the inner value is 2 bytes
  // Shorter than the inner value of 4 bytes, so the value is cut and the pattern is not used. The
  // lengths tried here stay within the 7 bytes of the buffer.
  fit->length = 3;
  EXPECT_EQ(eval(fit, "abcd").text, "abc");
  fit->length = 5;
  nullIfBlank(inner, {});
  // Fitting the four blanks as ordinary data would give "    -". A null value is blanked over all
  // 5 bytes instead, without the pattern, and stays null.
  Result r = eval(fit, "    ");
  EXPECT_EQ(r.text, "     ");
  EXPECT_EQ(r.state, kValueNull);

  // A cut node gets no buffer here: it needs just the inner value and a shorter length.
  ProcessingDescriptor* cut = vh_new_processing_descriptor(kDescCut);
  cut->slot[1].descriptor = field(0, 6);
  cut->length = 2;
  EXPECT_EQ(eval(cut, "xyzxyz").text, "xy");
}

TEST_F(ValueExtractionTest, SubstringPastTheEndIsEmptyWithNoPointer) {
  ProcessingDescriptor* sub = vh_new_processing_descriptor(kDescSubstring);
  sub->slot[kSubSlotChild].descriptor = field(0, 5);
  struct Case {
    int32_t start, length;
    std::string value;
  } cases[] = {{2, 3, "bcd"}, {2, 9, "bcde"}, {4, 0, "de"}, {5, 1, "e"}, {6, 1, "<null pointer>"}};
  for (const auto& c : cases) {
    // Starts count from 1, so start 2 of "abcde" is "b". A length of 9 is cut to the 4 bytes that
    // are left, and a length of 0 means up to the end, as in "de" from start 4. Start 6 lies
    // behind the last byte and gives no pointer.
    sub->slot[kSubSlotStart].word = c.start;
    sub->slot[kSubSlotLength].word = c.length;
    EXPECT_EQ(eval(sub, "abcde").text, c.value) << c.start << "," << c.length;
  }
}

TEST_F(ValueExtractionTest, ConversionNodeConvertsAndBlanksANullSource) {
  ProcessingDescriptor* source = field(0, 5, 1);  // unsigned decimal digits
  ProcessingDescriptor* conv = vh_new_processing_descriptor(kDescConverted);
  conv->slot[kConvSlotChild].descriptor = source;
  conv->slot[kConvSlotSourceType].word = 1;
  conv->slot[kConvSlotSourceLength].word = 5;
  conv->slot[kConvSlotTarget].pointer = block(4);
  // The routine is looked up for exactly this pair: type 1 with 5 bytes to type 9 with 4 bytes.
  // The node's own type and length have to name the same target as this call and the 4-byte block.
  conv->routine = reinterpret_cast<void*>(vhcvfix(1, 5, 9, 4));
  conv->dataType = 9;
  conv->length = 4;
  ASSERT_NE(conv->routine, nullptr);
  Result r = eval(conv, "00258");
  uint32_t value = 0;
  // Copied out with memcpy, as the string's bytes need not be aligned for a 32-bit read.
  std::memcpy(&value, r.text.data(), 4);
  EXPECT_EQ(value, 258u);
  EXPECT_EQ(r.state, kValueValid);

  state_.conversionFlag = 0;  // a failure is reported by the state, not raised
  r = eval(conv, "12x45");
  EXPECT_EQ(r.state, kValueConversionFailed);

  // Blanks are no digits, so converting them would end in the failed state of the step before. The
  // null test comes first, and the result is 4 blanks, the target's length and not the source's 5.
  nullIfBlank(source, {});
  r = eval(conv, "     ");
  EXPECT_EQ(r.state, kValueNull);
  EXPECT_EQ(r.text, "    ");
}

TEST_F(ValueExtractionTest, ArithmeticOnANullOperandIsBlankUnlessNullsCountAsAbsent) {
  auto add = [](const void* a, int32_t aLength, const void* b, int32_t bLength, void* result,
                int32_t resultLength, int32_t) {
    int v = 0;
    // An operand counts as absent when its length is 0. Were a blank operand passed as data, it
    // would add 32 - 48 = -16 to the sum, so the "03" expected below shows that the node passes no
    // length for it.
    if (aLength > 0) v += static_cast<const char*>(a)[0] - '0';
    if (bLength > 0) v += static_cast<const char*>(b)[0] - '0';
    std::memset(result, '0', static_cast<size_t>(resultLength));
    static_cast<char*>(result)[resultLength - 1] = static_cast<char>('0' + v);
    return 42;
  };
  ProcessingDescriptor* right = nullIfBlank(field(1, 1), {});
  ProcessingDescriptor* node = vh_new_processing_descriptor(kDescArithmetic);
  node->slot[kArithSlotFirst].descriptor = field(0, 1);
  node->slot[kArithSlotSecond].descriptor = right;
  node->slot[kArithSlotResult].pointer = block(2);
  node->slot[kArithSlotResultLength].word = 2;
  node->slot[kArithSlotFlags].word = kArithTwoOperand;
  // The plus sign turns the lambda into a plain function pointer, which can then be cast to the
  // untyped routine field.
  node->routine = reinterpret_cast<void*>(+add);
  node->length = 2;
  EXPECT_EQ(eval(node, "34").text, "07");
  // The second operand is blank and so null. The result is blanked over its 2 bytes and the null
  // state is passed on.
  Result r = eval(node, "3 ");
  EXPECT_EQ(r.text, "  ");
  EXPECT_EQ(r.state, kValueNull);
  // With the extra flag the null operand is left out of the sum: 3 alone gives "03", and the
  // result is valid.
  node->slot[kArithSlotFlags].word = kArithTwoOperand | kArithNullsAbsent;
  r = eval(node, "3 ");
  EXPECT_EQ(r.text, "03");
  EXPECT_EQ(r.state, kValueValid);
}

TEST_F(ValueExtractionTest, ArithmeticFailureRaisesOverflowWithTheNodesName) {
  // Returns 72 where the adding routine above returns 42, which is enough to make the node treat
  // the operation as failed.
  auto fail = [](const void*, int32_t, const void*, int32_t, void*, int32_t, int32_t) { return 72; };
  ProcessingDescriptor* node = vh_new_processing_descriptor(kDescArithmetic);
  node->slot[kArithSlotFirst].descriptor = field(0, 1);
  node->slot[kArithSlotSecond].descriptor = field(1, 1);
  node->slot[kArithSlotResult].pointer = block(1);
  node->slot[kArithSlotResultLength].word = 1;
  node->slot[kArithSlotFlags].word = kArithTwoOperand;
  node->routine = reinterpret_cast<void*>(+fail);
  // The node keeps a pointer to this local, which is fine as long as the node is evaluated within
  // this test.
  DescriptorName name{5, "TOTAL"};
  node->name = &name;
  state_.conversionFlag = 0;
  // With the flag at 0 the failure comes back as a state and eval returns normally. With 1 it
  // becomes message 2025, so that evaluation has to run inside call, which collects the outcome.
  EXPECT_EQ(eval(node, "12").state, kValueRaised);
  state_.conversionFlag = 1;
  CallOutcome outcome = call([&](StateRecord*) { eval(node, "12"); });
  EXPECT_EQ(outcome.result.errorNumber, 2025);
  EXPECT_NE(std::string(outcome.result.text).find("\"TOTAL\""), std::string::npos)
      << outcome.result.text;
}

// A global, because the routine is called through a plain function pointer and has no other place
// to count.
int g_calls = 0;
int32_t upper(const unsigned char* value, int32_t length, unsigned char* out, uint8_t, void*) {
  ++g_calls;
  // Holds for the lower case ASCII letters the tests pass: "a" is 97, and 97 - 32 = 65 is "A".
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value[i] - 32);
  return length;
}

TEST_F(ValueExtractionTest, MemoReturnsTheCachedValueUntilTheNextRecord) {
  ProcessingDescriptor* node = vh_new_processing_descriptor(kDescFunction);
  node->slot[kFuncSlotChild].descriptor = field(0, 3);
  node->slot[kFuncSlotPadBuffer].pointer = block(3);
  node->slot[kFuncSlotOutput].pointer = block(3);
  node->routine = reinterpret_cast<void*>(upper);
  node->length = 3;
  // Index 1 picks the second of the two memo slots made below, the one whose entry is changed at
  // the end.
  node->memoIndex = 1;
  instance_.valueMemo = vh_new_value_memo(2);
  g_calls = 0;
  EXPECT_EQ(eval(node, "abc").text, "ABC");
  EXPECT_EQ(eval(node, "abc").text, "ABC");
  // Two evaluations and one call: the second "ABC" came from the memo.
  EXPECT_EQ(g_calls, 1);
  // Filling in a new record tells the memo nothing. It is this call that ends the cached value's
  // life, so leaving it out would let "ABC" be given for "xyz".
  vh_value_memo_next_record(instance_.valueMemo);
  EXPECT_EQ(eval(node, "xyz").text, "XYZ");
  EXPECT_EQ(g_calls, 2);
  instance_.valueMemo->slots[1].entry = -1;  // a slot without an entry is not memoised
  eval(node, "xyz");
  eval(node, "xyz");
  // Both evaluations after the slot lost its entry ran the routine, so the count goes from 2 to 4
  // although the record stayed the same.
  EXPECT_EQ(g_calls, 4);
}

// The condition and key code's form (a record given by its bytes, or bound to a record instance
// whose bytes it reads) answers what the evaluation answers for the same record: whole fields,
// fields the record cuts short or lacks, bit fields and every null test.
TEST_F(ValueExtractionTest, TheConditionFormReadsWhatTheEvaluationReads) {
  struct Field {
    const char* name;
    ProcessingDescriptor* (*make)();
  };
  const std::vector<Field> kinds = {
      {"plain", [] { return field(2, 3); }},
      {"whole record", [] { return field(0, 7); }},
      {"always null",
       [] {
         ProcessingDescriptor* d = field(2, 3);
         d->nullTest = 1;
         return d;
       }},
      {"byte before",
       [] {
         ProcessingDescriptor* d = field(2, 3);
         // The field starts at offset 2, so the byte before it is at offset 1, which is zero in
         // the second record below.
         d->nullTest = 3;
         return d;
       }},
      {"null if blank", [] { return nullIfBlank(field(2, 3), {}); }},
      {"indicator byte",
       [] {
         ProcessingDescriptor* d = field(2, 3);
         auto* spec = static_cast<NullIndicationSpec*>(d->nullIndication);
         spec->kind = kNullIndicatorByte;
         spec->datum.position = 0;
         return d;
       }},
      {"bits", [] { return vh_new_bit_descriptor(2, 3, 5, 0); }},
  };
  // The records are chosen to set off the null tests: the second has a zero at offset 1, the third
  // a zero at offset 0 and blanks at offsets 2 to 4. "abcd" cuts the field at offset 2 to "cd",
  // "ab" ends where that field starts, and the last record has no bytes at all.
  const std::vector<std::string> records = {
      "abcdefg", std::string("a\0cde  ", 7), std::string("\0b   fg", 7), "abcd", "ab", ""};
  for (const Field& kind : kinds) {
    ProcessingDescriptor* d = kind.make();
    for (const std::string& data : records) {
      Result expected = eval(d, data);
      // The condition form reports null or 0, so the other states of the evaluation are folded to
      // 0 before the two are compared.
      const int32_t expectedNull = expected.state == kValueNull ? kValueNull : 0;
      const auto* start = reinterpret_cast<const unsigned char*>(record_.data());
      // Read from the compared bytes, then through a bound instance holding the record while the
      // compared bytes are another's: where the value lies is told by its offset in the record.
      const std::string other(data.size(), '#');
      for (bool bound : {false, true}) {
        RecordInstance instance{};
        instance.data = data.data();
        instance.length = static_cast<int32_t>(data.size());
        const std::string& bytes = bound ? other : data;
        ComparedRecord record{reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<int32_t>(bytes.size()), 0};
        if (bound) record.instance = &instance;
        const unsigned char* value = nullptr;
        // A length left at -1 would be caught, since lengths are compared just where a positive
        // one is expected.
        int32_t length = -1;
        int32_t null = -1;
        vhrvfld(d, &record, &value, &length, &null);
        const std::string what = std::string(kind.name) + " on '" + data + "', bound " +
                                 (bound ? "yes" : "no");
        EXPECT_EQ(null, expectedNull) << what;
        // A null or empty value has no bytes whose place could be compared, so the check ends with
        // the null answer.
        if (null == kValueNull || expected.length <= 0) continue;
        EXPECT_EQ(length, expected.length) << what;
        // The two values lie in different copies of the record: the evaluation's in record_, this
        // one in data. Offsets from the start of each copy are therefore compared, not the
        // pointers.
        EXPECT_EQ(value - reinterpret_cast<const unsigned char*>(data.data()),
                  expected.value - start)
            << what;
      }
    }
  }
}

TEST_F(ValueExtractionTest, RecordCountersInputIndexAndNotNullFlag) {
  ProcessingDescriptor* number = vh_new_processing_descriptor(kDescRecordNumber);
  number->slot[0].pointer = block(8);
  instance_.counters[0] = 10;
  instance_.counters[1] = 20;
  instance_.counters[2] = 12;
  Result r = eval(number, "x");
  uint64_t n = 0;
  std::memcpy(&n, r.text.data(), 8);
  // The record number is the sum of the three counters, 10 + 20 + 12 = 42, written as 8 bytes into
  // the node's block.
  EXPECT_EQ(n, 42u);

  ProcessingDescriptor* flag = vh_new_processing_descriptor(kDescNotNullFlag);
  flag->slot[0].descriptor = nullIfBlank(field(0, 2), {});
  r = eval(flag, "ab");
  EXPECT_EQ(r.text, std::string(1, '\1'));
  r = eval(flag, "  ");
  EXPECT_EQ(r.text, std::string(1, '\0'));
  // The flag byte is 0 for a null value, but the null state of the inner value is still reported
  // along with it.
  EXPECT_EQ(r.state, kValueNull);

  ProcessingDescriptor* choices[2] = {field(0, 1), field(1, 1)};
  ProcessingDescriptor* bySource = vh_new_processing_descriptor(kDescBySource);
  bySource->slot[kBySourceSlotNodes].pointer = choices;
  bySource->slot[kBySourceSlotCount].word = 2;
  // The index counts from 0: input 1 takes the second node, which reads the "q" at offset 1.
  instance_.inputIndex = 1;
  EXPECT_EQ(eval(bySource, "pq").text, "q");
  instance_.inputIndex = 0;
  EXPECT_EQ(eval(bySource, "pq").text, "p");
}

TEST_F(ValueExtractionTest, KindsWithoutTheirServicesSayNotBuilt) {
  ProcessingDescriptor* delimited = vh_new_processing_descriptor(kDescDelimited);
  // Raises message 2402, so the evaluation runs inside call, as in the other tests that expect a
  // message.
  CallOutcome outcome = call([&](StateRecord*) { eval(delimited, "a;b"); });
  EXPECT_EQ(outcome.result.errorNumber, 2402);
}

TEST(NumericTextAlignment, PowersWriteZerosOrPlaceTheDecimalPoint) {
  struct Case {
    std::string text;
    int32_t length, scale, power;
    std::string out;
  } cases[] = {
      {"123", 6, -1, 2, "012300"},  {"123", 6, -1, -2, "001.23"}, {"-5", 6, -1, -2, "-00.05"},
      {"12.5", 6, -1, 0, "0012.5"}, {"12.5", 6, -1, 1, "000125"}, {"   ", 4, -1, 3, "    "},
      {"+7", 3, -1, 0, "+07"},      {"1.5", 7, 3, -1, "00.1500"},
  };
  // The power moves the decimal point: "123" with power 2 is 12300, with -2 it is 1.23. Zeros fill
  // the front behind a sign, as in "-00.05", and blank text stays blank. A scale is applied before
  // the power: 1.5 at scale 3 is 1.500, which power -1 turns into 0.1500.
  for (const auto& c : cases) {
    // Numeric texts are in the process locale's form.
    const std::string text = processNumberText(c.text);
    // Filled with "?" so that an output byte the routine failed to write would show.
    std::string out(static_cast<size_t>(c.length), '?');
    EXPECT_EQ(vh_align_numeric_text(text.data(), static_cast<int32_t>(text.size()), out.data(),
                                     c.length, c.scale, c.power),
              42)
        << text;
    EXPECT_EQ(out, processNumberText(c.out)) << text << " " << c.power;
  }
  std::string small(2, '?');
  // Three digits do not fit into 2 bytes, which gives 73 instead of the 42 of the cases above.
  EXPECT_EQ(vh_align_numeric_text("123", 3, small.data(), 2, -1, 0), 73);
}

}  // namespace

namespace {

TEST_F(ValueExtractionTest, SharedConversionDescriptorsEvaluateWithTheirRoutines) {
  vhctx()->firstTask = task_;
  ProcessingDescriptor* source = vh_new_field_descriptor(0, 0, 5, 1, ' ', 1, nullptr, 0);
  ProcessingDescriptor* a =
      vh_get_conversion_descriptor(source, 1, nullptr, 5, 9, nullptr, 4, -1, -1, 0);
  ProcessingDescriptor* b =
      vh_get_conversion_descriptor(source, 1, nullptr, 5, 9, nullptr, 4, -1, -1, 0);
  // The second request, with the same source and target, hands back the descriptor of the first
  // one.
  EXPECT_EQ(a, b);
  Result r = eval(a, "00042");
  uint32_t value = 0;
  std::memcpy(&value, r.text.data(), 4);
  EXPECT_EQ(value, 42u);

  // Character data fitted to a longer fixed length.
  ProcessingDescriptor* text = vh_new_field_descriptor(0, 0, 3, 1, '.', 0, nullptr, 0);
  ProcessingDescriptor* fit = vh_get_conversion_descriptor(text, 0, nullptr, 3, 0, nullptr, 6, -1,
                                                           -1, kConvertFixedLength);
  // The target is 6 - 3 = 3 bytes longer, and the filling is the pad character of the source
  // field, a dot here and not a blank.
  EXPECT_EQ(eval(fit, "abc").text, "abc...");

  // A source in a foreign byte order goes through the encoding chain: decoded, then converted.
  auto* bigEndian = static_cast<FieldEncodingDescriptor*>(vhgtmef(sizeof(FieldEncodingDescriptor)));
  std::memset(bigEndian, 0, sizeof(FieldEncodingDescriptor));
  bigEndian->code = 1;
  ProcessingDescriptor* binary = vh_new_field_descriptor(0, 0, 4, 1, 0, 8, nullptr, 0);
  ProcessingDescriptor* digits = vh_get_conversion_descriptor(binary, 8, bigEndian, 4, 1, nullptr,
                                                              6, -1, -1, kConvertFixedLength);
  // The bytes 00 00 01 00 with the highest first are 256, written as six digits. Read with the
  // lowest byte first they would be 65536.
  EXPECT_EQ(eval(digits, std::string("\x00\x00\x01\x00", 4)).text, "000256");
  // This request differs from the first in its last argument, 0 in place of kConvertFixedLength,
  // and still finds the same descriptor.
  EXPECT_EQ(vh_get_conversion_descriptor(binary, 8, bigEndian, 4, 1, nullptr, 6, -1, -1, 0),
            digits);
}

}  // namespace

namespace {

// A condition that always holds (no tree) or never holds (the negation of no tree).
ConditionEvalNode* never() {
  // Both objects are static, since descriptors keep a pointer to the node after this function has
  // returned.
  static ConditionNegation negation{nullptr, 1, nullptr, nullptr};
  static ConditionEvalNode node{kEvalNot, &negation, nullptr, 0, nullptr, nullptr};
  return &node;
}

// Slot 0 holds the condition, slot 1 the value when it holds and slot 2 the value when it does
// not. A null condition holds, so choice(nullptr, x, y) picks x.
ProcessingDescriptor* choice(ConditionEvalNode* condition, ProcessingDescriptor* whenTrue,
                             ProcessingDescriptor* whenFalse) {
  ProcessingDescriptor* d = vh_new_processing_descriptor(kDescConditional);
  d->slot[0].pointer = condition;
  d->slot[1].descriptor = whenTrue;
  d->slot[2].descriptor = whenFalse;
  return d;
}

TEST_F(ValueExtractionTest, ConditionalValueWalksItsDecisionsToTheChosenLeaf) {
  ProcessingDescriptor* a = field(0, 1);
  ProcessingDescriptor* b = field(1, 1);
  ProcessingDescriptor* c = field(2, 1);
  // when false: inner choice; its condition holds, so b; an outer true picks a.
  EXPECT_EQ(eval(choice(never(), choice(nullptr, b, c), a), "abc").text, "a");
  // The outer condition holds and leads to the inner choice, whose condition does not, so the walk
  // ends at c.
  EXPECT_EQ(eval(choice(nullptr, choice(never(), a, c), b), "abc").text, "c");
  EXPECT_EQ(eval(choice(never(), a, choice(nullptr, b, c)), "abc").text, "b");
  // The leaf's own null test still applies.
  Result r = eval(choice(never(), a, nullIfBlank(field(1, 2), {})), "x  ");
  // The outer choice picks its second value, a 2-byte field that is blank in this record. The null
  // state comes from that leaf.
  EXPECT_EQ(r.state, kValueNull);
}

// Builds regex nodes over the 4 bytes at record offset 2. The fixture owns the compiled expression
// and the failure text, while the node just points to them. node replaces expression_ without
// freeing it, so a test that needs a second node has to free the first expression and clear the
// pointer.
class RegexValueTest : public ValueExtractionTest {
 protected:
  ProcessingDescriptor* node(const std::string& pattern, const std::string& failure) {
    expression_ = vhregex_new(&collector_, &allocator_);
    EXPECT_EQ(vhregex_compile(pattern.data(), static_cast<int32_t>(pattern.size()), expression_),
              1);
    // Kept in the member because the node stores a pointer to these bytes. The next call of node
    // replaces them.
    failure_ = failure;
    ProcessingDescriptor* d = vh_new_processing_descriptor(kDescRegex);
    d->slot[kRegexSlotChild].descriptor = field(2, 4);
    d->slot[kRegexSlotExpression].pointer = expression_;
    d->slot[kRegexSlotFailureText].pointer = failure_.data();
    d->slot[kRegexSlotFailureLength].word = static_cast<int64_t>(failure_.size());
    return d;
  }
  void TearDown() override {
    // Null when no node was made, or when a test has already freed its expression.
    if (expression_ != nullptr) vhregex_free(expression_);
    ValueExtractionTest::TearDown();
  }
  DefaultGarbageCollectedMemoryAllocator allocator_;
  ObjectCollector collector_;
  vhregex* expression_ = nullptr;
  std::string failure_;
};

TEST_F(RegexValueTest, NoMatchGivesTheFailureTextAndRaisesWhenAsked) {
  ProcessingDescriptor* d = node("^[0-9]+$", "????");
  DescriptorName name{4, "CODE"};
  d->name = &name;
  state_.conversionFlag = 0;
  // The field takes "12x4" out of the record, and the "x" breaks a pattern that allows digits
  // alone from start to end.
  Result r = eval(d, "..12x4..");
  EXPECT_EQ(r.text, "????");
  EXPECT_EQ(r.state, kValueConversionFailed);
  state_.conversionFlag = 1;
  CallOutcome outcome = call([&](StateRecord*) { eval(d, "..12x4.."); });
  EXPECT_EQ(outcome.result.errorNumber, 1970);
  // The value's own report names the bytes that did not match and their place.
  const std::string text = outcome.result.text;
  // The reported position counts from 1: the field's offset 2 is shown as 3.
  EXPECT_NE(text.find("field 12x4 at position 3 "), std::string::npos) << text;
  EXPECT_NE(text.find("^[0-9]+$"), std::string::npos) << text;
}

// A match builds its value by the capture layout: groups and literal texts one after another
// (a group the match did not set adds nothing), or the whole match where it stands.
TEST_F(RegexValueTest, MatchBuildsTheValueFromItsCaptureLayout) {
  // The elements are linked to their successors, so they are declared from last to first. Read
  // from open, the layout is "[", group 1, "-", group 2.
  SubfieldElement second{1, 2, nullptr, nullptr};
  SubfieldElement dash{0, 1, &second, "-"};
  SubfieldElement first{1, 1, &dash, nullptr};
  SubfieldElement open{0, 1, &first, "["};
  struct Case {
    const char* pattern;
    SubfieldElement* layout;
    std::string record, value;
  } cases[] = {
      {"([a-z]+)([0-9]*)", &open, "..ab12..", "[ab-12"},
      {"([a-z]+)([0-9]*)", &open, "..abcd..", "[abcd-"},
      {"([0-9]+)|([a-z]+)", &open, "..xy....", "[-xy"},
      {"[0-9]+", nullptr, "..ab12..", "12"},
  };
  // On "ab12" the groups are "ab" and "12", giving "[ab-12". On "abcd" the second group is empty,
  // which leaves "[abcd-". On "xy" the second alternative matches and group 1 is unset, giving
  // "[-xy". Without a layout the value is the match itself, "12".
  for (const auto& c : cases) {
    ProcessingDescriptor* d = node(c.pattern, "");
    RegexCaptureLayout* layout = vh_new_capture_layout(c.layout, 4);
    d->slot[kRegexSlotExtraction].pointer = layout;
    // The work buffer is sized by the layout, so the layout has to be made first.
    d->slot[kRegexSlotWork].pointer = block(layout->workLength);
    Result r = eval(d, c.record);
    EXPECT_EQ(r.state, kValueValid) << c.pattern;
    EXPECT_EQ(r.text, c.value) << c.pattern << " " << c.record;
    // Each round compiles a new expression, so the old one is freed here. Clearing the pointer
    // keeps TearDown from freeing the last one again.
    vhregex_free(expression_);
    expression_ = nullptr;
  }
}

TEST_F(RegexValueTest, NullInnerValueIsNotMatched) {
  ProcessingDescriptor* d = node("^[0-9]+$", "");
  // The blank test is put on the inner field. Its four blanks would not match the digits, yet the
  // state is null and not a failed conversion, as the null test comes before the match.
  nullIfBlank(d->slot[kRegexSlotChild].descriptor, {});
  Result r = eval(d, "..    ..");
  EXPECT_EQ(r.state, kValueNull);
}

}  // namespace
