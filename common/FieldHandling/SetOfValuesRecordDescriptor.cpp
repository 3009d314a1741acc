// The set-of-values record descriptor, its layout and its record builder; see
// SetOfValuesRecordDescriptor.h.
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/FieldHandling/CompositeFieldValue.h"
#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/FixedValueWriting.h"
#include "common/FieldHandling/RecordIterator.h"
#include "common/FieldHandling/SetOfValuesRecordUpdateFieldSet.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ShortByteCopy.h"
#include "common/ValueHandling/ValueArchitecture.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {

// Lays out, builds and describes records that hold an optional prefix, then the fixed values in
// one run, then the variable values. The prefix is a length word followed by one 16-bit offset for
// each variable value. Adding a value lays the whole definition out again, which renews the
// places, the read plan and the copy steps together. The checked build converts values and tests
// the room, while the two copying builds do neither. Values and statuses are indexed by definition
// order but the record is not, so entries and steps carry their definition index.
constexpr int kSetValueTypeBitCode = 4;
constexpr uint32_t kLargestOffset = 65534;     // an offset-table entry's largest value
// The length word leaves out its own two bytes: 65533 + 2 = 65535.
constexpr uint32_t kLargestLengthWord = 65533;  // the largest record is 65535 bytes
constexpr uint32_t kLargestRecord = 65535;
constexpr uint32_t kFirstProblemStatus = kFirstConversionProblemStatus;
constexpr uint32_t kTargetTooShort = 258;

ValueFormat* cloneFormat(const ValueFormat* format) {
  return format == nullptr ? nullptr : static_cast<ValueFormat*>(format->clone());
}

std::unique_ptr<ValueFormat> characterFormat(uint32_t length, bool fixed) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  if (fixed) {
    creator->designateFixedChar(length, kEncodingDefaultAscii);
  } else {
    creator->designateVariableChar(length, kEncodingDefaultAscii);
  }
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// How a short value of the format is filled: a UTF-16 text with blanks of its own byte order.
uint8_t blankOf(const ValueFormat* format) {
  if (format == nullptr || !format->hasArchitecture() ||
      getValueType(*format) != kValueTypeCharacter) {
    return 0;
  }
  // The answer picks the fill pattern of fillFixedValueBlanks: 0 puts 0x20 in every byte, 1 in the
  // even bytes, 2 in the odd ones. UTF-16 without a stated byte order is filled as big-endian.
  switch (ValueFormat::getEncoding(*format)) {
    case kEncodingUtf16LE: return 1;
    case kEncodingUtf16BE:
    case kEncodingUtf16: return 2;
    default: return 0;
  }
}

// Where the value of definition index lies in the array of values handed to a build, in bytes.
uint32_t valueAt(int32_t index) {
  return static_cast<uint32_t>(index) * static_cast<uint32_t>(sizeof(NewFieldValue));
}

void writeOffset(unsigned char* record, uint32_t index, uint32_t offset) {
  // The cast keeps the low 16 bits, so the caller must hold the offset within them. The entry is
  // in machine order and goes in by memcpy because the record may start at an odd address; entry 3
  // lies at byte 8.
  const auto word = static_cast<uint16_t>(offset);
  std::memcpy(record + 2 + 2 * index, &word, sizeof word);
}

// The fixed values copied as one block when the caller's bytes of them lie one after another as
// in the record, each at least as long as its place (a caller that hands in the fields of one
// record in order); false, with nothing written, otherwise. The first two values' places are
// compared (secondFollowsFirst) before it is called.
template <class Step>
bool copyAdjacentValues(const Step* step, const Step* end, const NewFieldValue* values,
                        unsigned char* record) {
  const uint32_t first = step->offset;
  const unsigned char* from = values[step->index].bytes;
  // Compared as integers, since the values may lie in unrelated buffers, where pointer arithmetic
  // from one to the other is not defined.
  const auto address = reinterpret_cast<uintptr_t>(from);
  uint32_t length = 0;
  for (const Step* s = step; s != end; ++s) {
    const NewFieldValue& v = values[s->index];
    // Places at 6 and 10 need the second value's bytes 4 after the first's. A value shorter than
    // its place also refuses the block, because its rest must be filled. The loop tests every
    // value before anything is copied.
    if (reinterpret_cast<uintptr_t>(v.bytes) != address + (s->offset - first) ||
        v.length < s->length) {
      return false;
    }
    length += s->length;
  }
  copyShortBytes(record + first, from, length);
  return true;
}

// Whether the second fixed value's bytes follow the first's: the cheap test before
// copyAdjacentValues.
template <class Step>
bool secondFollowsFirst(const Step* step, const Step* end, const NewFieldValue* values) {
  // Also keeps an empty plan away from the indexing below and from copyAdjacentValues, which reads
  // its first step untested.
  if (end - step < 2) return false;
  return reinterpret_cast<uintptr_t>(values[step[1].index].bytes) ==
         reinterpret_cast<uintptr_t>(values[step[0].index].bytes) + step[0].length;
}

// A record of fixed values only has no length word: one longer than 65535 bytes is built cut
// to that length, and the next record starts there.
uint32_t builtFixedLength(const SetOfValuesLayoutHelper& layout) {
  return std::min(layout.getFixedLength(), kLargestRecord);
}

}  // namespace

void fillFixedValueBlanks(unsigned char* value, uint32_t from, uint32_t length, uint8_t blank) {
  if (blank == 0) {
    // The start must not lie past the length: the difference is unsigned and would wrap to a huge
    // count.
    std::memset(value + from, 0x20, length - from);
    return;
  }
  const unsigned char even = blank == 1 ? 0x20 : 0x00;
  const unsigned char odd = blank == 1 ? 0x00 : 0x20;
  // Even and odd are counted from the start of the value, not from the first filled byte, so the
  // pattern stays in step with the text's 2-byte units. With blank 1, length 6 and 4 bytes
  // present, byte 4 gets 0x20 and byte 5 gets 0x00.
  for (uint32_t i = from; i < length; ++i) value[i] = (i & 1U) == 0 ? even : odd;
}

uint32_t convertFixedValue(const FixedValuePlace& place, const NewFieldValue& value,
                           ValueFormatConverter* converter, unsigned char* record) {
  unsigned char* at = record + place.offset;
  uint32_t sourceLength = value.length;
  // Goes into the converter as the room of the place and comes back as the number of bytes
  // written, so it must be a copy and not the place's own length.
  uint32_t targetLength = place.length;
  const auto status =
      static_cast<uint32_t>(converter->convert(value.bytes, sourceLength, at, targetLength));
  // A fixed value keeps its place whatever the converter wrote: the rest is filled.
  if (targetLength < place.length && place.blank != 0) {
    fillFixedValueBlanks(at, targetLength, place.length, place.blank);
  } else if (targetLength < place.length) {
    // Zeroed first, so that a byte fillDefault might leave alone holds 0 and not what the buffer
    // held before.
    std::memset(at + targetLength, 0, place.length - targetLength);
    place.format->fillDefault(at + targetLength, place.length - targetLength);
  }
  // Returned after the filling, so a problem status does not keep the rest of the place from being
  // filled.
  return status;
}

SetOfValuesRecordDescriptorImpCommon::SetOfValuesRecordDescriptorImpCommon(
    const SetOfValuesRecordDescriptorImpCommon& other)
    : Cloneable(other) {
  for (const ValueId* id : other.ids_) ids_.push_back(cloneValueId(*id));
  for (const ValueFormat* format : other.formats_) formats_.push_back(cloneFormat(format));
}

SetOfValuesRecordDescriptorImpCommon::~SetOfValuesRecordDescriptorImpCommon() {
  for (ValueId* id : ids_) delete id;
  for (ValueFormat* format : formats_) delete format;
}

void SetOfValuesRecordDescriptorImpCommon::appendDefinition(const ValueId& id,
                                                            const ValueFormat* format) {
  // The two lists grow together: layOut takes the format of an id from the same index.
  ids_.push_back(cloneValueId(id));
  formats_.push_back(cloneFormat(format));
}

// The plans and copy steps hold indexes, offsets and lengths, and the small builder receives its
// layout as an argument, so they are copied as they stand. The entries own their id and format and
// must be cloned, or both layouts would delete them.
SetOfValuesLayoutHelper::SetOfValuesLayoutHelper(const SetOfValuesLayoutHelper& other)
    : Cloneable(other),
      ValueIdToDescriptorMap(other),
      readPlan_(other.readPlan_),
      fixedCopies_(other.fixedCopies_),
      variableCopies_(other.variableCopies_),
      smallFixed_(other.smallFixed_),
      smallVariable_(other.smallVariable_),
      variableStart_(other.variableStart_),
      fixedLength_(other.fixedLength_),
      variableMaximum_(other.variableMaximum_),
      plainPrefix_(other.plainPrefix_),
      plainMaximum_(other.plainMaximum_),
      smallBuilder_(other.smallBuilder_) {
  for (const Entry& e : other.fixed_) {
    fixed_.push_back(
        Entry{cloneValueId(*e.id), cloneFormat(e.format), e.index, e.length, e.blank});
  }
  for (const Entry& e : other.variable_) {
    variable_.push_back(
        Entry{cloneValueId(*e.id), cloneFormat(e.format), e.index, e.length, e.blank});
  }
}

SetOfValuesLayoutHelper::~SetOfValuesLayoutHelper() { clearLists(); }

// Deletes what the entries own and sets the computed places back to zero, for layOut to start
// afresh and for the destructor.
void SetOfValuesLayoutHelper::clearLists() {
  for (std::vector<Entry>* list : {&fixed_, &variable_}) {
    for (Entry& e : *list) {
      delete e.id;
      delete e.format;
    }
    list->clear();
  }
  readPlan_.clear();
  fixedCopies_.clear();
  variableCopies_.clear();
  variableStart_ = 0;
  fixedLength_ = 0;
  variableMaximum_ = 0;
  plainPrefix_ = 0;
  plainMaximum_ = 0;
  // The small arrays keep their old steps; dropping the builder that reads them is what puts them
  // out of use.
  smallBuilder_ = nullptr;
}

void SetOfValuesLayoutHelper::layOut(const std::vector<ValueId*>& ids,
                                     const std::vector<ValueFormat*>& formats) {
  clearLists();
  for (size_t d = 0; d < ids.size(); ++d) {
    const ValueFormat* format = formats[d];
    const uint32_t length = valueFormatByteLength(format);
    // The definition index d goes with the entry, because splitting the values into fixed and
    // variable ones loses their original order.
    Entry e{cloneValueId(*ids[d]), cloneFormat(format), static_cast<int32_t>(d), length,
            blankOf(format)};
    // A value without a format is laid out as a variable one, so the entries of the fixed list
    // have a format that later code uses untested.
    if (format != nullptr && format->isFixedLength()) {
      fixed_.push_back(e);
      fixedLength_ += length;
    } else {
      variable_.push_back(e);
      variableMaximum_ += length;
    }
  }
  // The places makeValue gives each value.
  uint32_t offset = fixedPartOffset();
  for (const Entry& e : fixed_) {
    const bool bits =
        e.format->hasArchitecture() && getValueType(*e.format) == kSetValueTypeBitCode;
    // A bit value still takes up its whole byte length in the record. A nonzero bit count makes
    // the plan read every record step by step.
    readPlan_.addFixed(static_cast<uint32_t>(e.index), offset, e.length,
                       bits ? e.format->getBitLength() : 0);
    offset += e.length;
  }
  for (const Entry& e : variable_) readPlan_.addVariable(static_cast<uint32_t>(e.index));
  readPlan_.finish(offset);
  // With one variable value and fixed values of 4 and 8 bytes, the prefix is 4 bytes, the fixed
  // values lie at 4 and 8, and the variable values start at 16.
  plainPrefix_ = variable_.empty() ? 0 : 2 + 2 * static_cast<uint32_t>(variable_.size());
  uint32_t place = plainPrefix_;
  for (const Entry& e : fixed_) {
    fixedCopies_.push_back(CopyStep{e.index, place, e.length, e.blank,
                                    shortCopyKind(e.length), valueAt(e.index)});
    place += e.length;
  }
  variableStart_ = place;
  for (const Entry& e : variable_) {
    // The offset stays 0: where a variable value lies depends on the lengths before it and is
    // found while building.
    variableCopies_.push_back(CopyStep{e.index, 0, e.length, 0, 0, valueAt(e.index)});
  }
  // Summed in 64 bits from a widened first term, so that adding up the parts cannot wrap and let a
  // large layout pass the limit below.
  const uint64_t longest = static_cast<uint64_t>(plainPrefix_) + fixedLength_ + variableMaximum_;
  // The extended kind always has a base record (and a length word): never copied this way.
  plainMaximum_ =
      longest <= kLargestOffset && !alwaysHasLengthWord() ? static_cast<uint32_t>(longest) : 0;
  // Values of at most 32 bytes are copied without a call.
  bool shortValues = true;
  for (const std::vector<Entry>* entries : {&fixed_, &variable_}) {
    // One longer value, fixed or variable, is enough to choose the builders that may call out for
    // a copy.
    for (const Entry& e : *entries) shortValues = shortValues && e.length <= 32;
  }
  smallBuilder_ = plainMaximum_ != 0
                      ? smallBuilderFor(fixed_.size(), variable_.size(), shortValues)
                      : nullptr;
  if (smallBuilder_ != nullptr) {
    // A small builder is found for at most four fixed and three variable values, which bounds what
    // is copied into the small arrays.
    std::copy(fixedCopies_.begin(), fixedCopies_.end(), smallFixed_.begin());
    std::copy(variableCopies_.begin(), variableCopies_.end(), smallVariable_.begin());
  }
}

bool SetOfValuesLayoutHelper::mayOverlap(const ValueId& first, const ValueId& second) const {
  // The values of a set have places of their own, so two different ids never share bytes by
  // layout.
  return first.isEqual(second);
}

void SetOfValuesLayoutHelper::getPrefixParts(int32_t* wordSize, int32_t* tableSize) const {
  // A record of fixed values alone needs no prefix. A kind that always has the length word keeps
  // it even then, with an empty table.
  const bool word = alwaysHasLengthWord() || !variable_.empty();
  *wordSize = word ? 2 : 0;
  *tableSize = word ? 2 * static_cast<int32_t>(variable_.size()) : 0;
}

uint32_t SetOfValuesLayoutHelper::fixedPartOffset() const {
  int32_t word = 0;
  int32_t table = 0;
  getPrefixParts(&word, &table);
  return static_cast<uint32_t>(word + table);
}

int32_t SetOfValuesLayoutHelper::getPrefixLength() const {
  return static_cast<int32_t>(fixedPartOffset());
}

uint32_t SetOfValuesLayoutHelper::getMaximumLength() const {
  return static_cast<uint32_t>(getPrefixLength()) + fixedLength_ + variableMaximum_;
}

uint32_t SetOfValuesLayoutHelper::getMinimumLength() const {
  return static_cast<uint32_t>(getPrefixLength()) + fixedLength_;
}

bool SetOfValuesLayoutHelper::isValueOfSet(const ValueId& id) const {
  for (const std::vector<Entry>* list : {&fixed_, &variable_}) {
    for (const Entry& e : *list) {
      if (id.isEqual(*e.id)) return true;
    }
  }
  return false;
}

bool SetOfValuesLayoutHelper::hasValue(const ValueId& id) const {
  // The map is asked as well, so a value stored there without being part of the definition also
  // counts.
  return isValueOfSet(id) || findValue(id) != nullptr;
}

ValueDescriptor* SetOfValuesLayoutHelper::makeValue(const ValueId& id) const {
  // Places are summed in the same order as in layOut. The two must change together, or a value
  // read alone would differ from the same value read through the plan.
  uint32_t offset = fixedPartOffset();
  for (const Entry& e : fixed_) {
    if (id.isEqual(*e.id)) {
      if (e.format->hasArchitecture() && getValueType(*e.format) == kSetValueTypeBitCode) {
        // The bit value starts at bit 0 of its place and is limited by its bit count, not by an
        // end offset.
        return newBitFieldValue(offset, 0, e.format->getBitLength());
      }
      return new PositionalFieldValue(e.format, FixedFieldLocation(offset),
                                      FixedFieldLocation(offset + e.length));
    }
    offset += e.length;
  }
  const auto n = static_cast<int32_t>(variable_.size());
  for (int32_t i = 0; i < n; ++i) {
    if (id.isEqual(*variable_[i].id)) {
      // The value is given its own table entry and the next one, where it ends. With three
      // variable values the entries lie at 2, 4 and 6: the second value gets 4 and 6, the last
      // gets 6 and -1.
      return newFDWFieldValue(variable_[i].format, 2 + 2 * i, i + 1 < n ? 2 + 2 * (i + 1) : -1);
    }
  }
  return nullptr;
}

ValueDescriptor* SetOfValuesLayoutHelper::getFieldValue(const ValueId& id) {
  if (ValueDescriptor* made = findValue(id)) return made;
  ValueDescriptor* value = makeValue(id);
  // The map takes the new value over, so later calls return the same object. An id outside the set
  // stores nothing and is searched for again next time.
  if (value != nullptr) insertValue(id, value);
  return value;
}

// Builds with converters, an optional base record and a test of the room before each write. Lack
// of room returns at once and leaves the output position where it was, so the bytes already
// written do not count as a record. A conversion problem is only flagged, and the build goes on.
uint32_t SetOfValuesLayoutHelper::buildCheckedRecord(const unsigned char* base,
                                                     uint32_t baseLength,
                                                     const NewFieldValue* values,
                                                     ValueFormatConverter* const* converters,
                                                     uint32_t* statuses,
                                                     RecordOutputArea& output) const {
  // A position at or past the capacity gives no room; the plain difference would wrap to a huge
  // number.
  const uint64_t room = output.capacity > output.position ? output.capacity - output.position : 0;
  const uint32_t prefix = fixedPartOffset();
  if (room < prefix) return UpdatableFieldSet::kRecordDidNotFit;
  unsigned char* record = output.base + output.position;
  uint64_t cursor = prefix;
  uint32_t flags = 0;
  for (const Entry& e : fixed_) {
    // The subtraction cannot wrap: the prefix was found to fit, and the cursor moves over a length
    // only after it was tested against the room.
    if (room - cursor < e.length) return flags | UpdatableFieldSet::kRecordDidNotFit;
    ValueFormatConverter* converter = converters != nullptr ? converters[e.index] : nullptr;
    // The place has offset 0 because the address handed in already includes the cursor.
    const uint32_t status = writeFixedValue(FixedValuePlace{0, e.length, e.blank, e.format},
                                            values[e.index], converter, record + cursor);
    if (statuses != nullptr) statuses[e.index] = status;
    if (status >= kFirstProblemStatus) flags |= UpdatableFieldSet::kConversionProblem;
    cursor += e.length;
  }
  // The base record goes between the fixed and the variable values. It gets no table entry, but it
  // moves the variable values' offsets up by its length.
  if (base != nullptr) {
    if (room - cursor < baseLength) return flags | UpdatableFieldSet::kRecordDidNotFit;
    if (baseLength != 0) std::memcpy(record + cursor, base, baseLength);
    cursor += baseLength;
  }
  const auto n = static_cast<uint32_t>(variable_.size());
  for (uint32_t j = 0; j < n; ++j) {
    const Entry& e = variable_[j];
    if (cursor > kLargestOffset) {
      // The offset cannot be told in 16 bits: this value and every later one are absent.
      for (uint32_t k = j; k < n; ++k) writeOffset(record, k, 0);
      flags |= UpdatableFieldSet::kLengthLimitPassed;
      break;
    }
    const NewFieldValue& v = values[e.index];
    ValueFormatConverter* converter = converters != nullptr ? converters[e.index] : nullptr;
    const uint64_t space = room - cursor;
    uint32_t status = 0;
    uint32_t written = 0;
    if (converter != nullptr) {
      uint32_t sourceLength = v.length;
      // The converter is offered the smaller of the remaining room and the value's largest length:
      // with 10 bytes left and a length of 20 it is told 10.
      uint32_t targetLength = space < e.length ? static_cast<uint32_t>(space) : e.length;
      status = static_cast<uint32_t>(
          converter->convert(v.bytes, sourceLength, record + cursor, targetLength));
      written = targetLength;
    } else {
      // Without a converter, a value longer than its format allows is cut to that length, and no
      // flag is set for it.
      written = v.length < e.length ? v.length : e.length;
      if (written > space) {
        // Uses the status that a converter's lack of room is recognised by, so the one test below
        // ends the build for both.
        status = kTargetTooShort;
      } else {
        copyShortBytes(record + cursor, v.bytes, written);
      }
    }
    if (statuses != nullptr) statuses[e.index] = status;
    if (status == kTargetTooShort) return flags | UpdatableFieldSet::kRecordDidNotFit;
    if (status >= kFirstProblemStatus) flags |= UpdatableFieldSet::kConversionProblem;
    // Stored once the value is in place. An empty value gets its offset too, which is never 0
    // behind the prefix, so it stays distinct from an absent one.
    writeOffset(record, j, static_cast<uint32_t>(cursor));
    cursor += written;
  }
  if (prefix != 0) {
    // The word does not count itself. A cursor of 65540 gives 65538, which is cut to 65533; the
    // output then moves on by 65535 bytes and the limit is flagged.
    uint64_t word = cursor - 2;
    if (word > kLargestLengthWord) {
      word = kLargestLengthWord;
      flags |= UpdatableFieldSet::kLengthLimitPassed;
    }
    writeLengthWord(record, static_cast<uint32_t>(word));
    output.position += word + 2;
  } else if (cursor > kLargestRecord) {
    // With no length word to hold the limit, the record is cut here to the same 65535 bytes, the
    // length getRecordLength reports for such a layout.
    flags |= UpdatableFieldSet::kLengthLimitPassed;
    output.position += kLargestRecord;
  } else {
    output.position += cursor;
  }
  return flags;
}

// Copies without testing the room or converting, so the output must have space for the layout's
// longest record and the values must already be in their target format. Every status is set to 0.
uint32_t SetOfValuesLayoutHelper::buildCopiedRecord(const NewFieldValue* values,
                                                   uint32_t* statuses,
                                                   RecordOutputArea& output) const {
  unsigned char* record = output.base + output.position;
  // The plan's bounds in locals: the record's bytes could alias the vectors for all the compiler
  // knows, and it would load them again after every value written.
  const CopyStep* const fixed = fixedCopies_.data();
  const CopyStep* const fixedEnd = fixed + fixedCopies_.size();
  // When the values lie in the caller's memory as they do in the record, one block copy replaces
  // the loop; otherwise each value is copied and filled on its own.
  if (!secondFollowsFirst(fixed, fixedEnd, values) ||
      !copyAdjacentValues(fixed, fixedEnd, values, record)) {
    for (const CopyStep* step = fixed; step != fixedEnd; ++step) {
      const NewFieldValue& v = values[step->index];
      const uint32_t length = step->length;
      unsigned char* at = record + step->offset;
      if (v.length >= length) {
        copyShortBytes(at, v.bytes, length);
      } else {
        copyShortBytes(at, v.bytes, v.length);
        // Starts at the value's own length, so exactly the rest of the place is written and the
        // following value keeps its offset.
        fillFixedValueBlanks(at, v.length, length, step->blank);
      }
    }
  }
  const CopyStep* const variable = variableCopies_.data();
  const auto n = static_cast<uint32_t>(variableCopies_.size());
  uint32_t cursor = variableStart_;
  for (uint32_t j = 0; j < n; ++j) {
    const CopyStep& step = variable[j];
    const NewFieldValue& v = values[step.index];
    // Cut to the format's length. This keeps the record within the longest length that layOut
    // worked out.
    const uint32_t written = v.length < step.length ? v.length : step.length;
    copyShortBytes(record + cursor, v.bytes, written);
    writeOffset(record, j, cursor);
    cursor += written;
  }
  // A prefix of 0 means no variable values, and then the first bytes of the record belong to a
  // fixed value.
  if (plainPrefix_ != 0) writeLengthWord(record, cursor - 2);
  if (statuses != nullptr) {
    for (const std::vector<CopyStep>* plan : {&fixedCopies_, &variableCopies_}) {
      // Written through the definition index, because the steps run in record order and the
      // caller's statuses do not.
      for (const CopyStep& step : *plan) statuses[step.index] = 0;
    }
  }
  output.position += cursor;
  return 0;
}

namespace {

// A fixed value shorter than its place, out of the copying loops: copied and filled.
[[gnu::cold, gnu::noinline]] void copyShortFixedValue(unsigned char* at, const NewFieldValue& v,
                                                      uint32_t length, uint8_t blank) {
  copyShortBytes(at, v.bytes, v.length);
  fillFixedValueBlanks(at, v.length, length, blank);
}

}  // namespace

// The numbers of values are template arguments, so the loops have constant bounds and can be
// unrolled. The builder returns the record's length but tests no room, sets no status and does not
// move the output position: that is left to its caller.
template <int kFixed, int kVariable, bool kShortValues>
uint32_t SetOfValuesLayoutHelper::buildSmallRecord(const SetOfValuesLayoutHelper& layout,
                                                   const NewFieldValue* values,
                                                   unsigned char* record) {
  // Each value is found by its byte offset, one addition.
  const auto valueOf = [values](const CopyStep& step) -> const NewFieldValue& {
    return *reinterpret_cast<const NewFieldValue*>(reinterpret_cast<const unsigned char*>(values) +
                                                   step.valueAt);
  };
  // A few fixed values are copied one by one: testing whether they lie one after another would
  // cost more than the copies it saves.
  const CopyStep* const fixed = layout.smallFixed_.data();
#pragma GCC unroll 4
  for (int k = 0; k < kFixed; ++k) {
    const CopyStep& step = fixed[k];
    const NewFieldValue& v = valueOf(step);
    unsigned char* at = record + step.offset;
    // A value longer than its place is cut to the place.
    if (v.length >= step.length) {
      // The moves were chosen when the layout was made.
      copyBytesOfKind<!kShortValues>(at, v.bytes, step.length, step.copyKind);
    } else if (kShortValues) {
      // A fixed value to fill: the record is built again by the builder that calls out for it,
      // so that this one calls nothing and keeps nothing across a call.
      return buildSmallRecord<kFixed, kVariable, false>(layout, values, record);
    } else {
      copyShortFixedValue(at, v, step.length, step.blank);
    }
  }
  // Without variable values this is already the end of the fixed part, and so the record's length.
  uint32_t cursor = layout.variableStart_;
  if (kVariable != 0) {
    const CopyStep* const variable = layout.smallVariable_.data();
    // Each offset-table entry (machine order) is stored as its value is copied, the length word
    // (most significant byte first) last: nothing kept in a register from value to value.
#pragma GCC unroll 4
    for (int j = 0; j < kVariable; ++j) {
      const CopyStep& step = variable[j];
      const NewFieldValue& v = valueOf(step);
      // The cursor moves by what is really written, so variable values follow each other without
      // gaps and the next entry marks this value's end.
      const uint32_t written = v.length < step.length ? v.length : step.length;
      copyBytesUpTo32<!kShortValues>(record + cursor, v.bytes, written);
      const auto offset = static_cast<uint16_t>(cursor);
      std::memcpy(record + 2 + 2 * j, &offset, 2);
      cursor += written;
    }
    // Swapped so that the most significant byte comes first. A record of 300 bytes stores 298,
    // which is 0x012A, as the bytes 01 2A.
    const uint16_t word = __builtin_bswap16(static_cast<uint16_t>(cursor - 2));
    std::memcpy(record, &word, 2);
  }
  return cursor;
}

SetOfValuesLayoutHelper::SmallBuilder SetOfValuesLayoutHelper::smallBuilderFor(
    size_t fixedCount, size_t variableCount, bool shortValues) {
  // The length word is made by swapping the bytes of a machine-order word.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define TALVANE_SMALL_BUILDERS(kShort)                                                       \
  {                                                                                          \
    {nullptr, &buildSmallRecord<0, 1, kShort>, &buildSmallRecord<0, 2, kShort>,              \
     &buildSmallRecord<0, 3, kShort>},                                                       \
        {&buildSmallRecord<1, 0, kShort>, &buildSmallRecord<1, 1, kShort>,                   \
         &buildSmallRecord<1, 2, kShort>, &buildSmallRecord<1, 3, kShort>},                  \
        {&buildSmallRecord<2, 0, kShort>, &buildSmallRecord<2, 1, kShort>,                   \
         &buildSmallRecord<2, 2, kShort>, &buildSmallRecord<2, 3, kShort>},                  \
        {&buildSmallRecord<3, 0, kShort>, &buildSmallRecord<3, 1, kShort>,                   \
         &buildSmallRecord<3, 2, kShort>, &buildSmallRecord<3, 3, kShort>},                  \
        {&buildSmallRecord<4, 0, kShort>, &buildSmallRecord<4, 1, kShort>,                   \
         &buildSmallRecord<4, 2, kShort>, &buildSmallRecord<4, 3, kShort>},                  \
  }
  // Indexed by the short-values flag, the number of fixed values (0 to 4) and the number of
  // variable ones (0 to 3). The entry for no values at all is null.
  static constexpr SmallBuilder kBuilders[2][5][4] = {TALVANE_SMALL_BUILDERS(false),
                                                      TALVANE_SMALL_BUILDERS(true)};
#undef TALVANE_SMALL_BUILDERS
  // These bounds match the table's dimensions and must change with them.
  if (fixedCount < 5 && variableCount < 4) {
    return kBuilders[shortValues ? 1 : 0][fixedCount][variableCount];
  }
#else
  (void)fixedCount;
  (void)variableCount;
  (void)shortValues;
#endif
  // More values than the table covers, or a machine that is not little-endian, have no small
  // builder.
  return nullptr;
}

bool getFixedValuePlaces(const SetOfValuesRecordDescriptor& descriptor,
                         std::vector<FixedValuePlace>& places) {
  places.clear();
  const auto* set = dynamic_cast<const SetOfValuesRecordDescriptorImp*>(&descriptor);
  if (set == nullptr) return false;
  const SetOfValuesLayoutHelper& layout = set->layout();
  // Just layouts whose fixed values start at byte 0, with no prefix and no cut at the largest
  // record, can be described by constant places.
  if (!layout.variableValues().empty() || layout.fixedPartOffset() != 0 ||
      layout.getFixedLength() > kLargestRecord) {
    return false;
  }
  const std::vector<SetOfValuesLayoutHelper::Entry>& fixed = layout.fixedValues();
  // Sized first and then filled by definition index, so the caller finds the place of its value i
  // at position i.
  places.assign(fixed.size(), FixedValuePlace{0, 0, 0, nullptr});
  uint32_t offset = 0;
  for (const SetOfValuesLayoutHelper::Entry& e : fixed) {
    if (e.index < 0 || static_cast<size_t>(e.index) >= places.size()) {
      // Emptied again, so an answer of false never comes with a partly filled list.
      places.clear();
      return false;
    }
    // The format is the layout's own and not a clone, so the places hold only until another value
    // is added or the descriptor is deleted.
    places[e.index] = FixedValuePlace{offset, e.length, e.blank, e.format};
    offset += e.length;
  }
  return true;
}

SetOfValuesRecordDescriptorImp::SetOfValuesRecordDescriptorImp(
    const SetOfValuesRecordDescriptorImp& other)
    : Cloneable(other),
      RecordDescriptor(other),
      SetOfValuesRecordDescriptor(other),
      SetOfValuesRecordDescriptorImpCommon(other),
      RecordDescriptorImp(other),
      layout_(other.layout_) {
  for (const ValueId* id : other.components_) components_.push_back(cloneValueId(*id));
}

SetOfValuesRecordDescriptorImp::~SetOfValuesRecordDescriptorImp() {
  for (ValueId* id : components_) delete id;
}

uint32_t SetOfValuesRecordDescriptorImp::getMaximumLength() const {
  return layout_.getMaximumLength();
}

uint32_t SetOfValuesRecordDescriptorImp::getMinimumLength() const {
  return layout_.getMinimumLength();
}

// The form of the record decides: with fixed values alone the length is known and the record is
// not read, otherwise it is the length word plus the word's own 2 bytes. In that case the record
// must hold at least those two bytes.
bool SetOfValuesRecordDescriptorImp::getRecordLength(const unsigned char* record,
                                                     uint32_t* length) const {
  *length = layout_.variableValues().empty() ? builtFixedLength(layout_)
                                             : readLengthWord(record) + 2;
  return true;
}

bool SetOfValuesRecordDescriptorImp::getHeaderLength(uint32_t* length) const {
  *length = 0;
  return true;
}

bool SetOfValuesRecordDescriptorImp::addPositionalField(const ValueId& id, uint32_t offset,
                                                        const ValueFormat* format) {
  // Goes into the descriptor's own map and not into the layout, so the form of built records does
  // not change.
  insertValue(id, newMissingPositionalFieldValue(format, offset));
  return true;
}

bool SetOfValuesRecordDescriptorImp::addBitField(const ValueId& id, uint32_t byteOffset,
                                                 int32_t bitOffset, uint32_t bitCount) {
  insertValue(id, newMissingBitFieldValue(byteOffset, bitOffset, bitCount));
  return true;
}

bool SetOfValuesRecordDescriptorImp::addSingleDelimitedField(
    const ValueId& id, uint32_t startField, uint32_t startCharacter, bool startSkip,
    uint32_t endField, uint32_t endCharacter, bool endSkip, const ValueFormat* format) {
  insertValue(id, newMissingDelimitedFieldValue(format, nullptr, startField, startCharacter,
                                                startSkip, endField, endCharacter, endSkip));
  return true;
}

bool SetOfValuesRecordDescriptorImp::addEnclosedDelimitedField(
    const ValueId& id, uint32_t startField, uint32_t startCharacter, bool startSkip,
    uint32_t endField, uint32_t endCharacter, bool endSkip, const ValueFormat* format) {
  // Enclosed fields are handled here exactly like single delimited ones.
  return addSingleDelimitedField(id, startField, startCharacter, startSkip, endField,
                                 endCharacter, endSkip, format);
}

bool SetOfValuesRecordDescriptorImp::collectValueIds(std::vector<const ValueId*>& ids) const {
  // The ids are those of the record value's components, in the order they were added, not all ids
  // of the set. The descriptor still owns them.
  ids.assign(components_.begin(), components_.end());
  return true;
}

const ValueId* SetOfValuesRecordDescriptorImp::findValueId(const ValueId& id) const {
  // Values of the set come before the map and the aliases, so an alias equal to one of their ids
  // is never followed.
  if (layout_.isValueOfSet(id)) return &id;
  return RecordDescriptorImp::findValueId(id);
}

ValueDescriptor* SetOfValuesRecordDescriptorImp::getFieldValue(const ValueId& id) {
  const ValueId& resolved = resolveValueId(id);
  // The descriptor's own map is asked before the layout, so a field added under the id of a set
  // value hides that value.
  ValueDescriptor* value = lookUp(resolved);
  if (value == nullptr) value = layout_.getFieldValue(resolved);
  const ValueId* recordId = getRecordValueId();
  // The record value is put together from its components when it is first asked for, unless a
  // value is already stored under its id.
  if (value == nullptr && recordId != nullptr && resolved.isEqual(*recordId)) {
    bool fixed = true;
    uint32_t length = 0;
    std::vector<const ValueDescriptor*> parts;
    for (const ValueId* component : components_) {
      const ValueDescriptor* part = layout_.getFieldValue(*component);
      // A component is a value of the set: anything else is a broken definition.
      if (part == nullptr) reportInternalError("common/FieldHandling SetOfValuesRecordDescriptorImp", 712);
      const ValueFormat* format = part->getValueFormat();
      // One component of variable length or without a format makes the whole record value
      // variable.
      fixed = fixed && format != nullptr && format->isFixedLength();
      length += valueFormatByteLength(format);
      parts.push_back(part);
    }
    // Fixed components of 4 and 6 bytes give a fixed text of 10 bytes. As soon as one varies, the
    // sum says nothing about the real length and 65535 is taken as the largest.
    std::unique_ptr<ValueFormat> format = characterFormat(fixed ? length : 65535, fixed);
    auto* composite = new CompositeFieldValue(format.get());
    for (const ValueDescriptor* part : parts) composite->addValue(*part);
    // Stored in the descriptor's map, so the next call finds it there and does not build it again.
    insertValue(resolved, composite);
    value = composite;
  }
  // The cast of a null pointer is null, so an unknown id passes through and null is returned.
  if (auto* bindable = dynamic_cast<Value*>(value)) bindable->bindToRecordDescriptor(this);
  return value;
}

bool SetOfValuesRecordDescriptorImp::valuesOverlap(const ValueId& first, const ValueId& second) {
  return layout_.mayOverlap(first, second);
}

ProcessedRecordInformation* SetOfValuesRecordDescriptorImp::newProcessedRecordInformation() const {
  return new PositionalUserProcessedRecordInformation();
}

RecordIterator* SetOfValuesRecordDescriptorImp::newRecordIterator() {
  // Uses the same test as getRecordLength, so walking over records and measuring one of them agree
  // on its form.
  if (!layout_.variableValues().empty()) return new IteratorRecordWithRDW();
  return new IteratorRecordWithFixedLength(static_cast<int32_t>(builtFixedLength(layout_)));
}

UpdatableFieldSet* SetOfValuesRecordDescriptorImp::newUpdatableFieldSet() {
  // The field set is given the address of this descriptor's layout, not a copy of it.
  return new SetOfValuesRecordUpdateFieldSet(&layout_);
}

// Turns an offset in the record into an offset in the record value by adding up the lengths of the
// components before it. With components of 4 bytes at 8 and 6 bytes at 20, offset 20 gives 4. Just
// the start of a component matches; an offset inside one answers false.
bool SetOfValuesRecordDescriptorImp::getFieldOffset(const unsigned char* record,
                                                    uint32_t recordLength, uint32_t offset,
                                                    uint32_t, uint32_t* fieldOffset) const {
  *fieldOffset = 0;
  // Offset 0 is answered with 0 without reading the record; any other offset needs components to
  // be searched.
  if (offset == 0 || components_.empty()) return offset == 0;
  std::unique_ptr<ProcessedRecordInformation> information(newProcessedRecordInformation());
  information->processRecord(record, recordLength);
  std::vector<unsigned char> work(512);
  uint32_t sum = 0;
  // The layout makes a value and stores it when it is first asked for, so this const method can
  // still change the descriptor's layout.
  auto& layout = const_cast<SetOfValuesLayoutHelper&>(layout_);
  for (const ValueId* component : components_) {
    const ValueDescriptor* part = layout.getFieldValue(*component);
    if (part == nullptr) return false;
    ValueSlice value{};
    ValueExtractionInformation extraction{};
    ValueSlice slice{work.data(), static_cast<uint32_t>(work.size())};
    int answer;
    while ((answer = part->extractValue(record, recordLength, information.get(), slice, value,
                                        extraction)) == ValueDescriptor::kWorkTooSmall) {
      // Grows to at least twice its size, or to the length left in the slice when that is more:
      // 512 becomes 1024, or 3000 if 3000 stands there. Each retry thus has more room than the
      // last.
      work.resize(2 * work.size() > slice.length ? 2 * work.size() : slice.length);
      // Taken anew after the resize, which may have moved the buffer.
      slice = ValueSlice{work.data(), static_cast<uint32_t>(work.size())};
    }
    if (answer == ValueDescriptor::kFound && value.data == record + offset) {
      *fieldOffset = sum;
      return true;
    }
    // A missing component adds nothing to the record value, so it does not shift the ones after
    // it.
    if (answer == ValueDescriptor::kFound) sum += value.length;
  }
  return false;
}

void SetOfValuesRecordDescriptorImp::addValue(const ValueId& id, const ValueFormat* format) {
  appendDefinition(id, format);
  // Laid out from the start, because one value can move others: the first variable value adds a
  // 4-byte prefix in front of every fixed value. Places taken earlier from the layout are then out
  // of date.
  layout_.layOut(definitionIds(), definitionFormats());
}

void SetOfValuesRecordDescriptorImp::addRecordValueComponent(const ValueId& id) {
  // The id is not checked here; one that is not a value of the set shows up as an internal error
  // when getFieldValue puts the record value together.
  components_.push_back(cloneValueId(id));
}

uint32_t SetOfValuesRecordDescriptorImp::buildRecord(const NewFieldValue* values,
                                                     ValueFormatConverter* const* converters,
                                                     uint32_t* statuses,
                                                     RecordOutputArea& output) {
  // This kind has no base record, so null and a length of 0 are passed for it.
  return layout_.buildRecord(nullptr, 0, values, converters, statuses, output);
}
