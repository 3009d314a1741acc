// The record buffer of the extraction; see ExtractRecordBuffer.h.
//
// Invariants: slotCount <= totalSlots; the slots of field f start at fieldFirstSlot[f];
// slotOffsets[slotCount] + freeSpace == 65535 while space is left.
#include "common/XML/ExtractRecordBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/ValueArchitecture.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"

namespace {

constexpr const char* kExtractRecordBufferModule = "XML/implementation/ExtractRecordBuffer";
// Being the largest value, it lets std::min record the first cut slot without a separate test for
// "none yet".
constexpr uint32_t kNoCut = std::numeric_limits<uint32_t>::max();
// The longest character the converters write; a converted value that reaches this close to the
// end of the store may have lost its rest.
constexpr uint32_t kLongestCharacter = 4;
// Converter statuses of a value cut to its place.
constexpr uint32_t kShortened = 257;
constexpr uint32_t kTooLong = 258;

}  // namespace

ExtractRecordBuffer::ExtractRecordBuffer(uint32_t fieldCount, uint32_t indicatorCount,
                                         const std::vector<bool>& hasIndicator,
                                         SetOfValuesRecordDescriptor* recordTarget,
                                         NewFieldValue* values, ValueFormatConverter** converters,
                                         ExtractOutputBuffer* spillBuffer)
    : totalSlots(fieldCount + indicatorCount),
      storage(new unsigned char[kStoreSize]),
      slotOffsets(new uint32_t[totalSlots + 1]()),
      slotLengths(new uint32_t[totalSlots == 0 ? 1 : totalSlots]()),
      recordTarget(recordTarget),
      values(values),
      converters(converters),
      scratch(new uint32_t[totalSlots == 0 ? 1 : totalSlots]()),
      spillData(spillBuffer->data),
      spillBuffer(spillBuffer),
      outText{storage, 0, static_cast<unsigned int>(kStoreSize), 2},
      hasIndicator(hasIndicator),
      indicators(new unsigned char[fieldCount == 0 ? 1 : fieldCount]()),
      fieldFirstSlot(new uint32_t[fieldCount == 0 ? 1 : fieldCount]()),
      fieldCount(fieldCount),
      firstCutSlot(kNoCut),
      fixedWidths(new uint32_t[fieldCount == 0 ? 1 : fieldCount]()),
      fixedUnits(new unsigned char[fieldCount == 0 ? 1 : fieldCount]()),
      firstShortSlot(kNoCut) {
  // A shorter vector from the caller is padded here, so that every later hasIndicator[f] with f
  // below fieldCount is in range. The parameter has the same name, hence this->.
  this->hasIndicator.resize(fieldCount, false);
  uint32_t slot = 0;
  // With three fields of which only the middle one has an indicator, the first slots are 0, 1 and
  // 3, and totalSlots is 4.
  for (uint32_t f = 0; f < fieldCount; ++f) {
    fieldFirstSlot[f] = slot;
    slot += this->hasIndicator[f] ? 2 : 1;
  }
  for (uint32_t s = 0; s < totalSlots; ++s) {
    values[s] = NewFieldValue{nullptr, 0, true};
    if (converters[s] != nullptr) anyConverter = true;
  }
  findFixedTexts(false);
}

// Widths that stay 0 switch the cutting off for their field; that is the outcome for all fields
// when the descriptor is of another class or its formats do not match the slots one to one. Slots
// with a converter are passed over, since their cuts are read from the converter statuses in
// markCutValues. A second call with varying set adds to the widths found by the first.
void ExtractRecordBuffer::findFixedTexts(bool varying) {
  const auto* definition = dynamic_cast<const SetOfValuesRecordDescriptorImpCommon*>(recordTarget);
  if (definition == nullptr) return;
  const std::vector<ValueFormat*>& formats = definition->definitionFormats();
  if (formats.size() != totalSlots) return;
  for (uint32_t f = 0; f < fieldCount; ++f) {
    // The value follows its indicator, so the format to look at is one slot further on for such a
    // field.
    const uint32_t s = fieldFirstSlot[f] + (hasIndicator[f] ? 1 : 0);
    const ValueFormat* format = formats[s];
    if (converters[s] != nullptr || format == nullptr || !format->hasArchitecture() ||
        !(format->isFixedLength() || (varying && format->isLengthDefined())) ||
        getValueType(*format) != kValueTypeCharacter) {
      continue;
    }
    fixedWidths[f] = format->getByteLength();
    switch (ValueFormat::getEncoding(*format)) {
      case kEncodingUtf8: fixedUnits[f] = 1; break;
      case kEncodingUtf16LE: fixedUnits[f] = 2; break;
      case kEncodingUtf16:
      case kEncodingUtf16BE: fixedUnits[f] = 3; break;
      default: fixedUnits[f] = 0;
    }
  }
}

// Looking at text[n] is within bounds because a text no longer than the place has already
// returned. For UTF-8 with width 4 and the five bytes 61 62 63 C3 A9, text[4] is a continuation
// byte, so n drops to 3, where C3 starts a character, and the whole two-byte character is left
// out.
uint32_t ExtractRecordBuffer::cutToPlace(const unsigned char* text, uint32_t length,
                                         uint32_t f) const {
  uint32_t n = fixedWidths[f];
  if (length <= n) return length;
  switch (fixedUnits[f]) {
    case 1:
      // Back to the start of the character the place would split.
      while (n > 0 && (text[n] & 0xC0U) == 0x80U) --n;
      break;
    case 2:
    case 3: {
      // An odd width is rounded down to whole 16-bit units, 5 becoming 4. The byte tested next is
      // the more significant one of the last unit kept, at n - 1 in little endian and n - 2 in big
      // endian.
      n &= ~1U;
      // A high surrogate whose low half does not fit goes too.
      if (n >= 2) {
        const unsigned char high = fixedUnits[f] == 2 ? text[n - 1] : text[n - 2];
        if ((high & 0xFCU) == 0xD8U) n -= 2;
      }
      break;
    }
    default: break;
  }
  return n;
}

// The wrapper must outlive this buffer, because the converter handle is closed through it at the
// end. The record descriptor is left alone, as it is not owned.
ExtractRecordBuffer::~ExtractRecordBuffer() {
  if (totalSlots == 0) reportInternalError(kExtractRecordBufferModule, 139);
  for (uint32_t s = 0; s < totalSlots; ++s) delete converters[s];
  delete[] converters;
  delete[] values;
  delete[] storage;
  delete[] slotOffsets;
  delete[] slotLengths;
  delete[] scratch;
  delete[] indicators;
  delete[] fieldFirstSlot;
  delete[] fixedWidths;
  delete[] fixedUnits;
  delete[] spillData;
  delete spillBuffer;
  if (wrapper != nullptr) wrapper->closeEncodingConverter(converterHandle);
}

void ExtractRecordBuffer::setConverter(XMLAPIWrapper* owner, void* handle) {
  wrapper = owner;
  converterHandle = handle;
}

// The bytes must already be in place and length must not exceed freeSpace, or the unsigned
// subtraction would wrap. A first value of 10 bytes sets slotOffsets[1] to 10 and freeSpace to
// 65525.
void ExtractRecordBuffer::appendSlot(const unsigned char* bytes, uint32_t length) {
  const uint32_t s = slotCount;
  const uint32_t offset = slotOffsets[s];
  slotLengths[s] = length;
  slotOffsets[s + 1] = offset + length;
  freeSpace -= length;
  values[s] = NewFieldValue{bytes, length, true};
  ++slotCount;
}

void ExtractRecordBuffer::appendIndicator(unsigned char present) {
  const uint32_t f = fieldIndex;
  indicators[f] = present;
  const uint32_t s = slotCount;
  const uint32_t offset = slotOffsets[s];
  slotLengths[s] = 1;
  values[s] = NewFieldValue{indicators + f, 1, true};
  // The indicator's byte lives in `indicators`; it takes a byte of the store only while one
  // is left, so the value offsets keep their meaning.
  if (freeSpace > 0) {
    slotOffsets[s + 1] = offset + 1;
    --freeSpace;
  } else {
    slotOffsets[s + 1] = offset;
  }
  ++slotCount;
}

void ExtractRecordBuffer::appendValue(const char* text, uint32_t length, bool convert) {
  if (fieldIndex >= fieldCount) reportInternalError(kExtractRecordBufferModule, 215);
  // The indicator goes first because it advances slotCount and may take a byte of the store; the
  // offset read next has to be the one of the value's slot.
  if (hasIndicator[fieldIndex]) appendIndicator(1);
  const uint32_t offset = slotOffsets[slotCount];
  unsigned char* at = storage + offset;
  uint32_t stored = 0;
  bool cut = false;
  if (converterHandle != nullptr && convert) {
    if (length > 0 && freeSpace >= 2) {
      inText = XMLTextBuffer{reinterpret_cast<unsigned char*>(const_cast<char*>(text)), length,
                             length, 2};
      outText = XMLTextBuffer{at, 0, freeSpace, 2};
      wrapper->convertText(converterHandle, &outText, &inText);
      stored = std::min<uint32_t>(outText.used, freeSpace);
      // The test errs on the side of reporting: with 10 bytes free, a converted value of 6 passes,
      // but one of 7 counts as cut even if it was complete.
      cut = stored + kLongestCharacter > freeSpace;
    } else {
      cut = length > 0;
    }
  } else {
    stored = std::min(length, freeSpace);
    if (stored > 0) std::memcpy(at, text, stored);
    cut = stored < length;
  }
  if (cut) firstCutSlot = std::min(firstCutSlot, slotCount);
  if (fixedWidths[fieldIndex] != 0 && stored > fixedWidths[fieldIndex]) {
    // Bytes beyond the shortened length remain in the store but belong to no slot, so the next
    // value overwrites them.
    stored = cutToPlace(at, stored, fieldIndex);
    firstShortSlot = std::min(firstShortSlot, slotCount);
  }
  appendSlot(at, stored);
  ++fieldIndex;
}

void ExtractRecordBuffer::appendNull() {
  if (fieldIndex >= fieldCount) reportInternalError(kExtractRecordBufferModule, 215);
  if (hasIndicator[fieldIndex]) appendIndicator(0);
  appendSlot(storage + slotOffsets[slotCount], 0);
  ++fieldIndex;
}

void ExtractRecordBuffer::appendAbsent(bool convert) {
  if (fieldIndex >= fieldCount) reportInternalError(kExtractRecordBufferModule, 215);
  if (hasIndicator[fieldIndex]) {
    appendNull();
  } else {
    appendValue("", 0, convert);
  }
}

// Slot offsets are valid only up to slotCount, which is why a field not yet reached is refused.
// Going back to field f restores the free space from its first slot's offset and drops a cut mark
// at or after that slot, as that value is gone; marks of earlier slots stay.
void ExtractRecordBuffer::resetToField(uint32_t f) {
  if (f >= fieldIndex) return;
  fieldIndex = f;
  slotCount = fieldFirstSlot[f];
  freeSpace = kStoreSize - slotOffsets[slotCount];
  if (firstCutSlot >= slotCount) firstCutSlot = kNoCut;
  if (firstShortSlot >= slotCount) firstShortSlot = kNoCut;
}

// The per-slot statuses are consulted only when the composition reported a conversion problem; a
// text cut in appendValue is known without them.
uint32_t ExtractRecordBuffer::markCutValues(uint32_t result) const {
  if (firstShortSlot != kNoCut) return result | kValueCut;
  if ((result & kConversionProblem) == 0) return result;
  for (uint32_t s = 0; s < totalSlots; ++s) {
    if (scratch[s] == kShortened || scratch[s] == kTooLong) return result | kValueCut;
  }
  return result;
}

// When the record does not fit behind others in the caller's buffer, out->used stays unchanged and
// kNotDelivered is returned, so the caller can empty the buffer and call again. Only a failure
// with an empty buffer leads to the spill. The slots are not cleared here; resetToField(0) does
// that.
uint32_t ExtractRecordBuffer::emitRecord(ExtractOutputBuffer* out) {
  if (!spilling) {
    if (slotCount == 0) return 0;
    RecordOutputArea area{out->data, out->capacity, out->used};
    // Without converters the values are copied as they come, which the descriptor does
    // without a check per value when the room takes its longest record.
    uint32_t result = markCutValues(
        recordTarget->buildRecord(values, anyConverter ? converters : nullptr, scratch, area));
    if (firstCutSlot != kNoCut) result |= kTruncated;
    if ((result & kNotDelivered) == 0) {
      out->used = area.position;
      return result;
    }
    if (out->used != 0) return result;
    // Not even the empty caller buffer takes the record: it goes out in pieces.
    RecordOutputArea spill{spillBuffer->data, spillBuffer->capacity, 0};
    // The record is composed afresh and whole, and its bits are kept in spillResult until the last
    // piece has gone out.
    spillResult = markCutValues(
        recordTarget->buildRecord(values, anyConverter ? converters : nullptr, scratch, spill));
    if (firstCutSlot != kNoCut) spillResult |= kTruncated;
    if ((spillResult & kNotDelivered) != 0) reportInternalError(kExtractRecordBufferModule, 331);
    spillBuffer->used = spill.position;
    spillReadPosition = 0;
    spilling = true;
  }
  return deliverSpill(out);
}

// A record of 60000 bytes and an empty buffer of 25000 at each call give pieces of 25000, 25000
// and 10000. The first two calls return kNotDelivered alone; the third returns the bits of the
// composition and ends the spilling.
uint32_t ExtractRecordBuffer::deliverSpill(ExtractOutputBuffer* out) {
  const uint64_t left = spillBuffer->used - spillReadPosition;
  const uint64_t room = out->capacity - out->used;
  const uint64_t n = std::min(left, room);
  std::memcpy(out->data + out->used, spillData + spillReadPosition, n);
  out->used += n;
  spillReadPosition += n;
  if (spillReadPosition < spillBuffer->used) return kNotDelivered;
  spillBuffer->used = 0;
  spilling = false;
  return spillResult;
}
