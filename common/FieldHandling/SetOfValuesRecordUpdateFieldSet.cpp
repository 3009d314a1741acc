// Rewriting set-of-values records; see SetOfValuesRecordUpdateFieldSet.h.
#include "common/FieldHandling/SetOfValuesRecordUpdateFieldSet.h"

#include <cstring>

#include "common/FieldHandling/ValueId.h"
#include "common/ValueHandling/ValueFormatConverter.h"

namespace {

// Builds a new record from an old one by walking the set's variable values in order and taking
// each value's bytes from the caller's replacement or from the old record. addField fills entries_
// through registerVariable, which ties a variable's index to a position in the caller's arrays.
// updateRecord passes the remaining output room to writeRecord, which writes everything but the
// length word; updateRecord then adds that word, if the layout has one, and advances
// output.position. A record that does not fit leaves the position unmoved.
constexpr uint32_t kLargestOffset = 65534;
constexpr uint32_t kLargestLengthWord = 65533;
constexpr uint32_t kLargestFixedRecord = 65535;  // and the largest record without a length word

// The 16-bit entries follow the two-byte length word, so entry 3 is at byte 8. memcpy is used
// because a record may start at an odd address.
uint32_t readOffset(const unsigned char* record, uint32_t index) {
  uint16_t word = 0;
  std::memcpy(&word, record + 2 + 2 * index, sizeof word);
  return word;
}

// The cast keeps only the low 16 bits, so callers must pass at most kLargestOffset, or 0 for an
// absent value.
void writeOffset(unsigned char* record, uint32_t index, uint32_t offset) {
  const auto word = static_cast<uint16_t>(offset);
  std::memcpy(record + 2 + 2 * index, &word, sizeof word);
}

}  // namespace

SetOfValuesRecordUpdateFieldSet::SetOfValuesRecordUpdateFieldSet(
    const SetOfValuesLayoutHelper* layout)
    : layout_(layout) {}

// The search goes on after a match, so an id equal to several variables gets an entry for each,
// all with the same position.
bool SetOfValuesRecordUpdateFieldSet::registerVariable(const ValueId& id, uint32_t position) {
  bool registered = false;
  const auto& variables = layout_->variableValues();
  for (uint32_t j = 0; j < variables.size(); ++j) {
    if (!id.isEqual(*variables[j].id)) continue;
    // Walking back past larger indexes only puts an equal index after the earlier ones: with
    // entries for 0 and 2, a new 1 goes between them and a second 2 goes last. writeRecord's
    // single forward pass relies on this order.
    size_t at = entries_.size();
    while (at > 0 && entries_[at - 1].variableIndex > j) --at;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{j, position});
    registered = true;
  }
  return registered;
}

void SetOfValuesRecordUpdateFieldSet::addField(const ValueId& id) {
  registerVariable(id, static_cast<uint32_t>(entries_.size()));
}

uint32_t SetOfValuesRecordUpdateFieldSet::writeRecord(
    const unsigned char* record, uint32_t recordLength, uint32_t prefix, const unsigned char* gap,
    uint32_t gapLength, const NewFieldValue* values, ValueFormatConverter* const* converters,
    uint32_t* statuses, unsigned char* out, uint64_t room, uint64_t* length) const {
  const auto& variables = layout_->variableValues();
  const auto n = static_cast<uint32_t>(variables.size());
  if (room < prefix) return kRecordDidNotFit;
  uint32_t flags = 0;
  uint64_t cursor = prefix;
  const uint32_t fixed = layout_->getFixedLength();
  if (room - cursor < fixed) return kRecordDidNotFit;
  // An old record shorter than its fixed part (never written by this kind) is padded.
  const uint32_t available = recordLength > prefix ? recordLength - prefix : 0;
  const uint32_t copied = available < fixed ? available : fixed;
  if (copied != 0) std::memcpy(out + cursor, record + prefix, copied);
  std::memset(out + cursor + copied, 0x20, fixed - copied);
  cursor += fixed;
  if (room - cursor < gapLength) return kRecordDidNotFit;
  if (gapLength != 0) std::memcpy(out + cursor, gap, gapLength);
  cursor += gapLength;
  // If the old record cannot hold all n entries (8 bytes for three values), no offset is read and
  // every old value counts as empty.
  const bool oldTable = recordLength >= 2 + 2 * n;
  size_t k = 0;
  for (uint32_t j = 0; j < n; ++j) {
    // The old bytes: from entry j to entry j + 1, the last (or one before an absent entry) to
    // the old record's end.
    uint32_t from = oldTable ? readOffset(record, j) : 0;
    uint32_t to = oldTable && j + 1 < n ? readOffset(record, j + 1) : recordLength;
    // With offsets 20, 30 and 0 in a 40-byte record, value 0 is bytes 20 to 30, value 1 runs to 40
    // because the next entry is absent, and value 2 becomes empty at 40. These limits also keep a
    // bad offset from leading past the record.
    if (to == 0 || to > recordLength) to = recordLength;
    if (from == 0 || from > to) from = to;
    const NewFieldValue* replacement = nullptr;
    uint32_t position = 0;
    while (k < entries_.size() && entries_[k].variableIndex < j) ++k;
    // Several entries may share a variable: the first registered one whose value is present wins,
    // and with none present the old bytes stay.
    for (size_t m = k; m < entries_.size() && entries_[m].variableIndex == j; ++m) {
      if (values[entries_[m].position].present) {
        replacement = &values[entries_[m].position];
        position = entries_[m].position;
        break;
      }
    }
    if (cursor > kLargestOffset) {
      // The table in out has not been filled in beforehand, so the remaining entries must be
      // written before the loop is left.
      for (uint32_t r = j; r < n; ++r) writeOffset(out, r, 0);
      flags |= kLengthLimitPassed;
      break;
    }
    const uint64_t space = room - cursor;
    uint32_t written = 0;
    ValueFormatConverter* converter =
        replacement != nullptr && converters != nullptr ? converters[position] : nullptr;
    if (converter != nullptr) {
      const uint32_t maximum = variables[j].length;
      uint32_t sourceLength = replacement->length;
      // Only converted values are limited to the variable's length. convert takes targetLength as
      // the space it may use, and what it leaves there is the length by which the cursor advances.
      uint32_t targetLength = space < maximum ? static_cast<uint32_t>(space) : maximum;
      const auto status = static_cast<uint32_t>(
          converter->convert(replacement->bytes, sourceLength, out + cursor, targetLength));
      if (statuses != nullptr) statuses[position] = status;
      if (status >= kFirstProblemStatus) flags |= kConversionProblem;
      written = targetLength;
    } else {
      const unsigned char* bytes = replacement != nullptr ? replacement->bytes : record + from;
      written = replacement != nullptr ? replacement->length : to - from;
      // Checking before the copy keeps cursor at or below room; otherwise the next value's space
      // would wrap around to a huge number.
      if (written > space) return flags | kRecordDidNotFit;
      if (written != 0) std::memcpy(out + cursor, bytes, written);
    }
    writeOffset(out, j, static_cast<uint32_t>(cursor));
    cursor += written;
  }
  *length = cursor;
  return flags;
}

uint32_t SetOfValuesRecordUpdateFieldSet::updateRecord(
    const unsigned char* record, uint32_t recordLength, const ProcessedRecordInformation*,
    const NewFieldValue* values, ValueFormatConverter* const* converters, uint32_t* statuses,
    RecordOutputArea& output) {
  const uint64_t room = output.capacity > output.position ? output.capacity - output.position : 0;
  const uint32_t prefix = layout_->fixedPartOffset();
  unsigned char* out = output.base + output.position;
  uint64_t length = 0;
  uint32_t flags = writeRecord(record, recordLength, prefix, nullptr, 0, values, converters,
                               statuses, out, room, &length);
  if ((flags & kRecordDidNotFit) != 0) return flags;
  if (prefix == 0) {
    // Fixed values only: the record is rewritten cut as it was built, so that the next one
    // starts where the descriptor's record length says.
    if (length > kLargestFixedRecord) {
      length = kLargestFixedRecord;
      flags |= kLengthLimitPassed;
    }
    output.position += length;
    return flags;
  }
  // The word does not count its own two bytes. A length of 65600 gives 65598, which is cut to
  // 65533, so the position advances by 65535 and the bytes after that are not part of the record.
  uint64_t word = length - 2;
  if (word > kLargestLengthWord) {
    word = kLargestLengthWord;
    flags |= kLengthLimitPassed;
  }
  writeLengthWord(out, static_cast<uint32_t>(word));
  output.position += word + 2;
  return flags;
}
