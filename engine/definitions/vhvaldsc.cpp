// Value descriptor constructors; see vhvaldsc.h.
#include "engine/definitions/vhvaldsc.h"

#include <cstring>

#include "common/ValueHandling/vhregex.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/vhnewdesc.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/NullIndication.h"
#include "engine/execution/vhclonemap.h"
#include "engine/definitions/vhctxfld.h"

namespace {

// Builds processing descriptors, the nodes through which a value is fetched from its input, and
// installs the callbacks that copy and delete them. A constructor fills the numbered slots of its
// kind, and slots that hold buffers are listed again in the kind's table, from which the shared
// callbacks work; the two have to agree. Kinds 8, 14 and 23 own something the shared callbacks do
// not cover and bring their own pair. Copying goes through a map from master to copy, so a
// descriptor reached by two paths is copied once, and the delete callbacks written here leave
// alone what the map does not know as a copy.
void* buffer(int32_t length) {
  // No length means no block, so a buffer slot can hold null.
  if (length <= 0) return nullptr;
  void* block = vhgtmef(length);
  std::memset(block, 0, static_cast<size_t>(length));
  return block;
}

// The buffer slots of each kind, for the clone and delete callbacks.
constexpr int kKind1Buffers[] = {2, 3};
// The numbers are positions in slot as the constructor of the same kind fills them. Moving a
// buffer to another slot there means changing the table here.
constexpr int kKind3Buffers[] = {2, 3};
constexpr int kKind5Buffers[] = {0};
constexpr int kKind9Buffers[] = {0};
constexpr int kKind11Buffers[] = {4, 5};
// Slots 5 and 7 are filled on a condition, so the shared callbacks can meet null entries for this
// kind.
constexpr int kKind12Buffers[] = {1, 5, 7};
constexpr int kKind13Buffers[] = {3};
constexpr int kKind16Buffers[] = {3};
constexpr int kKind20Buffers[] = {2, 5, 8};
constexpr int kKind22Buffers[] = {kOccurrencesSlotWork, kOccurrencesSlotCopy};
constexpr int kKind23Buffers[] = {kRegexSlotWork, kRegexSlotExtraction};

// Kind 8: slots of the buffer, its size and the attached value.
constexpr int kObjectSlotBuffer = 0;
// The size word belongs to the buffer in slot 0: the copy's buffer is made from it, so code that
// replaces the buffer has to update it.
constexpr int kObjectSlotSize = 1;
constexpr int kObjectSlotValue = 2;
constexpr int kObjectSlotObject = 3;

// Kind 14: the buffer and the input (the buffer and length sit where a flagged constant keeps
// its bytes and length, so the value evaluation reads the buffer).
constexpr int kHeldSlotBuffer = 0;
constexpr int kHeldSlotInput = 1;

// Slots and Count are template arguments because cloneProc takes nothing but the descriptor; each
// pair gives a plain function that knows its table. The pointer does not carry the table's size,
// so Count has to match it.
template <const int* Slots, int Count>
ProcessingDescriptor* cloneWithBuffers(ProcessingDescriptor* descriptor) {
  return vh_clone_descriptor_with_buffers(descriptor, Slots, Count);
}

template <const int* Slots, int Count>
void deleteWithBuffers(ProcessingDescriptor* descriptor) {
  vh_delete_descriptor_with_buffers(descriptor, Slots, Count);
}

// The child descriptor's copy in the current clone set: the one made already, else a new one.
ProcessingDescriptor* cloneChild(ProcessingDescriptor* child) {
  // A missing input is allowed and gives a missing copy.
  if (child == nullptr) return nullptr;
  // Looking in the map first keeps a shared child shared: two parents in one clone set get the
  // same copy.
  auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(child));
  return done != nullptr ? done : child->cloneProc(child);
}

// Deletes a child through its own callback, provided the map knows it as a copy. A child that
// belongs to the master is passed over, as is a missing one.
void deleteChild(ProcessingDescriptor* child) {
  if (child != nullptr && vhclonedmemorymap_is_clone(child)) child->deleteProc(child);
}

// Kind 8: the attached value goes with the generic clone (slot 2 is the kind's child slot); the
// scratch buffer is made anew at the master's current size.
ProcessingDescriptor* cloneObjectValue(ProcessingDescriptor* descriptor) {
  // A second request within the same clone set gets the first copy, and no second buffer is made.
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor))) {
    return done;
  }
  ProcessingDescriptor* copy = vh_clone_processing_descriptor(descriptor);
  const auto size = static_cast<int32_t>(descriptor->slot[kObjectSlotSize].word);
  // The slot must not keep the master's buffer, since deleteObjectValue frees whatever stands
  // there. The new block is zeroed; the master's bytes are not carried over.
  copy->slot[kObjectSlotBuffer].pointer = buffer(size);
  return copy;
}

// The copy's buffer is its own (the evaluation may have grown it), so it is freed directly.
void deleteObjectValue(ProcessingDescriptor* descriptor) {
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  // The buffer goes first, while the descriptor that holds its address still exists.
  if (descriptor->slot[kObjectSlotBuffer].pointer != nullptr)
    vhfrmef(&descriptor->slot[kObjectSlotBuffer].pointer);
  vh_delete_processing_descriptor(descriptor);
}

// Kind 14 keeps its input in a slot the generic walk does not follow: input and buffer here.
ProcessingDescriptor* cloneHeldValue(ProcessingDescriptor* descriptor) {
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor))) {
    return done;
  }
  auto* copy = static_cast<ProcessingDescriptor*>(vhclonememoryfragment(descriptor));
  // The fragment copy still holds the master's pointers, so input and buffer are both replaced by
  // copies before the descriptor is handed out.
  copy->slot[kHeldSlotInput].descriptor = cloneChild(descriptor->slot[kHeldSlotInput].descriptor);
  copy->slot[kHeldSlotBuffer].pointer =
      vhclonememoryfragment(descriptor->slot[kHeldSlotBuffer].pointer);
  return copy;
}

void deleteHeldValue(ProcessingDescriptor* descriptor) {
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  // Child and buffer are reached through the descriptor's slots, so its own memory has to be
  // released last.
  deleteChild(descriptor->slot[kHeldSlotInput].descriptor);
  vhclonememoryfragment_free(descriptor->slot[kHeldSlotBuffer].pointer);
  vhclonememoryfragment_free(descriptor);
}

// Kind 23: the generic clone with the work buffer and extraction object copied, and the
// expression copied through its own clone operation once per clone set.
ProcessingDescriptor* cloneExtraction(ProcessingDescriptor* descriptor) {
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor))) {
    return done;
  }
  ProcessingDescriptor* copy = vh_clone_descriptor_with_buffers(descriptor, kKind23Buffers, 2);
  auto* expression = static_cast<vhregex*>(descriptor->slot[kRegexSlotExpression].pointer);
  if (expression != nullptr) {
    // Descriptors of one clone set may share an expression, so the map is asked before a new copy
    // is made.
    auto* cloned = static_cast<vhregex*>(vhclonedmemorymap_get_clone(expression));
    if (cloned == nullptr) {
      cloned = expression->clone(expression);
      // The expression's own clone operation makes the copy, and it is entered here so that the
      // next descriptor finds it and deleteExtraction knows it as a copy.
      vhclonedmemorymap_add_clone(expression, cloned);
    }
    copy->slot[kRegexSlotExpression].pointer = cloned;
  }
  return copy;
}

void deleteExtraction(ProcessingDescriptor* descriptor) {
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  auto* expression = static_cast<vhregex*>(descriptor->slot[kRegexSlotExpression].pointer);
  if (expression != nullptr && vhclonedmemorymap_is_clone(expression)) {
    // Taken out of the map before it is freed. Another descriptor sharing this copy then finds
    // that it is no longer a clone and does not free it a second time.
    vhclonedmemorymap_forget_clone(expression);
    expression->free(expression);
  }
  vh_delete_descriptor_with_buffers(descriptor, kKind23Buffers, 2);
}

// Common start of the constructors: a descriptor of the kind with its record error handler.
// Length, type and slots are the caller's to set, and the clone and delete callbacks stay as they
// were made unless the caller replaces them.
ProcessingDescriptor* newDescriptor(int32_t kind, RecordErrorHandler handler) {
  ProcessingDescriptor* d = vh_new_processing_descriptor(kind);
  d->recordErrorHandler = handler;
  return d;
}

}  // namespace

// Descriptor with an optional value buffer and a scratch buffer. The value length is stored twice,
// in slot 0 and as the descriptor's length, and the two have to stay equal.
ProcessingDescriptor* vh_new_value_descriptor_kind1(ProcessingDescriptor* input,
                                                    int32_t valueLength, int valueBuffer,
                                                    int32_t scratchLength, int32_t firstFlag,
                                                    int32_t secondFlag, void* data,
                                                    void* routine, RecordErrorHandler handler,
                                                    int32_t signWord, int32_t modeWord) {
  ProcessingDescriptor* d = newDescriptor(kDescConverted, handler);
  d->slot[0].word = valueLength;
  d->slot[1].descriptor = input;
  // With valueBuffer 0 the slot stays null although the length is still recorded.
  d->slot[2].pointer = valueBuffer != 0 ? buffer(valueLength) : nullptr;
  d->slot[3].pointer = buffer(scratchLength);
  d->slot[4].pointer = data;
  d->slot[5].word = firstFlag;
  d->slot[6].word = secondFlag;
  d->slot[7].word = signWord;
  d->slot[8].word = modeWord;
  d->routine = routine;
  d->length = valueLength;
  d->cloneProc = &cloneWithBuffers<kKind1Buffers, 2>;
  d->deleteProc = &deleteWithBuffers<kKind1Buffers, 2>;
  return d;
}

// Like kind 1 it has an optional value buffer in slot 2 and a scratch buffer in slot 3, but the
// input sits in slot 0 and an object pointer takes slot 1.
ProcessingDescriptor* vh_new_value_descriptor_kind3(ProcessingDescriptor* input, void* object,
                                                    int32_t valueLength, int valueBuffer,
                                                    int32_t scratchLength, int64_t valueWord,
                                                    RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescFunction, handler);
  d->slot[0].descriptor = input;
  d->slot[1].pointer = object;
  d->slot[2].pointer = valueBuffer != 0 ? buffer(valueLength) : nullptr;
  d->slot[3].pointer = buffer(scratchLength);
  d->slot[4].word = valueWord;
  d->length = valueLength;
  // The pad text stays empty: character data pads with plain blanks.
  d->cloneProc = &cloneWithBuffers<kKind3Buffers, 2>;
  d->deleteProc = &deleteWithBuffers<kKind3Buffers, 2>;
  return d;
}

// Gives the input's value a buffer of the wanted length. The length also stands in slot 1 beside
// the buffer.
ProcessingDescriptor* vh_new_value_descriptor_kind5(ProcessingDescriptor* input, int32_t length,
                                                    int64_t valueWord,
                                                    RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescFitted, handler);
  d->slot[0].pointer = buffer(length);
  d->slot[1].word = length;
  d->slot[2].descriptor = input;
  d->slot[3].word = valueWord;
  d->length = length;
  // The pad text is taken over from the input as it is now; a later change to the input's pad text
  // is not followed by this line.
  if (input != nullptr) d->padText = input->padText;
  d->cloneProc = &cloneWithBuffers<kKind5Buffers, 1>;
  d->deleteProc = &deleteWithBuffers<kKind5Buffers, 1>;
  return d;
}

// Has no buffer of its own, just a length and an input, so the callbacks set by
// vh_new_processing_descriptor stay in place.
ProcessingDescriptor* vh_new_value_descriptor_kind6(ProcessingDescriptor* input, int32_t length,
                                                    RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescCut, handler);
  d->slot[0].word = length;
  d->slot[1].descriptor = input;
  d->length = length;
  return d;
}

// The buffer is 3 bytes longer than the value, and slot 1 records the full size: a length of 10
// gives 13 in both places while the descriptor's length stays 10. Slot 2, for the attached value,
// is not filled here.
ProcessingDescriptor* vh_new_value_descriptor_kind8(void* object, int32_t length,
                                                    RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescNumberText, handler);
  d->slot[kObjectSlotBuffer].pointer = buffer(length + 3);
  d->slot[kObjectSlotSize].word = length + 3;
  d->slot[kObjectSlotObject].pointer = object;
  d->length = length;
  d->cloneProc = cloneObjectValue;
  d->deleteProc = deleteObjectValue;
  return d;
}

// One descriptor serves each pair of object and count in a context. The first request makes it,
// attaches it to the object and enters it; later ones get the same pointer, so callers share it
// and its buffer.
ProcessingDescriptor* vh_get_record_object_descriptor(ProcessingContext* context, void* object,
                                                      int32_t count) {
  if (ProcessingDescriptor* made = vh_context_find_descriptor(context, object, count)) return made;
  // Made with length 0, so it starts with a buffer of 3 bytes.
  ProcessingDescriptor* d = vh_new_value_descriptor_kind8(object, 0, vh_descriptor_default_record_error);
  valuerecord_attach_file_object(object, d);
  vh_context_add_descriptor(context, object, count, d);
  return d;
}

// The slots that cloneHeldValue and deleteHeldValue look after are 0 and 1; the remaining ones are
// plain words that the fragment copy carries along.
ProcessingDescriptor* vh_new_value_descriptor_kind14(ProcessingDescriptor* input, int32_t length,
                                                     int64_t firstValue, int64_t secondValue) {
  int32_t point = 0;
  vhlocale_decimal_point(&point);
  ProcessingDescriptor* d = newDescriptor(kDescFlaggedConstant, vh_descriptor_default_record_error);
  // The buffer has room for the locale's decimal point beyond the length: with length 5 and a
  // point of 1 it is 6 bytes. Slot 2 and the descriptor's length leave that addition out.
  d->slot[kHeldSlotBuffer].pointer = buffer(length + point);
  d->slot[kHeldSlotInput].descriptor = input;
  d->slot[2].word = length;
  d->slot[4].word = firstValue;
  d->slot[5].word = secondValue;
  d->length = length;
  d->cloneProc = cloneHeldValue;
  d->deleteProc = deleteHeldValue;
  return d;
}

// Passes its input's value on in the same shape, so length and type are copied from the input.
// They are read once, here, so the input has to be complete before this call.
ProcessingDescriptor* vh_new_value_descriptor_kind22(ProcessingDescriptor* input,
                                                     RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescOccurrences, handler);
  d->slot[0].descriptor = input;
  if (input != nullptr) {
    d->length = input->length;
    d->dataType = input->dataType;
  }
  d->cloneProc = &cloneWithBuffers<kKind22Buffers, 2>;
  d->deleteProc = &deleteWithBuffers<kKind22Buffers, 2>;
  return d;
}

// The work buffer is made here, while the expression and the extraction object are taken as
// pointers and not copied. Copies come with cloneExtraction, which gives a clone set its own
// expression.
ProcessingDescriptor* vh_new_value_descriptor_kind23(ProcessingDescriptor* input,
                                                     vhregex* expression, int32_t workLength,
                                                     void* extraction,
                                                     RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescRegex, handler);
  d->slot[0].descriptor = input;
  d->slot[kRegexSlotExpression].pointer = expression;
  d->slot[kRegexSlotWork].pointer = buffer(workLength);
  d->slot[kRegexSlotExtraction].pointer = extraction;
  d->cloneProc = cloneExtraction;
  d->deleteProc = deleteExtraction;
  return d;
}

// The buffer and slot 2 count one byte more than the value, for the terminator: a length of 8
// gives 9 there and 8 as the descriptor's length. The block starts zeroed.
ProcessingDescriptor* vh_new_value_descriptor_kind9(ProcessingDescriptor* input, int32_t length,
                                                    RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescTerminated, handler);
  d->slot[0].pointer = buffer(length + 1);
  d->slot[1].descriptor = input;
  d->slot[2].word = length + 1;
  d->length = length;
  d->cloneProc = &cloneWithBuffers<kKind9Buffers, 1>;
  d->deleteProc = &deleteWithBuffers<kKind9Buffers, 1>;
  return d;
}

// The start is stored as given, without a range check. With no buffer to own, the kind keeps the
// default callbacks.
ProcessingDescriptor* vh_new_value_descriptor_kind26(ProcessingDescriptor* input, int32_t start,
                                                     int32_t length, RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescSubstring, handler);
  d->slot[0].descriptor = input;
  d->slot[1].word = start;
  d->slot[2].word = length;
  d->length = length;
  return d;
}

// Two buffers, one for the edited result and one for the work, stand in slots 4 and 5; slot 3 is
// not set here. The type is fixed at 16, the one vhvalaen gives to number texts.
ProcessingDescriptor* vh_new_value_descriptor_kind11(ProcessingDescriptor* input,
                                                     int32_t integerDigits, int32_t fractionDigits,
                                                     int32_t length, int32_t workLength,
                                                     RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescEditedFromText, handler);
  d->slot[0].descriptor = input;
  d->slot[1].word = integerDigits;
  d->slot[2].word = fractionDigits;
  d->slot[4].pointer = buffer(length);
  d->slot[5].pointer = buffer(workLength);
  d->length = length;
  d->dataType = 16;
  d->cloneProc = &cloneWithBuffers<kKind11Buffers, 2>;
  d->deleteProc = &deleteWithBuffers<kKind11Buffers, 2>;
  return d;
}

// Up to three buffers: work text, result and pad work. The shared callbacks get all three slots
// whether or not the last two are in use.
ProcessingDescriptor* vh_new_value_descriptor_kind12(ProcessingDescriptor* input, void* routine,
                                                     int32_t workLength, int32_t resultLength,
                                                     int32_t scale, int32_t padSource,
                                                     RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescNumericText, handler);
  d->slot[0].descriptor = input;
  // One byte more than slot 2 records, so code that goes by the recorded length leaves the last
  // byte free.
  d->slot[1].pointer = buffer(workLength + 1);
  d->slot[2].word = workLength;
  d->slot[3].word = scale;
  d->slot[4].word = resultLength;
  d->slot[5].pointer = buffer(resultLength);
  d->slot[6].word = padSource;
  // The third buffer is made when there is a pad source, with the plain work length and no extra
  // byte.
  d->slot[7].pointer = padSource != 0 ? buffer(workLength) : nullptr;
  d->routine = routine;
  // Without a result length the work text is itself the value: work 12 and result 0 give a length
  // of 12, work 12 and result 8 give 8.
  d->length = resultLength > 0 ? resultLength : workLength;
  d->dataType = 16;
  d->cloneProc = &cloneWithBuffers<kKind12Buffers, 3>;
  d->deleteProc = &deleteWithBuffers<kKind12Buffers, 3>;
  return d;
}

// Hands its input to a text routine, whose argument is kept as a pointer in slot 0.
ProcessingDescriptor* vh_new_value_descriptor_kind13(ProcessingDescriptor* input, void* routine,
                                                     int32_t length, void* argument,
                                                     RecordErrorHandler handler,
                                                     const PadText& padText) {
  ProcessingDescriptor* d = newDescriptor(kDescTextRoutine, handler);
  d->slot[0].pointer = argument;
  d->slot[1].descriptor = input;
  d->slot[2].word = length;
  // At least one byte is allocated, so the routine gets a real address even for a length of 0;
  // slot 2 and the descriptor's length still say 0.
  d->slot[3].pointer = buffer(length > 0 ? length : 1);
  d->routine = routine;
  d->length = length;
  // The two pad settings come from different places: the byte from the input, if there is one, and
  // the text from the caller.
  if (input != nullptr) d->padByte = input->padByte;
  d->padText = padText;
  d->cloneProc = &cloneWithBuffers<kKind13Buffers, 1>;
  d->deleteProc = &deleteWithBuffers<kKind13Buffers, 1>;
  return d;
}

// Takes no error handler from the caller and sets it to null. The order of the words matters:
// length is in slot 1 and the integer digits in slot 2.
ProcessingDescriptor* vh_new_value_descriptor_kind16(ProcessingDescriptor* input,
                                                     int32_t integerDigits, int32_t length,
                                                     void* routine) {
  ProcessingDescriptor* d = newDescriptor(kDescScaledDigits, nullptr);
  d->slot[0].descriptor = input;
  d->slot[1].word = length;
  d->slot[2].word = integerDigits;
  d->slot[3].pointer = buffer(length);
  d->routine = routine;
  d->length = length;
  d->dataType = 16;
  d->cloneProc = &cloneWithBuffers<kKind16Buffers, 1>;
  d->deleteProc = &deleteWithBuffers<kKind16Buffers, 1>;
  return d;
}

// Runs one or two routines. The first one's text goes to slot 2, the second one's result to slot
// 5, and slot 8 is a pad work buffer made when there is a pad source. The input stands last, in
// slot 10.
ProcessingDescriptor* vh_new_value_descriptor_kind20(ProcessingDescriptor* input, void* first,
                                                     void* second, int32_t textLength,
                                                     int32_t length, int32_t scale,
                                                     int32_t padSource, int32_t sourceLength,
                                                     int32_t sourceScale,
                                                     RecordErrorHandler handler) {
  ProcessingDescriptor* d = newDescriptor(kDescTwoStep, handler);
  d->slot[0].pointer = first;
  d->slot[1].pointer = second;
  d->slot[2].pointer = buffer(textLength);
  d->slot[3].word = textLength;
  d->slot[4].word = scale;
  // Without a second routine no result buffer is made.
  d->slot[5].pointer = second != nullptr ? buffer(length) : nullptr;
  d->slot[6].word = padSource;
  d->slot[7].word = sourceLength;
  d->slot[8].pointer = padSource != 0 ? buffer(sourceLength) : nullptr;
  d->slot[9].word = sourceScale;
  d->slot[10].descriptor = input;
  // The length follows the last routine that runs: textLength 20 and length 10 give 10 with a
  // second routine and 20 without one.
  d->length = second != nullptr ? length : textLength;
  d->cloneProc = &cloneWithBuffers<kKind20Buffers, 3>;
  d->deleteProc = &deleteWithBuffers<kKind20Buffers, 3>;
  return d;
}
