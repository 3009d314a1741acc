// The extended set-of-values record descriptor, its layout and its updates; see
// ExtendedSetOfValuesRecordDescriptor.h.
#include "common/FieldHandling/ExtendedSetOfValuesRecordDescriptor.h"

#include <cstring>
#include <memory>

#include "common/FieldHandling/RecordIterator.h"
#include "common/FieldHandling/SubRecordField.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {

constexpr const char* kExtendedSetOfValuesRecordDescriptorSource =
    "common/FieldHandling ExtendedSetOfValuesRecordDescriptorImp";
constexpr const char* kUpdateSource = "common/FieldHandling ExtendedSetOfValuesRecordUpdateFieldSet";
// A record is at most 65535 bytes long and its length word leaves out its own two bytes, so the
// largest word is 65535 - 2 = 65533.
constexpr uint32_t kLargestLengthWord = 65533;
constexpr uint32_t kLargestMinimum = 65534;

}  // namespace

// The copy works on the same base descriptor as the original, but gets its own clone of the base
// record id, because each helper deletes that id in its destructor.
ExtendedSetOfValuesLayoutHelper::ExtendedSetOfValuesLayoutHelper(
    const ExtendedSetOfValuesLayoutHelper& other)
    : Cloneable(other),
      SetOfValuesLayoutHelper(other),
      base_(other.base_),
      baseRecordValueId_(other.baseRecordValueId_ != nullptr
                             ? cloneValueId(*other.baseRecordValueId_)
                             : nullptr) {}

ExtendedSetOfValuesLayoutHelper::~ExtendedSetOfValuesLayoutHelper() { delete baseRecordValueId_; }

void ExtendedSetOfValuesLayoutHelper::setBaseRecordValueId(const ValueId& id) {
  // The clone is made before the old id is deleted, so the call still works when id refers to the
  // id held here, and the old one stays in place if cloning throws.
  ValueId* copy = cloneValueId(id);
  delete baseRecordValueId_;
  baseRecordValueId_ = copy;
}

// An id overlaps itself, and a pair in which hasValue knows either id is reported as not
// overlapping. The base is asked only when neither id is known here, since only it can compare its
// own fields.
bool ExtendedSetOfValuesLayoutHelper::mayOverlap(const ValueId& first,
                                                 const ValueId& second) const {
  if (first.isEqual(second)) return true;
  if (hasValue(first) || hasValue(second)) return false;
  return base_->valuesOverlap(first, second);
}

// Adds the bytes ahead of the fixed part to the base's control length. It does not use
// baseRecordOffset, so this sum is a count of control bytes and not the place where the base's
// data starts.
int32_t ExtendedSetOfValuesLayoutHelper::getPrefixLength() const {
  return static_cast<int32_t>(fixedPartOffset()) + base_->getControlLength();
}

// The id given to the whole base record counts as a value of this layout too, once
// setBaseRecordValueId has been called.
bool ExtendedSetOfValuesLayoutHelper::hasValue(const ValueId& id) const {
  return SetOfValuesLayoutHelper::hasValue(id) ||
         (baseRecordValueId_ != nullptr && id.isEqual(*baseRecordValueId_));
}

uint32_t ExtendedSetOfValuesLayoutHelper::getMaximumLength() const {
  return baseRecordOffset() + base_->getMaximumLength() + getVariableMaximum();
}

uint32_t ExtendedSetOfValuesLayoutHelper::getMinimumLength() const {
  // Summed in 64 bits so that a large base minimum cannot wrap. A sum above 65534 is reported as
  // 65535: offset 20 with a base minimum of 65530 gives 65550 and returns 65535.
  const uint64_t minimum = static_cast<uint64_t>(baseRecordOffset()) + base_->getMinimumLength();
  return minimum > kLargestMinimum ? 65535 : static_cast<uint32_t>(minimum);
}

// Looks among the values already held, then builds a wrapper on first use and stores it under the
// id, so a later call finds it there. An id that neither this layout nor the base knows gives
// null, and nothing is stored for it.
ValueDescriptor* ExtendedSetOfValuesLayoutHelper::getFieldValue(const ValueId& id) {
  if (ValueDescriptor* known = SetOfValuesLayoutHelper::getFieldValue(id)) return known;
  const auto offset = static_cast<int32_t>(baseRecordOffset());
  ValueDescriptor* wrapped = nullptr;
  if (baseRecordValueId_ != nullptr && id.isEqual(*baseRecordValueId_)) {
    // The whole base record is presented as one variable character value at position 0 of the
    // base, which the wrapper then shifts by the base's offset. The format and the positional
    // value end with this block, so this depends on SubRecordField keeping no pointer to them.
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    creator->designateVariableChar(65535, kEncodingDefaultAscii);
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    const PositionalFieldValue whole(format.get(), FixedFieldLocation(0));
    wrapped = new SubRecordField(whole, offset);
  } else if (const ValueDescriptor* value = base_->getFieldValue(id)) {
    wrapped = new SubRecordField(*value, offset);
  }
  if (wrapped != nullptr) insertValue(id, wrapped);
  return wrapped;
}

// Descriptor and layout share one base pointer, which must not be null. That sharing is what lets
// layout_ find a field that the add methods have just defined through base_.
ExtendedSetOfValuesRecordDescriptorImp::ExtendedSetOfValuesRecordDescriptorImp(
    RecordDescriptor* base)
    : base_(base), layout_(base) {}

// A descriptor of this kind cannot be cloned. The call ends in the internal error, and there is no
// value to return after it.
Cloneable* ExtendedSetOfValuesRecordDescriptorImp::clone() const {
  reportInternalError(kExtendedSetOfValuesRecordDescriptorSource, 85);
}

// The stored word leaves out its own two bytes: a word of 98 means a record of 100 bytes. The
// caller must make sure the word itself is readable, as no record length is passed in.
bool ExtendedSetOfValuesRecordDescriptorImp::getRecordLength(const unsigned char* record,
                                                             uint32_t* length) const {
  *length = readLengthWord(record) + 2;
  return true;
}

bool ExtendedSetOfValuesRecordDescriptorImp::getHeaderLength(uint32_t* length) const {
  // The base's return value is not looked at, so starting from 0 keeps the sum defined if the base
  // leaves the length unset.
  uint32_t header = 0;
  base_->getHeaderLength(&header);
  *length = header + layout_.baseRecordOffset();
  return true;
}

// Second half of the add methods: the base has already tried to define the field when this runs,
// and defined carries its answer. The base's value is fetched back and kept in the layout with its
// positions shifted to where the base record starts. The two failures report neighbouring numbers,
// for example 192 when the definition failed and 193 when the field cannot be found afterwards.
bool ExtendedSetOfValuesRecordDescriptorImp::wrapBaseField(const ValueId& id, bool defined,
                                                           int line) {
  if (!defined) reportInternalError(kExtendedSetOfValuesRecordDescriptorSource, line);
  const ValueDescriptor* value = base_->getFieldValue(id);
  if (value == nullptr) reportInternalError(kExtendedSetOfValuesRecordDescriptorSource, line + 1);
  // The wrapper receives the base offset as it stands at this moment.
  layout_.keepValue(id, new SubRecordField(*value,
                                           static_cast<int32_t>(layout_.baseRecordOffset())));
  return true;
}

bool ExtendedSetOfValuesRecordDescriptorImp::addPositionalField(const ValueId& id,
                                                                uint32_t offset,
                                                                const ValueFormat* format) {
  // An id that is already known counts as success, and the new offset and format are ignored. The
  // lookup also reaches the base, so a field defined there earlier is wrapped and not defined
  // twice. The other add methods begin the same way.
  if (layout_.getFieldValue(id) != nullptr) return true;
  return wrapBaseField(id, base_->addPositionalField(id, offset, format), 192);
}

bool ExtendedSetOfValuesRecordDescriptorImp::addBitField(const ValueId& id, uint32_t byteOffset,
                                                         int32_t bitOffset, uint32_t bitCount) {
  if (layout_.getFieldValue(id) != nullptr) return true;
  return wrapBaseField(id, base_->addBitField(id, byteOffset, bitOffset, bitCount), 226);
}

bool ExtendedSetOfValuesRecordDescriptorImp::addSingleDelimitedField(
    const ValueId& id, uint32_t startField, uint32_t startCharacter, bool startSkip,
    uint32_t endField, uint32_t endCharacter, bool endSkip, const ValueFormat* format) {
  if (layout_.getFieldValue(id) != nullptr) return true;
  return wrapBaseField(id,
                       base_->addSingleDelimitedField(id, startField, startCharacter, startSkip,
                                                      endField, endCharacter, endSkip, format),
                       265);
}

bool ExtendedSetOfValuesRecordDescriptorImp::addEnclosedDelimitedField(
    const ValueId& id, uint32_t startField, uint32_t startCharacter, bool startSkip,
    uint32_t endField, uint32_t endCharacter, bool endSkip, const ValueFormat* format) {
  if (layout_.getFieldValue(id) != nullptr) return true;
  return wrapBaseField(id,
                       base_->addEnclosedDelimitedField(id, startField, startCharacter,
                                                        startSkip, endField, endCharacter,
                                                        endSkip, format),
                       304);
}

// Searches the layout, then the base, then the inherited definitions. For a value the layout
// knows, the result is the address of the caller's own argument, so it must not be used after that
// id is gone.
const ValueId* ExtendedSetOfValuesRecordDescriptorImp::findValueId(const ValueId& id) const {
  if (layout_.hasValue(id)) return &id;
  const auto* base = dynamic_cast<const RecordDescriptorImp*>(base_);
  if (base == nullptr) reportInternalError(kExtendedSetOfValuesRecordDescriptorSource, 364);
  if (const ValueId* found = base->findValueId(id)) return found;
  return RecordDescriptorImp::findValueId(id);
}

ValueDescriptor* ExtendedSetOfValuesRecordDescriptorImp::getFieldValue(const ValueId& id) {
  const ValueId& resolved = resolveValueId(id);
  ValueDescriptor* value = lookUp(resolved);
  if (value == nullptr) value = layout_.getFieldValue(resolved);
  // Binding is repeated on every lookup, whether the value was held already or just wrapped. The
  // cast gives null for a missing value and for one that is not a Value, and both skip the
  // binding.
  if (auto* bindable = dynamic_cast<Value*>(value)) bindable->bindToRecordDescriptor(this);
  return value;
}

// The base knows nothing of the offset added here, so both ends are unwrapped, the base builds the
// span from its own values, and the result is wrapped again. An end that is null or not a
// SubRecordField gives null.
ValueDescriptor* ExtendedSetOfValuesRecordDescriptorImp::createSpanningValue(
    const ValueDescriptor* first, const ValueDescriptor* second, int32_t firstOption,
    int32_t secondOption, const bool* flag) {
  const auto* a = dynamic_cast<const SubRecordField*>(first);
  const auto* b = dynamic_cast<const SubRecordField*>(second);
  if (a == nullptr || b == nullptr) return nullptr;
  ValueDescriptor* spanning = base_->createSpanningValue(a->getInnerValue(), b->getInnerValue(),
                                                         firstOption, secondOption, flag);
  if (spanning == nullptr) return nullptr;
  auto* wrapped = new SubRecordField(*spanning, static_cast<int32_t>(layout_.baseRecordOffset()));
  addOwnedValue(wrapped);
  return wrapped;
}

bool ExtendedSetOfValuesRecordDescriptorImp::valuesOverlap(const ValueId& first,
                                                           const ValueId& second) {
  return layout_.mayOverlap(first, second);
}

// Values of the set are not part of the base's record data, so they are answered here and the base
// is asked about the rest.
bool ExtendedSetOfValuesRecordDescriptorImp::isRecordDataValue(const ValueId& id) const {
  if (layout_.isValueOfSet(id)) return false;
  return base_->isRecordDataValue(id);
}

ProcessedRecordInformation* ExtendedSetOfValuesRecordDescriptorImp::newProcessedRecordInformation()
    const {
  const bool variable = !layout_.variableValues().empty();
  // The 2 is the position of the word that getFieldOffset also reads to find the end of the base
  // record. Without variable values there is no such word to consult, and -1 is passed.
  return new SubRecordProcessedRecordInformation(base_->newProcessedRecordInformation(),
                                                 static_cast<int32_t>(layout_.baseRecordOffset()),
                                                 variable ? 2 : -1);
}

RecordIterator* ExtendedSetOfValuesRecordDescriptorImp::newRecordIterator() {
  return new IteratorRecordWithRDW();
}

// The field set keeps a pointer to this descriptor's layout, so the descriptor must outlive the
// field set and its clones.
UpdatableFieldSet* ExtendedSetOfValuesRecordDescriptorImp::newUpdatableFieldSet() {
  return new ExtendedSetOfValuesRecordUpdateFieldSet(&layout_);
}

// Translates a position in the whole record into one in the base record and lets the base answer.
// With b = 10, a record of 100 bytes and a word of 60, the base record is 50 bytes long: offset 25
// is passed on as 15, while offsets 5 and 70 return false.
bool ExtendedSetOfValuesRecordDescriptorImp::getFieldOffset(const unsigned char* record,
                                                            uint32_t recordLength,
                                                            uint32_t offset, uint32_t size,
                                                            uint32_t* fieldOffset) const {
  // Added in 64 bits, so a large offset and size cannot wrap round and pass the test.
  if (static_cast<uint64_t>(offset) + size > recordLength)
    reportInternalError(kExtendedSetOfValuesRecordDescriptorSource, 962);
  const uint32_t b = layout_.baseRecordOffset();
  uint32_t end = recordLength;
  if (!layout_.variableValues().empty() && recordLength >= 4) {
    uint16_t word = 0;
    std::memcpy(&word, record + 2, sizeof word);
    // The word marks where the base record ends. Zero, or a value not below the current end, is
    // ignored, and the base then runs to the end of the record.
    if (word != 0 && word < end) end = word;
  }
  const uint32_t length = end > b ? end - b : 0;
  if (offset < b || offset > b + length) return false;
  return base_->getFieldOffset(record + b, length, offset - b, size, fieldOffset);
}

void ExtendedSetOfValuesRecordDescriptorImp::addValue(const ValueId& id,
                                                      const ValueFormat* format) {
  appendDefinition(id, format);
  // The layout is worked out again after each added definition, so it stays in step with the list
  // of values.
  layout_.layOut(definitionIds(), definitionFormats());
}

// A null base is replaced by a one-byte placeholder so that the layout gets a valid pointer. The
// length is passed on unchanged, so a null base must come with a baseLength of 0.
uint32_t ExtendedSetOfValuesRecordDescriptorImp::buildRecord(
    const unsigned char* base, uint32_t baseLength, const NewFieldValue* values,
    ValueFormatConverter* const* converters, uint32_t* statuses, RecordOutputArea& output) {
  static const unsigned char kNoBytes[1] = {0};
  return layout_.buildRecord(base != nullptr ? base : kNoBytes, baseLength, values, converters,
                             statuses, output);
}

ExtendedSetOfValuesRecordUpdateFieldSet::ExtendedSetOfValuesRecordUpdateFieldSet(
    const ExtendedSetOfValuesLayoutHelper* layout)
    : SetOfValuesRecordUpdateFieldSet(layout),
      extended_(layout),
      baseSet_(layout->base()->newUpdatableFieldSet()) {}

// Clones the base's field set, since each object deletes its own. The value, converter and status
// arrays only need the right size, because updateRecord fills them afresh for each record, and the
// work buffer is left to grow on first use.
ExtendedSetOfValuesRecordUpdateFieldSet::ExtendedSetOfValuesRecordUpdateFieldSet(
    const ExtendedSetOfValuesRecordUpdateFieldSet& other)
    : Cloneable(other),
      SetOfValuesRecordUpdateFieldSet(other),
      extended_(other.extended_),
      baseFields_(other.baseFields_),
      baseSet_(other.baseSet_ != nullptr ? dynamic_cast<UpdatableFieldSet*>(other.baseSet_->clone())
                                         : nullptr),
      ownPositions_(other.ownPositions_),
      ownValues_(other.ownValues_.size()),
      ownConverters_(other.ownConverters_.size()),
      ownStatuses_(other.ownStatuses_.size()),
      basePositions_(other.basePositions_),
      baseValues_(other.baseValues_.size()),
      baseConverters_(other.baseConverters_.size()),
      baseStatuses_(other.baseStatuses_.size()) {}

ExtendedSetOfValuesRecordUpdateFieldSet::~ExtendedSetOfValuesRecordUpdateFieldSet() {
  delete baseSet_;
}

// Sorts each field into the set's own or the base's, and remembers its place in the caller's
// arrays. Adding own, base, own in that order gives ownPositions_ {0, 2} and basePositions_ {1}.
// The arrays that updateRecord later receives must follow the order of these calls.
void ExtendedSetOfValuesRecordUpdateFieldSet::addField(const ValueId& id) {
  const auto c = static_cast<uint32_t>(ownPositions_.size() + basePositions_.size());
  if (registerVariable(id, static_cast<uint32_t>(ownPositions_.size()))) {
    ownPositions_.push_back(c);
    ownValues_.resize(ownPositions_.size());
    ownConverters_.resize(ownPositions_.size());
    ownStatuses_.resize(ownPositions_.size());
    return;
  }
  // A base field needs the base's field set: a base kind without one cannot be updated.
  if (baseSet_ == nullptr) reportInternalError(kUpdateSource, 1187);
  baseSet_->addField(id);
  baseFields_ = true;
  basePositions_.push_back(c);
  baseValues_.resize(basePositions_.size());
  baseConverters_.resize(basePositions_.size());
  baseStatuses_.resize(basePositions_.size());
}

// Works in two stages: the base's field set rewrites the embedded record into a work buffer, then
// writeRecord puts the whole record together from the old record, that base and the set's own new
// values. The converters and statuses arrays may be null.
uint32_t ExtendedSetOfValuesRecordUpdateFieldSet::updateRecord(
    const unsigned char* record, uint32_t recordLength,
    const ProcessedRecordInformation* information, const NewFieldValue* values,
    ValueFormatConverter* const* converters, uint32_t* statuses, RecordOutputArea& output) {
  if (information == nullptr) reportInternalError(kUpdateSource, 1240);
  // The cast is unchecked, so the information must come from this kind of descriptor's
  // newProcessedRecordInformation. It must also describe this very record, because the length of
  // the embedded record is taken from it.
  const auto& sub = *static_cast<const SubRecordProcessedRecordInformation*>(information);
  for (size_t k = 0; k < ownPositions_.size(); ++k) {
    ownValues_[k] = values[ownPositions_[k]];
    ownConverters_[k] = converters != nullptr ? converters[ownPositions_[k]] : nullptr;
    // Cleared for each record, so a status left from the previous one is not reported again.
    ownStatuses_[k] = 0;
  }
  for (size_t k = 0; k < basePositions_.size(); ++k) {
    baseValues_[k] = values[basePositions_[k]];
    baseConverters_[k] = converters != nullptr ? converters[basePositions_[k]] : nullptr;
    baseStatuses_[k] = 0;
  }
  const uint32_t b = extended_->baseRecordOffset();
  // Keeps the pointer within the record when it ends before the base would start: with b = 12 and
  // 8 bytes, base points just past the last byte.
  const unsigned char* base = record + (b < recordLength ? b : recordLength);
  uint32_t baseLength = sub.getEmbeddedLength();
  uint32_t flags = 0;
  // Without base fields this stage is skipped, and the embedded record is taken as it stands in
  // the old record.
  if (baseFields_) {
    if (baseWork_.size() < kBaseWorkLength) baseWork_.resize(kBaseWorkLength);
    RecordOutputArea area{baseWork_.data(), kBaseWorkLength, 0};
    const uint32_t baseFlags =
        baseSet_->updateRecord(base, baseLength, sub.getInnerInformation(), baseValues_.data(),
                               baseConverters_.data(), baseStatuses_.data(), area);
    // Copied before the fit is checked, so the caller gets the base's statuses even when its
    // rewritten record is dropped.
    for (size_t k = 0; k < basePositions_.size(); ++k) {
      if (statuses != nullptr) statuses[basePositions_[k]] = baseStatuses_[k];
    }
    if ((baseFlags & kRecordDidNotFit) != 0) {
      // The rewritten base record would pass 65535 bytes: the old one is kept.
      flags |= kLengthLimitPassed | (baseFlags & ~kRecordDidNotFit);
    } else {
      flags |= baseFlags;
      base = baseWork_.data();
      baseLength = static_cast<uint32_t>(area.position);
    }
  }
  // A position at or past the capacity gives no room, where a plain subtraction could turn into a
  // huge number.
  const uint64_t room = output.capacity > output.position ? output.capacity - output.position : 0;
  unsigned char* out = output.base + output.position;
  uint64_t length = 0;
  flags |= writeRecord(record, recordLength, extended_->fixedPartOffset(), base, baseLength,
                       ownValues_.data(), ownConverters_.data(), ownStatuses_.data(), out, room,
                       &length);
  for (size_t k = 0; k < ownPositions_.size(); ++k) {
    if (statuses != nullptr) statuses[ownPositions_[k]] = ownStatuses_[k];
  }
  // The output position has not moved and the length word is not written, so what lies in the area
  // does not count as a record.
  if ((flags & kRecordDidNotFit) != 0) return flags;
  // A written length of 100 gives a word of 98 and moves the position on by 100. A length of 70000
  // is cut to a word of 65533, the position moves by 65535, and the flag tells the caller that the
  // limit was passed.
  uint64_t word = length - 2;
  if (word > kLargestLengthWord) {
    word = kLargestLengthWord;
    flags |= kLengthLimitPassed;
  }
  writeLengthWord(out, static_cast<uint32_t>(word));
  output.position += word + 2;
  return flags;
}

RecordDescriptor* newExtendedSetOfValuesRecordDescriptor(RecordDescriptor* base) {
  return new ExtendedSetOfValuesRecordDescriptorImp(base);
}
