// Writing user records with values replaced; see UpdatableFieldSet.h.
#include "common/FieldHandling/UpdatableFieldSet.h"

#include <cstring>

#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"

namespace {

// Rewrites a user record by copying the old bytes between the registered values and writing each
// value, old or new, in its place. addField keeps values_ in record order, with addOrder_ beside
// it to lead back to the caller's arrays. updateRecord makes two passes: the first extracts every
// old value to learn its raw place, the second writes the output. output.position moves only at
// the very end, so a record that fails leaves it unchanged.
constexpr const char* kUpdatableFieldSetSource =
    "common/FieldHandling UserRecordUpdateableFieldSet";
constexpr uint32_t kLargestRecord = 65535;
constexpr uint32_t kWorstStatus = 255;  // statuses above it are conversion problems

}  // namespace

UserRecordUpdateableFieldSet::UserRecordUpdateableFieldSet(UserRecordDescriptorImp* descriptor)
    : descriptor_(descriptor) {}

// The copy shares the descriptor and value pointers but gets fresh slots, because a used slot
// holds pointers into itself and results for one record.
UserRecordUpdateableFieldSet::UserRecordUpdateableFieldSet(
    const UserRecordUpdateableFieldSet& other)
    : Cloneable(other),
      UpdatableFieldSet(other),
      descriptor_(other.descriptor_),
      values_(other.values_),
      addOrder_(other.addOrder_),
      slots_(other.values_.size()) {}

// n is the value's position in the caller's arrays, taken before sorting. Adding a value that
// starts at 20 and then one at 5 gives values_ 5, 20 and addOrder_ 1, 0. A value that is neither
// positional nor delimited, or an id without a value, is an internal error.
void UserRecordUpdateableFieldSet::addField(const ValueId& id) {
  const auto* value = dynamic_cast<const Value*>(descriptor_->getFieldValue(id));
  const auto n = static_cast<uint32_t>(values_.size());
  size_t at = values_.size();
  if (const auto* positional = dynamic_cast<const PositionalFieldValue*>(value)) {
    uint32_t start = 0;
    int32_t bit = 0;
    if (!positional->getFixedPosition(start, bit))
      reportInternalError(kUpdatableFieldSetSource, 179);
    for (size_t k = 0; k < values_.size(); ++k) {
      const auto* other = dynamic_cast<const PositionalFieldValue*>(values_[k]);
      if (other == nullptr) continue;
      uint32_t otherStart = 0;
      if (!other->getFixedPosition(otherStart, bit))
        reportInternalError(kUpdatableFieldSetSource, 199);
      // The strict comparison places a value after those with the same start.
      if (otherStart > start) {
        at = k;
        break;
      }
    }
  } else if (const auto* delimited = dynamic_cast<const DelimitedFieldValue*>(value)) {
    for (size_t k = 0; k < values_.size(); ++k) {
      const auto* other = dynamic_cast<const DelimitedFieldValue*>(values_[k]);
      if (other != nullptr && other->getStartFieldIndex() > delimited->getStartFieldIndex()) {
        at = k;
        break;
      }
    }
  } else {
    reportInternalError(kUpdatableFieldSetSource, 220);
  }
  values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(at), value);
  addOrder_.insert(addOrder_.begin() + static_cast<std::ptrdiff_t>(at), n);
  // Appending is enough although the value may go in the middle: updateRecord resets a slot's
  // results for each record, and only its work buffer carries over.
  slots_.emplace_back();
}

uint32_t UserRecordUpdateableFieldSet::updateRecord(
    const unsigned char* record, uint32_t recordLength,
    const ProcessedRecordInformation* information, const NewFieldValue* values,
    ValueFormatConverter* const* converters, uint32_t* statuses, RecordOutputArea& output) {
  uint32_t flags = 0;
  // The old values first, each with its place in the old record.
  for (size_t k = 0; k < values_.size(); ++k) {
    Slot& slot = slots_[k];
    // Without this reset, a value missing from this record could keep the raw place found in the
    // previous one.
    slot.information = ValueExtractionInformation{};
    slot.enclosure = EnclosureAnalysis{};
    slot.information.enclosureAnalysis = &slot.enclosure;
    slot.information.separatorDescription = &slot.separators;
    for (;;) {
      ValueSlice work{slot.work.data(), static_cast<uint32_t>(slot.work.size())};
      ValueSlice value{};
      const int answer = values_[k]->extractValue(record, recordLength, information, work, value,
                                                  slot.information);
      if (answer == ValueDescriptor::kWorkTooSmall) {
        // The retry relies on extractValue leaving the length it needs in work.length. The buffer
        // belongs to the slot and stays enlarged for later records.
        slot.work.assign(2ULL * work.length, 0);
        continue;
      }
      slot.old = answer == ValueDescriptor::kFound ? value : ValueSlice{value.data, 0};
      break;
    }
  }
  const unsigned char* copy = record;
  const unsigned char* recordEnd = record + recordLength;
  unsigned char* write = output.base + output.position;
  uint64_t room = output.capacity > output.position ? output.capacity - output.position : 0;
  // A piece that does not fit is left out whole and only sets the flag; the loop goes on, but the
  // record is not committed.
  const auto put = [&](const unsigned char* bytes, uint64_t length) {
    if (length > room) {
      flags |= kRecordDidNotFit;
      return;
    }
    if (length != 0) std::memmove(write, bytes, length);
    write += length;
    room -= length;
  };
  for (size_t k = 0; k < values_.size(); ++k) {
    Slot& slot = slots_[k];
    const unsigned char* s = slot.information.rawStart;
    const uint32_t l = slot.information.rawLength;
    if (s == nullptr) s = recordEnd;  // a value the record does not have goes to its end
    // For values at bytes 4 to 8 and 12 to 15 of a 20-byte record, the gaps copied are 0 to 4 and
    // 8 to 12, and the tail after the loop is 15 to 20. copy only moves forward, so overlapping
    // values do not bring old bytes in twice.
    if (s >= copy) put(copy, static_cast<uint64_t>(s - copy));
    if (s + l > copy) copy = s + l;
    const uint32_t i = addOrder_[k];
    // By default the raw old bytes are written back, so an unchanged value keeps its form in the
    // record.
    ValueSlice candidate{const_cast<unsigned char*>(s), l};
    if (values[i].present) {
      candidate = ValueSlice{const_cast<unsigned char*>(values[i].bytes), values[i].length};
      if (converters != nullptr && converters[i] != nullptr) {
        uint32_t needed = valueFormatByteLength(values_[k]->getValueFormat());
        if (conversion_.size() < needed) conversion_.assign(needed, 0);
        uint32_t sourceLength = values[i].length;
        uint32_t targetLength = needed != 0 ? needed : static_cast<uint32_t>(conversion_.size());
        const auto status = static_cast<uint32_t>(converters[i]->convert(
            values[i].bytes, sourceLength, conversion_.data(), targetLength));
        // statuses must not be null when a converter is given. Statuses are stored by the order of
        // adding, like the values.
        statuses[i] = status;
        if (status > kWorstStatus) flags |= kConversionProblem;
        candidate = ValueSlice{conversion_.data(), targetLength};
      }
      // A replacement for a value that was enclosed is enclosed again with the same opening,
      // closing and width. If the work area is too small, the loop retries with twice the length
      // left in work.length.
      if (slot.enclosure.enclosed != 0) {
        for (;;) {
          ValueSlice work{enclosing_.data(), static_cast<uint32_t>(enclosing_.size())};
          ValueSlice encoded{};
          if (encodeEnclosedField(candidate.data, candidate.length, slot.enclosure.opening,
                                  slot.enclosure.closing, slot.enclosure.width, work, encoded,
                                  slot.information) == 0) {
            candidate = encoded;
            break;
          }
          enclosing_.assign(2ULL * work.length, 0);
        }
      }
    }
    uint32_t written = 0;
    const uint32_t bounded = room > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(room);
    // The candidate may lie in conversion_ or enclosing_, which all values share, so it must be
    // written before the next value is prepared.
    if (values_[k]->copyValueTo(write, bounded, candidate, written)) {
      write += written;
      room -= written;
    } else {
      flags |= kRecordDidNotFit;
    }
  }
  if (copy < recordEnd) put(copy, static_cast<uint64_t>(recordEnd - copy));
  if ((flags & kRecordDidNotFit) != 0) return flags;
  const auto length = static_cast<uint64_t>(write - (output.base + output.position));
  // A user record holds at most 65535 bytes: a longer one is not committed rather than cut.
  if (length > kLargestRecord) return flags | kLengthLimitPassed | kRecordDidNotFit;
  output.position += length;
  return flags;
}
