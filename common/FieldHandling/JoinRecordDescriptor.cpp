// The join record descriptors; see JoinRecordDescriptor.h.
#include "common/FieldHandling/JoinRecordDescriptor.h"

#include <memory>
#include <typeinfo>

#include "common/FieldHandling/EnclosedDelimitedFieldValue.h"
#include "common/FieldHandling/MixedRecordDescriptor.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {

// Describes records that hold a left record, a right record or both behind a small header, and
// builds and reads them. The header stores where the right side starts and an indicator: 1 for
// left only, 2 for right only, 3 for a pair. Field definitions and lookups go to the descriptor of
// one side, and the values found there are wrapped so that they can be extracted from the joined
// record. Both sides must be attached before lengths, values or analyses are asked for;
// newJoinRecordDescriptor does this and chooses between the general class and the one for sides of
// fixed length.
constexpr const char* kJoinRecordDescriptorSource = "common/FieldHandling JoinRecordDescriptorImp";
constexpr const char* kFixedSource = "common/FieldHandling FixedSidesPairedJoinRecordDescriptorImp";
constexpr const char* kInterfaceSource = "common/FieldHandling JoinRecordDescriptor";

template <class T>
bool isExactly(const ValueDescriptor* value) {
  // Compares the dynamic type, so a class derived from T does not match as it would with
  // dynamic_cast. value must not be null: typeid of a dereferenced null pointer throws.
  return typeid(*value) == typeid(T);
}

// Both sides' analyses of one class C: the inline form.
template <class C>
ProcessedRecordInformation* inlineIfBoth(ProcessedRecordInformation* left,
                                         ProcessedRecordInformation* right) {
  // The null tests must precede typeid. When the classes do not match, both analyses are left
  // untouched, so the caller can try the next class with the same two pointers.
  if (left == nullptr || right == nullptr || typeid(*left) != typeid(C) ||
      typeid(*right) != typeid(C)) {
    return nullptr;
  }
  return new InlineJoinProcessedRecordInformation<C, C>(static_cast<C*>(left),
                                                        static_cast<C*>(right));
}

// The offset of the right side goes to bytes 0 to 3 and the indicator to bytes 4 and 5, in the
// machine's own byte order. memcpy is used because a record may start at any address.
// sideIndicator_ and getFieldOffset read the indicator at the same place, so the layout must
// change in all of them together.
void writeHeader(unsigned char* header, int32_t right, int16_t indicator) {
  std::memcpy(header, &right, sizeof right);
  std::memcpy(header + 4, &indicator, sizeof indicator);
}

// Writes the header and the pieces at output's position, each cut to what is left of the room;
// true when all of them were written.
bool writeJoined(RecordOutputArea& output, int32_t right, int16_t indicator,
                 const unsigned char* first, uint32_t firstLength, const unsigned char* second,
                 uint32_t secondLength) {
  // A position already at or past the capacity counts as no room, instead of giving a wrapped
  // difference.
  uint64_t room = output.capacity > output.position ? output.capacity - output.position : 0;
  unsigned char* at = output.base + output.position;
  // Summed in 64 bits, since two 32-bit lengths and the header can exceed 32 bits.
  const uint64_t total = kJoinHeaderLength + static_cast<uint64_t>(firstLength) + secondLength;
  if (room >= total) {
    writeHeader(at, right, indicator);
    // An absent side comes as a null pointer with length 0, and memcpy must not be given a null
    // pointer even for no bytes.
    if (firstLength != 0) std::memcpy(at + kJoinHeaderLength, first, firstLength);
    if (secondLength != 0) std::memcpy(at + kJoinHeaderLength + firstLength, second, secondLength);
    output.position += total;
    return true;
  }
  unsigned char header[kJoinHeaderLength];
  // In a record that is cut short the stored offset may not point past the bytes written. With 10
  // bytes of room and right = 14, the header says 10, so the right side begins at the end of what
  // is there and is empty.
  const uint64_t r = static_cast<uint64_t>(right) < room ? static_cast<uint64_t>(right) : room;
  writeHeader(header, static_cast<int32_t>(r), indicator);
  uint64_t written = 0;
  bool whole = true;
  const unsigned char* pieces[3] = {header, first, second};
  const uint64_t lengths[3] = {kJoinHeaderLength, firstLength, secondLength};
  // Each piece takes what the pieces before it left. If the header takes 6 bytes, the sides have 8
  // and 5 and the room is 10, the loop copies 6, 4 and 0 bytes.
  for (int k = 0; k < 3; ++k) {
    const uint64_t n = lengths[k] < room ? lengths[k] : room;
    if (n != 0) std::memcpy(at + written, pieces[k], n);
    written += n;
    room -= n;
    whole = whole && n == lengths[k];
  }
  // The position moves on by the bytes really written, even though the answer tells the caller
  // that the record was cut.
  output.position += written;
  return whole;
}

}  // namespace

// Makes the indicator readable as an ordinary positional value: a two-byte binary integer from
// byte 4 to the end of the header, where writeHeader puts it.
JoinRecordDescriptorImp::JoinRecordDescriptorImp() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateBinaryInteger(2, true, 0, 0);
  std::unique_ptr<ValueFormat> format(creator->getValueFormat());
  sideIndicator_ = new PositionalFieldValue(format.get(), FixedFieldLocation(4),
                                            FixedFieldLocation(kJoinHeaderLength));
}

// Only the indicator value is deleted here; the attached side descriptors are not touched.
JoinRecordDescriptorImp::~JoinRecordDescriptorImp() { delete sideIndicator_; }

// A join descriptor cannot be copied; asking for it is an internal error, which does not return.
Cloneable* JoinRecordDescriptorImp::clone() const {
  reportInternalError(kJoinRecordDescriptorSource, 92);
}

// Sides are numbered 1 (left) and 2 (right) throughout, matching the single-side indicators in the
// header. Another number is an internal error; a side not attached yet comes back as null.
RecordDescriptor* JoinRecordDescriptorImp::getSide(int32_t side) const {
  if (side == 1) return left_;
  if (side == 2) return right_;
  reportInternalError(kJoinRecordDescriptorSource, 474);
}

// Each side can be set once. A second descriptor for the same side is an internal error rather
// than a replacement.
void JoinRecordDescriptorImp::attachSide(RecordDescriptor* descriptor, int32_t side) {
  if (side == 1) {
    if (left_ != nullptr) reportInternalError(kJoinRecordDescriptorSource, 405);
    left_ = descriptor;
  } else if (side == 2) {
    if (right_ != nullptr) reportInternalError(kJoinRecordDescriptorSource, 412);
    right_ = descriptor;
  } else {
    reportInternalError(kJoinRecordDescriptorSource, 418);
  }
}

// The longest record is a pair, so both maxima are added to the control length, which already
// includes the join header and the control lengths of both sides.
uint32_t JoinRecordDescriptorImp::getMaximumLength() const {
  return static_cast<uint32_t>(getControlLength()) + left_->getMaximumLength() +
         right_->getMaximumLength();
}

uint32_t JoinRecordDescriptorImp::getMinimumLength() const {
  // A record may carry one side alone, so the shorter side decides: with minimums of 20 and 8 the
  // result is the header plus 8.
  const uint32_t left = left_->getMinimumLength();
  const uint32_t right = right_->getMinimumLength();
  return kJoinHeaderLength + (left < right ? left : right);
}

bool JoinRecordDescriptorImp::getRecordLength(const unsigned char*, uint32_t*) const {
  reportInternalError(kJoinRecordDescriptorSource, 799);
}

int32_t JoinRecordDescriptorImp::getControlLength() const {
  return static_cast<int32_t>(kJoinHeaderLength) + left_->getControlLength() +
         right_->getControlLength();
}

bool JoinRecordDescriptorImp::getHeaderLength(uint32_t* length) const {
  *length = 0;
  return false;
}

// The four overloads without a side number are internal errors, because a field has to belong to
// one side. Fields are added through the overloads below that take the side as last parameter.
bool JoinRecordDescriptorImp::addPositionalField(const ValueId&, uint32_t, const ValueFormat*) {
  reportInternalError(kJoinRecordDescriptorSource, 520);
}

bool JoinRecordDescriptorImp::addBitField(const ValueId&, uint32_t, int32_t, uint32_t) {
  reportInternalError(kJoinRecordDescriptorSource, 521);
}

bool JoinRecordDescriptorImp::addSingleDelimitedField(const ValueId&, uint32_t, uint32_t, bool,
                                                      uint32_t, uint32_t, bool,
                                                      const ValueFormat*) {
  reportInternalError(kJoinRecordDescriptorSource, 522);
}

bool JoinRecordDescriptorImp::addEnclosedDelimitedField(const ValueId&, uint32_t, uint32_t, bool,
                                                        uint32_t, uint32_t, bool,
                                                        const ValueFormat*) {
  reportInternalError(kJoinRecordDescriptorSource, 523);
}

// The offset is passed on unchanged, so it counts from the start of the side's own record and not
// from the join header. The same holds for the other field kinds below.
bool JoinRecordDescriptorImp::addPositionalField(const ValueId& id, uint32_t offset,
                                                 const ValueFormat* format, int32_t side) {
  return getSide(side)->addPositionalField(id, offset, format);
}

bool JoinRecordDescriptorImp::addBitField(const ValueId& id, uint32_t byteOffset,
                                          int32_t bitOffset, uint32_t bitCount, int32_t side) {
  return getSide(side)->addBitField(id, byteOffset, bitOffset, bitCount);
}

bool JoinRecordDescriptorImp::addSingleDelimitedField(const ValueId& id, uint32_t startField,
                                                      uint32_t startCharacter, bool startSkip,
                                                      uint32_t endField, uint32_t endCharacter,
                                                      bool endSkip, const ValueFormat* format,
                                                      int32_t side) {
  return getSide(side)->addSingleDelimitedField(id, startField, startCharacter, startSkip,
                                                endField, endCharacter, endSkip, format);
}

bool JoinRecordDescriptorImp::addEnclosedDelimitedField(const ValueId& id, uint32_t startField,
                                                        uint32_t startCharacter, bool startSkip,
                                                        uint32_t endField, uint32_t endCharacter,
                                                        bool endSkip, const ValueFormat* format,
                                                        int32_t side) {
  return getSide(side)->addEnclosedDelimitedField(id, startField, startCharacter, startSkip,
                                                  endField, endCharacter, endSkip, format);
}

// Turns a value of one side into one that can be read from the joined record. Null stays null,
// which lets lookups pass on a field that was not found. The result is registered with this
// descriptor, which owns it, so callers must not delete it.
Value* JoinRecordDescriptorImp::wrapSideValue(int32_t side, const ValueDescriptor* value) {
  if (value == nullptr) return nullptr;
  Value* wrapped;
  // Values that are found through more than their place (a reduced or enclosed text, bits, a
  // value the side does not have) keep their own extraction behind the plain wrapper; only the
  // exact classes have a typed form.
  if (dynamic_cast<const ReducedDelimitedFieldValue*>(value) != nullptr ||
      dynamic_cast<const EnclosedDelimitedFieldValue*>(value) != nullptr ||
      dynamic_cast<const BitFieldValue*>(value) != nullptr) {
    wrapped = new JoinSideValue(side, *value);
  } else if (isExactly<PositionalFieldValue>(value)) {
    // The exact type test above makes the static_cast valid. The side is settled here by the
    // choice of class, not carried as a number as in JoinSideValue.
    const auto& v = static_cast<const PositionalFieldValue&>(*value);
    if (side == 1) {
      wrapped = new JoinLeftSideValue<PositionalFieldValue>(v);
    } else if (side == 2) {
      wrapped = new JoinRightSideValue<PositionalFieldValue>(v);
    } else {
      reportInternalError(kJoinRecordDescriptorSource, 328);
    }
  } else if (isExactly<SingleDelimitedFieldValue>(value)) {
    const auto& v = static_cast<const SingleDelimitedFieldValue&>(*value);
    if (side == 1) {
      wrapped = new JoinLeftSideValue<SingleDelimitedFieldValue>(v);
    } else if (side == 2) {
      wrapped = new JoinRightSideValue<SingleDelimitedFieldValue>(v);
    } else {
      reportInternalError(kJoinRecordDescriptorSource, 348);
    }
  } else if (const auto* indexed = dynamic_cast<const IndexedValue*>(value)) {
    if (side == 1) {
      // Unlike the two exact tests above, this branch also takes classes derived from
      // IndexedValue.
      wrapped = new JoinLeftSideValue<IndexedValue>(*indexed);
    } else if (side == 2) {
      wrapped = new JoinRightSideValue<IndexedValue>(*indexed);
    } else {
      reportInternalError(kJoinRecordDescriptorSource, 368);
    }
  } else {
    wrapped = new JoinSideValue(side, *value);
  }
  addOwnedValue(wrapped);
  return wrapped;
}

ValueDescriptor* JoinRecordDescriptorImp::getFieldValue(const ValueId& id) {
  const ValueId* recordId = getRecordValueId();
  // The id of the joined record itself is answered by a composite of both sides' record values;
  // any other id is looked up in the sides.
  if (recordId != nullptr && recordId->isEqual(id)) {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    creator->designateVariableChar(65535, kEncodingDefaultAscii);
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    auto* composite = new CompositeFieldValue(format.get());
    // The order of the loop is the order of the data in the composite: left first, then right.
    // getFieldOffset relies on it when it moves an offset on the right side behind the left record
    // value.
    for (int32_t side = 1; side <= 2; ++side) {
      RecordDescriptor* descriptor = getSide(side);
      const ValueId* sideId = descriptor->getRecordValueId();
      const ValueDescriptor* sideValue =
          sideId != nullptr ? descriptor->getFieldValue(*sideId) : nullptr;
      // A side without a record value gives its whole record.
      const PositionalFieldValue whole(format.get(), FixedFieldLocation(0));
      // The fallback to the whole side record means that wrapSideValue never gets null here, so
      // its result can be dereferenced.
      composite->addValue(*wrapSideValue(side, sideValue != nullptr ? sideValue : &whole));
    }
    addOwnedValue(composite);
    return composite;
  }
  // Both sides are asked, but the left one wins when both know the id. When neither does,
  // wrapSideValue turns the null from the right into a null result.
  const ValueDescriptor* left = left_->getFieldValue(id);
  const ValueDescriptor* right = right_->getFieldValue(id);
  if (left != nullptr) return wrapSideValue(1, left);
  return wrapSideValue(2, right);
}

ValueDescriptor* JoinRecordDescriptorImp::createSpanningValue(const ValueDescriptor* first,
                                                              const ValueDescriptor* second,
                                                              int32_t firstOption,
                                                              int32_t secondOption,
                                                              const bool* flag) {
  // A spanning value can only be made within one side. Null arguments, values that are not
  // JoinSideValue and values of different sides all give null. Otherwise the side's own descriptor
  // builds the span from the unwrapped values, and the result is wrapped again.
  const auto* a = dynamic_cast<const JoinSideValue*>(first);
  const auto* b = dynamic_cast<const JoinSideValue*>(second);
  if (a == nullptr || b == nullptr || a->getSide() != b->getSide()) return nullptr;
  const int32_t side = a->getSide();
  const ValueDescriptor* spanning = getSide(side)->createSpanningValue(
      a->getWrappedValue(), b->getWrappedValue(), firstOption, secondOption, flag);
  return wrapSideValue(side, spanning);
}

bool JoinRecordDescriptorImp::valuesOverlap(const ValueId& first, const ValueId& second) {
  // Both sides must be attached, since each is asked about the pair in terms of its own record;
  // one yes is enough.
  if (left_ == nullptr || right_ == nullptr) reportInternalError(kJoinRecordDescriptorSource, 753);
  return left_->valuesOverlap(first, second) || right_->valuesOverlap(first, second);
}

bool JoinRecordDescriptorImp::isRecordDataValue(const ValueId& id) const {
  if (left_ == nullptr || right_ == nullptr) reportInternalError(kJoinRecordDescriptorSource, 930);
  return left_->isRecordDataValue(id) || right_->isRecordDataValue(id);
}

ProcessedRecordInformation* JoinRecordDescriptorImp::newProcessedRecordInformation() const {
  // Either side may answer null. The inline forms need both analyses to be of the same exact
  // class, so the three attempts below exclude each other.
  ProcessedRecordInformation* left = left_->newProcessedRecordInformation();
  ProcessedRecordInformation* right = right_->newProcessedRecordInformation();
  using DelimitedMixed =
      InlineMixedProcessedRecordInformationOfSingleType<DelimitedUserProcessedRecordInformation>;
  if (auto* both = inlineIfBoth<PositionalUserProcessedRecordInformation>(left, right)) {
    return both;
  }
  if (auto* both = inlineIfBoth<DelimitedUserProcessedRecordInformation>(left, right)) {
    return both;
  }
  if (auto* both = inlineIfBoth<DelimitedMixed>(left, right)) return both;
  // Taken for every other combination, such as a positional left side with a delimited right one,
  // or a side without an analysis.
  return new JoinProcessedRecordInformation(left, right);
}

bool JoinRecordDescriptorImp::getFieldOffset(const unsigned char* record, uint32_t recordLength,
                                             uint32_t offset, uint32_t size,
                                             uint32_t* fieldOffset) const {
  // The offset counts from the start of the joined record, so a field inside the header or past
  // the end is a caller's error. Passing this test also means that the record holds the whole
  // header, which is read next. The sum is formed in 64 bits so that it cannot wrap.
  if (offset < kJoinHeaderLength || static_cast<uint64_t>(offset) + size > recordLength) {
    reportInternalError(kJoinRecordDescriptorSource, 817);
  }
  int16_t indicator = 0;
  std::memcpy(&indicator, record + 4, sizeof indicator);
  uint32_t rightFrom = 0;
  uint32_t rightTo = 0;
  locateJoinSide(record, recordLength, 2, &rightFrom, &rightTo);
  // Indicators 1 and 2 name the side outright. In a pair the end of the field decides: if the
  // right side starts at 106, offset 100 with size 6 ends at 106 and belongs to the left, while
  // offset 110 belongs to the right.
  int32_t side = 1;
  if (indicator == 2) {
    side = 2;
  } else if (indicator != 1 && rightFrom < static_cast<uint64_t>(offset) + size) {
    side = 2;
  }
  uint32_t from = 0;
  uint32_t to = 0;
  locateJoinSide(record, recordLength, side, &from, &to);
  // Refuses a field that is not wholly within the chosen side. With the right side starting at
  // 106, offset 104 with size 4 ends at 108, so the right side is chosen, but the field starts
  // before it and the answer is false.
  if (offset < from || static_cast<uint64_t>(offset) + size > to) return false;
  RecordDescriptor* descriptor = getSide(side);
  // The side sees only its own bytes, so the offset is made relative to them: 110 in the joined
  // record becomes 4 when the side starts at 106.
  const bool found =
      descriptor->getFieldOffset(record + from, to - from, offset - from, size, fieldOffset);
  // Only a pair has left data in front of the right side's; in a right-only record the side's
  // offset already stands.
  if (found && side == 2 && indicator == 3) {
    // Behind the left record value in the joined record's value.
    uint32_t leftFrom = 0;
    uint32_t leftTo = 0;
    locateJoinSide(record, recordLength, 1, &leftFrom, &leftTo);
    // The length of the left record value may depend on the data, so the left side is analysed and
    // its value extracted just to measure it. A side without an analysis gives null, which is
    // passed on as it is.
    std::unique_ptr<ProcessedRecordInformation> information(
        left_->newProcessedRecordInformation());
    if (information != nullptr) information->processRecord(record + leftFrom, leftTo - leftFrom);
    WorkBuffer work(nullptr, 0, 0xFFFFFFFFu);
    const ValueSlice leftRecord{const_cast<unsigned char*>(record) + leftFrom, leftTo - leftFrom};
    ValueSlice value{};
    // If the left value is 100 bytes long, an offset of 4 becomes 104. A left value that is not
    // found leaves the offset as the right side gave it.
    if (left_->extractRecordValue(leftRecord, value, work, information.get(), nullptr) ==
        ValueDescriptor::kFound) {
      *fieldOffset += value.length;
    }
  }
  return found;
}

bool JoinRecordDescriptorImp::buildPairedRecord(const unsigned char* left, uint32_t leftLength,
                                                const unsigned char* right, uint32_t rightLength,
                                                RecordOutputArea& output) const {
  // The right side starts directly behind the left one, so the stored offset also marks where the
  // left side ends. False means that output had too little room and holds a shortened record.
  return writeJoined(output, static_cast<int32_t>(kJoinHeaderLength + leftLength), 3, left,
                     leftLength, right, rightLength);
}

bool JoinRecordDescriptorImp::buildSingleSideRecord(const unsigned char* bytes, uint32_t length,
                                                    int32_t side, RecordOutputArea& output) const {
  // The absent side is made empty through the offset: for a left record it points to the end of
  // the record, for a right record to the end of the header. Any side other than 1 is written as
  // right.
  if (side == 1) {
    return writeJoined(output, static_cast<int32_t>(kJoinHeaderLength + length), 1, bytes, length,
                       nullptr, 0);
  }
  return writeJoined(output, static_cast<int32_t>(kJoinHeaderLength), 2, nullptr, 0, bytes,
                     length);
}

uint32_t FixedSidesPairedJoinRecordDescriptorImp::getMaximumLength() const {
  // Uses the lengths that attachSide stored, so it is meaningful only once both sides are
  // attached.
  return kJoinHeaderLength + static_cast<uint32_t>(leftLength_ + rightLength_);
}

void FixedSidesPairedJoinRecordDescriptorImp::attachSide(RecordDescriptor* descriptor,
                                                         int32_t side) {
  // The base method runs first because it rejects a bad side number or a second attachment;
  // afterwards side can only be 1 or 2, which the choice of the length field below depends on.
  JoinRecordDescriptorImp::attachSide(descriptor, side);
  const uint32_t length = descriptor->getMaximumLength();
  // One stored length can stand for the side only if its maximum and minimum agree.
  if (length != descriptor->getMinimumLength()) reportInternalError(kFixedSource, 64);
  (side == 1 ? leftLength_ : rightLength_) = static_cast<int32_t>(length);
}

bool FixedSidesPairedJoinRecordDescriptorImp::buildSingleSideRecord(
    const unsigned char* bytes, uint32_t length, int32_t side, RecordOutputArea& output) const {
  // A left record alone still starts right behind the header, as in a pair. A right record alone
  // would start there too, instead of behind the left length, so it is not allowed with fixed
  // sides.
  if (side != 1) reportInternalError(kFixedSource, 118);
  return JoinRecordDescriptorImp::buildSingleSideRecord(bytes, length, side, output);
}

Value* FixedSidesPairedJoinRecordDescriptorImp::wrapSideValue(int32_t side,
                                                              const ValueDescriptor* value) {
  Value* wrapped = JoinRecordDescriptorImp::wrapSideValue(side, value);
  // The cast gives null for a null value, which is then returned as it is. The lengths are handed
  // over at this moment, so both sides must be attached before values are asked for.
  if (auto* sideValue = dynamic_cast<JoinSideValue*>(wrapped)) {
    sideValue->setFixedSides(leftLength_, rightLength_);
  }
  return wrapped;
}

const Value* getSideIndicatorValue(const RecordDescriptor* descriptor) {
  // A null descriptor or one that is not a join is an internal error. The returned value stays
  // owned by the join descriptor.
  const auto* join = dynamic_cast<const JoinRecordDescriptorImp*>(descriptor);
  if (join == nullptr) reportInternalError(kInterfaceSource, 181);
  return join->getSideIndicator();
}

int32_t getSideIndicatorLength(const RecordDescriptor* descriptor) {
  const ValueFormat* format = getSideIndicatorValue(descriptor)->getValueFormat();
  // Callers get a plain byte count, which exists only for a format of fixed length.
  if (format == nullptr || !format->isFixedLength()) reportInternalError(kInterfaceSource, 190);
  return static_cast<int32_t>(format->getByteLength());
}

RecordDescriptor* newJoinRecordDescriptor(RecordDescriptor* left, RecordDescriptor* right,
                                          bool fixedSides) {
  JoinRecordDescriptorImp* join;
  // fixedSides is a wish, granted only if both sides have equal maximum and minimum lengths. A
  // left side of 80 to 80 with a right side of 10 to 40 silently gets the general class; without
  // this test, attaching the right side to the fixed class would end in an internal error.
  if (fixedSides) {
    const uint32_t leftMaximum = left->getMaximumLength();
    const uint32_t leftMinimum = left->getMinimumLength();
    const uint32_t rightMaximum = right->getMaximumLength();
    const uint32_t rightMinimum = right->getMinimumLength();
    fixedSides = leftMaximum == leftMinimum && rightMaximum == rightMinimum;
  }
  if (fixedSides) {
    join = new FixedSidesPairedJoinRecordDescriptorImp();
  } else {
    join = new JoinRecordDescriptorImp();
  }
  join->attachSide(left, 1);
  join->attachSide(right, 2);
  return join;
}
