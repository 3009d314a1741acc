// Field processing information: record fields by position, by bits and by delimited fields,
// aliases, the context's entries and largest occurrence, collations, and the descriptors made.
#include <bit>
#include <cstring>
#include <vector>

#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhflini.h"
#include "engine/definitions/vhnewdesc.h"
#include "engine/conversions/vhocchook.h"
#include "engine/fields/NullIndication.h"
#include "engine/execution/vhclonemap.h"
#include "engine/definitions/vhfldesc.h"

namespace {

// These two are the codes a field definition carries in layout.nullIndication. They are a
// different set of numbers from the kinds of the finished NullIndicationSpec, so a test stores one
// of these and then checks for kNullIfBlank or kNullIndicatorByte.
constexpr int32_t kNullIfEmpty = 2;
constexpr int32_t kNullBytePrefix = 8;

// The helpers build by hand the definition records that vhflini reads, so a test states just the
// words it cares about and leaves the rest zero. A definition is reached as field, then
// layout.positionPart, then the positional, delimited or bit member that matches subKind.
class FieldInitTest : public DefinitionsTest {
 protected:
  // Tests point these context members at their own locals or at settings_, which die with the
  // test, so the pointers are cleared before the base fixture tears down. The clone map is emptied
  // here as well, so that no pairing of a master with its copy reaches the next test.
  void TearDown() override {
    vhctx()->conversionSettings = nullptr;
    vhctx()->inputEnclosingCharacters = nullptr;
    vhclonedmemorymap_destroy();
    DefinitionsTest::TearDown();
  }

  // Zero is a meaningful start for these records: null pointers, no null statement, no occurrence
  // count, no collation. The storage comes from vhgtmps and no constructor runs, so T must be a
  // type for which all-zero bytes are a usable value.
  template <class T>
  static T* zeroed() {
    auto* p = static_cast<T*>(vhgtmps(sizeof(T)));
    std::memset(static_cast<void*>(p), 0, sizeof(T));
    return p;
  }

  // One side of the processing with a range of record lengths. The minimum decides whether a field
  // may be short, and the maximum gives the length of a field that states none. Each call returns
  // a context without entries, so a test that wants entries or collations shared must keep the
  // pointer.
  static ProcessingContext* side(int32_t minimum, int32_t maximum, uint8_t pad = ' ') {
    auto* c = zeroed<ProcessingContext>();
    c->minimumRecordLength = minimum;
    c->maximumRecordLength = maximum;
    c->padByte = pad;
    return c;
  }

  // Kind 2 is a field described by a position part. The subKind must agree with the member the
  // caller fills in next: 0 for bit, 1 for positional, 2 for delimited.
  static FieldDefinition* layoutField(int32_t subKind) {
    auto* field = zeroed<FieldDefinition>();
    field->kind = 2;
    field->layout.positionPart = zeroed<PositionPart>();
    field->layout.positionPart->subKind = subKind;
    field->layout.positionPart->level = 1;
    return field;
  }

  // Positions count from 1, and a length of 0 means that none was given. The encoding is an
  // arbitrary mark here, looked for again in encodingIdOfSide.
  static FieldDefinition* positional(int32_t start, int32_t length, int32_t type = 0) {
    FieldDefinition* field = layoutField(1);
    auto& p = field->layout.positionPart->positional;
    p.startPosition = start;
    p.length = length;
    p.dataType = type;
    p.encoding = 9;
    return field;
  }

  // Fields and offsets count from 1. An endField of 0 means no end field, and an offset of 0 means
  // none was written. The blank words have three states: 0 for nothing written, 1 for NOBLANK and
  // 2 for an explicit "without".
  static FieldDefinition* delimited(int32_t startField, int32_t startOffset, int32_t endField,
                                    int32_t endOffset, int32_t startNoBlank = 0,
                                    int32_t endNoBlank = 0) {
    FieldDefinition* field = layoutField(2);
    auto& d = field->layout.positionPart->delimited;
    d.startField = startField;
    d.startOffset = startOffset;
    d.endField = endField;
    d.endOffset = endOffset;
    d.startNoBlank = startNoBlank;
    d.endNoBlank = endNoBlank;
    d.digits = -1;
    d.decimals = -1;
    return field;
  }

  // The byte counts from 1 and so does the bit within it, so location 8 is the last bit of the
  // byte and a second bit from there falls into the next one.
  static FieldDefinition* bits(int32_t byte, int32_t location, int32_t count) {
    FieldDefinition* field = layoutField(0);
    auto& b = field->layout.positionPart->bit;
    b.bytePosition = byte;
    b.bitLocation = location;
    b.bitCount = count;
    return field;
  }

  // A format record naming a charset.
  static int32_t* charset(int32_t code) {
    // T is an array type here, so words points to the whole array and *words decays to the pointer
    // to its first element that is returned. The charset code goes into the first word and the
    // others stay zero.
    auto* words = zeroed<int32_t[6]>();
    (*words)[0] = code;
    return *words;
  }

  // The descriptor holds the spec as an untyped pointer. Callers check the returned pointer before
  // they read its kind.
  static const NullIndicationSpec* nullSpec(const FieldProcessingInfo* info) {
    return static_cast<const NullIndicationSpec*>(info->valueDescriptor->nullIndication);
  }

  int settings_ = 0;  // stands for an invocation's conversion settings
};

// A stated length is taken as it is and makes the field fixed. Without one the length is maximum -
// start + 1, and never below 0. The field may be short when its last byte, start + length - 1,
// lies past the shortest record.
TEST_F(FieldInitTest, PositionalFieldTakesItsLengthOrTheRestOfTheLongestRecord) {
  struct Case {
    const char* what;
    int32_t start, length, minimum, maximum;
    uint32_t infoLength;
    int32_t fixed, mayBeShort;
  };
  // With records of 10 to 50 bytes, start 11 without a length gives 50 - 11 + 1 = 40. Start 6 with
  // length 5 ends at byte 10 and is always there, while start 7 ends at 11 and may be short. Start
  // 60 would give -9 and is held at 0. When both limits are 20, even a field without a length
  // cannot be short, yet it does not count as fixed.
  const std::vector<Case> cases = {
      {"no length runs to the longest record", 11, 0, 10, 50, 40, 0, 1},
      {"a length within the shortest record", 3, 5, 10, 50, 5, 1, 0},
      {"ends on the shortest record's last byte", 6, 5, 10, 50, 5, 1, 0},
      {"one byte past the shortest record", 7, 5, 10, 50, 5, 1, 1},
      {"starts past the longest record", 60, 0, 10, 50, 0, 0, 1},
      {"no length in records of one length", 1, 0, 20, 20, 20, 0, 0},
  };
  for (const Case& c : cases) {
    ProcessingContext* context = side(c.minimum, c.maximum, '*');
    FieldDefinition* field = positional(c.start, c.length, 6);
    void* format = charset(1);
    // The format record must be attached before vhflini runs, since the descriptor takes over this
    // very pointer, as the last check of the loop shows.
    field->layout.positionPart->positional.formatSettings = format;
    FieldProcessingInfo* info = vhflini(context, field);
    EXPECT_EQ(info->length, c.infoLength) << c.what;
    EXPECT_EQ(info->fixedLength, c.fixed) << c.what;
    EXPECT_EQ(info->mayBeShort, c.mayBeShort) << c.what;
    EXPECT_EQ(info->varyingLength, 0) << c.what;
    EXPECT_EQ(info->fieldSpan, 1) << c.what;
    EXPECT_EQ(info->dataType, 6u) << c.what;
    EXPECT_EQ(info->field, field) << c.what;
    EXPECT_EQ(info->encodingIdOfSide, 9) << c.what;
    EXPECT_EQ(info->collation, nullptr) << c.what;  // packed decimal has no collation
    const ProcessingDescriptor* d = info->valueDescriptor;
    ASSERT_NE(d, nullptr) << c.what;
    EXPECT_EQ(d->kind, kDescRecordField) << c.what;
    // The descriptor counts offsets from 0, the definition from 1.
    EXPECT_EQ(d->slot[kFieldSlotOffset].word, c.start - 1) << c.what;
    EXPECT_EQ(d->slot[kFieldSlotLength].word, static_cast<int64_t>(c.infoLength)) << c.what;
    EXPECT_EQ(d->slot[kFieldSlotFixed].word, c.fixed) << c.what;
    EXPECT_EQ(d->padByte, '*') << c.what;
    EXPECT_EQ(d->dataType, 6) << c.what;
    EXPECT_EQ(d->formatSettings, format) << c.what;
  }
}

// Two sizes are at work. The bytes touched in the record depend on where the bits begin and decide
// mayBeShort, while the buffer holds the bits alone and its size depends on their count.
TEST_F(FieldInitTest, BitFieldIsShortWhenTheBytesItsBitsTouchPassTheShortestRecord) {
  struct Case {
    const char* what;
    int32_t byte, location, count, minimum;
    int32_t mayBeShort;
    int64_t bufferLength;
  };
  // Two bits from bit 8 of byte 10 use 7 + 2 = 9 bit places, so they touch bytes 10 and 11 and
  // pass a shortest record of 10, yet two bits need a buffer of just 1 byte. Nine bits from bit 1
  // of byte 9 touch bytes 9 and 10 and need 2 buffer bytes. A count of 0 touches nothing and needs
  // no buffer.
  const std::vector<Case> cases = {
      {"two bits from bit 8 reach the next byte", 10, 8, 2, 10, 1, 1},
      {"one bit at bit 8 stays in the byte", 10, 8, 1, 10, 0, 1},
      {"a whole byte at bit 1", 9, 1, 8, 9, 0, 1},
      {"nine bits from the last byte", 9, 1, 9, 9, 1, 2},
      {"no bits", 5, 1, 0, 10, 0, 0},
  };
  for (const Case& c : cases) {
    FieldProcessingInfo* info = vhflini(side(c.minimum, 100), bits(c.byte, c.location, c.count));
    EXPECT_EQ(info->mayBeShort, c.mayBeShort) << c.what;
    EXPECT_EQ(info->dataType, 19u) << c.what;
    // For a bit field the length is a number of bits, not of bytes.
    EXPECT_EQ(info->length, static_cast<uint32_t>(c.count)) << c.what;
    EXPECT_EQ(info->fixedLength, 1) << c.what;
    EXPECT_EQ(info->collation, nullptr) << c.what;
    const ProcessingDescriptor* d = info->valueDescriptor;
    EXPECT_EQ(d->dataType, 19) << c.what;
    EXPECT_EQ(d->slot[kFieldSlotOffset].word, c.byte - 1) << c.what;
    EXPECT_EQ(d->slot[kFieldSlotBitOffset].word, c.location) << c.what;
    EXPECT_EQ(d->slot[kFieldSlotLength].word, c.count) << c.what;
    EXPECT_EQ(d->slot[kFieldSlotBufferLength].word, c.bufferLength) << c.what;
    // A buffer is allocated when there are bytes to hold, so a field of no bits has a null pointer
    // with its length of 0.
    EXPECT_EQ(d->slot[kFieldSlotBuffer].pointer != nullptr, c.bufferLength > 0) << c.what;
  }
}

// The length is known beforehand when start and end name the same field, an end offset is given
// and both ends treat blanks alike. Otherwise the field is open, and the length falls back to that
// of the longest record.
TEST_F(FieldInitTest, DelimitedFieldIsFixedOnlyWithinOneFieldAndSpansItsFields) {
  struct Case {
    const char* what;
    int32_t startField, startOffset, endField, endOffset, startNoBlank, endNoBlank;
    uint32_t length;
    int32_t fixed, span;
  };
  // 2:3 - 2:7 gives 7 - 3 + 1 = 5, and a start offset of 0 counts as 1, so 2:0 - 2:7 gives 7. From
  // field 2 to field 3 the span is 3 - 2 + 1 = 2, and with no end field it is -1.
  const std::vector<Case> cases = {
      {"2:3 - 2:7", 2, 3, 2, 7, 0, 0, 5, 1, 1},
      {"2:0 - 2:7 counts from the field's first byte", 2, 0, 2, 7, 0, 0, 7, 1, 1},
      {"2:3 - 3:7", 2, 3, 3, 7, 0, 0, 80, 0, 2},
      {"no end field", 2, 3, 0, 0, 0, 0, 80, 0, -1},
      {"no end offset", 2, 3, 2, 0, 0, 0, 80, 0, 1},
      {"blank handling differs at the ends", 2, 3, 2, 7, 1, 0, 80, 0, 1},
      {"blanks kept at both ends", 4, 1, 4, 2, 1, 1, 2, 1, 1},
      {"written without NOBLANK at both ends", 2, 3, 2, 7, 2, 2, 5, 1, 1},
  };
  for (const Case& c : cases) {
    FieldDefinition* field = delimited(c.startField, c.startOffset, c.endField, c.endOffset,
                                       c.startNoBlank, c.endNoBlank);
    FieldProcessingInfo* info = vhflini(side(1, 80, '#'), field);
    EXPECT_EQ(info->length, c.length) << c.what;
    EXPECT_EQ(info->fixedLength, c.fixed) << c.what;
    EXPECT_EQ(info->fieldSpan, c.span) << c.what;
    // Even a field of fixed length is marked as varying and possibly short, since where it lies
    // depends on the delimiters found in each record.
    EXPECT_EQ(info->varyingLength, 1) << c.what;
    EXPECT_EQ(info->mayBeShort, 1) << c.what;
    const ProcessingDescriptor* d = info->valueDescriptor;
    EXPECT_EQ(d->kind, kDescDelimited) << c.what;
    // The blank words are flags: 1 only for NOBLANK (1), not for "without" (2).
    const int64_t expected[6] = {c.startField - 1, c.startOffset > 0 ? c.startOffset - 1 : 0,
                                 c.startNoBlank == 1 ? 1 : 0, c.endField - 1,
                                 c.endOffset - 1,  c.endNoBlank == 1 ? 1 : 0};
    // The six words are start field, start offset and start blank flag, then the same three for
    // the end, counted from 0. A missing end field or end offset becomes -1, which keeps it apart
    // from the first field or byte, while a missing start offset becomes 0 because it means that
    // first byte.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d->slot[i].word, expected[i]) << c.what << " word " << i;
    EXPECT_EQ(d->padByte, '#') << c.what;
    EXPECT_EQ(d->length, static_cast<int32_t>(c.length)) << c.what;
  }
}

TEST_F(FieldInitTest, DelimitedFieldIsReadEnclosedWhileInputsHaveEnclosingCharacters) {
  int pairs = 0;
  // A non-null pointer is enough to turn the descriptor from kDescDelimited into kDescEnclosed.
  // The length rule stays the same: 4 - 1 + 1 = 4.
  vhctx()->inputEnclosingCharacters = &pairs;
  FieldProcessingInfo* info = vhflini(side(1, 80), delimited(1, 1, 1, 4));
  EXPECT_EQ(info->valueDescriptor->kind, kDescEnclosed);
  EXPECT_EQ(info->length, 4u);
}

// A spec is attached even when the field has no null statement. Its kind is then kNullNever, so
// code that reads the descriptor finds a spec in these cases too.
TEST_F(FieldInitTest, NullStatementOfTheFieldIsAttachedToItsDescriptor) {
  struct Case {
    const char* what;
    FieldDefinition* field;
    int32_t nullIndication;
    int32_t specKind;
    int32_t nullTest;
    int32_t position;  // kind 8 only
  };
  // For NULLBYTEPREFIX the field starts at 5, which is offset 4, so the indicator byte lies at
  // offset 3. The nullTest values follow the spec kind: 0 for never, 2 for the blank test, 3 for
  // the indicator byte.
  const std::vector<Case> cases = {
      {"none", positional(5, 3), 0, kNullNever, 0, 0},
      {"NOTNULLABLE", positional(5, 3), 1, kNullNever, 0, 0},
      {"NULLIFEMPTY on character data", positional(5, 3), kNullIfEmpty, kNullIfBlank, 2, 0},
      {"NULLBYTEPREFIX: the byte before", positional(5, 3), kNullBytePrefix, kNullIndicatorByte,
       3, 3},
      {"NULLIFEMPTY on a delimited field", delimited(1, 0, 1, 0), kNullIfEmpty, kNullIfBlank, 2,
       0},
      {"a delimited field without it", delimited(1, 0, 1, 0), 0, kNullNever, 0, 0},
  };
  for (const Case& c : cases) {
    // The statement is set first because vhflini builds the null spec together with the
    // descriptor.
    c.field->layout.nullIndication = c.nullIndication;
    FieldProcessingInfo* info = vhflini(side(1, 80), c.field);
    const NullIndicationSpec* spec = nullSpec(info);
    ASSERT_NE(spec, nullptr) << c.what;
    EXPECT_EQ(spec->kind, c.specKind) << c.what;
    EXPECT_EQ(info->valueDescriptor->nullTest, c.nullTest) << c.what;
    if (c.specKind == kNullIndicatorByte) {
      EXPECT_EQ(spec->datum.position, c.position) << c.what;
    }
    if (c.specKind == kNullIfBlank) {
      EXPECT_EQ(spec->datum.pointer, nullptr) << c.what;  // ASCII: no list
    }
  }
}

// The default and ASCII need neither a pad text nor a blank list. The other charsets listed get
// the space as pad text and a list of two nodes, space first and tab second, each as wide as one
// character of the encoding.
TEST_F(FieldInitTest, PadTextAndBlankListHoldSpaceAndTabInTheFieldsEncoding) {
  struct Case {
    const char* what;
    int32_t charset;
    bool machineOrder;
    std::vector<uint8_t> space, tab;
  };
  // The expected bytes of the machine-order case depend on the host: the UTF-16 space is 20 00 on
  // a little-endian machine and 00 20 on a big-endian one.
  const bool little = std::endian::native == std::endian::little;
  const std::vector<Case> cases = {
      {"default", 0, false, {}, {}},
      {"ASCII", 1, false, {}, {}},
      {"EBCDIC", 2, false, {0x40}, {0x05}},
      {"CP871", 12, false, {0x40}, {0x05}},
      {"UTF-8", 13, false, {0x20}, {0x09}},
      {"UTF-16 big-endian", 14, false, {0x00, 0x20}, {0x00, 0x09}},
      {"UTF-16 in machine order", 14, true,
       little ? std::vector<uint8_t>{0x20, 0x00} : std::vector<uint8_t>{0x00, 0x20},
       little ? std::vector<uint8_t>{0x09, 0x00} : std::vector<uint8_t>{0x00, 0x09}},
      {"UTF-32 big-endian", 15, false, {0, 0, 0, 0x20}, {0, 0, 0, 0x09}},
  };
  for (const Case& c : cases) {
    auto* format = reinterpret_cast<uint8_t*>(charset(c.charset));
    // Byte 4 is the first byte after the charset word, and a nonzero value there asks for the
    // machine's byte order. It is written through a byte pointer so that the charset code stays as
    // it was.
    format[4] = c.machineOrder ? 1 : 0;
    FieldDefinition* field = positional(2, 4);
    field->layout.positionPart->positional.formatSettings = format;
    field->layout.nullIndication = kNullIfEmpty;
    FieldProcessingInfo* info = vhflini(side(1, 80), field);
    const PadText& pad = info->valueDescriptor->padText;  // the space of the encoding
    EXPECT_EQ(std::vector<uint8_t>(pad.bytes, pad.bytes + pad.length), c.space) << c.what;
    const NullIndicationSpec* spec = nullSpec(info);
    ASSERT_EQ(spec->kind, kNullIfBlank) << c.what;
    const auto* node = static_cast<const NullBlankValue*>(spec->datum.pointer);
    // An empty expectation stands for no pad text and no list, so the checks that follow pointers
    // into the list must be skipped.
    if (c.space.empty()) {
      EXPECT_EQ(node, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(node, nullptr) << c.what;
    ASSERT_NE(node->next, nullptr) << c.what;
    EXPECT_EQ(node->next->next, nullptr) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(node->bytes, node->bytes + node->length), c.space) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(node->next->bytes, node->next->bytes + node->next->length),
              c.tab)
        << c.what;
  }
}

// A field at byte 1 has no byte before it to hold an indicator, which gives 1128. Bits and
// alternate floating point cannot be tested for blanks, which gives 3628. Bits are refused for
// either reason, depending on the statement.
TEST_F(FieldInitTest, NullStatementsNoRecordCanShowAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    int32_t subKind;  // 0 bits, 1 positional
    int32_t dataType;
    int32_t statement;
    int32_t errorNumber;
  };
  const std::vector<Case> cases = {
      {"indicator before a positional field at 1", 1, 0, kNullBytePrefix, 1128},
      {"indicator before bits at byte 1", 0, 19, kNullBytePrefix, 1128},
      {"blank test of bits", 0, 19, kNullIfEmpty, 3628},
      {"blank test of alternate floating point", 1, 17, kNullIfEmpty, 3628},
  };
  for (const Case& c : cases) {
    handle_ = 0;  // the message ends the invocation: each case gets a new one
    setState(2, &handle_);
    // The message leaves vhflini without a normal return. The call helper catches that and hands
    // back the error number, so the loop can go on to the next case.
    CallOutcome outcome = call([&](StateRecord*) {
      FieldDefinition* field = c.subKind == 0 ? bits(1, 1, 4) : positional(1, 3, c.dataType);
      field->layout.nullIndication = c.statement;
      vhflini(side(1, 80), field);
    });
    EXPECT_EQ(outcome.result.errorNumber, c.errorNumber) << c.what;
  }
  // The last case also ended its invocation, so the rest of the test needs a new state before it
  // allocates anything.
  handle_ = 0;
  setState(2, &handle_);
  // Attached directly to a descriptor, such an indicator breaks an invariant: an internal error.
  FieldDefinition* field = positional(1, 3);
  field->layout.nullIndication = kNullBytePrefix;
  ProcessingDescriptor* descriptor = vh_new_field_descriptor(0, 0, 3, 1, ' ', 0, nullptr, 0);
  // vhflini would refuse this field with message 1128 first, so the spec is requested directly to
  // reach the inner check. The death test runs the statement in a child process, and the parent's
  // state is untouched.
  EXPECT_DEATH(nullindication_from_external(nullptr, descriptor, field),
               "\\(653 in NullIndication\\)");
}

// An alias gets no entry of its own. It is followed to the field it names, through a further alias
// if need be, and that field's record is returned, so pointer equality is the right check here.
TEST_F(FieldInitTest, AliasYieldsTheRecordOfTheAliasedFieldAndEntriesAreKept) {
  ProcessingContext* context = side(10, 50);
  FieldDefinition* target = positional(3, 5);
  FieldDefinition* alias = zeroed<FieldDefinition>();
  alias->kind = 5;
  alias->aliased = target;
  FieldDefinition* aliasOfAlias = zeroed<FieldDefinition>();
  aliasOfAlias->kind = 5;
  aliasOfAlias->aliased = alias;

  int32_t previous = -1;
  // This call puts the target into the context's list. The vhflini calls below depend on that
  // order, since they are expected to find this entry and not build another record.
  FieldProcessingInfo* first = vh_field_descriptor_get_or_add(context, target, &previous);
  EXPECT_EQ(vhflini(context, target), first);  // an entry already made is returned as it is
  EXPECT_EQ(vhflini(context, alias), first);
  EXPECT_EQ(vhflini(context, aliasOfAlias), first);
  EXPECT_EQ(vh_field_descriptor_get_or_add(context, alias, &previous), first);
  EXPECT_EQ(vh_field_descriptor_get_or_add(context, target, &previous), first);
  EXPECT_EQ(context->fields, first);
  EXPECT_EQ(first->next, nullptr);  // entered once
}

// The steps share one context and must run in order, because each expects the maximum that the
// steps before it left behind.
TEST_F(FieldInitTest, GetOrAddKeepsTheLargestOccurrenceAndHandsBackThePreviousOne) {
  struct Step {
    const char* what;
    FieldDefinition* field;
    int32_t repeatCount;
    int32_t previous;
    int32_t largest;
  };
  ProcessingContext* context = side(1, 80);
  FieldDefinition* repeated = delimited(2, 3, 2, 7);
  // Field 1:3 - 1:7 has length 5 and gives 6. The open field gives 80 + 1 = 81. A repeat count
  // takes the place of the length, so the fourth step gives 3 + 1 = 4, which does not lower 81.
  const std::vector<Step> steps = {
      {"a positional field counts 0", positional(1, 4), 0, 0, 0},
      {"a fixed delimited field of length 5: 6", delimited(1, 3, 1, 7), 0, 0, 6},
      {"an open delimited field: its length 80 plus 1", delimited(3, 0, 0, 0), 0, 6, 81},
      {"a repeated field: its count 3 plus 1", repeated, 3, 81, 81},
      {"the same field again", repeated, 3, 81, 81},
  };
  for (const Step& s : steps) {
    if (s.repeatCount != 0) s.field->layout.positionPart->delimited.occurrenceCount = s.repeatCount;
    // Starting from -1, a value no step expects, shows that the call really writes the previous
    // maximum.
    int32_t previous = -1;
    FieldProcessingInfo* info = vh_field_descriptor_get_or_add(context, s.field, &previous);
    EXPECT_EQ(previous, s.previous) << s.what;
    EXPECT_EQ(context->largestOccurrence, s.largest) << s.what;
    if (s.repeatCount != 0) {
      // The descriptor carries the count itself, without the 1 that is added for the maximum.
      EXPECT_EQ(info->valueDescriptor->slot[kDescRepeatCountSlot].word, s.repeatCount) << s.what;
    }
  }
  int entries = 0;
  for (FieldProcessingInfo* i = context->fields; i != nullptr; i = i->next) ++entries;
  // Five steps name four different fields. The repeated one is found again and not entered twice.
  EXPECT_EQ(entries, 4);

  ProcessingContext* fresh = side(1, 80);
  fresh->largestOccurrence = 3;
  FieldDefinition* counted = delimited(1, 0, 0, 0);
  // Without this count the open field would give 80 + 1 = 81 and replace the preset 3, so the
  // check below also shows that the count takes precedence over the length.
  counted->layout.positionPart->delimited.occurrenceCount = 1;
  int32_t previous = -1;
  vh_field_descriptor_get_or_add(fresh, counted, &previous);
  EXPECT_EQ(previous, 3);
  EXPECT_EQ(fresh->largestOccurrence, 3);  // a count of 1 gives 2, below the old maximum
}

TEST_F(FieldInitTest, SideWithAnIoObjectEndsWithMessage1402UntilFileRecordObjectsExist) {
  int ioObject = 0;
  CallOutcome outcome = call([&](StateRecord*) {
    ProcessingContext* context = side(1, 80);
    // The other tests leave this pointer null, as side() zeroes the context. Its being set is what
    // makes vhflini end with an error here, before any record is returned.
    context->ioObject = &ioObject;
    vhflini(context, positional(1, 4));
  });
  EXPECT_EQ(outcome.result.errorNumber, 2402);
}

TEST_F(FieldInitTest, UnknownFieldKindIsAnInternalError) {
  ProcessingContext* context = side(1, 80);
  // Kinds 2 and 5 are the ones the other tests use, for position parts and aliases. Each death
  // test runs in its own child process, so the same context serves for the whole loop.
  for (int32_t kind : {1, 4, 9}) {
    FieldDefinition* field = zeroed<FieldDefinition>();
    field->kind = kind;
    EXPECT_DEATH(vhflini(context, field), "\\(1 in VHFLDIN\\)") << kind;
  }
}

// A context keeps one list of collations, found by the pair of sequence pointer and collation
// number. Fields with the same pair share the entry, whether they are positional or delimited, so
// a collation must not be changed on behalf of a single field.
TEST_F(FieldInitTest, CharacterFieldsShareOneCollationPerSequencePair) {
  ProcessingContext* context = side(1, 80);
  FieldDefinition* a = positional(1, 4);
  FieldDefinition* b = delimited(2, 0, 0, 0);
  FieldDefinition* folded = positional(5, 4);
  folded->layout.positionPart->positional.collationNumber = 3;
  // It has the same collation number as the folded field, so a missing collation can come from its
  // data type alone.
  FieldDefinition* number = positional(9, 4, 8);
  number->layout.positionPart->positional.collationNumber = 3;

  auto* ca = static_cast<ContextCollation*>(vhflini(context, a)->collation);
  auto* cb = static_cast<ContextCollation*>(vhflini(context, b)->collation);
  FieldProcessingInfo* foldedInfo = vhflini(context, folded);
  auto* cf = static_cast<ContextCollation*>(foldedInfo->collation);
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(ca, cb);  // made once for (none, 0)
  EXPECT_EQ(ca->table, nullptr);
  EXPECT_EQ(ca->width, 0);
  ASSERT_NE(cf, nullptr);
  EXPECT_NE(cf, ca);
  EXPECT_EQ(foldedInfo->collationNumber, 3u);
  EXPECT_EQ(cf->width, 1);
  ASSERT_NE(cf->table, nullptr);
  // The table is indexed by the byte and gives its weight, so letters that differ in case weigh
  // the same.
  EXPECT_EQ(cf->table['a'], 'A');
  EXPECT_EQ(cf->table[0xE9], 0xC9);  // Latin-1 e acute weighs as its capital
  // In Latin-1 a small letter lies 0x20 above its capital, but 0xF7 - 0x20 = 0xD7 is the
  // multiplication sign. Folding the whole range above 0xE0 would make the two signs equal.
  EXPECT_EQ(cf->table[0xF7], 0xF7);  // the division sign is no letter
  EXPECT_EQ(cf->table['1'], '1');
  EXPECT_EQ(vhflini(context, number)->collation, nullptr);  // not character data
  EXPECT_EQ(vh_context_collation(context, nullptr, 3), cf);
  int count = 0;
  for (ContextCollation* c = context->collations; c != nullptr; c = c->next) ++count;
  // The two entries are (none, 0) and (none, 3). Neither the numeric field nor the direct lookup
  // above added another.
  EXPECT_EQ(count, 2);
}

// EBCDIC and Unicode fields get a collation once the context has conversion settings, while ASCII
// and the locale's charset get one without them. The absence of settings is no error: the field
// record is still made, with a null collation.
TEST_F(FieldInitTest, EbcdicAndUnicodeFieldsHaveNoCollationWithoutConversionSettings) {
  struct Case {
    const char* what;
    int32_t charset;
    bool settings;
    bool collated;
  };
  const std::vector<Case> cases = {
      {"ASCII", 1, false, true},         {"EBCDIC", 2, false, false},
      {"CP285", 11, false, false},        {"UTF-8", 13, false, false},
      {"UTF-32", 15, false, false},       {"EBCDIC with settings", 2, true, true},
      {"UTF-16 with settings", 14, true, true}, {"the locale's charset", 16, false, true},
  };
  for (const Case& c : cases) {
    // This is set or cleared for each case before vhflini runs, because the cases with settings
    // would otherwise affect the last one.
    vhctx()->conversionSettings = c.settings ? &settings_ : nullptr;
    FieldDefinition* field = positional(1, 4);
    field->layout.positionPart->positional.formatSettings = charset(c.charset);
    FieldProcessingInfo* info = vhflini(side(1, 80), field);
    EXPECT_EQ(info->collation != nullptr, c.collated) << c.what;
  }
}

// A sequence of kind 1 yields standard number 1 and needs no weight table. The entry keeps the
// pointer to the sequence, which is also half of the key it is found by, so the sequence record
// has to outlive the context's use of it.
TEST_F(FieldInitTest, ResolvedLocaleSequenceCollatesAsItsClass) {
  ProcessingContext* context = side(1, 80);
  CollatingSequenceDescriptor* ascii = zeroed<CollatingSequenceDescriptor>();
  ascii->sequenceKind = 1;
  FieldDefinition* a = positional(1, 4);
  a->layout.positionPart->positional.collatingSequence = ascii;
  auto* ca = static_cast<ContextCollation*>(vhflini(context, a)->collation);
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(ca->sequence, ascii);
  EXPECT_EQ(ca->standardNumber, 1);
  EXPECT_EQ(ca->table, nullptr);
  EXPECT_EQ(ca->localeFlag, 0);
  EXPECT_EQ(vh_context_collation(context, ascii, 0), ca);
  EXPECT_NE(vh_context_collation(context, ascii, 1), ca);  // another pair
}

// The hook needs conversion settings, a dimension, and occurrence words in it that are not zero. A
// dimension whose words are clear counts the same as none.
TEST_F(FieldInitTest, OccurrenceHookOnlyWithConversionSettingsAndSetOccurrenceWords) {
  struct Case {
    const char* what;
    bool settings;
    bool dimension;
    int32_t count;
    bool hooked;
  };
  const std::vector<Case> cases = {
      {"settings and a counted dimension", true, true, 4, true},
      {"no settings", false, true, 4, false},
      {"a dimension with its words clear", true, true, 0, false},
      {"no dimension", true, false, 0, false},
  };
  for (const Case& c : cases) {
    vhctx()->conversionSettings = c.settings ? &settings_ : nullptr;
    OccurrenceDimension* dimension = nullptr;
    if (c.dimension) {
      dimension = zeroed<OccurrenceDimension>();
      // Both words receive the same count, so the case with count 0 leaves the two of them clear.
      dimension->occurrenceCount = c.count;
      dimension->occurrenceCountCopy = c.count;
    }
    FieldDefinition* p = positional(1, 4);
    p->layout.positionPart->positional.dimension = dimension;
    FieldDefinition* d = delimited(1, 0, 0, 0);
    d->layout.positionPart->delimited.dimension = dimension;
    // Positional and delimited fields hold their dimension in different members, so each is tried
    // with the same one. Every field gets a new side, so no entry is shared.
    for (FieldDefinition* field : {p, d}) {
      FieldProcessingInfo* info = vhflini(side(1, 80), field);
      EXPECT_EQ(info->hooks[0] != nullptr, c.hooked) << c.what;
      if (c.hooked) {
        auto* hook = static_cast<OccurrenceHook*>(info->hooks[0]);
        EXPECT_EQ(hook->dimension, dimension) << c.what;
        // The hook points to the dimension itself but also holds the count as its own value.
        EXPECT_EQ(hook->occurrenceCount, c.count) << c.what;
      }
    }
  }
}

// A worker's copy must share no writable block with its master, or one worker could overwrite or
// release what another still uses. The bit field covers the buffer, and the delimited field covers
// the linked blank list.
TEST_F(FieldInitTest, WorkerCopiesOwnTheirBuffersAndNullSpecs) {
  // Twelve bits need a buffer of 2 bytes, the length expected in the copy below.
  FieldDefinition* bitField = bits(2, 3, 12);
  FieldDefinition* blankField = delimited(1, 0, 0, 0);
  blankField->layout.nullIndication = kNullIfEmpty;
  // An EBCDIC charset is needed here, since an ASCII field would have no blank list and nothing to
  // copy.
  blankField->layout.positionPart->delimited.formatSettings = charset(2);
  ProcessingContext* context = side(1, 80);
  for (FieldDefinition* field : {bitField, blankField}) {
    ProcessingDescriptor* master = vhflini(context, field)->valueDescriptor;
    auto* masterSpec = static_cast<NullIndicationSpec*>(master->nullIndication);
    // The procedures belong to the descriptor and take it as their argument. The copy is recorded
    // in the clone map under its master, which is how a second request finds it.
    ProcessingDescriptor* copy = master->cloneProc(master);
    ASSERT_NE(copy, master);
    EXPECT_EQ(master->cloneProc(master), copy);  // one copy per clone set
    EXPECT_EQ(copy->kind, master->kind);
    EXPECT_EQ(copy->slot[0].word, master->slot[0].word);
    auto* copySpec = static_cast<NullIndicationSpec*>(copy->nullIndication);
    ASSERT_NE(copySpec, masterSpec);
    EXPECT_EQ(copySpec->kind, masterSpec->kind);
    if (master->kind == kDescRecordField) {
      EXPECT_NE(copy->slot[kFieldSlotBuffer].pointer, master->slot[kFieldSlotBuffer].pointer);
      EXPECT_EQ(copy->slot[kFieldSlotBufferLength].word, 2);
    } else {
      auto* masterList = static_cast<NullBlankValue*>(masterSpec->datum.pointer);
      auto* copyList = static_cast<NullBlankValue*>(copySpec->datum.pointer);
      ASSERT_NE(copyList, nullptr);
      // The list nodes must be copied too. A new spec that still pointed to the master's nodes
      // would lose them, or free them twice, when either side is deleted.
      EXPECT_NE(copyList, masterList);
      EXPECT_EQ(copyList->bytes[0], 0x40);
      EXPECT_EQ(copyList->next->bytes[0], 0x05);
    }
    // Deleting the copy must also take its blocks out of the clone map. An entry left behind would
    // hand a released block to the next request for a clone of the same master.
    copy->deleteProc(copy);
    EXPECT_FALSE(vhclonedmemorymap_is_clone(copy));
    EXPECT_EQ(vhclonedmemorymap_get_clone(master), nullptr);
    // Every block copied for the worker is released with the copy: its buffer and null spec.
    EXPECT_EQ(vhclonedmemorymap_get_clone(masterSpec), nullptr);
    if (master->slot[kFieldSlotBuffer].pointer != nullptr && master->kind == kDescRecordField) {
      EXPECT_EQ(vhclonedmemorymap_get_clone(master->slot[kFieldSlotBuffer].pointer), nullptr);
    }
    master->deleteProc(master);  // a master is left alone
    // The same procedure serves both masters and copies, so it has to tell them apart. The
    // context's field record still refers to the master, which must therefore keep its null spec.
    EXPECT_EQ(master->nullIndication, masterSpec);
    if (master->kind != kDescRecordField) {  // the master's blank list is still whole
      ASSERT_EQ(masterSpec->kind, kNullIfBlank);
      auto* list = static_cast<NullBlankValue*>(masterSpec->datum.pointer);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->bytes[0], 0x40);
      EXPECT_EQ(list->next->bytes[0], 0x05);
    }
  }
}

}  // namespace
