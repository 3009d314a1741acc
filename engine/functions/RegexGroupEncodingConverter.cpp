// Capture groups in a field's encoding; see RegexGroupEncodingConverter.h.
#include "engine/functions/RegexGroupEncodingConverter.h"

// PCRE2 requires the code unit width to be defined before its header is included; 8 selects the
// functions and types for byte strings such as UTF-8. The definition is withdrawn at the end of
// the file.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/execution/RunContext.h"

// The empty parentheses zero the slots: until setUp runs, each has a null buffer and a capacity of
// 0.
RegexGroupEncodingConverter::RegexGroupEncodingConverter()
    : converter_(unicode_converter_new()), slots_(new Slot[kGroupSlots]()) {}

RegexGroupEncodingConverter::RegexGroupEncodingConverter(const RegexGroupEncodingConverter& other)
    : converter_(unicode_converter_copy(other.converter_)), slots_(new Slot[kGroupSlots]()) {
  for (std::int32_t i = 0; i < kGroupSlots; ++i) {
    // The capacity is the one the other converter has grown to: a slot enlarged to 100 bytes
    // starts with 100 here. A slot of capacity 0, from a converter not yet set up, keeps a null
    // buffer.
    const std::int32_t capacity = other.slots_[i].capacity;
    slots_[i] = Slot{0, nullptr, 0, capacity};
    if (capacity > 0) slots_[i].buffer = static_cast<unsigned char*>(vhgtmef(capacity));
  }
}

// The text converter stays with the collector and the slot buffers with the general area: both
// go when the invocation ends, whichever order its collector and its memory are torn down in.
RegexGroupEncodingConverter::~RegexGroupEncodingConverter() { delete[] slots_; }

void RegexGroupEncodingConverter::setUp(const FieldEncodingDescriptor* source,
                                        const FieldEncodingDescriptor* target, int flag1,
                                        int flag2) {
  converter_->setUp(0, source, 0, target, 0, flag1 != 0, 0, flag2 != 0);
  for (std::int32_t i = 0; i < kGroupSlots; ++i) {
    slots_[i] = Slot{0, static_cast<unsigned char*>(vhgtmef(kFirstCapacity)), 0, kFirstCapacity};
  }
}

// Must run between two matches. Otherwise convertGroup takes a slot for done and returns the
// length of the earlier match's text. Buffers and capacities stay, so later matches reuse them.
void RegexGroupEncodingConverter::reset() {
  for (std::int32_t i = 0; i < kGroupSlots; ++i) {
    slots_[i].converted = 0;
    slots_[i].length = 0;
  }
}

std::int32_t RegexGroupEncodingConverter::convertGroup(const void* offsets, std::int32_t group,
                                                       const unsigned char* subject,
                                                       std::int32_t* status) {
  Slot& slot = slots_[group];
  if (slot.converted != 0) return slot.length;
  // Marked before the work is done, so a group that is empty or fails is not tried again until
  // reset. A repeated call then returns length 0 and leaves *status alone: the caller has to look
  // at the status after the first call.
  slot.converted = 1;
  slot.length = 0;
  const auto* vector = static_cast<const PCRE2_SIZE*>(offsets);
  // The offset vector holds a start and an end for each group: group 2 has its start at index 4
  // and its end at index 5. The end is the offset just past the group's last byte.
  const PCRE2_SIZE begin = vector[2 * group];
  const PCRE2_SIZE end = vector[2 * group + 1];
  // A group that took no part in the match, or matched nothing, is an empty text.
  if (begin == PCRE2_UNSET || end == PCRE2_UNSET || begin >= end) return 0;
  const char* converted = nullptr;
  std::int32_t length = 0;
  int code = 0;
  // The position passed counts from 1: a group at subject offset 0 is given as 1. A false result
  // is a failure unless the code is kValueRaised; with that code the text and length delivered are
  // used like those of a success.
  if (!converter_->convertField(nullptr, 0, static_cast<std::int32_t>(begin) + 1,
                                reinterpret_cast<const char*>(subject + begin),
                                static_cast<std::int32_t>(end - begin), &converted, &length,
                                &code) &&
      code != kValueRaised) {
    // Outside data that does not convert fails its record, never the process.
    *status = code != 0 ? code : kValueConversionFailed;
    return 0;
  }
  // The buffer grows to exactly the length needed and never shrinks: with 32 bytes, a text of 40
  // gets a new buffer of 40, and a later one of 35 fits in it. The old bytes need not be kept, as
  // the slot is about to be overwritten.
  if (slot.capacity < length) {
    if (slot.buffer != nullptr) vhfrmef(reinterpret_cast<void**>(&slot.buffer));
    slot.buffer = static_cast<unsigned char*>(vhgtmef(length));
    slot.capacity = length;
  }
  if (length > 0) std::memcpy(slot.buffer, converted, static_cast<size_t>(length));
  slot.length = length;
  return slot.length;
}

// The destination needs room for getGroupLength bytes. A group not converted since the last reset
// copies nothing and gives 0.
std::int32_t RegexGroupEncodingConverter::copyGroup(std::int32_t group,
                                                    unsigned char* destination) const {
  const Slot& slot = slots_[group];
  if (slot.length != 0) std::memcpy(destination, slot.buffer, static_cast<size_t>(slot.length));
  return slot.length;
}

// The bytes carry no terminating null, so they are to be read with getGroupLength. A pointer kept
// from here goes stale when a longer text makes convertGroup replace the buffer.
const unsigned char* RegexGroupEncodingConverter::getGroupData(std::int32_t group) const {
  return slots_[group].buffer;
}

RegexGroupEncodingConverter* newRegexGroupEncodingConverter() {
  auto* converter = new RegexGroupEncodingConverter();
  // From here on the collector holds the converter, so it is given up through
  // releaseRegexGroupEncodingConverter and not with a plain delete.
  runcontext_get_object_collector()->add(converter);
  return converter;
}

void releaseRegexGroupEncodingConverter(RegexGroupEncodingConverter* converter) {
  if (converter == nullptr) reportInternalError("RegexGroupEncodingConverter", 303);
  runcontext_get_object_collector()->destroy(converter);
}

RegexGroupEncodingConverter* copyRegexGroupEncodingConverter(
    const RegexGroupEncodingConverter* converter) {
  auto* copy = new RegexGroupEncodingConverter(*converter);
  // The copy is registered separately, so it and its model can be released in either order.
  runcontext_get_object_collector()->add(copy);
  return copy;
}

RegexGroupEncodingConverter* regexgroupconverter_new() { return newRegexGroupEncodingConverter(); }

void regexgroupconverter_release(RegexGroupEncodingConverter* converter) {
  releaseRegexGroupEncodingConverter(converter);
}

RegexGroupEncodingConverter* regexgroupconverter_copy(const RegexGroupEncodingConverter* converter) {
  return copyRegexGroupEncodingConverter(converter);
}

void regexgroupconverter_set_up(RegexGroupEncodingConverter* converter,
                                const FieldEncodingDescriptor* source,
                                const FieldEncodingDescriptor* target, int flag1, int flag2) {
  converter->setUp(source, target, flag1, flag2);
}

void regexgroupconverter_reset(RegexGroupEncodingConverter* converter) { converter->reset(); }

std::int32_t regexgroupconverter_convert_group(RegexGroupEncodingConverter* converter,
                                               const void* offsets, std::int32_t group,
                                               const unsigned char* subject,
                                               std::int32_t* status) {
  return converter->convertGroup(offsets, group, subject, status);
}

std::int32_t regexgroupconverter_copy_group(const RegexGroupEncodingConverter* converter,
                                            std::int32_t group, unsigned char* destination) {
  return converter->copyGroup(group, destination);
}

const unsigned char* regexgroupconverter_group_data(const RegexGroupEncodingConverter* converter,
                                                    std::int32_t group) {
  return converter->getGroupData(group);
}

#undef PCRE2_CODE_UNIT_WIDTH
