// Composite, constant and indexed values; see CompositeFieldValue.h.
#include "common/FieldHandling/CompositeFieldValue.h"

#include <cstring>

#include "common/FieldHandling/MixedRecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

// Produces values that are assembled or chosen instead of read from one spot. A composite collects
// ids, turns them at binding into clones of the descriptor's values, and on extraction joins what
// those parts yield in the caller's work buffer. A constant answers from its own bytes. An indexed
// value picks an entry by the record's type index and hands the extraction on to it. Parts and
// entries belong to their holder, so a copy clones them again and the destructor deletes them.
constexpr const char* kCompositeSource = "common/FieldHandling CompositeFieldValue";
constexpr const char* kIndexedSource = "common/FieldHandling IndexedValue";
constexpr uint32_t kSmallestGrowth = 1024;

}  // namespace

CompositeFieldValue::CompositeFieldValue(const ValueFormat* format) : FieldValue(format) {}

CompositeFieldValue::CompositeFieldValue(const CompositeFieldValue& other)
    : Cloneable(other), FieldValue(other) {
  for (const ValueId* id : other.ids_) ids_.push_back(cloneValueId(*id));
  // Parts are copied as well as ids, so a copy of a bound composite is itself bound and a later
  // bind leaves it alone.
  for (const ValueDescriptor* part : other.parts_) parts_.push_back(cloneValueDescriptor(*part));
}

CompositeFieldValue::~CompositeFieldValue() {
  for (ValueDescriptor* part : parts_) delete part;
  for (ValueId* id : ids_) delete id;
}

bool CompositeFieldValue::isConstant() const {
  for (const ValueDescriptor* part : parts_) {
    if (!part->isConstant()) return false;
  }
  return true;
}

void CompositeFieldValue::addValueId(const ValueId& id) { ids_.push_back(cloneValueId(id)); }

void CompositeFieldValue::addValue(const ValueDescriptor& value) {
  parts_.push_back(cloneValueDescriptor(value));
}

void CompositeFieldValue::bindToRecordDescriptor(RecordDescriptor* descriptor) {
  // Existing parts win: after an earlier bind or an addValue the ids are not resolved, which also
  // keeps a repeated call from doubling the parts.
  if (!parts_.empty()) return;
  for (const ValueId* id : ids_) {
    const ValueDescriptor* value = descriptor->getFieldValue(*id);
    // Every part is named by the descriptor that made the composite.
    if (value == nullptr) reportInternalError(kCompositeSource, 120);
    parts_.push_back(cloneValueDescriptor(*value));
  }
}

int CompositeFieldValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                      const ProcessedRecordInformation* information,
                                      ValueSlice& work, ValueSlice& value,
                                      ValueExtractionInformation& extraction) const {
  auto* positions = static_cast<std::vector<uint32_t>*>(extraction.context);
  const uint32_t room = work.length;
  uint32_t filled = 0;
  uint32_t position = 1;
  bool shortage = false;
  for (const ValueDescriptor* part : parts_) {
    // Each part is offered only the unused tail of the buffer, so a part that builds its value
    // there and keeps to its slice leaves the earlier parts intact.
    ValueSlice partWork{work.data + filled, room - filled};
    ValueSlice partValue{};
    ValueExtractionInformation partInformation{};
    const int answer = part->extractValue(record, recordLength, information, partWork, partValue,
                                          partInformation);
    uint32_t length = 0;
    // Two cases end the walk: the part itself ran out of work space, or its bytes do not fit
    // behind the others. With a room of 10 and 8 bytes filled, a found part of 3 bytes is a
    // shortage.
    if (answer == kWorkTooSmall || (answer == kFound && partValue.length > room - filled)) {
      shortage = true;
      break;
    }
    if (answer == kFound) {
      // The part may have built its value in this same buffer, so source and target can overlap,
      // which memmove allows and memcpy does not.
      if (partValue.length != 0) std::memmove(work.data + filled, partValue.data, partValue.length);
      length = partValue.length;
      filled += length;
    }
    // A missing part still gets an entry, so positions stay aligned with parts: lengths 3, missing
    // and 2 give 1, 4 and 4.
    if (positions != nullptr) positions->push_back(position);
    position += length;
  }
  if (shortage) {
    if (positions != nullptr) positions->clear();
    const uint64_t doubled = 2ULL * room;
    // The buffer is not enlarged here; work.length only tells the caller what to retry with, 1024
    // for a room of 300 and 4000 for one of 2000. Nothing of the partial result is kept, so the
    // retry starts again at the first part.
    work.length = static_cast<uint32_t>(doubled < kSmallestGrowth ? kSmallestGrowth : doubled);
    filled = 0;
  }
  value = ValueSlice{work.data, filled};
  extraction.rawStart = work.data;
  extraction.rawLength = filled;
  return shortage ? kWorkTooSmall : kFound;
}

ConstantValue::ConstantValue(const ValueFormat* format, const unsigned char* bytes,
                             uint32_t length)
    : Value(format), bytes_(bytes, bytes + (bytes != nullptr ? length : 0)) {}

int ConstantValue::extractValue(const unsigned char*, uint32_t recordLength,
                                const ProcessedRecordInformation*, ValueSlice&, ValueSlice& value,
                                ValueExtractionInformation& extraction) const {
  // The slice points into bytes_ and not into the work buffer, so it holds only while this object
  // lives. The const_cast merely fits the slice's type; the bytes must not be written through it.
  value = recordLength == 0 || bytes_.empty()
              ? ValueSlice{nullptr, 0}
              : ValueSlice{const_cast<unsigned char*>(bytes_.data()),
                           static_cast<uint32_t>(bytes_.size())};
  extraction.rawStart = value.data;
  extraction.rawLength = value.length;
  return kFound;
}

IndexedValue::IndexedValue(uint32_t capacity) : Value(nullptr), capacity_(capacity) {
  values_.reserve(capacity);
}

IndexedValue::IndexedValue(const IndexedValue& other)
    : Cloneable(other), Value(other), capacity_(other.capacity_) {
  values_.reserve(capacity_);
  for (const ValueDescriptor* v : other.values_) {
    // Null entries are copied as null, because an entry's place in the vector is its type index.
    values_.push_back(v != nullptr ? cloneValueDescriptor(*v) : nullptr);
  }
}

IndexedValue::~IndexedValue() {
  for (ValueDescriptor* v : values_) delete v;
}

void IndexedValue::addTypeValue(const ValueDescriptor* value) {
  // Entries are added in type order and never beyond the capacity given at construction; a null
  // value uses up a place too.
  if (values_.size() >= capacity_) reportInternalError(kIndexedSource, 125);
  values_.push_back(value != nullptr ? cloneValueDescriptor(*value) : nullptr);
  // The first entry that has a format lends a clone of it to the whole value; later entries do not
  // change it.
  if (format_ == nullptr && value != nullptr && value->getValueFormat() != nullptr) {
    format_ = static_cast<ValueFormat*>(value->getValueFormat()->clone());
  }
}

const ValueDescriptor* IndexedValue::getTypeValue(uint32_t index) const {
  if (index >= values_.size()) reportInternalError(kIndexedSource, 160);
  return values_[index];
}

bool IndexedValue::isPlainField() const {
  if (values_.empty()) reportInternalError(kIndexedSource, 219);
  for (const ValueDescriptor* v : values_) {
    // A type without a value makes the answer false here, whereas getFixedPosition passes over
    // such types.
    if (v == nullptr || !v->isPlainField()) return false;
  }
  return true;
}

bool IndexedValue::getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const {
  bool found = false;
  for (const ValueDescriptor* v : values_) {
    if (v == nullptr) continue;
    uint32_t byte = 0;
    int32_t bit = 0;
    if (!v->getFixedPosition(byte, bit)) return false;
    // Types that place the value differently give it no one fixed position.
    if (found && (byte != byteOffset || bit != bitOffset)) return false;
    // The outputs are written while the loop still runs, so after a false answer they may hold an
    // earlier entry's position and must not be used.
    byteOffset = byte;
    bitOffset = bit;
    found = true;
  }
  // Entries count from the byte after the index: if all place the value at byte 4, the answer is
  // 6. With only null entries nothing was found and the answer is false.
  if (found) byteOffset += 2;  // behind the type index
  return found;
}

int IndexedValue::extractValue(const unsigned char* record, uint32_t recordLength,
                               const ProcessedRecordInformation* information, ValueSlice& work,
                               ValueSlice& value, ValueExtractionInformation& extraction) const {
  const uint32_t type = splitMixedRecord(record, recordLength);
  // A record too short for its type index, or of a type the stream's descriptor does not know,
  // holds no value.
  const ValueDescriptor* entry = typeValue(type);
  if (entry == nullptr) return missing(record, value, extraction);
  // Mixed information holds one analysis per record type, and the entry must get the one for its
  // own type. Information of another class, or null, is passed on unchanged.
  if (const auto* mixed = dynamic_cast<const MixedProcessedRecordInformation*>(information)) {
    information = mixed->getTypeInformation(type);
  }
  return entry->extractValue(record, recordLength, information, work, value, extraction);
}
