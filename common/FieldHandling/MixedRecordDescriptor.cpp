// The mixed record descriptor; see MixedRecordDescriptor.h.
#include "common/FieldHandling/MixedRecordDescriptor.h"

#include <typeinfo>

#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {

// The source named in this file's internal errors; each check passes its own number with it, which
// tells them apart.
constexpr const char* kMixedRecordDescriptorSource =
    "common/FieldHandling MixedRecordDescriptorImp";

// clone() answers a Cloneable, so the cast finds the RecordDescriptor within the new object. The
// caller owns the result.
RecordDescriptor* cloneDescriptor(const RecordDescriptor& descriptor) {
  return dynamic_cast<RecordDescriptor*>(descriptor.clone());
}

// True when every value that is present is exactly a T; a class derived from T does not count.
// Null entries are passed over, so a list of nulls alone also gives true, and makeIndexedValue
// rules that case out first.
template <class T>
bool allOfClass(const std::vector<const ValueDescriptor*>& values) {
  for (const ValueDescriptor* v : values) {
    if (v != nullptr && typeid(*v) != typeid(T)) return false;
  }
  return true;
}

// Accepts a mixture of the two delimited classes, which allOfClass cannot, and passes over nulls
// in the same way.
bool allDelimited(const std::vector<const ValueDescriptor*>& values) {
  for (const ValueDescriptor* v : values) {
    if (v != nullptr && typeid(*v) != typeid(SingleDelimitedFieldValue) &&
        typeid(*v) != typeid(DelimitedFieldValue)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The capacity only reserves room; the number of types known to processRecord is count_, which
// grows with each addTypeInformation.
MixedProcessedRecordInformation::MixedProcessedRecordInformation(uint32_t capacity)
    : capacity_(capacity) {
  types_.reserve(capacity);
}

// The analyses added belong to this object; null entries are harmless to delete.
MixedProcessedRecordInformation::~MixedProcessedRecordInformation() {
  for (ProcessedRecordInformation* information : types_) delete information;
}

// The position in types_ is the type index that records carry, so analyses must be added in the
// order of the descriptor's types, with a null for a type that has none.
void MixedProcessedRecordInformation::addTypeInformation(ProcessedRecordInformation* information) {
  types_.push_back(information);
  count_ = static_cast<uint32_t>(types_.size());
}

// Only the analysis of the record's own type runs; the others keep what they held before. A type
// index beyond the types added, or a type without an analysis, leaves everything as it was.
void MixedProcessedRecordInformation::processRecord(const unsigned char* record, uint32_t length) {
  const uint32_t type = splitMixedRecord(record, length);
  if (type < count_ && types_[type] != nullptr) types_[type]->processRecord(record, length);
}

// A copy clones every type and owns the clones, whatever the original owns. Since ownsTypes_ is
// then true, addRecordDescriptor refuses further types on a copy.
MixedRecordDescriptorImp::MixedRecordDescriptorImp(const MixedRecordDescriptorImp& other)
    : Cloneable(other),
      RecordDescriptor(other),
      MixedRecordDescriptor(other),
      RecordDescriptorImp(other),
      ownsTypes_(true) {
  for (const RecordDescriptor* type : other.types_) types_.push_back(cloneDescriptor(*type));
}

// Types attached through addRecordDescriptor are not deleted here and must be released by whoever
// supplied them.
MixedRecordDescriptorImp::~MixedRecordDescriptorImp() {
  if (ownsTypes_) {
    for (RecordDescriptor* type : types_) delete type;
  }
}

// With two or more types each record carries a 2-byte type index in front, so types of at most 80
// and 120 bytes give 122. A single type has no index and answers for itself.
uint32_t MixedRecordDescriptorImp::getMaximumLength() const {
  if (types_.empty()) reportInternalError(kMixedRecordDescriptorSource, 871);
  if (types_.size() == 1) return types_[0]->getMaximumLength();
  uint32_t largest = 0;
  for (const RecordDescriptor* type : types_) {
    const uint32_t length = 2 + type->getMaximumLength();
    if (length > largest) largest = length;
  }
  return largest;
}

uint32_t MixedRecordDescriptorImp::getMinimumLength() const {
  if (types_.empty()) reportInternalError(kMixedRecordDescriptorSource, 884);
  if (types_.size() == 1) return types_[0]->getMinimumLength();
  // Starts above any real length so that the first type replaces it; the check for an empty list
  // keeps this value from being returned.
  uint32_t smallest = 0xFFFFFFFFu;
  for (const RecordDescriptor* type : types_) {
    const uint32_t length = 2 + type->getMinimumLength();
    if (length < smallest) smallest = length;
  }
  return smallest;
}

// The type index in front of a record tells its type but not its length, so the length has to come
// from elsewhere and asking for it is an internal error.
bool MixedRecordDescriptorImp::getRecordLength(const unsigned char*, uint32_t*) const {
  reportInternalError(kMixedRecordDescriptorSource, 942);
}

// The 2 bytes are the type index. With a single type there is none, and only that type's own
// control bytes count.
int32_t MixedRecordDescriptorImp::getControlLength() const {
  if (types_.size() >= 2) return 2;
  return types_.empty() ? 0 : types_[0]->getControlLength();
}

// Asking with fewer than two types is an internal error, because no type index stands in front of
// the record then.
bool MixedRecordDescriptorImp::getHeaderLength(uint32_t* length) const {
  if (types_.size() < 2) reportInternalError(kMixedRecordDescriptorSource, 909);
  *length = 2;
  return true;
}

bool MixedRecordDescriptorImp::addPositionalField(const ValueId& id, uint32_t offset,
                                                  const ValueFormat* format) {
  bool all = true;
  // The call stands before "&& all" so that it is made for every type even after one has refused
  // the field; the other way round, the types behind a refusal would miss it. False means at least
  // one type refused, and nothing here takes the field back from those that accepted.
  for (RecordDescriptor* type : types_) all = type->addPositionalField(id, offset, format) && all;
  return all;
}

bool MixedRecordDescriptorImp::addBitField(const ValueId& id, uint32_t byteOffset,
                                           int32_t bitOffset, uint32_t bitCount) {
  bool all = true;
  for (RecordDescriptor* type : types_) {
    // As in addPositionalField, the call comes first so that a refusal does not stop the loop.
    all = type->addBitField(id, byteOffset, bitOffset, bitCount) && all;
  }
  return all;
}

bool MixedRecordDescriptorImp::addSingleDelimitedField(const ValueId& id, uint32_t startField,
                                                       uint32_t startCharacter, bool startSkip,
                                                       uint32_t endField, uint32_t endCharacter,
                                                       bool endSkip, const ValueFormat* format) {
  bool all = true;
  for (RecordDescriptor* type : types_) {
    // The add must stay to the left of "&& all", or later types would be skipped after a refusal.
    all = type->addSingleDelimitedField(id, startField, startCharacter, startSkip, endField,
                                        endCharacter, endSkip, format) &&
          all;
  }
  return all;
}

bool MixedRecordDescriptorImp::addEnclosedDelimitedField(const ValueId& id, uint32_t startField,
                                                         uint32_t startCharacter, bool startSkip,
                                                         uint32_t endField, uint32_t endCharacter,
                                                         bool endSkip, const ValueFormat* format) {
  bool all = true;
  for (RecordDescriptor* type : types_) {
    // Again every type is asked, whatever the earlier ones answered.
    all = type->addEnclosedDelimitedField(id, startField, startCharacter, startSkip, endField,
                                          endCharacter, endSkip, format) &&
          all;
  }
  return all;
}

// A single type's records are passed through as they are, so its own id is given. With several
// types the id is this descriptor's, and getFieldValue translates it for each type.
const ValueId* MixedRecordDescriptorImp::getRecordValueId() const {
  if (types_.size() == 1) return types_[0]->getRecordValueId();
  return RecordDescriptorImp::getRecordValueId();
}

// Builds one value that holds a value per type, in type order. The inline classes are chosen by
// exact class: all positional, all single-delimited, or any other mix of the two delimited
// classes; positional beside delimited falls to the general IndexedValue. When no type has the
// value the answer is null, not an empty indexed value.
ValueDescriptor* MixedRecordDescriptorImp::makeIndexedValue(
    const std::vector<const ValueDescriptor*>& values) {
  bool any = false;
  for (const ValueDescriptor* v : values) any = any || v != nullptr;
  if (!any) return nullptr;
  const auto capacity = static_cast<uint32_t>(values.size());
  IndexedValue* indexed;
  if (allOfClass<PositionalFieldValue>(values)) {
    indexed = new InlineIndexedValueOfSingleType<PositionalFieldValue>(capacity);
  } else if (allOfClass<SingleDelimitedFieldValue>(values)) {
    indexed = new InlineIndexedValueOfSingleType<SingleDelimitedFieldValue>(capacity);
  } else if (allDelimited(values)) {
    indexed = new InlineIndexedValueOfSingleType<DelimitedFieldValue>(capacity);
  } else {
    indexed = new IndexedValue(capacity);
  }
  // Nulls are added too: entry k must belong to type k, as createSpanningValue relies on when it
  // pairs getTypeValue(k) with types_[k].
  for (const ValueDescriptor* v : values) indexed->addTypeValue(v);
  // Registers the value with this descriptor, so callers must not delete the pointer they get.
  addOwnedValue(indexed);
  return indexed;
}

// Asks each type for the field and combines the answers. With one type the type's own value is
// returned unwrapped, so it is not an IndexedValue.
ValueDescriptor* MixedRecordDescriptorImp::getFieldValue(const ValueId& id) {
  if (types_.empty()) return nullptr;
  // Asks the base class directly, because this class's getRecordValueId gives the type's id when
  // there is only one type. So with one type both ids reach the record value.
  const ValueId* recordId = RecordDescriptorImp::getRecordValueId();
  const bool whole = recordId != nullptr && id.isEqual(*recordId);
  if (types_.size() == 1) {
    RecordDescriptor* type = types_[0];
    if (whole) {
      const ValueId* typeId = type->getRecordValueId();
      return typeId != nullptr ? type->getFieldValue(*typeId) : nullptr;
    }
    return type->getFieldValue(id);
  }
  std::vector<const ValueDescriptor*> values;
  values.reserve(types_.size());
  for (RecordDescriptor* type : types_) {
    const ValueId* wanted = &id;
    // Each type may know its whole record under a different id, so the mixed record's id is
    // replaced by the type's. A type without such an id contributes a null entry.
    if (whole) wanted = type->getRecordValueId();
    values.push_back(wanted != nullptr ? type->getFieldValue(*wanted) : nullptr);
  }
  return makeIndexedValue(values);
}

// Builds the spanning value type by type and combines the results as getFieldValue does. With
// several types both values must be indexed values, which is what getFieldValue gives; anything
// else is an internal error.
ValueDescriptor* MixedRecordDescriptorImp::createSpanningValue(const ValueDescriptor* first,
                                                               const ValueDescriptor* second,
                                                               int32_t firstOption,
                                                               int32_t secondOption,
                                                               const bool* flag) {
  if (types_.empty()) return nullptr;
  if (types_.size() == 1) {
    return types_[0]->createSpanningValue(first, second, firstOption, secondOption, flag);
  }
  const auto* a = dynamic_cast<const IndexedValue*>(first);
  const auto* b = dynamic_cast<const IndexedValue*>(second);
  if (a == nullptr) reportInternalError(kMixedRecordDescriptorSource, 483);
  if (b == nullptr) reportInternalError(kMixedRecordDescriptorSource, 487);
  std::vector<const ValueDescriptor*> values;
  for (uint32_t k = 0; k < types_.size(); ++k) {
    const ValueDescriptor* x = a->getTypeValue(k);
    const ValueDescriptor* y = b->getTypeValue(k);
    // A type that has neither field keeps a null entry, so the entries behind it stay at their
    // type's index.
    if (x == nullptr && y == nullptr) {
      values.push_back(nullptr);
      continue;
    }
    // A type that knows just one of the two fields has nothing to span, and the whole request
    // fails rather than leaving a value that works for some types only.
    if (x == nullptr || y == nullptr) return nullptr;
    const ValueDescriptor* spanning =
        types_[k]->createSpanningValue(x, y, firstOption, secondOption, flag);
    if (spanning == nullptr) return nullptr;
    values.push_back(spanning);
  }
  return makeIndexedValue(values);
}

// An overlap in one type is enough: the two fields may be apart in type 0 and share bytes in type
// 1, and the answer is still true.
bool MixedRecordDescriptorImp::valuesOverlap(const ValueId& first, const ValueId& second) {
  for (RecordDescriptor* type : types_) {
    if (type->valuesOverlap(first, second)) return true;
  }
  return false;
}

bool MixedRecordDescriptorImp::isRecordDataValue(const ValueId& id) const {
  for (const RecordDescriptor* type : types_) {
    if (type->isRecordDataValue(id)) return true;
  }
  return false;
}

// The analysis must match the shape of the records: with one type it is that type's own, without
// the step that reads the type index. With several, the mixed analysis takes over the one made by
// each type.
ProcessedRecordInformation* MixedRecordDescriptorImp::newProcessedRecordInformation() const {
  if (types_.size() == 1) return types_[0]->newProcessedRecordInformation();
  std::vector<ProcessedRecordInformation*> informations;
  bool allPositional = true;
  bool allDelimitedUser = true;
  for (const RecordDescriptor* type : types_) {
    ProcessedRecordInformation* information = type->newProcessedRecordInformation();
    // The exact class is asked for, and a null analysis counts as neither kind, so one type
    // without an analysis is enough to rule out both inline classes.
    const bool positional = information != nullptr &&
                            typeid(*information) == typeid(PositionalUserProcessedRecordInformation);
    const bool delimited = information != nullptr &&
                           typeid(*information) == typeid(DelimitedUserProcessedRecordInformation);
    allPositional = allPositional && positional;
    allDelimitedUser = allDelimitedUser && delimited;
    informations.push_back(information);
  }
  const auto capacity = static_cast<uint32_t>(types_.size());
  MixedProcessedRecordInformation* mixed;
  // The inline classes only when every type is of their one kind: the delimited one calls the
  // delimited analysis on each type without asking.
  if (!types_.empty() && allDelimitedUser) {
    mixed = new InlineMixedProcessedRecordInformationOfSingleType<
        DelimitedUserProcessedRecordInformation>(capacity);
  } else if (!types_.empty() && allPositional) {
    mixed = new InlineMixedProcessedRecordInformationOfSingleType<
        PositionalUserProcessedRecordInformation>(capacity);
  } else {
    mixed = new MixedProcessedRecordInformation(capacity);
  }
  // Null analyses are added as well, to keep the positions equal to the type indexes.
  for (ProcessedRecordInformation* information : informations) {
    mixed->addTypeInformation(information);
  }
  return mixed;
}

// A type may answer null here, as join descriptors do. The set keeps the null in the type's place,
// and updateRecord then copies that type's records unchanged.
UpdatableFieldSet* MixedRecordDescriptorImp::newUpdatableFieldSet() {
  auto* set = new MixedRecordUpdateableFieldSet();
  for (RecordDescriptor* type : types_) set->addType(type, type->newUpdatableFieldSet());
  return set;
}

// The answer comes from the record's own type, which sees the record without the type index: with
// two types, offset 10 of the stored record is offset 8 for the type.
bool MixedRecordDescriptorImp::getFieldOffset(const unsigned char* record, uint32_t recordLength,
                                              uint32_t offset, uint32_t size,
                                              uint32_t* fieldOffset) const {
  if (types_.empty()) return false;
  const uint32_t prefix = types_.size() >= 2 ? 2 : 0;
  // A place inside the type index belongs to no field. The sum is made in 64 bits so that a large
  // offset and size cannot wrap to a small number; passing this test with a prefix also proves
  // that the 2 index bytes read below are there.
  if (offset < prefix || recordLength < static_cast<uint64_t>(offset) + size) return false;
  uint32_t type = 0;
  if (prefix != 0) {
    uint16_t index = 0;
    std::memcpy(&index, record, sizeof index);
    type = index;
  }
  // The index comes from the record itself and may name a type that was never attached.
  if (type >= types_.size()) return false;
  return types_[type]->getFieldOffset(record + prefix, recordLength - prefix, offset - prefix,
                                      size, fieldOffset);
}

// The index returned is the one to pass as typeIndex to buildMixedRecord. Adding a second type
// changes the record form, since the 2-byte index appears only from two types on, so all types
// should be attached before lengths are asked for or records built.
uint32_t MixedRecordDescriptorImp::addRecordDescriptor(RecordDescriptor* descriptor) {
  if (ownsTypes_) reportInternalError(kMixedRecordDescriptorSource, 161);
  types_.push_back(descriptor);
  return static_cast<uint32_t>(types_.size() - 1);
}

// The record's bytes are not looked at; with two or more types a record of 100 bytes gives 102.
bool MixedRecordDescriptorImp::getMixedRecordLength(const unsigned char*, uint32_t recordLength,
                                                    uint32_t* length) const {
  *length = recordLength + static_cast<uint32_t>(getControlLength());
  return true;
}

int MixedRecordDescriptorImp::buildMixedRecord(const unsigned char* record, uint32_t recordLength,
                                               uint32_t typeIndex,
                                               MixedRecordOutput& output) const {
  uint32_t needed = 0;
  getMixedRecordLength(record, recordLength, &needed);
  // Guards the subtraction: a length beyond the capacity would wrap to a huge unsigned number and
  // pass for room.
  const uint32_t room = output.capacity > output.length ? output.capacity - output.length : 0;
  // Tested before the first byte is written, so a record that does not fit returns 1 and leaves
  // the output untouched.
  if (room < needed) return 1;
  unsigned char* at = output.buffer + output.length;
  if (types_.size() >= 2) {
    // Stored as 16 bits in the machine's byte order, the form in which getFieldOffset reads it
    // back.
    const auto index = static_cast<uint16_t>(typeIndex);
    std::memcpy(at, &index, sizeof index);
    at += 2;
  }
  if (recordLength != 0) std::memcpy(at, record, recordLength);
  output.length = needed;
  return 0;
}

// The type descriptors are shared with the original, while the field sets are cloned because each
// set deletes its own. Null entries are kept so that both lists stay in type order.
MixedRecordUpdateableFieldSet::MixedRecordUpdateableFieldSet(
    const MixedRecordUpdateableFieldSet& other)
    : Cloneable(other), UpdatableFieldSet(other), types_(other.types_) {
  for (const UpdatableFieldSet* fields : other.fields_) {
    fields_.push_back(fields != nullptr ? dynamic_cast<UpdatableFieldSet*>(fields->clone())
                                        : nullptr);
  }
}

MixedRecordUpdateableFieldSet::~MixedRecordUpdateableFieldSet() {
  for (UpdatableFieldSet* fields : fields_) delete fields;
}

// Appends to both lists together, so that entry k of each belongs to type k. The fields become
// this set's; the type descriptor does not.
void MixedRecordUpdateableFieldSet::addType(RecordDescriptor* type, UpdatableFieldSet* fields) {
  types_.push_back(type);
  fields_.push_back(fields);
}

// Every type that can be updated gets the field, since the type of a record is known only when
// updateRecord sees it.
void MixedRecordUpdateableFieldSet::addField(const ValueId& id) {
  for (UpdatableFieldSet* fields : fields_) {
    if (fields != nullptr) fields->addField(id);
  }
}

uint32_t MixedRecordUpdateableFieldSet::updateRecord(
    const unsigned char* record, uint32_t recordLength,
    const ProcessedRecordInformation* information, const NewFieldValue* values,
    ValueFormatConverter* const* converters, uint32_t* statuses, RecordOutputArea& output) {
  // With a single type the records carry no type index, so the type's set handles the record as it
  // stands, with the analysis as given.
  if (fields_.size() == 1 && fields_[0] != nullptr) {
    return fields_[0]->updateRecord(record, recordLength, information, values, converters,
                                    statuses, output);
  }
  // A position beyond the capacity counts as no room instead of wrapping around.
  const uint64_t room = output.capacity > output.position ? output.capacity - output.position : 0;
  if (room < 2) return kRecordDidNotFit;
  const unsigned char* rest = record;
  uint32_t restLength = recordLength;
  const uint32_t type = splitMixedRecord(rest, restLength);
  UpdatableFieldSet* fields = type < fields_.size() ? fields_[type] : nullptr;
  if (fields == nullptr) {
    // A record of a type this stream does not know (or that cannot be updated) stays as it is.
    if (room < recordLength) return kRecordDidNotFit;
    if (recordLength != 0) std::memcpy(output.base + output.position, record, recordLength);
    output.position += recordLength;
    return 0;
  }
  // The mixed analysis holds one analysis per type, and the type's set must get its own. An
  // analysis that is not a mixed one, null included, is passed on as it is.
  const auto* mixed = dynamic_cast<const MixedProcessedRecordInformation*>(information);
  std::memcpy(output.base + output.position, record, 2);
  // The type's set writes behind the 2 index bytes in the same buffer, but with a position of its
  // own. From position 100 it starts at 102, and after 50 bytes it stands at 152.
  RecordOutputArea typeOutput{output.base, output.capacity, output.position + 2};
  const uint32_t flags =
      fields->updateRecord(rest, restLength, mixed != nullptr ? mixed->getTypeInformation(type)
                                                              : information,
                           values, converters, statuses, typeOutput);
  // The caller's position moves only when the record fitted, so after kRecordDidNotFit it still
  // marks the start of this record, whatever bytes were written behind it, and the update can be
  // repeated with another buffer.
  if ((flags & kRecordDidNotFit) == 0) output.position = typeOutput.position;
  return flags;
}

RecordDescriptor* newMixedRecordDescriptor() { return new MixedRecordDescriptorImp(); }

// The pointer must have been made from a RecordDescriptor pointer: it is cast straight back to
// that class, and the address of another base of the same object may differ. A null or a
// descriptor that is not mixed is an internal error.
extern "C" int mixed_record_descriptor_get_mixed_length(const void* descriptor,
                                                        const unsigned char* record,
                                                        uint32_t recordLength) {
  if (descriptor == nullptr) reportInternalError(kMixedRecordDescriptorSource, 1010);
  const auto* mixed = dynamic_cast<const MixedRecordDescriptor*>(
      static_cast<const RecordDescriptor*>(descriptor));
  if (mixed == nullptr) reportInternalError(kMixedRecordDescriptorSource, 1012);
  uint32_t length = 0;
  mixed->getMixedRecordLength(record, recordLength, &length);
  return static_cast<int>(length);
}

extern "C" void mixed_record_descriptor_build_record(const void* descriptor,
                                                     const unsigned char* record,
                                                     uint32_t recordLength, uint32_t typeIndex,
                                                     unsigned char* buffer, uint32_t capacity,
                                                     uint32_t* length, int* result) {
  if (descriptor == nullptr) reportInternalError(kMixedRecordDescriptorSource, 1025);
  const auto* mixed = dynamic_cast<const MixedRecordDescriptor*>(
      static_cast<const RecordDescriptor*>(descriptor));
  if (mixed == nullptr) reportInternalError(kMixedRecordDescriptorSource, 1027);
  // Building starts at length 0, so *length tells the bytes of this one record; if it does not
  // fit, *length stays 0 and *result is 1.
  MixedRecordOutput output{buffer, capacity, 0};
  *result = mixed->buildMixedRecord(record, recordLength, typeIndex, output);
  *length = output.length;
}
