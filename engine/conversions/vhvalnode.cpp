// Builders of conversion-chain value nodes; see vhvalnode.h.
#include "engine/conversions/vhvalnode.h"

#include <cstring>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateTimeEdit.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/conversions/vhnumchr.h"
#include "engine/conversions/vhedate.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/execution/RunContext.h"
#include "engine/language/vhdte.h"

namespace {

// Builds the nodes of a conversion chain. Each builder creates a descriptor, stores the source
// descriptor as its child, allocates the buffers the step will need and records the type and
// length details it knows. Nodes with buffers of their own are made by newNode, which also
// installs clone and delete callbacks that know those buffers' slots. The buffers come zeroed from
// zeroedBlock, which asks for at least one byte, so a length of 0 still yields a valid block. The
// source must not be null, as the builders store it and read its members.
void* zeroedBlock(int32_t size) {
  const int32_t n = size > 0 ? size : 1;
  void* block = vhgtmef(n);
  std::memset(block, 0, static_cast<size_t>(n));
  return block;
}

// Clone and delete callbacks per kind: the buffers of each kind (0-based slots).
constexpr int kFitBuffers[] = {kBufSlotBuffer};
// A builder that gains a buffer must add its slot here and raise the count it passes to newNode,
// because the count is a separate template argument and does not follow the array. A listed slot
// may stay unfilled: the source buffer exists only when the source is padded.
constexpr int kConversionBuffers[] = {kConvSlotTarget, kConvSlotSourceBuffer};
constexpr int kScaledBuffers[] = {kTwoStepSlotText, kTwoStepSlotTarget, kTwoStepSlotPadBuffer};
constexpr int kCanonicalBuffers[] = {kTextRoutineSlotBuffer};
constexpr int kFormatBuffers[] = {kEditSlotBuffer};
constexpr int kTextBuffers[] = {kTextSlotWork, kTextSlotResult, kTextSlotPadBuffer};
// The slot of the date edit is not listed, because copies of the node share that block.
constexpr int kDateBuffers[] = {kDateSlotBuffer};

// A clone callback receives only the descriptor, so the slot list is bound at compile time, giving
// one function per kind of node.
template <const int* Slots, int Count>
ProcessingDescriptor* cloneWith(ProcessingDescriptor* d) {
  return vh_clone_descriptor_with_buffers(d, Slots, Count);
}
template <const int* Slots, int Count>
void deleteWith(ProcessingDescriptor* d) {
  vh_delete_descriptor_with_buffers(d, Slots, Count);
}

// Makes a descriptor whose callbacks match its buffers. A caller's clone procedure replaces only
// the cloning; deletion still goes by the slot list, so such a procedure must leave buffers in
// those slots that can be deleted that way.
template <const int* Slots, int Count>
ProcessingDescriptor* newNode(int32_t kind, DescriptorCloneProc clone) {
  ProcessingDescriptor* d = vh_new_processing_descriptor(kind);
  d->cloneProc = clone != nullptr ? clone : cloneWith<Slots, Count>;
  d->deleteProc = deleteWith<Slots, Count>;
  return d;
}

// What a canonical-text node hands its routine.
struct CanonicalData {
  // Selects the routine in canonicalText: 0 character, 2 separate sign, 16 edited numeric, 22
  // scientific. Another code is accepted when the node is built and reported only when a value is
  // processed.
  int32_t code;
  // Read for code 0 only.
  const void* attributes;
};

// The text routine of canonical-text nodes: the canonical text of the value by its code.
int canonicalText(const unsigned char* value, int32_t length, void* data, ValueResultFormat*,
                  unsigned char* buffer, int32_t bufferLength, const unsigned char** out,
                  int32_t* outLength) {
  const auto* how = static_cast<const CanonicalData*>(data);
  const auto* text = reinterpret_cast<const char*>(value);
  // The routines may write length + 2 bytes into the work buffer.
  if (length + 2 > bufferLength) length = bufferLength - 2 > 0 ? bufferLength - 2 : 0;
  // From here length + 2 fits the buffer whenever the buffer has at least two bytes; a longer
  // value has been shortened to bufferLength - 2.
  auto* work = reinterpret_cast<char*>(buffer);
  const char* result = nullptr;
  int32_t resultLength = 0;
  int code;
  switch (how->code) {
    case 0:
      code = vh_canonical_character(text, length, how->attributes, work, &result, &resultLength);
      break;
    case 2:
      code = vh_canonical_separate_sign(text, length, work, &result, &resultLength);
      break;
    case 16:
      code = vh_canonical_edited_numeric(text, length, work, &result, &resultLength);
      break;
    case 22:
      code = vh_canonical_scientific(text, length, work, &result, &resultLength);
      break;
    default:
      reportInternalError(__FILE__, __LINE__);
  }
  *out = reinterpret_cast<const unsigned char*>(result);
  *outLength = resultLength;
  // The routine's own return code is passed on, and the outputs are set whatever it is.
  return code;
}

}  // namespace

ProcessingDescriptor* vh_new_fit_node(ProcessingDescriptor* source, int32_t length,
                                      uint8_t padByte, DescriptorCloneProc clone) {
  ProcessingDescriptor* d = newNode<kFitBuffers, 1>(kDescFitted, clone);
  d->slot[2].descriptor = source;
  // The buffer has the fitted length, not the source's length, since this node produces a text of
  // its own.
  d->slot[kBufSlotBuffer].pointer = zeroedBlock(length);
  d->slot[kBufSlotSize].word = length;
  d->slot[kFitSlotPattern].pointer = source->slot[kFitSlotPattern].pointer;
  // A pattern is inherited only from another fitted node. The same slot number has a different use
  // in other kinds, so the pointer copied above is cleared again for them and the length is set to
  // 0.
  d->slot[kFitSlotPatternLength].word =
      source->kind == kDescFitted ? source->slot[kFitSlotPatternLength].word : 0;
  if (source->kind != kDescFitted) d->slot[kFitSlotPattern].pointer = nullptr;
  // The pad byte is the caller's choice, while the pad text comes from the source.
  d->padByte = padByte;
  d->padText = source->padText;
  d->dataType = source->dataType;
  d->formatSettings = source->formatSettings;
  d->length = length;
  return d;
}

ProcessingDescriptor* vh_new_cut_node(ProcessingDescriptor* source, int32_t length,
                                      DescriptorCloneProc clone) {
  // A cut node owns no buffer, so it bypasses newNode and keeps the callbacks the descriptor was
  // created with, unless the caller supplies a clone procedure.
  ProcessingDescriptor* d = vh_new_processing_descriptor(kDescCut);
  if (clone != nullptr) d->cloneProc = clone;
  d->slot[1].descriptor = source;
  d->slot[0].word = length;
  // Everything but the length is taken over from the source, because cutting changes neither type
  // nor padding.
  d->padByte = source->padByte;
  d->padText = source->padText;
  d->dataType = source->dataType;
  d->formatSettings = source->formatSettings;
  d->length = length;
  return d;
}

ProcessingDescriptor* vh_new_conversion_node(int32_t sourceLength, int padSource,
                                             int32_t targetLength, int bitTarget,
                                             ProcessingDescriptor* source, int32_t sourceCode,
                                             uint8_t padByte, const PadText* blank,
                                             DescriptorCloneProc clone) {
  ProcessingDescriptor* d = newNode<kConversionBuffers, 2>(kDescConverted, clone);
  d->slot[kConvSlotSourceType].word = sourceCode;
  d->slot[kConvSlotChild].descriptor = source;
  d->slot[kConvSlotSourceLength].word = sourceLength;
  // The settings describe the source side of the conversion; they are not assigned as the format
  // of this node's result.
  d->slot[kConvSlotSourceFormat].pointer = source->formatSettings;
  d->slot[kConvSlotDigits].word = -1;
  d->slot[kConvSlotDecimals].word = -1;
  d->slot[kConvSlotOptions].word = padSource != 0 ? kConvertPadSource : 0;
  // For a bit target the length counts bits and is rounded up to whole bytes: 12 bits need (12 +
  // 7) / 8 = 2 bytes. The node's length below stays in bits.
  d->slot[kConvSlotTarget].pointer = zeroedBlock(bitTarget != 0 ? (targetLength + 7) / 8
                                                                 : targetLength);
  // Allocated together with the pad option, so that a short source value can be brought to
  // sourceLength before it is converted.
  if (padSource != 0) d->slot[kConvSlotSourceBuffer].pointer = zeroedBlock(sourceLength);
  d->padByte = padByte;
  // Without a blank the pad text stays as the new descriptor has it; it is not taken from the
  // source.
  if (blank != nullptr) d->padText = *blank;
  d->length = targetLength;
  return d;
}

ProcessingDescriptor* vh_new_scaled_numeric_node(int32_t sourceCode, int32_t sourceLength,
                                                 int padSource, ProcessingDescriptor* source,
                                                 int32_t scaleDifference, int32_t targetCode,
                                                 int32_t targetLength, int32_t* outLength,
                                                 DescriptorCloneProc clone) {
  // The conversion goes through type 16 in two steps. The natural length is that of the text the
  // first step produces, and the aligned length is that of the text after the scale difference is
  // applied.
  const int32_t natural = vhenlen(sourceCode, sourceLength);
  const int32_t aligned = vhscllen(sourceCode, sourceLength, scaleDifference, 16);
  ProcessingDescriptor* d = newNode<kScaledBuffers, 3>(kDescTwoStep, clone);
  d->slot[kTwoStepSlotFirst].pointer =
      reinterpret_cast<void*>(vhcvfix(sourceCode, sourceLength, 16, natural));
  // A pair of types without a conversion routine is caught while the chain is built, before any
  // value is processed.
  if (d->slot[kTwoStepSlotFirst].pointer == nullptr) reportInternalError(__FILE__, __LINE__);
  d->slot[kTwoStepSlotText].pointer = zeroedBlock(aligned);
  d->slot[kTwoStepSlotTextLength].word = aligned;
  d->slot[kTwoStepSlotScale].word = 0;
  d->slot[kTwoStepSlotSourceScale].word = scaleDifference;
  d->slot[kTwoStepSlotPadSource].word = padSource != 0 ? 1 : 0;
  d->slot[kTwoStepSlotSourceLength].word = sourceLength;
  if (padSource != 0) d->slot[kTwoStepSlotPadBuffer].pointer = zeroedBlock(sourceLength);
  d->slot[kTwoStepSlotChild].descriptor = source;
  d->slot[kTwoStepSlotNaturalLength].word = natural;
  int32_t length = aligned;
  // A target of type 16 is finished after the first step: the second routine and the target buffer
  // stay unset and targetLength is ignored. With an aligned length of 12 and a targetLength of 8,
  // the node reports 12.
  if (targetCode != 16) {
    // A positive length from the caller wins; otherwise it is derived from the aligned text. The
    // routine is looked up with this same length, so the two must stay in step.
    length = targetLength > 0 ? targetLength : vhscllen(16, aligned, 0, targetCode);
    d->slot[kTwoStepSlotSecond].pointer =
        reinterpret_cast<void*>(vhcvfix(16, aligned, targetCode, length));
    if (d->slot[kTwoStepSlotSecond].pointer == nullptr) reportInternalError(__FILE__, __LINE__);
    d->slot[kTwoStepSlotTarget].pointer = zeroedBlock(length);
  }
  d->padByte = source->padByte;
  d->padText = source->padText;
  d->dataType = targetCode;
  d->length = length;
  *outLength = length;
  return d;
}

ProcessingDescriptor* vh_new_canonical_node(ProcessingDescriptor* source, int32_t code,
                                            const void* attributes, int32_t length,
                                            DescriptorCloneProc clone) {
  ProcessingDescriptor* d = newNode<kCanonicalBuffers, 1>(kDescTextRoutine, clone);
  // This block is not among the buffer slots given to the clone and delete helpers; only the work
  // buffer is.
  auto* data = static_cast<CanonicalData*>(vhgtmef(sizeof(CanonicalData)));
  *data = CanonicalData{code, attributes};
  // The plus sign turns the function name into a plain function pointer before the cast.
  d->routine = reinterpret_cast<void*>(+canonicalText);
  d->slot[kTextRoutineSlotData].pointer = data;
  d->slot[kTextRoutineSlotChild].descriptor = source;
  // Two bytes more than the longest value, matching the reserve canonicalText keeps. For a length
  // of 10 the buffer has 12 bytes, and a value of 10 bytes passes without being shortened.
  d->slot[kTextRoutineSlotLength].word = length + 2;
  d->slot[kTextRoutineSlotBuffer].pointer = zeroedBlock(length + 2);
  d->padByte = source->padByte;
  d->padText = source->padText;
  // The code serves both as the choice of routine and as the data type of the result.
  d->dataType = code;
  d->formatSettings = const_cast<void*>(attributes);
  // The length of a canonical text varies by value, so it is reported per value through outLength
  // instead.
  d->length = 0;
  return d;
}

ProcessingDescriptor* vh_new_format_node(ProcessingDescriptor* source, int32_t integerDigits,
                                         int32_t fractionDigits, int32_t, int32_t targetLength,
                                         DescriptorCloneProc clone) {
  ProcessingDescriptor* d = newNode<kFormatBuffers, 1>(kDescEditedFromText, clone);
  d->slot[kEditSlotChild].descriptor = source;
  d->slot[kEditSlotIntegerDigits].word = integerDigits;
  d->slot[kEditSlotFractionDigits].word = fractionDigits;
  d->slot[kEditSlotGrouping].word = 1;
  d->slot[kEditSlotBuffer].pointer = zeroedBlock(targetLength);
  d->padByte = source->padByte;
  d->padText = source->padText;
  // The result is always an edited numeric, whatever type the source has.
  d->dataType = 16;
  d->length = targetLength;
  return d;
}

ProcessingDescriptor* vh_new_numeric_text_node(ProcessingDescriptor* source, uint8_t padByte,
                                               void* numericTextRoutine, int32_t sourceLength,
                                               int padSource, int32_t workLength,
                                               int32_t resultLength, DescriptorCloneProc clone) {
  ProcessingDescriptor* d = newNode<kTextBuffers, 3>(kDescNumericText, clone);
  // The larger of the two lengths, so that a source value also fits when the caller asks for less.
  // With workLength 8 and sourceLength 12 the work length is 12.
  const int32_t work = workLength > sourceLength ? workLength : sourceLength;
  d->routine = numericTextRoutine;
  d->slot[kTextSlotChild].descriptor = source;
  // One byte more is allocated than the length recorded in the next slot, so code using that slot
  // does not count the spare byte.
  d->slot[kTextSlotWork].pointer = zeroedBlock(work + 1);
  d->slot[kTextSlotWorkLength].word = work;
  d->slot[kTextSlotScale].word = 0;
  d->slot[kTextSlotResultLength].word = resultLength;
  // A resultLength of 0 leaves the result slot without a buffer, and the node's length is then 0
  // too.
  if (resultLength > 0) d->slot[kTextSlotResult].pointer = zeroedBlock(resultLength);
  d->slot[kTextSlotPadSource].word = padSource != 0 ? 1 : 0;
  // Sized like the work buffer rather than by sourceLength, so it is never the smaller of the two.
  if (padSource != 0) d->slot[kTextSlotPadBuffer].pointer = zeroedBlock(work);
  d->padByte = padByte;
  d->padText = source->padText;
  d->dataType = 16;
  d->length = resultLength;
  return d;
}

ProcessingDescriptor* vh_new_date_reformat_node(ProcessingDescriptor* source,
                                                const void* sourceMask, const void* targetMask,
                                                int32_t targetLength, int32_t maximumLength) {
  const auto* from = static_cast<const DateMaskRecord*>(sourceMask);
  const auto* to = static_cast<const DateMaskRecord*>(targetMask);
  // Both masks must exist and be parsed into elements, since the edit and the length computation
  // below read them without further checks.
  if (source == nullptr || from == nullptr || to == nullptr || from->elements == nullptr ||
      to->elements == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  DefaultGarbageCollectedMemoryAllocator* allocator = runcontext_get_memory_allocator();
  if (allocator == nullptr) reportInternalError(__FILE__, __LINE__);
  // The edit is read, never written, per record: a worker's copy shares it.
  auto* edit = static_cast<DateTimeEdit*>(vhgtmef(sizeof(DateTimeEdit)));
  // The edit is prepared once, when the node is built. The locale conventions and the century
  // window are fetched at this point, so both must be in place before the chain is built.
  setUpDateTimeEdit(allocator, edit, from->elements, to->elements, false,
                    true, targetLength, vhlocale_conventions(), vhdtops_get_century_window(),
                    nullptr, false);
  // Room for the longest text the target mask writes, names of the locale included.
  int32_t longest = 0;
  int32_t shortest = 0;
  computeDateMaskLengths(to->elements, vhlocale_conventions(), &longest, &shortest);
  // The buffer takes the largest of three lengths: a target of 10, a maximum of 20 and a longest
  // mask text of 28 give 28 bytes.
  int32_t size = targetLength > maximumLength ? targetLength : maximumLength;
  if (longest > size) size = longest;
  ProcessingDescriptor* d = newNode<kDateBuffers, 1>(kDescDateReformat, nullptr);
  d->slot[kDateSlotChild].descriptor = source;
  d->slot[kDateSlotEdit].pointer = edit;
  d->slot[kDateSlotBuffer].pointer = zeroedBlock(size);
  // Repeats the minimum of one byte that zeroedBlock applies, so the recorded length agrees with
  // the block.
  d->slot[kDateSlotBufferLength].word = size > 0 ? size : 1;
  d->padByte = ' ';
  d->padText = source->padText;
  d->dataType = 15;
  // The node announces the target length, although its buffer may be longer.
  d->length = targetLength;
  return d;
}
