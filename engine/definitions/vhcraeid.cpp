// Values of arithmetic and concatenation nodes; see vhcraeid.h.
//
// The result buffer and the state record are written for every record, so each worker gets its
// own copies of them with its copy of the descriptor.
#include "engine/definitions/vhcraeid.h"

#include <cmath>
#include <cstring>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/definitions/vhcmbtyp.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/execution/vhclonemap.h"
#include "engine/conversions/vhrvfld.h"

namespace {

constexpr int32_t kDouble = 11;
constexpr int kResultSlot = 4;
constexpr int kStateSlot = 6;

constexpr int kBufferSlots[] = {kResultSlot, kStateSlot};

ProcessingDescriptor* cloneBinaryOperation(ProcessingDescriptor* descriptor) {
  return vh_clone_descriptor_with_buffers(descriptor, kBufferSlots, 2);
}

void deleteBinaryOperation(ProcessingDescriptor* descriptor) {
  vh_delete_descriptor_with_buffers(descriptor, kBufferSlots, 2);
}

void* zeroedBlock(int64_t size) {
  void* block = vhgtmef(size);
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

ProcessingDescriptor* asDouble(FieldProcessingInfo* value, uint32_t options) {
  return vh_get_conversion_descriptor(value->valueDescriptor, static_cast<int32_t>(value->dataType),
                                      value->valueDescriptor->formatSettings,
                                      static_cast<int32_t>(value->length), kDouble, nullptr, 8,
                                      -1, -1, options);
}

constexpr int kSuccess = 42;
constexpr int kFloatOutOfRange = 74;  // the result is not a finite double: the result unchanged

// The floating-point operations of arithmetic values: both operands and the result are doubles.
template <int Op>
int doubleOperation(const void* first, int32_t, const void* second, int32_t, void* result,
                    int32_t, int32_t) {
  double a;
  double b;
  std::memcpy(&a, first, sizeof a);
  std::memcpy(&b, second, sizeof b);
  double r = Op == 0 ? a + b : Op == 1 ? a - b : Op == 2 ? a * b : a / b;
  if (!std::isfinite(r)) return kFloatOutOfRange;
  std::memcpy(result, &r, sizeof r);
  return kSuccess;
}

constexpr ArithmeticRoutine kDoubleOperations[] = {doubleOperation<0>, doubleOperation<1>,
                                                   doubleOperation<2>, doubleOperation<3>};

// The buffer a concatenation of varying length starts with; a record whose two values need more
// has the routine replace it by a larger one, which the descriptor keeps for later records.
constexpr int32_t kFirstVaryingBuffer = 1024;

int32_t firstBufferLength(int32_t resultLength) {
  return resultLength < kFirstVaryingBuffer ? resultLength : kFirstVaryingBuffer;
}

// How wide one side of a concatenation is in this record: a side without a fixed length as
// long as its value, a fixed one its full length (a record that ends inside the field leaves
// the rest blank, as a reformat writes it).
int32_t sideWidth(const ProcessingDescriptor* node, int side, int32_t length) {
  const int32_t own = length > 0 ? length : 0;
  if ((node->slot[kArithSlotVaryingSides].word & (int64_t{1} << side)) != 0) return own;
  const ProcessingDescriptor* value =
      node->slot[side == 0 ? kArithSlotFirst : kArithSlotSecond].descriptor;
  return value->length > own ? value->length : own;
}

// One side's value at its width: cut to it, or followed by the side's pad byte up to it.
void placeSide(const ProcessingDescriptor* node, int side, unsigned char* out,
               const void* value, int32_t length, int32_t width) {
  const int32_t n = length <= 0 ? 0 : length < width ? length : width;
  if (n > 0) std::memcpy(out, value, static_cast<size_t>(n));
  if (width > n) {
    const ProcessingDescriptor* d =
        node->slot[side == 0 ? kArithSlotFirst : kArithSlotSecond].descriptor;
    std::memset(out + n, d->padByte, static_cast<size_t>(width - n));
  }
}

// Two texts one after the other at their widths in this record; the result's length is theirs.
int concatenateVarying(ProcessingDescriptor* node, const void* first, int32_t firstLength,
                       const void* second, int32_t secondLength, unsigned char** result,
                       int32_t* resultLength) {
  const int32_t a = sideWidth(node, 0, firstLength);
  const int32_t b = sideWidth(node, 1, secondLength);
  const int64_t needed = static_cast<int64_t>(a) + b;
  auto* out = static_cast<unsigned char*>(node->slot[kArithSlotGrownResult].pointer);
  int64_t room = node->slot[kArithSlotGrownLength].word;
  if (out == nullptr) {
    out = static_cast<unsigned char*>(node->slot[kResultSlot].pointer);
    room = firstBufferLength(static_cast<int32_t>(node->slot[kArithSlotResultLength].word));
  }
  if (needed > room) {
    // Twice the room at least, so that slowly longer values do not grow it record by record.
    const int64_t grown = needed > 2 * room ? needed : 2 * room;
    void* previous = node->slot[kArithSlotGrownResult].pointer;
    out = static_cast<unsigned char*>(vhgtmef(grown));
    if (previous != nullptr) vhfrmef(&previous);
    node->slot[kArithSlotGrownResult].pointer = out;
    node->slot[kArithSlotGrownLength].word = grown;
  }
  placeSide(node, 0, out, first, firstLength, a);
  placeSide(node, 1, out + a, second, secondLength, b);
  *result = out;
  *resultLength = static_cast<int32_t>(needed);
  return kSuccess;
}

// Two fixed-length texts one after the other in the node's result buffer, each at its declared
// length: a value shorter in this record (a record that ends inside the field) is followed by
// its pad bytes, so the second text starts where the first field ends.
int concatenateFixed(ProcessingDescriptor* node, const void* first, int32_t firstLength,
                     const void* second, int32_t secondLength, unsigned char** result,
                     int32_t* resultLength) {
  auto* out = static_cast<unsigned char*>(node->slot[kResultSlot].pointer);
  const auto length = static_cast<int32_t>(node->slot[kArithSlotResultLength].word);
  const int32_t width = sideWidth(node, 0, firstLength);
  const int32_t a = width < length ? width : length;
  placeSide(node, 0, out, first, firstLength, a);
  placeSide(node, 1, out + a, second, secondLength, length - a);
  *result = out;
  *resultLength = length;
  return kSuccess;
}

// A worker's copy of a concatenation of varying length starts from its own first buffer: the
// larger one the original grew stays with the original.
ProcessingDescriptor* cloneVaryingConcatenation(ProcessingDescriptor* descriptor) {
  ProcessingDescriptor* copy = cloneBinaryOperation(descriptor);
  if (copy != descriptor && copy->slot[kArithSlotGrownResult].pointer ==
                                descriptor->slot[kArithSlotGrownResult].pointer) {
    copy->slot[kArithSlotGrownResult].pointer = nullptr;
    copy->slot[kArithSlotGrownLength].word = 0;
  }
  return copy;
}

void deleteVaryingConcatenation(ProcessingDescriptor* descriptor) {
  if (descriptor != nullptr && vhclonedmemorymap_is_clone(descriptor)) {
    vhfrmef(&descriptor->slot[kArithSlotGrownResult].pointer);
  }
  deleteBinaryOperation(descriptor);
}

ProcessingDescriptor* newBinaryOperation(int32_t operationClass, int32_t op,
                                         ProcessingDescriptor* left, ProcessingDescriptor* right,
                                         int32_t resultLength, int32_t bufferLength) {
  ProcessingDescriptor* d = vh_new_processing_descriptor(kDescArithmetic);
  d->slot[0].descriptor = left;
  d->slot[1].word = operationClass;
  d->slot[2].descriptor = right;
  d->slot[3].word = op;
  d->slot[kResultSlot].pointer = zeroedBlock(bufferLength > 0 ? bufferLength : 1);
  d->slot[5].word = resultLength;
  d->slot[kStateSlot].pointer = zeroedBlock(16);
  d->length = resultLength;
  d->cloneProc = cloneBinaryOperation;
  d->deleteProc = deleteBinaryOperation;
  return d;
}

bool needsConversion(const FieldProcessingInfo* value) {
  return unicode_field_needs_conversion(static_cast<int32_t>(value->dataType), value->encoding) !=
         0;
}

// The encoding two texts are joined in when either needs conversion (vh_joined_text_encoding,
// which the task's checks describe the join by).
FieldEncodingDescriptor* joinedEncoding(const FieldProcessingInfo* left,
                                        const FieldProcessingInfo* right) {
  return static_cast<FieldEncodingDescriptor*>(
      vh_joined_text_encoding(left->encoding, right->encoding));
}

// One side of a concatenation in the joined encoding: its own descriptor when it is in that
// encoding already or has none (text as it stands), else a conversion into it, as long as the
// conversion may make it.
ProcessingDescriptor* sideIn(const FieldProcessingInfo* side,
                             const FieldEncodingDescriptor* joined) {
  if (vhdtclas(static_cast<int32_t>(side->dataType)) != kTypeClassCharacter)
    vhinterr("vhcraeid", 3);
  if (!needsConversion(side) ||
      unicode_fields_same_encoding(0, side->encoding, 0, joined) != 0)
    return side->valueDescriptor;
  return vh_get_conversion_descriptor(side->valueDescriptor, 0, side->encoding,
                                      static_cast<int32_t>(side->length), 0,
                                      const_cast<FieldEncodingDescriptor*>(joined),
                                      static_cast<int32_t>(side->length), -1, -1, 0);
}

// The concatenation of two character values: its length is the sum of theirs; it varies when
// either varies and may be short when either may be; the delimited fields it spans follow from
// which sides vary with an open length. When either side's text needs conversion (EBCDIC,
// Unicode, the locale's charset) both are taken into one encoding first (joinedEncoding) and
// joined there at their lengths in the record: the result, in that encoding, varies in length
// and may be short.
FieldProcessingInfo* concatenation(int32_t op, FieldProcessingInfo* left,
                                   FieldProcessingInfo* right) {
  if (op != 0) vhinterr("vhcraeid", 2);
  FieldEncodingDescriptor* joined = nullptr;
  ProcessingDescriptor* first = left->valueDescriptor;
  ProcessingDescriptor* second = right->valueDescriptor;
  if (needsConversion(left) || needsConversion(right)) {
    joined = joinedEncoding(left, right);
    first = sideIn(left, joined);
    second = sideIn(right, joined);
  }
  const auto length = static_cast<int32_t>(
      joined == nullptr ? left->length + right->length : first->length + second->length);
  // A value without a fixed length (a field that runs to the record's end) takes its length in
  // each record as a varying one does, rather than its longest length.
  const bool leftVaries = left->varyingLength != 0 || left->fixedLength == 0;
  const bool rightVaries = right->varyingLength != 0 || right->fixedLength == 0;
  const int32_t varying = leftVaries || rightVaries || joined != nullptr ? 1 : 0;
  // A side of a fixed length keeps it even when its value in a record is shorter (a delimited
  // field between two offsets of one field): only a side without one is taken at its length.
  // Text of an encoding that needs conversion has no pad byte, and converted its length is its
  // own: each side is taken at its length.
  // So is a side whose descriptor has more room than its length: text the engine converted into
  // the task's characters, room for the widest of them, cut or filled to the field's length.
  const bool leftAtLength =
      left->fixedLength == 0 || joined != nullptr || first->length > left->length;
  const bool rightAtLength =
      right->fixedLength == 0 || joined != nullptr || second->length > right->length;
  ProcessingDescriptor* d = newBinaryOperation(1, op, first, second, length,
                                               varying != 0 ? firstBufferLength(length) : length);
  d->slot[7].word = 1;  // the result is the descriptor's own buffer
  d->dataType = 0;
  // Text fitted to a longer field is filled with blanks, in the joined encoding's form.
  d->padByte = ' ';
  space_in_encoding(0, joined, d->padText.bytes, &d->padText.length);
  if (varying != 0) {
    d->routine = reinterpret_cast<void*>(concatenateVarying);
    d->slot[kArithSlotFlags].word = kArithTextJoin | kArithVaryingText;
    d->slot[kArithSlotVaryingSides].word = (leftAtLength ? 1 : 0) | (rightAtLength ? 2 : 0);
    d->cloneProc = cloneVaryingConcatenation;
    d->deleteProc = deleteVaryingConcatenation;
  } else {
    d->routine = reinterpret_cast<void*>(concatenateFixed);
    d->slot[kArithSlotFlags].word = kArithTextJoin;
    d->slot[kArithSlotVaryingSides].word = (leftAtLength ? 1 : 0) | (rightAtLength ? 2 : 0);
  }
  const int32_t mayBeShort =
      left->mayBeShort != 0 || right->mayBeShort != 0 || joined != nullptr ? 1 : 0;
  FieldProcessingInfo* info = vh_new_field_processing_info(
      0, static_cast<uint32_t>(length), varying, mayBeShort, nullptr, d, nullptr, joined,
      nullptr, nullptr);
  info->fixedLength =
      left->fixedLength != 0 && right->fixedLength != 0 && joined == nullptr ? 1 : 0;
  const bool leftOpen = left->varyingLength != 0 && left->fixedLength == 0;
  const bool rightOpen = right->varyingLength != 0 && right->fixedLength == 0;
  if (!leftOpen && !rightOpen) {
    info->fieldSpan = 1;
  } else if (!leftOpen) {
    info->fieldSpan = right->fieldSpan;
  } else if (rightOpen) {
    info->fieldSpan = left->fieldSpan == -1 || right->fieldSpan == -1
                          ? -1
                          : left->fieldSpan + right->fieldSpan - 1;
  } else {
    info->fieldSpan = left->fieldSpan;
  }
  return info;
}

}  // namespace

FieldProcessingInfo* vhcraeid(ProcessingContext*, int32_t op, FieldProcessingInfo* left,
                              FieldProcessingInfo* right, int32_t conversionOption) {
  switch (vhdtclas(static_cast<int32_t>(left->dataType))) {
    case kTypeClassNumeric: break;
    case kTypeClassCharacter: return concatenation(op, left, right);
    default: vhinterr("vhcraeid", 1);
  }
  if (op < 0 || op > 3) vhinterr("vhcraeid", 2);
  const auto options = static_cast<uint32_t>(conversionOption) | kConvertFixedLength;
  ProcessingDescriptor* d =
      newBinaryOperation(0, op, asDouble(left, options), asDouble(right, options), 8, 8);
  d->dataType = kDouble;
  d->routine = reinterpret_cast<void*>(kDoubleOperations[op]);
  d->slot[kArithSlotFlags].word = kArithTwoOperand;
  return vh_new_field_processing_info(kDouble, 8, 0, 0, nullptr, d, nullptr, nullptr, nullptr,
                                      nullptr);
}
