// The internal function nodes; see VHInternalFunctionNodes.h.
#include "engine/functions/VHInternalFunctionNodes.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/FieldHandling/FunctionValue.h"
#include "common/FieldHandling/FunctionValueDescriptorCreator.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/CountedText.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/VarnholtValue.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhclonemap.h"
#include "engine/fields/AlternateFormat.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/vhrvecfl.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/functions/VHEnclosingCharactersUnicodeConverter.h"

namespace {

// The separator an internal node's maker gives: the option text, NUL-terminated.
const char* separatorText(const VHFunctionNode* node) {
  // The pointer belongs to the node and is not a copy; null tells the function value that no
  // separator was given.
  return node->hasInternalOptionText != 0 ? node->internalOptionText : nullptr;
}

std::int32_t defaultEncodingOf(const FieldResolutionContext* context) {
  // Without a context the node is treated as working in default ASCII, which spares the subclasses
  // any conversion of their characters.
  return context != nullptr ? context->defaultFieldEncoding : kEncodingDefaultAscii;
}

}  // namespace

VarnholtProcessedRecordInformation* varnholtprocessedrecordinformation_new() {
  auto* information = new VarnholtProcessedRecordInformation(nullptr, nullptr);
  // The collector owns the object, so callers must not delete it.
  runcontext_get_object_collector()->add(information);
  return information;
}

// ---- function-value nodes ----

VHFunctionValueNode::VHFunctionValueNode(std::int32_t elementMode, const CountedText* separator) {
  // Equal limits mean that exactly one argument is accepted.
  minimumArguments = 1;
  maximumArguments = 1;
  // A separator without data counts as none, so just the element mode is stored.
  if (separator != nullptr && separator->data != nullptr) {
    setInternalOptions(elementMode, separator->data, separator->length);
  } else {
    setInternalOptions(elementMode, nullptr);
  }
}

VHFunctionValueNode::VHFunctionValueNode(const VHFunctionValueNode& source)
    : VHFunctionNode(source),
      resultType_(source.resultType_),
      resultFormat_(source.resultFormat_) {
  // A worker's copy runs its own function value with its own work buffer.
  if (source.valueRecord_ != nullptr) {
    // If this record was already cloned, the clone map gives that clone back and no second one is
    // made.
    auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(source.valueRecord_));
    valueRecord_ = done != nullptr ? done : source.valueRecord_->cloneProc(source.valueRecord_);
    // Marks the record as a clone this node may delete; a record built by makeValueRecord does not
    // get the mark.
    valueRecordCloned_ = 1;
  }
}

VHFunctionValueNode::~VHFunctionValueNode() {
  // Both tests are needed: the mark keeps the original record from being deleted by its node, and
  // the map confirms that the pointer still stands for a clone.
  if (valueRecordCloned_ != 0 && valueRecord_ != nullptr && vhclonedmemorymap_is_clone(valueRecord_)) {
    valueRecord_->deleteProc(valueRecord_);
  }
}

// The length is reported as 0 and variable because it is known only once a record has been
// evaluated.
void VHFunctionValueNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                          std::int32_t* variable, void** format) {
  *type = resultType_;
  *length = 0;
  *variable = 1;
  *format = resultFormat_;
}

// Has to run while the argument is being checked, since getResultFormat and makeValueRecord later
// hand out the type and format stored here.
void VHFunctionValueNode::adoptArgument(const ValueAttributes* argument) {
  resultType_ = static_cast<std::int32_t>(argument->dataType);
  resultFormat_ = argument->format;
}

ProcessingDescriptor* VHFunctionValueNode::makeValueRecord() {
  if (runtimeArguments.count() < 1) reportInternalError("VHFunctionValueNode", 1);
  const FieldProcessingInfo* argument = runtimeArguments[0];
  // A code-base value is taken as it is, so that the function value sees how it was
  // extracted (its separators and enclosing characters); any other engine value is read
  // through a value of the code base made over it.
  const ProcessingDescriptor* own = argument->valueDescriptor;
  // newFunctionValue is the subclass's part; this method only chooses which description of the
  // argument it is given.
  FunctionValue* function = nullptr;
  if (own != nullptr && own->kind == kDescCodeBaseValue &&
      own->slot[kCodeValueSlotValue].pointer != nullptr) {
    function = newFunctionValue(
        *static_cast<const ValueDescriptor*>(own->slot[kCodeValueSlotValue].pointer));
  } else {
    // The temporary is destroyed at the end of this block, so newFunctionValue must not keep a
    // reference to it.
    VarnholtValue temporary(argument);
    function = newFunctionValue(temporary);
  }
  // The collector takes the function value over; the node keeps only the record that leads to it.
  runcontext_get_object_collector()->add(function);
  valueRecord_ = valuerecord_from_function_value(function);
  // The record takes on the argument's type and format, so the result is read just as the argument
  // would have been.
  valueRecord_->dataType = resultType_;
  valueRecord_->formatSettings = resultFormat_;
  return VHFunctionNode::makeValueRecord();
}

int VHFunctionValueNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                  const unsigned char** value, std::int32_t* bitOffset,
                                  std::int32_t* length, ValueResultFormat* format,
                                  std::int32_t* status) {
  vhfunction_count_evaluation();
  VarnholtProcessedRecordInformation local(record, state);
  // Information that is already installed on the record is kept, so a nested evaluation goes on
  // using the outer one.
  const bool install = record->processedRecordInformation == nullptr;
  if (install) record->processedRecordInformation = &local;
  std::int32_t bitPlusOne = 0;
  std::int32_t missingCount = 0;
  std::int32_t nullCode = 0;
  ExtractedValueInfo extracted;
  const std::int32_t missing =
      vhrvecfl_evaluate_value(valueRecord_, record, state, value, length, &bitPlusOne,
                              &missingCount, &extracted, &nullCode);
  // The installed object lives on this call's stack, so the record must let go of it before the
  // return.
  if (install) record->processedRecordInformation = nullptr;
  *bitOffset = 0;
  // The enclosing fields are written only for an enclosed value; otherwise the caller's format
  // keeps what it held.
  if (extracted.enclosed != 0) {
    format->enclosed = 1;
    format->enclosingLength = extracted.enclosingWidth;
  }
  format->nullPosition = extracted.nullIndicatorOffset;
  *status = (missing != 0 || nullCode == kExtractNull) ? kValueNull : kValueValid;
  // Whatever the extraction left in the length, a null value is reported as empty.
  if (*status == kValueNull) *length = 0;
  // The return value is the count of missing fields; whether the value is null is told by the
  // status alone.
  return missingCount;
}

// ---- compress ----

VHCompressValueFunctionNode::VHCompressValueFunctionNode(std::int32_t elementMode)
    : VHFunctionValueNode(elementMode, nullptr) {
  internalKind = kInternalCompressValue;
  // The second argument is the name's length without its terminator.
  setName("TLVInternalCompressValue", 24);
}

bool VHCompressValueFunctionNode::validateArgument(std::int32_t n, ValueAttributes* argument,
                                                   FieldResolutionContext* context,
                                                   const TextPosition* at) {
  // The type and format are adopted only after the base class has accepted the argument.
  if (!VHFunctionNode::validateArgument(n, argument, context, at)) return false;
  adoptArgument(argument);
  const std::int32_t encoding = defaultEncodingOf(context);
  if (encoding == kEncodingAscii || encoding == kEncodingDefaultAscii) {
    // In ASCII no pad bytes are stored: the function value gets a pad length of 0 and a width of
    // 1.
    padLength_ = 0;
    width_ = 1;
    return true;
  }
  std::int32_t bytes = 0;
  std::int32_t width = 1;
  whitespace_in_encoding(encoding, pad_, &bytes, &width);
  padLength_ = bytes;
  // pad_ holds two characters side by side, so half the byte count is the width of one: 4 bytes
  // give 2, and 2 bytes give 1. The lower bound of 1 keeps the width usable when fewer than two
  // bytes come back.
  width_ = bytes / 2 > 0 ? bytes / 2 : 1;
  return true;
}

ProcessingDescriptor* VHCompressValueFunctionNode::makeValueRecord() {
  // Compressing is defined for character data only, so a type of another class must have been kept
  // out before this point.
  if (vhdtclas(resultType_) != kTypeClassCharacter) {
    reportInternalError("VHCompressValueFunctionNode", 312);
  }
  return VHFunctionValueNode::makeValueRecord();
}

FunctionValue* VHCompressValueFunctionNode::newFunctionValue(const ValueDescriptor& argument) {
  // The pad bytes and width are those validateArgument worked out, so it must have run first.
  // Option 1 asks for the element-wise form.
  return newCompressCharacterValueFunction(argument, reinterpret_cast<const char*>(pad_),
                                           static_cast<uint32_t>(padLength_),
                                           static_cast<uint32_t>(width_), internalOption == 1);
}

// ---- enclose ----

VHEncloseValueFunctionNode::VHEncloseValueFunctionNode(unsigned char opening,
                                                       unsigned char closing, std::int32_t,
                                                       std::int32_t elementMode,
                                                       const CountedText* separator)
    : VHFunctionValueNode(elementMode, separator) {
  internalKind = kInternalEncloseValue;
  setName("TLVInternalEncloseValue", 23);
  // The characters are kept as the single ASCII bytes they arrive in; validateArgument turns them
  // into the field encoding once that is known.
  opening_[0] = opening;
  closing_[0] = closing;
}

bool VHEncloseValueFunctionNode::validateArgument(std::int32_t n, ValueAttributes* argument,
                                                  FieldResolutionContext* context,
                                                  const TextPosition* at) {
  if (!VHFunctionNode::validateArgument(n, argument, context, at)) return false;
  adoptArgument(argument);
  const std::int32_t encoding = defaultEncodingOf(context);
  // ASCII fields can use the bytes as they are. A pair already widened to more than one byte is
  // not converted a second time.
  if (encoding == kEncodingAscii || encoding == kEncodingDefaultAscii || enclosingLength_ != 1) {
    return true;
  }
  int openingLength = 0;
  int closingLength = 0;
  unsigned char* opening =
      vhfileencodingspec_convert(opening_, 1, kEncodingAscii, encoding, &openingLength);
  unsigned char* closing =
      vhfileencodingspec_convert(closing_, 1, kEncodingAscii, encoding, &closingLength);
  // One enclosingLength_ serves both characters and both buffers have a fixed size, so the
  // converted forms must be equally long and must fit.
  if (opening == nullptr || closing == nullptr || openingLength != closingLength ||
      openingLength <= 0 || openingLength > static_cast<int>(sizeof opening_)) {
    reportInternalError("VHEncloseValueFunctionNode", 1);
  }
  std::memcpy(opening_, opening, static_cast<size_t>(openingLength));
  std::memcpy(closing_, closing, static_cast<size_t>(closingLength));
  enclosingLength_ = openingLength;
  return true;
}

FunctionValue* VHEncloseValueFunctionNode::newFunctionValue(const ValueDescriptor& argument) {
  // The characters stay the node's; the node outlives its function value in the collector's
  // order of tear-down only when it is destroyed after it, so the value keeps a copy.
  auto* characters = static_cast<char*>(vhgtmef(2 * enclosingLength_));
  // The copy is one block, opening first: with a length of 2 the opening takes bytes 0 and 1 and
  // the closing bytes 2 and 3.
  std::memcpy(characters, opening_, static_cast<size_t>(enclosingLength_));
  std::memcpy(characters + enclosingLength_, closing_, static_cast<size_t>(enclosingLength_));
  return newEncloseValueFunction(argument, characters, characters + enclosingLength_,
                                 static_cast<uint32_t>(enclosingLength_), internalOption == 1,
                                 separatorText(this));
}

// ---- reduce ----

VHReduceValueFunctionNode::VHReduceValueFunctionNode(std::int32_t elementMode,
                                                     const CountedText* separator)
    : VHFunctionValueNode(elementMode, separator) {
  internalKind = kInternalReduceValue;
  setName("TLVInternalReduceValue", 22);
}

bool VHReduceValueFunctionNode::checkArgument(std::int32_t, ValueAttributes* argument,
                                              const TextPosition*) {
  // Every argument is accepted here; the call matters for the type and format it records.
  adoptArgument(argument);
  return true;
}

FunctionValue* VHReduceValueFunctionNode::newFunctionValue(const ValueDescriptor& argument) {
  return newReduceValueFunction(argument, internalOption == 1, separatorText(this));
}

// ---- encode enclosed ----

namespace {

// The starting size of both growing areas, the one for reduced content and the scratch area for
// results.
constexpr std::int32_t kReduceAreaSize = 32;

// The caller keeps the pointer. Setting the encodings is not enough to convert: analyseArguments
// prepares the converters afterwards.
UnicodeConverterOfVarnholt* characterConverter(std::int32_t from, std::int32_t to) {
  UnicodeConverterOfVarnholt* converter = unicode_converter_new();
  converter->setSourceByEncoding(static_cast<EncodingEnum>(from), 0);
  converter->setTargetByEncoding(static_cast<EncodingEnum>(to), 0);
  return converter;
}

// Converts bytes with a converter; false with the converter's status when it fails.
bool convertBytes(UnicodeConverterOfVarnholt* converter, const RecordInstance* record,
                  const ValueEvaluationState* state, const unsigned char* bytes,
                  std::int32_t length, const unsigned char** out, std::int32_t* outLength,
                  std::int32_t* status) {
  const char* converted = nullptr;
  std::int32_t convertedLength = 0;
  int code = 0;
  // The position is counted from 1, with 0 for an unknown place: a value offset of 0 gives 1, and
  // a negative offset gives 0.
  const std::int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
  if (!converter->convertField(record->data, record->length, position,
                               reinterpret_cast<const char*>(bytes), length, &converted,
                               &convertedLength, &code)) {
    *status = code != 0 ? code : kValueConversionFailed;
    // A raised condition is not a stop: the converted bytes are still handed out, so true can come
    // back together with a non-zero status.
    if (code != kValueRaised) return false;
  }
  *out = reinterpret_cast<const unsigned char*>(converted);
  *outLength = convertedLength;
  return true;
}

}  // namespace

// The separation of the records a source scanner finds, in the target encoding.
struct VHEncodeEnclosedValueFunctionNode::TargetSeparation {
  // Compared by address, not by content, when separationOf looks for a known entry.
  const DelimitedFieldScanner* source;  // the key, with the source separator
  std::string sourceSeparator;
  // Part of the key as well, since one scanner needs different targets with and without enclosing
  // characters.
  bool enclosing;
  // The source separator converted to the target encoding; empty when there is none.
  std::string separator;
  std::string whitespace;  // blank, then tab
  // Bytes per character in the target encoding.
  std::int32_t width;
  // The source scanner's enclosing pairs as the pairs converter was given them (its kept copy
  // of a description points here).
  std::vector<EncodedCharacterPair> pairs;
  DelimitedFieldScanner* scanner;  // the collector's; none without a source scanner
  // New entries go to the front of this list, and the node's destructor frees them all.
  TargetSeparation* next;
};

VHEncodeEnclosedValueFunctionNode::VHEncodeEnclosedValueFunctionNode(
    std::int32_t enclosingSource, std::int32_t dataSource, std::int32_t enclosingTarget,
    std::int32_t dataTarget, std::int32_t convertEnclosing, std::int32_t elementMode)
    : enclosingSource_(enclosingSource),
      dataSource_(dataSource),
      enclosingTarget_(enclosingTarget),
      dataTarget_(dataTarget) {
  internalKind = kInternalEncodeEnclosedValue;
  setName("TLVInternalEncodeEnclosedValue", 30);
  minimumArguments = 1;
  maximumArguments = 1;
  setInternalOptions(elementMode, nullptr);
  if (convertEnclosing != 0) {
    if (enclosingSource != enclosingTarget) {
      // Two converters are used so that the converted opening character stays intact while the
      // closing one is converted.
      openingConverter_ = characterConverter(enclosingSource, enclosingTarget);
      closingConverter_ = characterConverter(enclosingSource, enclosingTarget);
    }
    // When the enclosing characters and the data differ in encoding on either side, the value
    // cannot be converted in one go and has to be taken apart and enclosed again. An example is
    // enclosing characters in encoding A around data in B, both going to C.
    if (enclosingSource != dataSource || enclosingTarget != dataTarget) {
      reEnclose_ = 1;
      reduceSize_ = kReduceAreaSize;
    }
  }
  if (dataSource != dataTarget) {
    dataConverter_ = characterConverter(dataSource, dataTarget);
    // The enclosing-pairs converter is made when a value first needs it: the definition's own
    // node lives in the permanent area and is never destroyed, only its copies are.
    if (elementMode != 0) separatorConverter_ = characterConverter(dataSource, dataTarget);
  }
  // At least one real conversion must be left; enclosing again without converting either part is
  // not a valid use of this node.
  if (openingConverter_ == nullptr && dataConverter_ == nullptr) {
    reportInternalError("VHEncodeEnclosedValueFunctionNode", 226);
  }
  keepFirstArgument = 1;
  scratchSize = kReduceAreaSize;
}

VHEncodeEnclosedValueFunctionNode::VHEncodeEnclosedValueFunctionNode(
    const VHEncodeEnclosedValueFunctionNode& source)
    : VHFunctionNode(source),
      enclosingSource_(source.enclosingSource_),
      dataSource_(source.dataSource_),
      enclosingTarget_(source.enclosingTarget_),
      dataTarget_(source.dataTarget_),
      reEnclose_(source.reEnclose_),
      resultType_(source.resultType_),
      resultFormat_(source.resultFormat_),
      resultLength_(source.resultLength_),
      variableLength_(source.variableLength_),
      reduceSize_(source.reduceSize_) {
  // Each copy converts with converters of its own.
  if (source.openingConverter_ != nullptr) {
    // The two converters are made together, so testing one of them is enough.
    openingConverter_ = unicode_converter_copy(source.openingConverter_);
    closingConverter_ = unicode_converter_copy(source.closingConverter_);
  }
  if (source.dataConverter_ != nullptr) dataConverter_ = unicode_converter_copy(source.dataConverter_);
  if (source.separatorConverter_ != nullptr) {
    separatorConverter_ = unicode_converter_copy(source.separatorConverter_);
  }
  // The constructor sets the size without allocating the area, so the path that encloses again
  // needs a copy. The cached separations, the pairs converter and the span buffers are not taken
  // over from the source.
  if (reduceSize_ > 0) reduce_ = new unsigned char[static_cast<size_t>(reduceSize_)];
}

// Frees what the node allocated itself. The scanners inside the separations stay, as the collector
// owns them.
VHEncodeEnclosedValueFunctionNode::~VHEncodeEnclosedValueFunctionNode() {
  delete[] spanOffsets_;
  delete pairsConverter_;
  delete[] reduce_;
  while (separations_ != nullptr) {
    TargetSeparation* next = separations_->next;
    delete separations_;
    separations_ = next;
  }
}

void VHEncodeEnclosedValueFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                        std::int32_t* variable, void** format) {
  *type = resultType_;
  *length = resultLength_;
  *variable = variableLength_;
  *format = resultFormat_;
}

int VHEncodeEnclosedValueFunctionNode::analyseArgument(std::int32_t n, const TextPosition* at,
                                                       FieldResolutionContext* context,
                                                       ReferenceSet* references,
                                                       ValueAttributes* result) {
  return analyseArgumentInAlternateFormat(n, at, context, references, result);
}

bool VHEncodeEnclosedValueFunctionNode::checkArgument(std::int32_t, ValueAttributes* argument,
                                                      const TextPosition*) {
  resultType_ = static_cast<std::int32_t>(argument->dataType);
  resultLength_ = argument->length;
  // A length of 0 marks the argument as varying in length.
  variableLength_ = argument->length == 0 ? 1 : 0;
  // If only the enclosing characters are converted, the data keeps its format and length.
  if (dataConverter_ == nullptr) {
    resultFormat_ = argument->format;
    return true;
  }
  if (isUnicodeDataType(resultType_)) {
    FieldEncodingDescriptor* descriptor = nullptr;
    makeUnicodeEncodingDescriptor(static_cast<EncodingEnum>(dataTarget_), &descriptor);
    resultFormat_ = descriptor;
    const EncodingEnum effective = getEffectiveFieldEncoding(resultType_, argument->format);
    // The byte length is scaled by the size ratio of the two encodings: 10 bytes at a ratio of 2
    // become 20.
    resultLength_ = static_cast<std::int32_t>(
        argument->length *
        CharacterEncodingHelper::getSizeRatio(effective, static_cast<EncodingEnum>(dataTarget_)));
    // Narrower than the general rule above: a Unicode argument of length 0 that occurs exactly
    // once is not treated as varying.
    variableLength_ = argument->length == 0 && argument->occurrence != 1 ? 1 : 0;
    if (variableLength_ == 0 && resultLength_ > 0) {
      if (scratchSize <= 0) reportInternalError("VHEncodeEnclosedValueFunctionNode", 473);
      // A fixed result must fit the scratch area in full, because convertValue fills it with
      // spaces there when the value is null. The size is only raised, never lowered.
      scratchSize = resultLength_ > scratchSize ? resultLength_ : scratchSize;
    }
  } else {
    resultFormat_ = const_cast<FieldEncodingDescriptor*>(dataConverter_->getTargetDescriptor());
    // The converter's own target descriptor is preferred; one is made from the encoding number
    // when the converter has none.
    if (resultFormat_ == nullptr) {
      FieldEncodingDescriptor* descriptor = nullptr;
      makeCharEncodingDescriptor(static_cast<EncodingEnum>(dataTarget_), &descriptor);
      resultFormat_ = descriptor;
    }
  }
  return true;
}

void VHEncodeEnclosedValueFunctionNode::analyseArguments(const TextPosition* at,
                                                         FieldResolutionContext* context,
                                                         ReferenceSet* references,
                                                         ValueAttributes* result,
                                                         std::int32_t* flag) {
  VHFunctionNode::analyseArguments(at, context, references, result, flag);
  // After a failed analysis no converter is prepared, so the node must not be evaluated.
  if (result->valid == 0) return;
  TokenLocation* noLocation = nullptr;
  if (openingConverter_ != nullptr) {
    // An unsupported pair of encodings makes the whole call invalid instead of failing later on
    // each record.
    if (!checkConversion(static_cast<EncodingEnum>(enclosingSource_),
                         static_cast<EncodingEnum>(enclosingTarget_), noLocation)) {
      result->valid = 0;
      return;
    }
    openingConverter_->prepareConversion(0, false, 0, false);
    closingConverter_->prepareConversion(0, false, 0, false);
  }
  if (dataConverter_ != nullptr) {
    if (!checkConversion(static_cast<EncodingEnum>(dataSource_),
                         static_cast<EncodingEnum>(dataTarget_), noLocation)) {
      result->valid = 0;
      return;
    }
    if (variableLength_ == 0 && resultLength_ > 0) {
      // A fixed result tells the converter its length in advance; a varying one is prepared
      // without a length.
      dataConverter_->prepareConversion(resultLength_, true, 0, false);
    } else {
      dataConverter_->prepareConversion(0, false, 0, false);
    }
    // No separate check is needed, as this converter works between the same two encodings as the
    // data converter.
    if (separatorConverter_ != nullptr) separatorConverter_->prepareConversion(0, false, 0, false);
  }
}

// Appends bytes to the result in scratch and moves *used forward. The bytes must not lie in
// scratch themselves, since growing deletes the old area before they are copied. For the same
// reason callers take the address of scratch after their last put.
void VHEncodeEnclosedValueFunctionNode::put(std::int32_t* used, const unsigned char* bytes,
                                            std::int32_t length) {
  if (length <= 0) return;
  if (*used + length > scratchSize) {
    // The size is doubled until the piece fits: 30 bytes used, 10 more and room for 32 lead to an
    // area of 64. A missing size starts from the base size, because doubling zero would not end.
    std::int32_t size = scratchSize > 0 ? scratchSize : kReduceAreaSize;
    while (size < *used + length) size *= 2;
    auto* grown = new unsigned char[static_cast<size_t>(size)];
    // Only the part already written is carried over.
    if (*used > 0) std::memcpy(grown, scratch, static_cast<size_t>(*used));
    delete[] scratch;
    scratch = grown;
    scratchSize = size;
  }
  std::memcpy(scratch + *used, bytes, static_cast<size_t>(length));
  *used += length;
}

int VHEncodeEnclosedValueFunctionNode::evaluate(RecordInstance* record,
                                                ValueEvaluationState* state,
                                                const unsigned char** value,
                                                std::int32_t* bitOffset, std::int32_t* length,
                                                ValueResultFormat* format, std::int32_t* status) {
  vhfunction_count_evaluation();
  *bitOffset = 0;
  const int result = convertValue(record, state, value, length, format, status);
  // Must follow the conversion: it reads the extraction details that readValue stored and does
  // nothing unless the conversion ended with status 0.
  describeSeparation(&extracted_, record, state, status);
  return result;
}

int VHEncodeEnclosedValueFunctionNode::readValue(RecordInstance* record,
                                                 ValueEvaluationState* state,
                                                 const unsigned char** bytes, std::int32_t* size,
                                                 ValueResultFormat* format,
                                                 std::int32_t* status) {
  // Clears what the previous record left, so that its separators are not described for this one.
  extractedvalueinfo_reset(&extracted_);
  ProcessingDescriptor* argument = argumentValues.count() > 0 ? argumentValues[0] : nullptr;
  // Extraction details are needed only in element mode with a data conversion, and only a
  // code-base argument supplies them. In the other cases extracted_ stays as reset.
  if (argument == nullptr || argument->kind != kDescCodeBaseValue || internalOption == 0 ||
      dataConverter_ == nullptr) {
    return readArgument(1, record, state, bytes, size, format, status);
  }
  *format = vh_empty_result_format();
  // The record is evaluated directly rather than through readArgument so that the extraction
  // details reach extracted_.
  vhrvecfl_evaluate_value(argument, record, state, bytes, size, format, status, &extracted_);
  return 0;
}

int VHEncodeEnclosedValueFunctionNode::convertValue(RecordInstance* record,
                                                    ValueEvaluationState* state,
                                                    const unsigned char** value,
                                                    std::int32_t* length,
                                                    ValueResultFormat* format,
                                                    std::int32_t* status) {
  const unsigned char* bytes = nullptr;
  std::int32_t size = 0;
  const int result = readValue(record, state, &bytes, &size, format, status);
  // The separators of a span lie elsewhere once it is converted: only a span converted field by
  // field, or passed on as it is, is described again.
  const SpanSeparators* notes = format->separators;
  // Cleared before any branch, so each path that leaves usable separators has to set them again.
  format->separators = nullptr;
  // The value must hold both enclosing characters. With a width of 1 two quotes alone pass as an
  // empty content, while a single byte is treated as plain data.
  if (*status == 0 && format->enclosed != 0 && size >= 2 * format->enclosingLength) {
    const std::int32_t width = format->enclosingLength > 0 ? format->enclosingLength : 1;
    const unsigned char* opening = bytes;
    const unsigned char* closing = bytes + size - width;
    std::int32_t openingLength = width;
    std::int32_t closingLength = width;
    // Without this conversion both pointers go on pointing into the source value.
    if (openingConverter_ != nullptr) {
      const unsigned char* converted = nullptr;
      if (!convertBytes(openingConverter_, record, state, opening, width, &converted,
                        &openingLength, status)) {
        *length = 0;
        return result;
      }
      opening = converted;
      if (!convertBytes(closingConverter_, record, state, closing, width, &converted,
                        &closingLength, status)) {
        *length = 0;
        return result;
      }
      closing = converted;
    }
    if (reEnclose_ != 0) {
      // The content with each doubled closing character made single, converted, and enclosed
      // again with the closing characters inside doubled.
      std::int32_t content = 0;
      // The reduction runs in the source encoding, so it compares with the source's closing
      // character, not with the converted one.
      const unsigned char* ownClosing = bytes + size - width;
      // Walks the content one character at a time, leaving out both enclosing characters. For
      // "a""b", 6 bytes with a width of 1, it visits positions 1, 2 and 4 and leaves a"b, 3 bytes.
      for (std::int32_t at = width; at < size - width;) {
        if (content + width > reduceSize_) {
          std::int32_t grown = reduceSize_ > 0 ? reduceSize_ * 2 : kReduceAreaSize;
          while (grown < content + width) grown *= 2;
          // The content gathered so far is copied over before the old area is deleted.
          auto* area = new unsigned char[static_cast<size_t>(grown)];
          if (content > 0) std::memcpy(area, reduce_, static_cast<size_t>(content));
          delete[] reduce_;
          reduce_ = area;
          reduceSize_ = grown;
        }
        std::memcpy(reduce_ + content, bytes + at, static_cast<size_t>(width));
        content += width;
        // The first test keeps the second half of a pair inside the content, so the value's own
        // closing character is never taken for the second of a double.
        const bool doubled = at + 2 * width <= size - width &&
                             std::memcmp(bytes + at, ownClosing, static_cast<size_t>(width)) == 0 &&
                             std::memcmp(bytes + at + width, ownClosing,
                                         static_cast<size_t>(width)) == 0;
        at += doubled ? 2 * width : width;
      }
      // Without a data conversion the reduced text is used as it is, still in steps of the source
      // width.
      const unsigned char* text = reduce_;
      std::int32_t textLength = content;
      std::int32_t textWidth = width;
      if (dataConverter_ != nullptr) {
        if (!convertBytes(dataConverter_, record, state, reduce_, content, &text, &textLength,
                          status)) {
          *length = 0;
          *value = scratch;
          return result;
        }
        // After the conversion a character is taken to be as wide as the converted closing
        // character, so that the comparisons below line up.
        textWidth = closingLength;
      }
      std::int32_t used = 0;
      // The converted pieces may lie in a converter's buffer; they are copied before the next
      // conversion could overwrite them.
      put(&used, opening, openingLength);
      for (std::int32_t at = 0; at < textLength; at += textWidth) {
        // The last step may be shorter than a character; such a rest is copied but cannot match
        // the closing character.
        const std::int32_t piece = textLength - at < textWidth ? textLength - at : textWidth;
        put(&used, text + at, piece);
        // Doubles each closing character in the content, undoing the reduction in the target
        // encoding: a"b is written as a""b between the enclosing characters.
        if (piece == closingLength &&
            std::memcmp(text + at, closing, static_cast<size_t>(closingLength)) == 0) {
          put(&used, closing, closingLength);
        }
      }
      put(&used, closing, closingLength);
      format->enclosed = 1;
      // Describes the result, whose enclosing characters may be wider than the source's.
      format->enclosingLength = openingLength;
      *value = scratch;
      *length = used;
      return result;
    }
    if (dataConverter_ != nullptr) {
      // When nothing has to be enclosed again, the enclosing characters pass through the data
      // converter together with the content in a single call.
      if (!convertBytes(dataConverter_, record, state, bytes, size, value, length, status)) {
        *length = 0;
        return result;
      }
      format->enclosed = 1;
      format->enclosingLength = openingLength;
      return result;
    }
    std::int32_t used = 0;
    put(&used, opening, openingLength);
    // Only the enclosing characters change here; the content between them is copied untouched, 4
    // bytes of a 6-byte value with a width of 1.
    put(&used, bytes + width, size - 2 * width);
    put(&used, closing, closingLength);
    format->enclosingLength = openingLength;
    *value = scratch;
    *length = used;
    return result;
  }
  if (*status == 0) {
    if (dataConverter_ != nullptr) {
      // A false from convertSpan means the separators were not usable, and the value is then
      // converted as a whole, without a description of its separators.
      if (internalOption != 0 && notes != nullptr && notes->count > 0 &&
          convertSpan(record, state, bytes, size, *notes, value, length, format, status)) {
        return result;
      }
      if (!convertBytes(dataConverter_, record, state, bytes, size, value, length, status)) {
        *length = 0;
      }
    } else {
      *value = bytes;
      *length = size;
      // The bytes are passed on unchanged, so the offsets of the separators still hold.
      format->separators = notes;
    }
    return result;
  }
  if (*status == kValueNull) {
    // A null of varying length is empty. A fixed one must still fill its length, so it is given as
    // spaces, for which checkArgument made room in the Unicode case.
    if (variableLength_ != 0) {
      *length = 0;
      *value = scratch;
    } else {
      fillWithSpace(resultLength_);
      *value = scratch;
      *length = resultLength_;
    }
    return result;
  }
  *value = bytes;
  *length = size;
  // With any other status the argument's bytes are passed on unconverted and the status is left as
  // it was read.
  return result;
}

bool VHEncodeEnclosedValueFunctionNode::convertSpan(RecordInstance* record,
                                                    ValueEvaluationState* state,
                                                    const unsigned char* bytes, std::int32_t size,
                                                    const SpanSeparators& notes,
                                                    const unsigned char** value,
                                                    std::int32_t* length,
                                                    ValueResultFormat* format,
                                                    std::int32_t* status) {
  const std::int32_t width = notes.length;
  // Checked before anything is changed, so that the caller can still convert the value as a whole.
  // Reading the first offset relies on the caller's test that there is at least one.
  if (width <= 0 || width > static_cast<std::int32_t>(sizeof spanSourceSeparator_) ||
      notes.offsets[0] < 0 || notes.offsets[0] + width > size) {
    return false;
  }
  const unsigned char* converted = nullptr;
  std::int32_t convertedLength = 0;
  // The separator in the target encoding, converted when first met (inputs whose delimiters
  // differ bring others).
  const unsigned char* separator = bytes + notes.offsets[0];
  // The converted separator is kept from value to value and made again only when the source
  // separator's bytes or length change.
  if (spanSourceLength_ != width ||
      std::memcmp(spanSourceSeparator_, separator, static_cast<size_t>(width)) != 0) {
    UnicodeConverterOfVarnholt* converter =
        separatorConverter_ != nullptr ? separatorConverter_ : dataConverter_;
    // A status of its own keeps a failure here from marking the value as failed, since the
    // conversion as a whole is still to be tried.
    std::int32_t converting = 0;
    if (!convertBytes(converter, record, state, separator, width, &converted, &convertedLength,
                      &converting) ||
        converting != 0 || convertedLength <= 0 ||
        convertedLength > static_cast<std::int32_t>(sizeof spanSeparator_)) {
      // Forgets the kept separator, so the next value tries the conversion again.
      spanSourceLength_ = 0;
      return false;
    }
    // Copied out of the converter's result, which later conversions may overwrite.
    std::memcpy(spanSeparator_, converted, static_cast<size_t>(convertedLength));
    spanSeparatorLength_ = convertedLength;
    std::memcpy(spanSourceSeparator_, separator, static_cast<size_t>(width));
    spanSourceLength_ = width;
  }
  if (spanCapacity_ < notes.count) {
    delete[] spanOffsets_;
    // Room for at least four offsets avoids new allocations for short spans; the old offsets need
    // no copy, as they are written afresh for each value.
    spanCapacity_ = notes.count > 4 ? notes.count : 4;
    spanOffsets_ = new std::int32_t[static_cast<size_t>(spanCapacity_)];
  }
  std::int32_t used = 0;
  std::int32_t noted = 0;
  std::int32_t from = 0;
  // Each field's bytes converted; a failed conversion ends the value empty with its status.
  auto field = [&](std::int32_t at, std::int32_t n) {
    // An empty field, as between two separators in a row, adds nothing and counts as success.
    if (n <= 0) return true;
    if (!convertBytes(dataConverter_, record, state, bytes + at, n, &converted, &convertedLength,
                      status)) {
      return false;
    }
    put(&used, converted, convertedLength);
    return true;
  };
  bool converting = true;
  // Converts the field before each separator and then writes the kept separator. For "ab,c" going
  // to an encoding of two bytes per character, the offset 2 becomes 4, the text goes on at 6 and
  // the total is 8.
  for (std::int32_t k = 0; converting && k < notes.count; ++k) {
    const std::int32_t at = notes.offsets[k];
    // A separator that overlaps the one before, runs backwards or passes the end is not noted; its
    // bytes are converted as part of the field around it.
    if (at < from || at + width > size) continue;
    converting = field(from, at - from);
    // The offset is taken before the separator is written, so it points at the separator's first
    // byte.
    spanOffsets_[noted++] = used;
    put(&used, spanSeparator_, spanSeparatorLength_);
    from = at + width;
  }
  // What follows the last separator is the final field, and it may be empty.
  if (converting) converting = field(from, size - from);
  *value = scratch;
  if (!converting) {
    *length = 0;
    // True in spite of the failure: the status already tells the caller what went wrong, and
    // converting the whole value again would hide it.
    return true;
  }
  *length = used;
  // The notes point into this node's buffers and hold until its next evaluation. The separator
  // length is that of the target encoding.
  spanNotes_ = SpanSeparators{spanOffsets_, noted, spanSeparatorLength_};
  format->separators = noted > 0 ? &spanNotes_ : nullptr;
  return true;
}

void VHEncodeEnclosedValueFunctionNode::describeSeparation(ExtractedValueInfo* information,
                                                           const RecordInstance* record,
                                                           const ValueEvaluationState* state,
                                                           std::int32_t* status) {
  // Only a delimited value that was converted without error in element mode needs its separation
  // restated in the target encoding.
  if (*status != 0 || internalOption == 0 || dataConverter_ == nullptr ||
      information->delimited == 0) {
    return;
  }
  const TargetSeparation* target = separationOf(information, record, state, status);
  // The separator could not be converted: the status now says so and the source's description is
  // left in place.
  if (target == nullptr) return;
  // The pointers set here and below lead into the cached entry, which lives as long as the node,
  // so they stay valid for later readers of this record.
  information->separator = target->separator.empty()
                               ? nullptr
                               : reinterpret_cast<const uint8_t*>(target->separator.data());
  information->separatorLength = static_cast<std::int32_t>(target->separator.size());
  information->blanks = reinterpret_cast<const uint8_t*>(target->whitespace.data());
  information->bytesPerCharacter = target->width;
  // Without a target scanner the one from the source remains set.
  if (target->scanner != nullptr) information->scanner = target->scanner;
}

VHEncodeEnclosedValueFunctionNode::TargetSeparation*
VHEncodeEnclosedValueFunctionNode::separationOf(const ExtractedValueInfo* information,
                                                const RecordInstance* record,
                                                const ValueEvaluationState* state,
                                                std::int32_t* status) {
  const auto* source = static_cast<const DelimitedFieldScanner*>(information->scanner);
  const auto* separator = reinterpret_cast<const char*>(information->separator);
  // A missing separator and a length of zero or less are both treated as length 0, so they find
  // the same entry.
  const std::int32_t length =
      separator != nullptr && information->separatorLength > 0 ? information->separatorLength : 0;
  const bool enclosing = information->enclosingDefined != 0;
  // A plain walk through the list; an entry is added only for a new combination of scanner,
  // separator and enclosing flag.
  for (TargetSeparation* known = separations_; known != nullptr; known = known->next) {
    if (known->source == source && known->enclosing == enclosing &&
        known->sourceSeparator.size() == static_cast<size_t>(length) &&
        (length == 0 ||
         std::memcmp(known->sourceSeparator.data(), separator, static_cast<size_t>(length)) == 0)) {
      return known;
    }
  }
  // Starts without a target scanner and unlinked; it joins the list only when it is complete.
  auto* made = new TargetSeparation{source, {}, enclosing, {}, {}, 1, {}, nullptr, nullptr};
  if (length > 0) made->sourceSeparator.assign(separator, static_cast<size_t>(length));
  if (length > 0) {
    const unsigned char* converted = nullptr;
    std::int32_t convertedLength = 0;
    if (!convertBytes(separatorConverter_, record, state, information->separator, length,
                      &converted, &convertedLength, status)) {
      // A failed entry is not kept, so the next value with this separator tries again.
      delete made;
      return nullptr;
    }
    made->separator.assign(reinterpret_cast<const char*>(converted),
                           static_cast<size_t>(convertedLength));
  }
  uint8_t whitespace[8] = {};
  std::int32_t count = 0;
  whitespace_in_encoding(dataTarget_, whitespace, &count, &made->width);
  made->whitespace.assign(reinterpret_cast<const char*>(whitespace), static_cast<size_t>(count));
  // A scanner can be made if the source's is defined and, for a kind other than 0, there is a
  // converted separator to look for.
  const bool separated = source != nullptr && source->defined() &&
                         (source->separatorKind() == 0 || !made->separator.empty());
  if (separated) {
    // The 2 is the number of whitespace characters, not of bytes. The collector owns the scanner,
    // so the entry's deletion leaves it alone.
    made->scanner = newDelimitedFieldScanner(
        source->separatorKind(), static_cast<EncodingEnum>(dataTarget_), made->separator.data(),
        static_cast<uint32_t>(made->separator.size()), made->whitespace.data(), 2,
        runcontext_get_object_collector());
    if (source->fieldCapacity() > 0) {
      setScannerFieldCapacity(made->scanner, source->fieldCapacity());
    }
    const auto& sourcePairs = source->enclosingPairs();
    if (enclosing && !sourcePairs.empty()) {
      if (pairsConverter_ == nullptr) {
        // Made once and used for all later separations of this node; the destructor deletes it.
        pairsConverter_ = new VHEnclosingCharactersUnicodeConverter(dataSource_, dataTarget_);
      }
      // Starts all zero, which means the table form with no characters present.
      EncodedCharacterPairs description{};
      description.width = source->width();
      if (source->width() == 1) {
        // One-byte characters go into tables indexed by the opening byte: for a pair of ( and ),
        // present is set at ( and closingOf at ( holds the closing one. If an opening byte occurs
        // twice, the later pair wins.
        for (const auto& [opening, closing] : sourcePairs) {
          const auto open = static_cast<unsigned char>(opening[0]);
          description.present[open] = 1;
          description.closingOf[open] = static_cast<unsigned char>(closing[0]);
        }
      } else {
        description.form = 1;
        // Sized once before addresses are taken, because growing the vector later would break the
        // links between its elements.
        made->pairs.resize(sourcePairs.size());
        for (size_t i = 0; i < sourcePairs.size(); ++i) {
          EncodedCharacterPair& pair = made->pairs[i];
          // Points into the source scanner's strings without copying them, so that scanner must
          // live on while the description is in use.
          pair.opening = reinterpret_cast<unsigned char*>(
              const_cast<char*>(sourcePairs[i].first.data()));
          pair.openingLength = static_cast<std::int32_t>(sourcePairs[i].first.size());
          pair.closing = reinterpret_cast<unsigned char*>(
              const_cast<char*>(sourcePairs[i].second.data()));
          pair.closingLength = static_cast<std::int32_t>(sourcePairs[i].second.size());
          // Links the elements in the scanner's order and ends the list with null.
          pair.next = i + 1 < sourcePairs.size() ? &made->pairs[i + 1] : nullptr;
        }
        description.list = made->pairs.data();
      }
      // Converts the description in place and may change its form, which is why the form is tested
      // again below instead of the source's width.
      pairsConverter_->convert(&description, made->width);
      if (description.form == 0) {
        for (int b = 0; b < 256; ++b) {
          // A zero here means the byte opens nothing, and closingOf has no meaning for it.
          if (description.present[b] == 0) continue;
          const char opening = static_cast<char>(b);
          const char closing = static_cast<char>(description.closingOf[b]);
          addScannerEnclosingCharacters(made->scanner, &opening, &closing);
        }
      } else {
        for (const EncodedCharacterPair* p = description.list; p != nullptr; p = p->next) {
          addScannerEnclosingCharacters(made->scanner, reinterpret_cast<const char*>(p->opening),
                                        reinterpret_cast<const char*>(p->closing));
        }
      }
    }
  }
  // Linked in last, so the list holds only complete entries, the newest first.
  made->next = separations_;
  separations_ = made;
  return made;
}


// ---- makers ----

VHFunctionNode* vhfunction_new_compress(std::int32_t elementMode) {
  // The node is built by placement new in storage from vhgtmps, so it must not be released with
  // delete.
  return new (vhgtmps(sizeof(VHCompressValueFunctionNode))) VHCompressValueFunctionNode(elementMode);
}

VHFunctionNode* vhfunction_new_enclose(unsigned char opening, unsigned char closing,
                                       std::int32_t encoding, std::int32_t elementMode,
                                       const CountedText* separator) {
  // Takes the two characters as single bytes; they are brought into the field encoding later, when
  // the argument is validated.
  return new (vhgtmps(sizeof(VHEncloseValueFunctionNode)))
      VHEncloseValueFunctionNode(opening, closing, encoding, elementMode, separator);
}

VHFunctionNode* vhfunction_new_reduce(std::int32_t elementMode, const CountedText* separator) {
  // Gets no encoding, as the reduction relies on what the argument's own description says about
  // its enclosing characters.
  return new (vhgtmps(sizeof(VHReduceValueFunctionNode)))
      VHReduceValueFunctionNode(elementMode, separator);
}

VHFunctionNode* vhfunction_new_encode_enclosed(std::int32_t enclosingSource,
                                               std::int32_t dataSource,
                                               std::int32_t enclosingTarget,
                                               std::int32_t dataTarget,
                                               std::int32_t convertEnclosing,
                                               std::int32_t elementMode) {
  // This node serves as the definition; evaluation is meant for its copies, which get converters
  // and a reduce area of their own.
  return new (vhgtmps(sizeof(VHEncodeEnclosedValueFunctionNode)))
      VHEncodeEnclosedValueFunctionNode(enclosingSource, dataSource, enclosingTarget, dataTarget,
                                        convertEnclosing, elementMode);
}
