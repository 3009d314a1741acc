// Input field conversion chains; see vhincvfld.h.
#include "engine/conversions/vhincvfld.h"

#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhedate.h"
#include "engine/conversions/vhfdspec.h"
#include "engine/conversions/vhfldenc.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/conversions/vhnumchr.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/vhvalnode.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhsamfmt.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/execution/vhclonemap.h"
#include "engine/tasks/vhvalset.h"
#include "engine/definitions/vhfldesc.h"

namespace {

// The size of the stack buffers used while a constant is converted. Text that needs scaling and
// exceeds it is an internal error; other work lengths are limited to it.
constexpr int32_t kWork = 512;

// Negative scales count as 0, so scales of -1 and 0 have no difference and cause no scaling step.
int32_t scaleOf(int32_t scale) { return scale > 0 ? scale : 0; }

void* copyBlock(const void* bytes, int32_t length) {
  // A length of 0 still yields a block of one zero byte, so the pointer of an empty constant
  // refers to real storage.
  const int32_t n = length > 0 ? length : 1;
  void* block = vhgtmef(n);
  std::memset(block, 0, static_cast<size_t>(n));
  if (length > 0) std::memcpy(block, bytes, static_cast<size_t>(length));
  return block;
}

const unsigned char* constantBytes(const ProcessingDescriptor* c) {
  return static_cast<const unsigned char*>(c->slot[kConstSlotBytes].pointer);
}
int32_t constantLength(const ProcessingDescriptor* c) {
  return static_cast<int32_t>(c->slot[kConstSlotLength].word);
}

// A new constant of the bytes that keeps the source constant's result-format words.
ProcessingDescriptor* newConstant(const ProcessingDescriptor* from, const void* bytes,
                                  int32_t length, int32_t code, int32_t bitFlag) {
  // The bytes are copied, so callers may pass a stack buffer or a converter's output. The format
  // settings come from the source constant, not from the conversion key.
  ProcessingDescriptor* c = vh_new_value_descriptor(copyBlock(bytes, length), bitFlag, length);
  c->dataType = code;
  c->slot[kConstSlotState].word = from->slot[kConstSlotState].word;
  c->slot[kConstSlotPrecision].word = from->slot[kConstSlotPrecision].word;
  c->slot[kConstSlotScale].word = from->slot[kConstSlotScale].word;
  c->padByte = from->padByte;
  c->padText = from->padText;
  c->formatSettings = from->formatSettings;
  return c;
}

// Wraps the source in a node that runs the routine when the value is evaluated. Sizes and codes
// are passed separately from the key because intermediate steps differ from it. The routine may be
// null if the caller sets it afterwards, as vhifcvfd does for its decoding and encoding nodes.
ProcessingDescriptor* conversionNode(const ConversionKey& k, ProcessingDescriptor* source,
                                     int32_t sourceCode, int32_t sourceLength,
                                     ConversionRoutine routine, int32_t targetCode,
                                     int32_t targetLength) {
  const int pad = (k.options & kConvertPadSource) != 0 ? 1 : 0;
  ProcessingDescriptor* d =
      vh_new_conversion_node(sourceLength, pad, targetLength, targetCode == 19 ? 1 : 0, source,
                             sourceCode, k.padByte, nullptr, nullptr);
  d->routine = reinterpret_cast<void*>(routine);
  d->dataType = targetCode;
  d->formatSettings = const_cast<FieldEncodingDescriptor*>(k.targetEncoding);
  vh_read_foreign_number_text(d);
  return d;
}

ConversionRoutine routineOf(int32_t sourceCode, int32_t sourceLength, int32_t targetCode,
                            int32_t targetLength) {
  // For pairs that must have a routine. vhincvfld makes its own first lookup with vhcvfix
  // directly, because a missing routine is acceptable there and means that the value passes
  // unchanged.
  ConversionRoutine r = vhcvfix(sourceCode, sourceLength, targetCode, targetLength);
  if (r == nullptr) reportInternalError("vhincvfld", 597);
  return r;
}

// A character constant brought to the target length: cut, or padded with its padding pattern
// (or the pad byte).
ProcessingDescriptor* fitConstant(const ConversionKey& k, const ProcessingDescriptor* c) {
  const int32_t have = constantLength(c);
  auto* bytes = static_cast<unsigned char*>(vhgtmef(k.targetLength));
  const int32_t kept = have < k.targetLength ? have : k.targetLength;
  if (kept > 0) std::memcpy(bytes, constantBytes(c), static_cast<size_t>(kept));
  // The padding pattern starts at the first padded byte, not at the start of the field: "AB"
  // brought to length 7 with the pattern "xyz" becomes "ABxyzxy".
  for (int32_t i = kept; i < k.targetLength; ++i) {
    bytes[i] = c->padText.length > 0 ? c->padText.bytes[(i - kept) % c->padText.length]
                                     : k.padByte;
  }
  return newConstant(c, bytes, k.targetLength, 0, 0);
}

// A constant source converted now (raised failures are the constant's message).
ProcessingDescriptor* convertConstant(const ConversionKey& k, ConversionRoutine routine) {
  const ProcessingDescriptor* c = k.source;
  const unsigned char* bytes = constantBytes(c);
  int32_t code = k.sourceCode;
  int32_t length = constantLength(c);
  ConversionStatus status{1, -1, -1};
  char aligned[kWork];
  // The number of decimal places to shift: source scale 2 and target scale 0 give 2, the reverse
  // gives -2.
  const int32_t difference = scaleOf(k.sourceScale) - scaleOf(k.targetScale);
  // With differing scales the number is first written as edited text (code 16), then realigned by
  // the difference. The rest of the function goes on with that text as its source. Code 20 has no
  // scale and skips this.
  if (code != 20 && difference != 0) {
    char edited[kWork];
    const int32_t natural = vhenlen(code, length);
    const int32_t alignedLength = vhscllen(code, length, difference, 16);
    // Both lengths are checked before anything is written, since the two texts go into arrays of
    // fixed size.
    if (natural > kWork || alignedLength > kWork) reportInternalError("vhincvfld", 597);
    ConversionRoutine toEdited = routineOf(code, length, 16, natural);
    toEdited(bytes, length, edited, natural, &status);
    vh_align_numeric_text(edited, natural, aligned, alignedLength, -1, difference);
    bytes = reinterpret_cast<const unsigned char*>(aligned);
    code = 16;
    length = alignedLength;
    // The routine passed in was chosen for the original code and length. The source is now code 16
    // with another length, so the lookup is repeated.
    routine = routineOf(16, length, k.targetCode, k.targetLength);
  }
  const bool fixed = (k.options & kConvertFixedLength) != 0;
  // Codes 16 and 22 may first need another length than the target's: edited text is made at its
  // natural length and fitted further down, and code 22 without the fixed-length flag gets the
  // length its source calls for.
  int32_t work = k.targetLength;
  if (k.targetCode == 16) work = vhenlen(code, length);
  else if (k.targetCode == 22 && !fixed) work = vhscllen(code, length, scaleOf(k.sourceScale), 22);
  if (work <= 0 || work > kWork) work = work <= 0 ? 1 : kWork;
  char buffer[kWork];
  std::memset(buffer, 0, sizeof buffer);
  const char* text = buffer;
  int32_t textLength = work;
  int32_t bitFlag = 0;
  int32_t floatFraction = -1;
  if (code == 19) {
    // The bits are moved from the constant's own bit offset to the first bit of the buffer, which
    // is counted as 1. The new constant carries the bit flag.
    vh_copy_bits(bytes, static_cast<int32_t>(c->slot[kConstSlotBitOffset].word), length, buffer, 1,
                 work * 8);
    bitFlag = 1;
  } else if (vhkind_is_10_or_11(code) && k.targetCode == 16) {
    char floatWork[400];
    char* written = nullptr;
    // A positive precision of the constant sets the number of fraction digits, otherwise 400 is
    // passed. The routine may change the count, and the final value is kept: floatFraction at 0 or
    // above later selects the formatting meant for floating-point text.
    int32_t fraction = c->slot[kConstSlotPrecision].word > 0
                           ? static_cast<int32_t>(c->slot[kConstSlotPrecision].word)
                           : 400;
    vhcflven(bytes, length, floatWork, &fraction, &written, &textLength, &status);
    if (textLength > kWork) textLength = kWork;
    // The text is taken from where the routine says it begins, which need not be the start of its
    // work area.
    std::memcpy(buffer, written, static_cast<size_t>(textLength));
    floatFraction = fraction;
  } else if (routine != nullptr) {
    routine(bytes, length, buffer, work, &status);
  } else {
    // Without a routine the bytes are taken over as they are, up to the size of the buffer.
    textLength = length < kWork ? length : kWork;
    std::memcpy(buffer, bytes, static_cast<size_t>(textLength));
  }
  char canonical[kWork + 2];
  if (k.targetCode == 22 && !fixed) {
    // From here on `text` and `textLength` describe the value, not `buffer`: the call may make
    // them refer to the canonical form instead.
    vh_canonical_scientific(buffer, textLength, canonical, &text, &textLength);
  }
  if (k.targetCode == 16) {
    // Edited text with a target length is fitted in one of three ways: to the declared integer and
    // fraction digits, by the fraction count of a floating-point source, or simply to the length.
    // Without a target length it is brought to canonical form and keeps the length that results.
    if (k.targetLength > 0) {
      char* target = static_cast<char*>(vhgtmef(k.targetLength));
      if (k.integerDigits >= 0) {
        vhconsen(text, textLength, target, k.targetLength, k.integerDigits, k.fractionDigits, 1);
      } else if (floatFraction >= 0) {
        vh_format_scaled_text(text, textLength, floatFraction, target, k.targetLength);
      } else {
        vhcenen(text, textLength, target, k.targetLength, &status);
      }
      return newConstant(c, target, k.targetLength, 16, 0);
    }
    vh_canonical_edited_numeric(text, textLength, canonical, &text, &textLength);
  }
  return newConstant(c, text, textLength, k.targetCode, bitFlag);
}

// Builds the last steps for a target of code 16. The code and length are those of the value
// reaching this point, which differ from the key's once vhincvfld has put a scaling node in front.
ProcessingDescriptor* editedTarget(const ConversionKey& k, ProcessingDescriptor* source,
                                   int32_t code, int32_t length) {
  const bool fixed = (k.options & kConvertFixedLength) != 0;
  const bool pad = (k.options & kConvertPadSource) != 0;
  const int32_t natural = vhenlen(code, length);
  // The value is edited text already, so no number has to be converted. It is formatted to the
  // declared digits, brought to another length, or handed on untouched when neither is asked for.
  if (code == 16) {
    if (k.integerDigits >= 0) {
      const int32_t target =
          fixed ? k.targetLength : vh_edited_length(k.integerDigits, k.fractionDigits);
      return vh_new_format_node(source, k.integerDigits, k.fractionDigits, length, target,
                                nullptr);
    }
    if ((pad && k.targetLength > 0 && k.targetLength != length) || fixed) {
      return conversionNode(k, source, code, length, routineOf(16, length, 16, k.targetLength), 16,
                            k.targetLength);
    }
    return source;
  }
  if (k.integerDigits >= 0) {
    // Declared digits need two nodes: the first writes the number as text of its natural length,
    // the second arranges that text into the requested digits. The second therefore takes the
    // natural length as its input length.
    ProcessingDescriptor* text =
        conversionNode(k, source, code, length, routineOf(code, length, 16, natural), 16, natural);
    const int32_t target =
        fixed ? k.targetLength : vh_edited_length(k.integerDigits, k.fractionDigits);
    return vh_new_format_node(text, k.integerDigits, k.fractionDigits, natural, target, nullptr);
  }
  const bool naturalFlag = (k.options & kConvertNaturalLength) != 0;
  // Codes other than 10 and 11 can be written at their natural length by a plain conversion node.
  // Those two go on to the numeric text node below even with this flag.
  if (naturalFlag && !vhkind_is_10_or_11(code)) {
    return conversionNode(k, source, code, length, routineOf(code, length, 16, natural), 16,
                          natural);
  }
  NumericTextRoutine routine = vh_numeric_text_routine(code);
  if (routine == nullptr) reportInternalError("vhincvfld", 597);
  // The result length stays 0 unless the fixed-length flag is set. With the natural-length flag as
  // well, a floating-point source gets its natural length in place of the target's.
  int32_t result = fixed ? k.targetLength : 0;
  if (naturalFlag && vhkind_is_10_or_11(code)) result = fixed ? natural : 0;
  ProcessingDescriptor* d =
      vh_new_numeric_text_node(source, k.padByte, reinterpret_cast<void*>(routine), length,
                               pad ? 1 : 0, natural, result, nullptr);
  d->slot[kTextSlotScale].word = scaleOf(k.targetScale);
  return d;
}


// Character text re-encoded, one value at a time through the node's converter (its data); a
// text that does not convert is reported by the converter (2425 with its bytes) and passed on
// empty, its value failed: its bytes are never handed on as if converted.
int reencodeLocalText(const unsigned char* value, int32_t length, void* data, ValueResultFormat*,
                      unsigned char*, int32_t, const unsigned char** out, int32_t* outLength) {
  const char* converted = nullptr;
  int32_t convertedLength = 0;
  // The converted bytes stay where the converter put them. The result points there and not into
  // the node's buffer, so it holds only as long as the converter leaves its output alone.
  if (unicode_converter_convert(static_cast<UnicodeConverterOfVarnholt*>(data),
                                reinterpret_cast<const char*>(value), length, &converted,
                                &convertedLength) == 0) {
    *out = reinterpret_cast<const unsigned char*>(converted);
    *outLength = 0;
    return kConversionInvalid;
  }
  *out = reinterpret_cast<const unsigned char*>(converted);
  *outLength = convertedLength;
  return kConversionSuccess;
}

// The slots whose buffers a node owns. Copying and deleting must use the same list, or a copy
// would share a buffer or leave one behind.
constexpr int kReencodeBuffers[] = {kTextRoutineSlotBuffer};

// A worker's copy converts with a converter of its own: the converter keeps its output buffer.
ProcessingDescriptor* cloneReencoding(ProcessingDescriptor* node) {
  // A node can be reached by more than one path while a tree is copied. The map returns the copy
  // already made, so both paths end at the same copy with one converter.
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(node))) {
    return done;
  }
  ProcessingDescriptor* copy = vh_clone_descriptor_with_buffers(node, kReencodeBuffers, 1);
  copy->slot[kTextRoutineSlotData].pointer = unicode_converter_copy(
      static_cast<const UnicodeConverterOfVarnholt*>(node->slot[kTextRoutineSlotData].pointer));
  return copy;
}

void deleteReencoding(ProcessingDescriptor* node) {
  // Only copies are taken apart here. For an original node the call does nothing, so its converter
  // and buffer stay in place.
  if (node == nullptr || !vhclonedmemorymap_is_clone(node)) return;
  unicode_converter_release(
      static_cast<UnicodeConverterOfVarnholt*>(node->slot[kTextRoutineSlotData].pointer));
  vh_delete_descriptor_with_buffers(node, kReencodeBuffers, 1);
}

// Without an encoding descriptor the text is in the default encoding and does not count as local.
bool isLocalText(int32_t code, const FieldEncodingDescriptor* encoding) {
  return code == 0 && encoding != nullptr &&
         unicode_get_field_encoding(0, encoding) == kEncodingLocal;
}

// The chain from a text in the locale's charset to a character target of the default encoding:
// the re-encoded text (a constant is re-encoded now when it converts), then fitted to the
// target as any character value is.
ProcessingDescriptor* localToDefault(const ConversionKey& k, ProcessingDescriptor* source) {
  UnicodeConverterOfVarnholt* converter = unicode_converter_new();
  unicode_converter_set_up_by_encodings(converter, kEncodingLocal, 0, kEncodingAscii, 0,
                                        k.sourceLength > 0 ? k.sourceLength : 1, 1, 0, 0);
  // The remaining steps see the text as being in the default encoding already, so the source
  // encoding is cleared in a copy of the key; the caller's key stays as it was.
  ConversionKey step = k;
  step.sourceEncoding = nullptr;
  const char* converted = nullptr;
  int32_t convertedLength = 0;
  // The attempt may fail without ending the preparation. A constant that does not convert falls
  // through to the node below, and the failure is then reported when the value is evaluated.
  if (source->kind == kDescConstant &&
      unicode_converter_try_convert(converter, reinterpret_cast<const char*>(constantBytes(source)),
                                    constantLength(source), &converted, &convertedLength) != 0) {
    step.source = newConstant(source, converted, convertedLength, 0, 0);
    step.sourceLength = convertedLength;
    return vhincvfld(&step);
  }
  const double ratio = CharacterEncodingHelper::getSizeRatio(kEncodingLocal, kEncodingAscii);
  // A ratio below 1 counts as 1, so the length never falls below the source's: 10 bytes with a
  // ratio of 1.5 get 15, with a ratio of 0.5 they keep 10.
  int32_t length = static_cast<int32_t>(k.sourceLength * (ratio > 1.0 ? ratio : 1.0));
  if (length < 1) length = 1;
  ProcessingDescriptor* node = vh_new_processing_descriptor(kDescTextRoutine);
  node->cloneProc = cloneReencoding;
  node->deleteProc = deleteReencoding;
  node->routine = reinterpret_cast<void*>(&reencodeLocalText);
  node->slot[kTextRoutineSlotData].pointer = converter;
  node->slot[kTextRoutineSlotChild].descriptor = source;
  node->slot[kTextRoutineSlotLength].word = length;
  void* blanks = vhgtmef(length);
  std::memset(blanks, ' ', static_cast<size_t>(length));
  node->slot[kTextRoutineSlotBuffer].pointer = blanks;
  node->dataType = 0;
  node->length = length;
  node->padByte = k.padByte;
  // The node becomes the source of an ordinary text conversion. Its length must go into the key
  // too, because vhincvfld decides between cutting and padding by comparing that length with the
  // target's.
  step.source = node;
  step.sourceLength = length;
  return vhincvfld(&step);
}

// A converter of character text from the source's encoding into the target's, for values up to
// `limit` bytes.
UnicodeConverterOfVarnholt* characterConverter(const ConversionKey& k, int32_t limit) {
  // The caller owns the converter: reencodeConstant releases both of those it makes, while
  // reencodedField stores its converter in the node. A limit of 0 or less is raised to 1.
  UnicodeConverterOfVarnholt* converter = unicode_converter_new();
  unicode_converter_set_up(converter, 0, k.sourceEncoding, 0, k.targetEncoding,
                           limit > 0 ? limit : 1, 1, 0, 0);
  return converter;
}

// A character constant re-encoded now; with the fixed-length flag it is cut at a whole character
// or padded with blanks of the target encoding to the target length.
ProcessingDescriptor* reencodeConstant(const ConversionKey& k, const ProcessingDescriptor* c) {
  const int32_t have = constantLength(c);
  UnicodeConverterOfVarnholt* converter = characterConverter(k, have > 0 ? have : 1);
  const char* converted = nullptr;
  int32_t convertedLength = 0;
  unicode_converter_convert(converter, reinterpret_cast<const char*>(constantBytes(c)), have,
                            &converted, &convertedLength);
  int32_t length = convertedLength;
  const bool fixed = (k.options & kConvertFixedLength) != 0 && k.targetLength > 0;
  // With the fixed-length flag the target length replaces the converted one, and the gap left by
  // cutting or by a short text is filled below.
  if (fixed) length = k.targetLength;
  auto* bytes = static_cast<unsigned char*>(vhgtmef(length > 0 ? length : 1));
  const auto id = static_cast<EncodingEnum>(unicode_get_field_encoding(0, k.targetEncoding));
  // Cutting never splits a character: a two-byte UTF-8 character for a target of length 1 keeps 0
  // bytes, and the one byte is filled with a blank.
  const auto kept = static_cast<int32_t>(
      CharacterEncodingHelper::wholeCharacterPrefix(converted, convertedLength, length, id));
  // The converted text belongs to the converter, so it has to be copied before the converter is
  // released.
  if (kept > 0) std::memcpy(bytes, converted, static_cast<size_t>(kept));
  unicode_converter_release(converter);
  if (kept < length) {
    // The blank of the target encoding, converted from an ASCII blank.
    ConversionKey blankKey = k;
    // Without a source encoding the converter reads its input in the default encoding, in which
    // the blank literal is written.
    blankKey.sourceEncoding = nullptr;
    UnicodeConverterOfVarnholt* blanks = characterConverter(blankKey, 1);
    const char* blank = nullptr;
    int32_t blankLength = 0;
    unicode_converter_convert(blanks, " ", 1, &blank, &blankLength);
    for (int32_t i = kept; i < length; ++i) {
      // A blank may take several bytes and is repeated from the first padded byte on: in UTF-16 a
      // gap of four bytes receives two blanks. The pad byte serves only if the conversion yields
      // nothing.
      bytes[i] = blankLength > 0 ? static_cast<unsigned char>(blank[(i - kept) % blankLength])
                                 : k.padByte;
    }
    unicode_converter_release(blanks);
  }
  return newConstant(c, bytes, length, 0, 0);
}

// Character text re-encoded per record through a converter of the node's own (see
// reencodeLocalText); the value may take up to the larger encoding's expansion of its length. A
// piece of a delimited field ending at a given offset is as long as the characters it takes,
// each of the source encoding's code units: its bytes are that many units ("1:1 - 1:3" of UTF-16
// records is 6 bytes, up to 12 in UTF-8), not as many bytes as characters. A piece in the
// task's own characters (records of no encoding named) takes a byte a character.
ProcessingDescriptor* reencodedField(const ConversionKey& k, ProcessingDescriptor* source) {
  constexpr int kPositionEnd = 4;  // the piece's last offset in its last field, -1 to its end
  const auto from = static_cast<EncodingEnum>(unicode_get_field_encoding(0, k.sourceEncoding));
  // Only a piece that ends at a stated offset has its length given in characters. One running to
  // the end of its field has -1 here and keeps the key's length as a byte count.
  const bool piece = (source->kind == kDescDelimited || source->kind == kDescEnclosed) &&
                     source->slot[kPositionEnd].word >= 0;
  const int unit = piece && CharacterEncodingHelper::isUnicodeEncoding(from)
                       ? CharacterEncodingHelper::getCodeUnitSize(from)
                       : 1;
  const int32_t sourceLength = (k.sourceLength > 0 ? k.sourceLength : 1) * (unit > 1 ? unit : 1);
  const int factor = CharacterEncodingHelper::getMaximumExpansionFactor(
      from, static_cast<EncodingEnum>(unicode_get_field_encoding(0, k.targetEncoding)));
  // The factor is never taken below 1, so a target encoding with shorter characters still gets a
  // buffer as long as the source. The converter's limit is the source length, while the node's
  // length is the expanded one.
  const int32_t length = sourceLength * (factor > 1 ? factor : 1);
  ProcessingDescriptor* node = vh_new_processing_descriptor(kDescTextRoutine);
  node->cloneProc = cloneReencoding;
  node->deleteProc = deleteReencoding;
  node->routine = reinterpret_cast<void*>(&reencodeLocalText);
  node->slot[kTextRoutineSlotData].pointer = characterConverter(k, sourceLength);
  node->slot[kTextRoutineSlotChild].descriptor = source;
  node->slot[kTextRoutineSlotLength].word = length;
  node->slot[kTextRoutineSlotBuffer].pointer = vhgtmef(length);
  node->dataType = 0;
  node->length = length;
  node->padByte = k.padByte;
  // The node is marked with the target encoding, since its text is already in it. vhifcvfd returns
  // this node directly: its length is the largest the text may reach, not the key's target length.
  node->formatSettings = const_cast<FieldEncodingDescriptor*>(k.targetEncoding);
  return node;
}

}  // namespace

// Builds the steps from the inside out, so each new node takes the previous one as its source.
// When nothing has to change the source itself is returned; callers must not assume they received
// a new node. A constant source is converted at once and leaves no node behind.
ProcessingDescriptor* vhincvfld(const ConversionKey* key) {
  const ConversionKey& k = *key;
  ProcessingDescriptor* source = k.source;
  if (source == nullptr) reportInternalError("vhincvfld", 1);
  const bool fixed = (k.options & kConvertFixedLength) != 0;
  const bool pad = (k.options & kConvertPadSource) != 0;
  const bool constant = source->kind == kDescConstant;
  if (k.sourceCode == 0 && k.targetCode == 0) {
    // Text to text differs only in length, so without the fixed-length flag or a positive target
    // length the source will do. Encodings are not considered here; vhifcvfd deals with them
    // first.
    if (!fixed || k.targetLength <= 0) return source;
    if (constant) {
      return constantLength(source) == k.targetLength ? source : fitConstant(k, source);
    }
    // Without the pad flag a fit node is used whatever the lengths are. With it the source length
    // in the key is relied on: from 10 bytes, a target of 4 is cut, one of 20 is padded and one of
    // 10 needs nothing.
    if (!pad) return vh_new_fit_node(source, k.targetLength, k.padByte, nullptr);
    if (k.targetLength < k.sourceLength) return vh_new_cut_node(source, k.targetLength, nullptr);
    if (k.targetLength > k.sourceLength) {
      return vh_new_fit_node(source, k.targetLength, k.padByte, nullptr);
    }
    return source;
  }
  // Bits that start at the first bit of their byte need no move (the slot is the bit offset,
  // not the bit length).
  const bool plainBits = k.sourceCode != 19 || source->kind == kDescCodeBaseValue ||
                         (source->kind == kDescRecordField &&
                          source->slot[kFieldSlotBitOffset].word <= 1);
  // Code 16 goes on even when code and length already match, because declared digits may still
  // call for formatting in editedTarget.
  const bool convert = k.sourceCode != k.targetCode || k.sourceLength != k.targetLength ||
                       k.targetCode == 16 || !plainBits;
  if (!convert) return source;
  ConversionRoutine routine = vhcvfix(k.sourceCode, k.sourceLength, k.targetCode, k.targetLength);
  // The same difference that convertConstant works out for itself; this one serves the field path
  // below. Code 20 has no scale.
  const int32_t difference =
      k.sourceCode == 20 ? 0 : scaleOf(k.sourceScale) - scaleOf(k.targetScale);
  if (constant) {
    ProcessingDescriptor* result = convertConstant(k, routine);
    if (result->kind != kDescConstant) reportInternalError("vhincvfld", 923);
    return result;
  }
  int32_t code = k.sourceCode;
  int32_t length = k.sourceLength;
  // For targets other than code 16 the scaling node delivers the target type and length itself, so
  // the chain ends with it. For code 16 it is given length 0 and reports the length of its text,
  // which editedTarget then takes as its source.
  if (difference != 0) {
    int32_t scaledLength = 0;
    ProcessingDescriptor* scaled = vh_new_scaled_numeric_node(
        code, length, pad ? 1 : 0, source, difference, k.targetCode == 16 ? 16 : k.targetCode,
        k.targetCode == 16 ? 0 : k.targetLength, &scaledLength, nullptr);
    if (k.targetCode != 16) return scaled;
    source = scaled;
    code = 16;
    length = scaledLength;
  }
  if (k.targetCode != 16) {
    // No routine for the pair means that the value is handed on as it stands.
    if (routine == nullptr) return source;
    // Code 22 without a fixed length ends in canonical form. A code 22 source is taken as it is,
    // edited text goes straight into the canonical node, and other codes are first converted to
    // code 22 at the length vhscllen gives.
    if (k.targetCode == 22 && !fixed) {
      if (code == 22) return source;
      if (code == 16) return vh_new_canonical_node(source, 22, k.targetEncoding, length, nullptr);
      const int32_t work = vhscllen(code, length, scaleOf(k.sourceScale), 22);
      ProcessingDescriptor* text =
          conversionNode(k, source, code, length, routineOf(code, length, 22, work), 22, work);
      return vh_new_canonical_node(text, 22, k.targetEncoding, work, nullptr);
    }
    return conversionNode(k, source, code, length, routine, k.targetCode, k.targetLength);
  }
  return editedTarget(k, source, code, length);
}

ProcessingDescriptor* vhcdtdt(ProcessingDescriptor* descriptor, int32_t, const void* sourceAttributes,
                              int32_t targetLength, int fixed, const void* targetAttributes) {
  // A date/time value's format settings are the node of its parsed date mask.
  const auto* fromNode = static_cast<const DateFormatNode*>(sourceAttributes);
  const auto* toNode = static_cast<const DateFormatNode*>(targetAttributes);
  if (fromNode == nullptr || fromNode->mask == nullptr) reportInternalError("vhcdtdt", 81);
  if (toNode == nullptr || toNode->mask == nullptr) reportInternalError("vhcdtdt", 82);
  const DateMaskRecord* from = fromNode->mask;
  const DateMaskRecord* to = toNode->mask;
  if (from->elements == nullptr || to->elements == nullptr) reportInternalError("vhcdtdt", 83);
  // Equal mask elements and an equal mask type need no reformatting: the value is passed on before
  // the target length is looked at.
  if (vhsamdtp(from->elements, to->elements) != 0 && from->maskType == to->maskType) {
    return descriptor;
  }
  int32_t exact = 0;
  const int32_t minimum = vhdtlnc(to->elements, &exact);
  // The node's length is the requested one when it is fixed, otherwise the minimum worked out from
  // the target mask's elements.
  ProcessingDescriptor* node = vh_new_date_reformat_node(
      descriptor, from, to, fixed != 0 ? targetLength : minimum, vhdtlnc_text_length(to->elements));
  node->formatSettings = const_cast<void*>(targetAttributes);
  return node;
}

ProcessingDescriptor* vhifcvfd(const ConversionKey* key, ProcessingDescriptor* existing) {
  const ConversionKey& k = *key;
  // An existing node takes the place of the key's source. The helpers read the source from the
  // key, so each path that calls vhincvfld puts this one into a copy of the key first.
  ProcessingDescriptor* source = existing != nullptr ? existing : k.source;
  // The cases below depend on their order: large-object targets, then differing character
  // encodings, then formats that already agree, then dates, then constants, and last the chain of
  // nodes for a field.
  if (k.targetCode == 21) {
    if (k.sourceCode == 20) {
      return conversionNode(k, source, 20, k.sourceLength, routineOf(20, k.sourceLength, 21, k.targetLength),
                            21, k.targetLength);
    }
    // A large object of another storage kind is handed on as its locator: what takes it (a
    // copy to a file) reads the object through the locator and reports per record a locator
    // that names no object it can read.
    if (k.sourceCode == 21) return source;
    reportInternalError("vhifcvfd", 184);
  }
  if (unicode_field_needs_conversion(k.sourceCode, k.sourceEncoding) != 0 ||
      unicode_field_needs_conversion(k.targetCode, k.targetEncoding) != 0) {
    // Code 20 is converted straight into the target by one node. No decoding or encoding node is
    // put around it.
    if (k.sourceCode == 20) {
      return conversionNode(k, source, 20, k.sourceLength,
                            routineOf(20, k.sourceLength, k.targetCode, k.targetLength),
                            k.targetCode, k.targetLength);
    }
    if (k.sourceCode == 0 && k.targetCode == 0 && k.sourceEncoding != nullptr &&
        k.targetEncoding != nullptr &&
        unicode_fields_same_encoding(0, k.sourceEncoding, 0, k.targetEncoding) != 0) {
      // Compatible encodings: only the length changes; a value of varying length asked at the
      // length it may reach is handed on as it stands (a text running to the record's end).
      if ((k.options & kConvertFixedLength) == 0 && k.sourceLength == k.targetLength)
        return source;
      ConversionKey same = k;
      same.source = source;
      // The flag makes vhincvfld cut or pad to the target length; without it, text to text would
      // come back unchanged even with differing lengths.
      same.options |= kConvertFixedLength;
      return vhincvfld(&same);
    }
    // Text in the locale's charset (the text form of dates, for one) into a default field.
    if (isLocalText(k.sourceCode, k.sourceEncoding) && k.targetCode == 0 &&
        unicode_field_needs_conversion(0, k.targetEncoding) == 0) {
      return localToDefault(k, source);
    }
    // Character text into another encoding: a constant now, a field per record.
    if (k.sourceCode == 0 && k.targetCode == 0) {
      return source->kind == kDescConstant ? reencodeConstant(k, source)
                                           : reencodedField(k, source);
    }
    // Numbers written as text in a Unicode encoding, decoded and encoded around their conversion.
    if (k.sourceCode == 0 || unicode_is_unicode_data_type(k.sourceCode) ||
        unicode_is_unicode_data_type(k.targetCode)) {
      vh_raise_not_built("not built: numbers written as text in a Unicode encoding");
    }
    reportInternalError("vhifcvfd", 549);
  }
  // Equal formats need no chain unless the layout flag demands the encoding steps even then.
  if (vh_same_field_format(k.sourceCode, k.sourceLength, k.sourceEncoding, k.targetCode,
                           k.targetLength, k.targetEncoding) != 0 &&
      (k.layoutFlags & kLayoutAlwaysEncode) == 0) {
    return source;
  }
  const bool fixed = (k.options & kConvertFixedLength) != 0;
  if (k.sourceCode == 15 && k.targetCode == 15) {
    // Between two dates a target format decides: with one, vhcdtdt reformats or hands on the
    // value. Without one a constant is returned unchanged, while a field continues to the general
    // steps below.
    if (k.targetEncoding != nullptr) {
      return vhcdtdt(source, k.sourceLength, k.sourceEncoding, k.targetLength, fixed ? 1 : 0,
                     k.targetEncoding);
    }
    if (source->kind == kDescConstant) return source;
  }
  ConversionKey step = k;
  step.source = source;
  if (source->kind == kDescConstant && k.sourceCode != 15) {
    // Decoded, converted and encoded now: the result is a new constant.
    ProcessingDescriptor* constant = source;
    // A foreign constant is decoded into native form first, because the routines used by vhincvfld
    // work on native values. Code and length stay the same, and the last argument of vhfdspec is 1
    // for reading, as in vhgvconv.
    if (k.sourceEncoding != nullptr) {
      FieldEncodingRoutine decode =
          vh_field_encoding_routine(k.sourceCode, k.sourceLength, k.sourceCode, k.sourceLength);
      if (decode == nullptr) reportInternalError("vhifcvfd", 669);
      auto* bytes = static_cast<unsigned char*>(vhgtmef(k.sourceLength > 0 ? k.sourceLength : 1));
      ConversionStatus status{1, -1, -1};
      decode(constantBytes(constant), constantLength(constant), bytes, k.sourceLength,
             vhfdspec(k.sourceCode, k.sourceEncoding, 1), &status);
      constant = newConstant(constant, bytes, k.sourceLength, k.sourceCode, 0);
    }
    step.source = constant;
    ProcessingDescriptor* converted = vhincvfld(&step);
    if (k.targetEncoding == nullptr) return converted;
    FieldEncodingRoutine encode =
        vh_field_encoding_routine(k.targetCode, k.targetLength, k.targetCode, k.targetLength);
    if (encode == nullptr) reportInternalError("vhifcvfd", 722);
    // The length is taken from the converted constant and not from the key, since conversions to
    // codes 16 and 22 can yield a text of another length.
    const int32_t length = constantLength(converted);
    auto* bytes = static_cast<unsigned char*>(vhgtmef(length > 0 ? length : 1));
    ConversionStatus status{1, -1, -1};
    // Encoding keeps code and length and rewrites only the bytes, with 0 for writing passed to
    // vhfdspec. The result goes into a new constant, and the one before it is left as it was.
    encode(constantBytes(converted), length, bytes, length,
           vhfdspec(k.targetCode, k.targetEncoding, 0), &status);
    return newConstant(converted, bytes, length, k.targetCode, 0);
  }
  // A field gets up to three nodes in this order: decode from the source encoding, convert between
  // the native forms, encode for the target. A step that is not needed is left out, and the next
  // one takes what came before.
  ProcessingDescriptor* chain = source;
  bool skipConversion = false;
  if (k.sourceEncoding != nullptr) {
    if (k.sourceCode == 15) vh_raise_not_built("not built: dates in a foreign encoding");
    const bool floatSource = vhkind_is_10_or_11(k.sourceCode);
    // Decoding a floating-point source already yields the target type: an 8-byte code 11 source
    // for a 4-byte code 8 target comes out as code 8 with 4 bytes. Other sources keep code and
    // length here and are converted in the next step.
    const int32_t code = floatSource ? k.targetCode : k.sourceCode;
    const int32_t length = floatSource ? k.targetLength : k.sourceLength;
    FieldEncodingRoutine decode =
        vh_field_encoding_routine(k.sourceCode, k.sourceLength, code, length);
    if (decode == nullptr) reportInternalError("vhifcvfd", 768);
    chain = conversionNode(k, chain, k.sourceCode, k.sourceLength, nullptr, code, length);
    // The node was made without a routine because a decoding routine is of another type than a
    // conversion routine. The flag marks the node as an encoding step, and the translation slot
    // holds the record that describes the encoding.
    chain->routine = reinterpret_cast<void*>(decode);
    chain->slot[kConvSlotTranslation].pointer = vhfdspec(k.sourceCode, k.sourceEncoding, 1);
    chain->slot[kConvSlotFlags].word = kConvFlagEncoding;
    // conversionNode has put the target encoding on the node, but the decoded value is in native
    // form, so the settings are cleared.
    chain->formatSettings = nullptr;
    if (floatSource) {
      // The key for the next step must describe the decoded value. If its code and length now
      // equal the target's, vhincvfld usually has nothing left to do; code 16 is still edited.
      step.sourceCode = code;
      step.sourceLength = length;
    }
  }
  // For a floating-point pair whose target encoding has code 3, the conversion between native
  // forms is left out, and the encoding node below takes the source or the decoded value directly.
  if (vhkind_is_10_or_11(k.sourceCode) && vhkind_is_10_or_11(k.targetCode) &&
      k.targetEncoding != nullptr && k.targetEncoding->code == 3) {
    skipConversion = true;
  }
  if (!skipConversion) {
    step.source = chain;
    // Decoding and encoding have nodes of their own. With the encodings left in the key, the nodes
    // vhincvfld builds would be marked with the target encoding although their values are still
    // native.
    step.sourceEncoding = nullptr;
    step.targetEncoding = nullptr;
    chain = vhincvfld(&step);
  }
  if (k.targetEncoding != nullptr) {
    FieldEncodingRoutine encode =
        vh_field_encoding_routine(k.targetCode, k.targetLength, k.targetCode, k.targetLength);
    if (encode == nullptr) reportInternalError("vhifcvfd", 793);
    // The last node keeps code and length and rewrites the native value in the target's form.
    // Unlike the decoding node it keeps the target's format settings, because its output really is
    // in that encoding.
    ProcessingDescriptor* encoded =
        conversionNode(k, chain, k.targetCode, k.targetLength, nullptr, k.targetCode, k.targetLength);
    encoded->routine = reinterpret_cast<void*>(encode);
    encoded->slot[kConvSlotTranslation].pointer = vhfdspec(k.targetCode, k.targetEncoding, 0);
    encoded->slot[kConvSlotFlags].word = kConvFlagEncoding;
    chain = encoded;
  }
  return chain;
}
