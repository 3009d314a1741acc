// The base of record descriptors and the factories; see RecordDescriptorImp.h.
#include "common/FieldHandling/RecordDescriptorImp.h"

#include <limits>

#include "common/FieldHandling/CompositeFieldValue.h"
#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

// Keeps values under cloned ids and answers lookups by walking the entries in insertion order. An
// id passes through the alias list before the map is asked, and a value that can be bound is bound
// to the descriptor before it is handed out. Map keys and values are deleted by the map; the
// aliases, the record value id and the values kept outside the map are deleted by the descriptor.
// Record value extraction and the overlap test go through getFieldValue, so a derived class that
// overrides it changes them too.
constexpr const char* kRecordDescriptorImpSource = "common/FieldHandling RecordDescriptorImp";
constexpr int kValueTypeBitCode = 4;

// The first and last bit of a value at a fixed place; false when they cannot be told.
bool bitRange(const ValueDescriptor* value, uint64_t* first, uint64_t* last) {
  uint32_t byteOffset = 0;
  int32_t bitOffset = 0;
  const ValueFormat* format = value->getValueFormat();
  // A negative bit offset counts as an unknown place: cast to unsigned below, it would become a
  // huge position.
  if (format == nullptr || !value->getFixedPosition(byteOffset, bitOffset) || bitOffset < 0) {
    return false;
  }
  const bool bits = format->hasArchitecture() && getValueType(*format) == kValueTypeBitCode;
  // Counted in 64 bits, since eight times a 32-bit byte length can pass 32 bits. A bit value of 5
  // bits at byte 3, bit 2 has first bit 26 and last bit 30.
  const uint64_t length = bits ? format->getBitLength() : 8ULL * format->getByteLength();
  // An empty value has no last bit: at place 0 the subtraction below would wrap.
  if (length == 0) return false;
  *first = 8ULL * byteOffset + static_cast<uint64_t>(bitOffset);
  *last = *first + length - 1;
  return true;
}

}  // namespace

ValueIdToDescriptorMap::ValueIdToDescriptorMap(const ValueIdToDescriptorMap& other)
    : Cloneable(other) {
  entries_.reserve(other.entries_.size());
  // Copied in order, so that of two equal keys the same one answers in the copy.
  for (const auto& entry : other.entries_) {
    entries_.emplace_back(cloneValueId(*entry.first), cloneValueDescriptor(*entry.second));
  }
}

ValueIdToDescriptorMap::~ValueIdToDescriptorMap() {
  for (auto& entry : entries_) {
    delete entry.first;
    delete entry.second;
  }
}

void ValueIdToDescriptorMap::insertValue(const ValueId& id, ValueDescriptor* value) {
  // Equal keys are not looked for: a later duplicate is stored and deleted with the map, but
  // lookups stop before it.
  entries_.emplace_back(cloneValueId(id), value);
}

ValueDescriptor* ValueIdToDescriptorMap::findValue(const ValueId& id) const {
  for (const auto& entry : entries_) {
    if (id.isEqual(*entry.first)) return entry.second;
  }
  return nullptr;
}

const ValueId* ValueIdToDescriptorMap::findKey(const ValueId& id) const {
  for (const auto& entry : entries_) {
    if (id.isEqual(*entry.first)) return entry.first;
  }
  return nullptr;
}

RecordDescriptorImp::RecordDescriptorImp(const RecordDescriptorImp& other)
    : Cloneable(other),
      RecordDescriptor(other),
      ValueIdToDescriptorMap(other),
      recordValueId_(other.recordValueId_ != nullptr ? cloneValueId(*other.recordValueId_)
                                                     : nullptr) {
  for (const auto& alias : other.aliases_) {
    aliases_.emplace_back(cloneValueId(*alias.first), cloneValueId(*alias.second));
  }
  for (const ValueDescriptor* value : other.ownedValues_) {
    ownedValues_.push_back(cloneValueDescriptor(*value));
  }
}

RecordDescriptorImp::~RecordDescriptorImp() {
  for (ValueDescriptor* value : ownedValues_) delete value;
  for (auto& alias : aliases_) {
    delete alias.first;
    delete alias.second;
  }
  delete recordValueId_;
}

void RecordDescriptorImp::addConstantValue(const ValueId& id, const ValueFormat* format,
                                           const unsigned char* bytes, uint32_t length) {
  insertValue(id, new ConstantValue(format, bytes, length));
}

bool RecordDescriptorImp::addCompositeValue(const ValueId& id,
                                            const std::vector<const ValueId*>& ids,
                                            const ValueFormat* format) {
  auto* composite = new CompositeFieldValue(format);
  // The parts are handed over as ids and not looked up here, so an unknown part is not noticed at
  // this point.
  for (const ValueId* part : ids) composite->addValueId(*part);
  insertValue(id, composite);
  return true;
}

void RecordDescriptorImp::setRecordValueId(const ValueId& id) {
  // Cloned before the old id is deleted, because the caller may pass the very id getRecordValueId
  // returned.
  ValueId* copy = cloneValueId(id);
  delete recordValueId_;
  recordValueId_ = copy;
}

bool RecordDescriptorImp::collectValueIds(std::vector<const ValueId*>& ids) const {
  ids.clear();
  return false;
}

void RecordDescriptorImp::addFieldsFromRecord(const unsigned char*, uint32_t, bool,
                                              NumberedValueIdGenerator&, std::vector<ValueId*>&) {
  reportInternalError(kRecordDescriptorImpSource, 765);
}

int RecordDescriptorImp::extractRecordValue(const ValueSlice& record, ValueSlice& value,
                                            WorkBuffer& work,
                                            const ProcessedRecordInformation* information,
                                            void* context) {
  ValueDescriptor* recordValue =
      recordValueId_ != nullptr ? getFieldValue(*recordValueId_) : nullptr;
  // Without a record value the whole record is the value: the slice points into the record and the
  // work buffer is not used.
  if (recordValue == nullptr) {
    value = record;
    return ValueDescriptor::kFound;
  }
  ValueExtractionInformation extraction{};
  extraction.context = context;
  return recordValue->extractValueGrowing(record.data, record.length, information, work, value,
                                          extraction);
}

ValueDescriptor* RecordDescriptorImp::getFieldValue(const ValueId& id) {
  ValueDescriptor* value = findValue(resolveValueId(id));
  if (value != nullptr) {
    // Bound at every lookup, so a value cloned along with a copied descriptor is bound to the copy
    // once the copy is asked for it.
    if (auto* bindable = dynamic_cast<Value*>(value)) bindable->bindToRecordDescriptor(this);
  }
  return value;
}

ValueDescriptor* RecordDescriptorImp::createSpanningValue(const ValueDescriptor*,
                                                          const ValueDescriptor*, int32_t,
                                                          int32_t, const bool*) {
  return nullptr;
}

const ValueId* RecordDescriptorImp::findValueId(const ValueId& id) const {
  // The map goes before the aliases. The caller's own id is returned, not the stored key, so the
  // pointer lives no longer than the argument.
  if (findKey(id) != nullptr) return &id;
  for (const auto& alias : aliases_) {
    if (id.isEqual(*alias.first)) return alias.second;
  }
  return nullptr;
}

const ValueId& RecordDescriptorImp::resolveValueId(const ValueId& id) const {
  const ValueId* found = findValueId(id);
  return found != nullptr ? *found : id;
}

void RecordDescriptorImp::addValueIdAlias(const ValueId& alias, const ValueId& target) {
  // The target is resolved before it is stored, which keeps aliases one step deep: with b standing
  // for a, adding c for b stores c for a.
  const ValueId* resolved = findValueId(target);
  if (resolved == nullptr) reportInternalError(kRecordDescriptorImpSource, 626);
  if (const ValueId* known = findValueId(alias)) {
    // Repeating a known alias with an equal target changes nothing; another target would silently
    // redirect earlier users, so it is an internal error.
    if (!known->isEqual(*resolved)) reportInternalError(kRecordDescriptorImpSource, 648);
    return;
  }
  aliases_.emplace_back(cloneValueId(alias), cloneValueId(*resolved));
}

bool RecordDescriptorImp::valuesOverlap(const ValueId& first, const ValueId& second) {
  // Tested before any lookup, so an id overlaps itself even when no value is known for it.
  if (first.isEqual(second)) return true;
  const ValueDescriptor* a = getFieldValue(first);
  const ValueDescriptor* b = getFieldValue(second);
  if (a == nullptr || b == nullptr) return false;
  uint32_t byteOffset = 0;
  int32_t bitOffset = 0;
  if (a->getFixedPosition(byteOffset, bitOffset)) {
    // A fixed place and a moving one cannot be compared, so they count as overlapping; the same
    // holds below when a bit range cannot be told.
    if (!b->getFixedPosition(byteOffset, bitOffset)) return true;
    uint64_t firstA = 0, lastA = 0, firstB = 0, lastB = 0;
    if (!bitRange(a, &firstA, &lastA) || !bitRange(b, &firstB, &lastB)) return true;
    // Apart only when one lies wholly after the other: a shared bit is an overlap.
    return !(firstB > lastA || firstA > lastB);
  }
  const auto* da = dynamic_cast<const DelimitedFieldValue*>(a);
  const auto* db = dynamic_cast<const DelimitedFieldValue*>(b);
  if (db == nullptr) return true;
  if (da == nullptr) return false;
  constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max();
  const auto endOf = [](const DelimitedFieldValue* v) {
    // An end field index of 0 counts as no end, like a missing end location.
    return v->hasEndLocation() && v->getEndFieldIndex() != 0 ? v->getEndFieldIndex()
                                                             : kUnbounded;
  };
  const int64_t startA = da->getStartFieldIndex();
  const int64_t startB = db->getStartFieldIndex();
  // Field ranges are half open. Fields 2 to 4 and 4 to 6 are apart, since 4 < 4 fails; with the
  // second starting at 3, both tests hold and they overlap.
  return startB < endOf(da) && startA < endOf(db);
}

RecordDescriptor* newUserRecordDescriptor() { return new UserRecordDescriptorImp(); }

RecordDescriptor* newSetOfValuesRecordDescriptor() { return new SetOfValuesRecordDescriptorImp(); }
