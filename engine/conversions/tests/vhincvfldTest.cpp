// Input field conversion chains: what vhincvfld and vhifcvfd build for constants and record
// fields, checked by evaluating the chains on records.
#include <cstring>
#include <string>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/tests/ProcessNumberText.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/conversions/vhincvfld.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/conversions/vhrvfld.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhsamfmt.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/execution/vhclonemap.h"
#include "engine/fields/RecordInstance.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/tasks/vhvalset.h"

namespace {

// Builds conversion nodes from a source descriptor, type codes, lengths and options, then judges
// them by what they yield on record bytes. The tests fill a ConversionKey through key(), adjust
// single members, and pass it to vhincvfld, or to vhifcvfd when encodings are involved; date/time
// masks go straight to vhcdtdt. The kind of the returned node shows which path was taken, and
// eval() runs the node through vhrvfld. Builders that may raise an error run inside call(), whose
// error number is checked before the node is used.
class ConversionChainTest : public DefinitionsTest {
 protected:
  struct Result {
    std::string bytes;
    int32_t state = 0;
  };
  // Runs a node on one record and copies the bytes out, since vhrvfld only hands back a pointer
  // and a length. A null pointer or a length of zero leaves bytes empty, so a test for "" cannot
  // tell these two apart.
  Result eval(ProcessingDescriptor* node, const std::string& record) {
    // The instance points at this copy, not at the argument, so the record bytes stay in place
    // after eval returns, until the next eval replaces them.
    record_ = record;
    RecordInstance instance{};
    instance.data = record_.data();
    instance.length = static_cast<int32_t>(record_.size());
    ValueEvaluationState state{};
    state.conversionFlag = 1;
    const unsigned char* value = nullptr;
    int32_t bit = 0;
    int32_t length = 0;
    ValueResultFormat format{};
    Result r;
    vhrvfld(node, &instance, &state, &value, &bit, &length, &format, &r.state);
    if (value != nullptr && length > 0) {
      r.bytes.assign(reinterpret_cast<const char*>(value), static_cast<size_t>(length));
    }
    return r;
  }
  // The fourth argument is 1 for these fields of set length; the Unicode test passes 0 there for a
  // field that runs to the record's end.
  static ProcessingDescriptor* field(int32_t offset, int32_t length, int32_t type) {
    return vh_new_field_descriptor(offset, 0, length, 1, ' ', type, nullptr, 0);
  }
  // The bytes are copied into a block from vhgtmef because the descriptor keeps being used after
  // the argument string, often a temporary, is gone. Type and pad byte are set afterwards, as the
  // constructor call does not carry them.
  static ProcessingDescriptor* constant(const std::string& bytes, int32_t type) {
    void* block = vhgtmef(static_cast<int32_t>(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    ProcessingDescriptor* c =
        vh_new_value_descriptor(block, 0, static_cast<int32_t>(bytes.size()));
    c->dataType = type;
    c->padByte = ' ';
    return c;
  }
  // The members are filled by position, so the order here must follow the declaration of
  // ConversionKey. Both encodings start as null, and the -1 entries mean that no scale or digit
  // count is given; tests that need one assign it to the finished key.
  static ConversionKey key(ProcessingDescriptor* source, int32_t sourceCode, int32_t sourceLength,
                           int32_t targetCode, int32_t targetLength, uint32_t options) {
    return ConversionKey{source, sourceCode, nullptr, sourceLength, -1, 0, targetCode, nullptr,
                         targetLength, -1, options, ' ', -1, -1};
  }
  // Holds the record of the latest eval, so it must not be changed while a pointer into that
  // record is still in use.
  std::string record_;
};

TEST_F(ConversionChainTest, CharacterValuesAreFittedCutOrKept) {
  ProcessingDescriptor* f = field(0, 4, 0);
  // The source is 4 bytes long. kConvertPadSource changes the node only where the target is not
  // longer: length 2 gives a cut node in place of a fitted one, and length 4 gives the source
  // itself. The longer target 6 is fitted either way.
  struct Case {
    uint32_t options;
    int32_t target;
    int32_t kind;  // -1: the source itself
    std::string value;
  } cases[] = {
      {kConvertFixedLength, 6, kDescFitted, "abcd  "},
      {kConvertFixedLength, 2, kDescFitted, "ab"},
      {kConvertFixedLength | kConvertPadSource, 2, kDescCut, "ab"},
      {kConvertFixedLength | kConvertPadSource, 6, kDescFitted, "abcd  "},
      {kConvertFixedLength | kConvertPadSource, 4, -1, "abcd"},
      {0, 6, -1, "abcd"},  // without a fixed length nothing changes
  };
  for (const auto& c : cases) {
    ConversionKey k = key(f, 0, 4, 0, c.target, c.options);
    ProcessingDescriptor* d = nullptr;
    ASSERT_EQ(call([&](StateRecord*) { d = vhincvfld(&k); }).result.errorNumber, 0);
    if (c.kind < 0) {
      // Comparing addresses proves that no node was put around the field; comparing values alone
      // would not show an extra step.
      EXPECT_EQ(d, f) << c.target;
    } else {
      EXPECT_EQ(d->kind, c.kind) << c.target;
    }
    // The record goes on after the field, so padding has to come from the node: a target of 6 must
    // give "abcd" and two blanks, not "abcdXY".
    EXPECT_EQ(eval(d, "abcdXYZ").bytes, c.value) << c.target << " " << c.options;
  }
}

TEST_F(ConversionChainTest, ACharacterConstantIsPaddedOnceAtBuildTime) {
  ProcessingDescriptor* c = constant("AB", 0);
  ConversionKey k = key(c, 0, 2, 0, 5, kConvertFixedLength);
  ProcessingDescriptor* d = nullptr;
  ASSERT_EQ(call([&](StateRecord*) { d = vhincvfld(&k); }).result.errorNumber, 0);
  ASSERT_EQ(d->kind, kDescConstant);
  // The padded text sits in a new descriptor, which leaves the two-byte constant as it was for
  // other users of it.
  EXPECT_NE(d, c);
  // The record is empty, so all five bytes must come from the constant: "AB" and three blanks,
  // with nothing left to do at evaluation.
  EXPECT_EQ(eval(d, "").bytes, "AB   ");
}

TEST_F(ConversionChainTest, NumericFieldsGetAConversionNode) {
  // The field starts at offset 1 and covers 5 bytes, so in "#00123#" it reads 00123. A slip in
  // offset or length would take in a # sign.
  ConversionKey k = key(field(1, 5, 1), 1, 5, 8, 4, kConvertFixedLength);
  ProcessingDescriptor* d = nullptr;
  ASSERT_EQ(call([&](StateRecord*) { d = vhincvfld(&k); }).result.errorNumber, 0);
  ASSERT_EQ(d->kind, kDescConverted);
  const Result r = eval(d, "#00123#");
  int32_t value = 0;
  ASSERT_EQ(r.bytes.size(), 4u);
  // The result is a native 4-byte integer inside a string, so it is copied into an int32_t and not
  // read through a cast pointer, which could break alignment and aliasing rules.
  std::memcpy(&value, r.bytes.data(), 4);
  EXPECT_EQ(value, 123);
  // Equal code and length: the source itself.
  ProcessingDescriptor* f = field(0, 4, 8);
  ConversionKey same = key(f, 8, 4, 8, 4, kConvertFixedLength);
  EXPECT_EQ(vhincvfld(&same), f);
}

TEST_F(ConversionChainTest, NumericConstantsBecomeNewConstants) {
  const int32_t n = 256;
  // The constant holds the integer in this machine's own byte order, as type 8 is used throughout
  // the test without an encoding.
  ProcessingDescriptor* c = constant(std::string(reinterpret_cast<const char*>(&n), 4), 8);
  // The value 256 is written three ways: type 1 fills five places with leading zeros, type 16
  // fills six with leading blanks, and type 16 with digit counts 4 and 2 formats it as 256.00 in
  // eight columns.
  struct Case {
    int32_t target, length, integerDigits;
    std::string value;
  } cases[] = {
      {1, 5, -1, "00256"},
      {16, 6, -1, "   256"},
      {16, 8, 4, processNumberText("256.00", 8)},
  };
  for (const auto& t : cases) {
    ConversionKey k = key(c, 8, 4, t.target, t.length, kConvertFixedLength);
    k.integerDigits = t.integerDigits;
    // The two digit counts go together: either both are given or both stay at -1, which selects
    // the plain form without decimals.
    k.fractionDigits = t.integerDigits >= 0 ? 2 : -1;
    ProcessingDescriptor* d = nullptr;
    ASSERT_EQ(call([&](StateRecord*) { d = vhincvfld(&k); }).result.errorNumber, 0);
    ASSERT_EQ(d->kind, kDescConstant) << t.target;
    EXPECT_EQ(d->dataType, t.target);
    EXPECT_EQ(eval(d, "").bytes, t.value) << t.target << " " << t.length;
  }
}

TEST_F(ConversionChainTest, DifferingScalesAlignTheNumericText) {
  // A source of scale 1 written with scale 0: one more zero digit.
  ConversionKey k = key(field(0, 4, 1), 1, 4, 1, 6, kConvertFixedLength);
  k.sourceScale = 1;
  k.targetScale = 0;
  ProcessingDescriptor* d = nullptr;
  ASSERT_EQ(call([&](StateRecord*) { d = vhincvfld(&k); }).result.errorNumber, 0);
  ASSERT_EQ(d->kind, kDescTwoStep);
  EXPECT_EQ(eval(d, "0123").bytes, "001230");
}

TEST_F(ConversionChainTest, EditedTargetsFormatOrWriteNumericText) {
  // With an integer-digit count: conversion to edited numeric, then formatting.
  ConversionKey k = key(field(0, 5, 1), 1, 5, 16, 8, kConvertFixedLength);
  k.integerDigits = 5;
  k.fractionDigits = 1;
  ProcessingDescriptor* d = nullptr;
  ASSERT_EQ(call([&](StateRecord*) { d = vhincvfld(&k); }).result.errorNumber, 0);
  ASSERT_EQ(d->kind, kDescEditedFromText);
  // The formatting node is the outer one and the type conversion its child, so the digits are
  // converted before separators and decimals are put in.
  EXPECT_EQ(d->slot[kEditSlotChild].descriptor->kind, kDescConverted);
  EXPECT_EQ(eval(d, "01234").bytes, processNumberText("1,234.0", 8));
  // Without one: the numeric text of the value at an open length.
  ConversionKey open = key(field(0, 5, 1), 1, 5, 16, 0, 0);
  ASSERT_EQ(call([&](StateRecord*) { d = vhincvfld(&open); }).result.errorNumber, 0);
  ASSERT_EQ(d->kind, kDescNumericText);
  EXPECT_EQ(eval(d, "00042").bytes, "42");
}

TEST_F(ConversionChainTest, OpenScientificTargetsTakeTheCanonicalText) {
  ConversionKey k = key(field(0, 5, 1), 1, 5, 22, 0, 0);
  ProcessingDescriptor* d = nullptr;
  ASSERT_EQ(call([&](StateRecord*) { d = vhincvfld(&k); }).result.errorNumber, 0);
  ASSERT_EQ(d->kind, kDescTextRoutine);
  EXPECT_EQ(d->slot[kTextRoutineSlotChild].descriptor->kind, kDescConverted);
  const std::string text = eval(d, "01500").bytes;
  // An open length must not bring padding with it, so no blank may appear. The next check looks
  // only for the digits 1.5 of 1500 and leaves the spelling of the exponent open.
  EXPECT_EQ(text.find(' '), std::string::npos) << text;
  EXPECT_NE(text.find(processNumberText("1.5")), std::string::npos) << text;
}

TEST_F(ConversionChainTest, ForeignByteOrderIsDecodedAroundTheTypeConversion) {
  auto* bigEndian = static_cast<FieldEncodingDescriptor*>(vhgtmef(sizeof(FieldEncodingDescriptor)));
  // The block is zeroed first, so that code is the only member that differs from zero when the
  // conversion looks at the encoding.
  std::memset(bigEndian, 0, sizeof(FieldEncodingDescriptor));
  bigEndian->code = 1;
  ProcessingDescriptor* f = field(0, 4, 8);
  // To the native form of the same type: the decoding step alone.
  ConversionKey k = key(f, 8, 4, 8, 4, kConvertFixedLength);
  k.sourceEncoding = bigEndian;
  ProcessingDescriptor* d = nullptr;
  ASSERT_EQ(call([&](StateRecord*) { d = vhifcvfd(&k, nullptr); }).result.errorNumber, 0);
  // The length is given because the bytes contain zeros, at which a plain C string would end; here
  // it would even be empty.
  const std::string record("\x00\x00\x01\x00", 4);
  Result r = eval(d, record);
  int32_t value = 0;
  ASSERT_EQ(r.bytes.size(), 4u);
  std::memcpy(&value, r.bytes.data(), 4);
  // Read with the high byte first, 00 00 01 00 is 256. Left undecoded on a little-endian machine
  // the same bytes would read as 65536, so this value shows that the bytes were turned round.
  EXPECT_EQ(value, 256);
  // On to unsigned decimal text: decode, then convert.
  ConversionKey text = key(f, 8, 4, 1, 6, kConvertFixedLength);
  text.sourceEncoding = bigEndian;
  ASSERT_EQ(call([&](StateRecord*) { d = vhifcvfd(&text, nullptr); }).result.errorNumber, 0);
  EXPECT_EQ(eval(d, record).bytes, "000256");
  // The same constant is decoded and converted now.
  ConversionKey fixed = text;
  fixed.source = constant(record, 8);
  ASSERT_EQ(call([&](StateRecord*) { d = vhifcvfd(&fixed, nullptr); }).result.errorNumber, 0);
  ASSERT_EQ(d->kind, kDescConstant);
  EXPECT_EQ(eval(d, "").bytes, "000256");
}

TEST_F(ConversionChainTest, EqualFormatsKeepTheExistingDescriptor) {
  ProcessingDescriptor* f = field(0, 4, 1);
  // A second descriptor with the same layout as the first: the address returned tells whether the
  // caller's existing descriptor was kept or the source was handed back.
  ProcessingDescriptor* existing = field(0, 4, 1);
  ConversionKey k = key(f, 1, 4, 1, 4, kConvertFixedLength);
  EXPECT_EQ(vhifcvfd(&k, existing), existing);
  EXPECT_EQ(vh_same_field_format(10, 4, nullptr, 10, 4, nullptr), 0);  // floats never the same
  EXPECT_EQ(vh_same_field_format(1, 4, nullptr, 1, 5, nullptr), 0);
}

TEST_F(ConversionChainTest, DatetimesWithEqualMasksKeepTheirDescriptor) {
  DateMaskElement element{};
  element.kind = kDateMaskKeyword;
  // The two records and the two nodes below have different addresses but lead to the same element,
  // so a match has to look through the outer structures and cannot rest on comparing their
  // pointers.
  DateMaskRecord a{-1, &element};
  DateMaskRecord b{-1, &element};
  // A date/time value's format settings are the node of its parsed mask.
  DateFormatNode aNode{&a, {0, 0}};
  DateFormatNode bNode{&b, {0, 0}};
  ProcessingDescriptor* f = field(0, 10, 15);
  EXPECT_EQ(vhcdtdt(f, 10, &aNode, 10, 1, &bNode), f);
}

TEST_F(ConversionChainTest, DatetimesAreRewrittenIntoAnotherMask) {
  // Parses a mask into memory from vhgtmef, because the nodes built from it go on using it after
  // the lambda returns. A mask that does not parse is reported by name through the 1 expected from
  // the parser.
  auto format = [](const char* mask) {
    auto* record = static_cast<DateMaskRecord*>(vhgtmef(sizeof(DateMaskRecord)));
    EXPECT_EQ(vhparse_date_mask_text(record, mask, static_cast<int32_t>(std::strlen(mask))), 1)
        << mask;
    auto* node = static_cast<DateFormatNode*>(vhgtmef(sizeof(DateFormatNode)));
    *node = DateFormatNode{record, {0, 0}};
    return node;
  };
  DateFormatNode* stamp = format("YEAR-MM0-DD0 HH0:MI0:SE0");
  ProcessingDescriptor* f = field(0, 19, 15);
  f->formatSettings = stamp;
  // A worker's copy writes into a buffer of its own over a copy of the field.
  ProcessingDescriptor* dotted = vhcdtdt(f, 19, stamp, 0, 0, format("DD0.MM0.YEAR"));
  const unsigned set = vhclonedmemorymap_add_set();
  // The clone set must be selected before cloneProc runs and stay selected until the copy is
  // deleted. The originals are selected again before the master node is evaluated, and the sets
  // are destroyed last.
  vhclonedmemorymap_select_set(set);
  ProcessingDescriptor* copy = dotted->cloneProc(dotted);
  EXPECT_NE(copy->slot[kDateSlotBuffer].pointer, dotted->slot[kDateSlotBuffer].pointer);
  EXPECT_NE(copy->slot[kDateSlotChild].descriptor, f);
  EXPECT_EQ(eval(copy, "2024-03-05 10:11:12").bytes, "05.03.2024");
  copy->deleteProc(copy);
  vhclonedmemorymap_select_originals();
  // Evaluating the master after its copy is deleted shows that the deletion did not take the
  // master's buffer or child with it.
  EXPECT_EQ(eval(dotted, "1970-01-02 00:00:00").bytes, "02.01.1970");
  vhclonedmemorymap_destroy();
  // The ten-character date keeps its length when fixed is 0; with fixed 1 and length 12 it gets
  // two trailing blanks. The shorter masks show that parts of the source the target does not name
  // are dropped.
  struct Case {
    const char* mask;
    int fixed;
    int32_t length;
    const char* record;
    std::string bytes;
    int32_t state;
  } cases[] = {
      {"MM0/DD0/YEAR", 0, 0, "2024-03-05 10:11:12", "03/05/2024", kValueValid},
      {"MM0/DD0/YEAR", 1, 12, "2024-03-05 10:11:12", "03/05/2024  ", kValueValid},
      {"HH0:MI0", 0, 0, "1999-12-31 23:59:58", "23:59", kValueValid},
      {"YEAR", 0, 0, "2000-02-29 00:00:00", "2000", kValueValid},
      // A date the field's mask does not read fails with 975, which ends the call here (and
      // frees the invocation's memory: this case comes last).
      {"MM0/DD0/YEAR", 1, 12, "2024-13-05 10:11:12", "", kValueRaised},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    ProcessingDescriptor* d = vhcdtdt(f, 19, stamp, c.length, c.fixed, format(c.mask));
    ASSERT_EQ(d->kind, kDescDateReformat);
    EXPECT_EQ(d->dataType, 15);
    Result r;
    const int32_t error = call([&](StateRecord*) { r = eval(d, c.record); }).result.errorNumber;
    // The call reports error 975 as 1975, that is with 1000 added, so the comparison uses the
    // larger number.
    EXPECT_EQ(error, c.state == kValueValid ? 0 : 1975);
    // A raised error leaves the lambda before r is assigned, so bytes and state are compared only
    // for dates that could be read.
    if (c.state == kValueValid) {
      EXPECT_EQ(r.bytes, c.bytes);
      EXPECT_EQ(r.state, c.state);
    }
  }
}

TEST_F(ConversionChainTest, LocaleTextIsReencodedIntoTheDefaultEncoding) {
  FieldEncodingDescriptor* local = nullptr;
  makeCharEncodingDescriptor(kEncodingLocal, &local);
  ProcessingDescriptor* f = field(0, 6, 0);
  ConversionKey k = key(f, 0, 6, 0, 8, kConvertFixedLength);
  k.sourceEncoding = local;
  ProcessingDescriptor* d = nullptr;
  ASSERT_EQ(call([&](StateRecord*) { d = vhifcvfd(&k, nullptr); }).result.errorNumber, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(eval(d, "abc123xyz").bytes, "abc123  ");
  // The field ends after six bytes, in the middle of the date: 2026-0 is converted and two blanks
  // fill the target of eight.
  EXPECT_EQ(eval(d, "2026-01-05").bytes, "2026-0  ");

  // A constant is re-encoded once, at build time.
  ProcessingDescriptor* c = constant("42", 0);
  ConversionKey constantKey = key(c, 0, 2, 0, 4, kConvertFixedLength);
  constantKey.sourceEncoding = local;
  ProcessingDescriptor* converted = nullptr;
  ASSERT_EQ(call([&](StateRecord*) { converted = vhifcvfd(&constantKey, nullptr); })
                .result.errorNumber,
            0);
  EXPECT_EQ(converted->kind, kDescConstant);
  EXPECT_EQ(eval(converted, "").bytes, "42  ");

  // A worker's copy converts with a converter of its own; deleting it leaves the master's.
  ASSERT_EQ(d->kind, kDescFitted);
  // The fitted node is the outer one and pads what its slot 2 delivers; the re-encoding itself is
  // the text routine found there, whose slot 0 holds the converter.
  ProcessingDescriptor* step = d->slot[2].descriptor;
  ASSERT_EQ(step->kind, kDescTextRoutine);
  const unsigned set = vhclonedmemorymap_add_set();
  vhclonedmemorymap_select_set(set);
  ProcessingDescriptor* copy = d->cloneProc(d);
  ProcessingDescriptor* copiedStep = copy->slot[2].descriptor;
  ASSERT_NE(copiedStep, step);
  EXPECT_NE(copiedStep->slot[0].pointer, step->slot[0].pointer);
  EXPECT_EQ(eval(copy, "zyxwvu").bytes, "zyxwvu  ");
  copy->deleteProc(copy);
  vhclonedmemorymap_select_originals();
  // The master is run again after the copy is deleted, which would fail if both had shared one
  // converter.
  EXPECT_EQ(eval(d, "abc123").bytes, "abc123  ");
  vhclonedmemorymap_destroy();
}

TEST_F(ConversionChainTest, UnicodeTextIsReencodedIntoAnotherByteOrderOrCharset) {
  auto descriptor = [](EncodingEnum id) {
    FieldEncodingDescriptor* d = nullptr;
    makeCharEncodingDescriptor(id, &d);
    return d;
  };
  // A record field per record: UTF-16BE and UTF-32BE into UTF-16LE, UTF-8 into UTF-32LE.
  const struct {
    EncodingEnum from, to;
    std::string record, want;
  } fields[] = {
      {kEncodingUtf16BE, kEncodingUtf16LE, std::string("\x00" "a\xd8\x3d\xde\x00", 6),
       std::string("a\x00\x3d\xd8\x00\xde", 6)},
      {kEncodingUtf32BE, kEncodingUtf16LE, std::string("\x00\x00\x00" "a\x00\x00\x00\xe9", 8),
       std::string("a\x00\xe9\x00", 4)},
      {kEncodingUtf8, kEncodingUtf32LE, "a\xc3\xa9",
       std::string("a\x00\x00\x00\xe9\x00\x00\x00", 8)},
  };
  for (const auto& c : fields) {
    SCOPED_TRACE(c.want.size());
    const auto length = static_cast<int32_t>(c.record.size());
    // The target length is the source's byte count, yet the result has the length of the converted
    // text: 8 bytes of UTF-32 become 4, and 3 bytes of UTF-8 become 8.
    ConversionKey k = key(field(0, length, 0), 0, length, 0, length, kConvertFixedLength);
    k.sourceEncoding = descriptor(c.from);
    k.targetEncoding = descriptor(c.to);
    ProcessingDescriptor* d = nullptr;
    ASSERT_EQ(call([&](StateRecord*) { d = vhifcvfd(&k, nullptr); }).result.errorNumber, 0);
    EXPECT_EQ(eval(d, c.record).bytes, c.want);
  }
  // A text constant once, at build time: fitted with blanks of the target encoding, or cut
  // before a character that does not fit whole (the surrogate pair of U+1F600).
  const struct {
    std::string text;
    int32_t targetLength;
    std::string want;
  } constants[] = {
      {"ab", 8, std::string("\x00" "a\x00" "b\x00 \x00 ", 8)},
      {"abcde", 6, std::string("\x00" "a\x00" "b\x00" "c", 6)},
      {"ab", 0, std::string("\x00" "a\x00" "b", 4)},
  };
  for (const auto& c : constants) {
    SCOPED_TRACE(c.text);
    const auto length = static_cast<int32_t>(c.text.size());
    ConversionKey k = key(constant(c.text, 0), 0, length, 0, c.targetLength, kConvertFixedLength);
    k.targetEncoding = descriptor(kEncodingUtf16BE);
    ProcessingDescriptor* d = nullptr;
    ASSERT_EQ(call([&](StateRecord*) { d = vhifcvfd(&k, nullptr); }).result.errorNumber, 0);
    ASSERT_EQ(d->kind, kDescConstant);
    EXPECT_EQ(eval(d, "").bytes, c.want);
  }
  // Text of a compatible encoding asked for at its own varying length (a field running to the
  // record's end) is the field itself, as long as the record holds it.
  ProcessingDescriptor* open = vh_new_field_descriptor(0, 0, 64, 0, ' ', 0, nullptr, 0);
  ConversionKey same = key(open, 0, 64, 0, 64, 0);
  same.sourceEncoding = descriptor(kEncodingUtf16LE);
  same.targetEncoding = descriptor(kEncodingUtf16LE);
  ProcessingDescriptor* kept = nullptr;
  ASSERT_EQ(call([&](StateRecord*) { kept = vhifcvfd(&same, nullptr); }).result.errorNumber, 0);
  EXPECT_EQ(kept, open);
  EXPECT_EQ(eval(kept, std::string("a\x00\xe9\x00", 4)).bytes, std::string("a\x00\xe9\x00", 4));
  ProcessingDescriptor* pair = constant(std::string("\x00" "a\xd8\x3d\xde\x00", 6), 0);
  // In a target of 4 bytes "a" takes 2, and the 2 left cannot hold the 4-byte pair. The whole pair
  // is dropped and a blank in the target's byte order, 20 00, fills the space.
  ConversionKey k = key(pair, 0, 6, 0, 4, kConvertFixedLength);
  k.sourceEncoding = descriptor(kEncodingUtf16BE);
  k.targetEncoding = descriptor(kEncodingUtf16LE);
  ProcessingDescriptor* d = nullptr;
  ASSERT_EQ(call([&](StateRecord*) { d = vhifcvfd(&k, nullptr); }).result.errorNumber, 0);
  EXPECT_EQ(eval(d, "").bytes, std::string("a\x00\x20\x00", 4));
}

}  // namespace
