// The IfContainsAny function; see VHIfContainsAnyFunctionNode.h.
#include "engine/functions/VHIfContainsAnyFunctionNode.h"

#include <cstdlib>
#include <cstring>
#include <list>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/RabinKarpStringSearch.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhscan.h"

namespace {

constexpr int kMsgEmptyValue = 3051;  // FARGMPT
constexpr std::size_t kFoundBufferSize = 500;
// Longest found value, in the units prepareConversion takes, that the conversion back to the first
// argument's encoding is prepared for.
constexpr std::int32_t kLongestFoundValue = 65535;

}  // namespace

// The copy shares the source's search object, because the object collector holds it, but gets a
// result buffer of its own.
VHIfContainsAnyFunctionNode::VHIfContainsAnyFunctionNode(const VHIfContainsAnyFunctionNode& source)
    : VHAdvancedComparisonFunctionNode(source), search_(source.search_) {
  // A copied pointer would have both nodes write matches into one buffer and free it twice.
  foundCapacity_ = kFoundBufferSize;
  found_ = static_cast<char*>(std::malloc(foundCapacity_));
}

// Frees only the match buffer. The search is left alone, since clones may still point to it.
VHIfContainsAnyFunctionNode::~VHIfContainsAnyFunctionNode() { std::free(found_); }

VHFunctionNode* VHIfContainsAnyFunctionNode::clone() const {
  return new VHIfContainsAnyFunctionNode(*this);
}

// Describes the 4-byte answer that evaluate copies into scratch; the two must stay in step.
void VHIfContainsAnyFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                  std::int32_t* variable, void** format) {
  *type = 8;
  *length = 4;
  *variable = 0;
  *format = nullptr;
}

bool VHIfContainsAnyFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 4;
  return true;
}

// The inherited choice is used only when the text and the list are both in single-byte encodings.
// If either is not, the comparison encoding becomes 0, and FindContainedValue then compares that
// with the text's encoding to decide whether matches need converting back.
void VHIfContainsAnyFunctionNode::chooseComparisonEncoding(const TextPosition* at) {
  if (isSingleByteEncoding(firstEncoding_) && isSingleByteEncoding(listEncoding_)) {
    VHAdvancedComparisonFunctionNode::chooseComparisonEncoding(at);
  } else {
    comparisonEncoding_ = 0;
  }
}

// Earlier arguments pass through with only the inherited check. The search is built once, at the
// last argument, when the value set is complete.
bool VHIfContainsAnyFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                                const TextPosition* at) {
  if (!VHAdvancedComparisonFunctionNode::checkArgument(n, argument, at)) return false;
  if (n != arguments.count()) return true;
  // Values enter the search in set order up to the first empty one (an empty value already
  // answers IfContainsAny; FindContainedValue finds only the values before it).
  std::list<std::string> patterns;
  // For the values "ab", "", "cd" only "ab" becomes a pattern; with an empty value first, the
  // pattern list stays empty.
  for (const std::string& value : values()) {
    if (value.empty()) break;
    patterns.push_back(value);
  }
  // Ownership goes from the smart pointer to the collector, so neither this node nor a clone may
  // delete the search.
  search_ = newRabinKarpStringSearch(patterns).release();
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) reportInternalError("VHIfContainsAnyFunctionNode", 1);
  collector->add(search_);
  // An empty value draws a message but does not reject the argument.
  if (hasEmptyValue_ != 0) {
    std::int32_t list = 3;
    vhperr(kMsgEmptyValue, 2, nullptr, 2, kInsertInteger, &list, 4, kInsertText, name,
           static_cast<int>(std::strlen(name)));
  }
  return true;
}

// The answer is 0 or 1 and never null: the argument's status stays in a local variable and the
// returned status is 0. The code from readArgument is passed on unchanged.
int VHIfContainsAnyFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                          const unsigned char** value, std::int32_t* bitOffset,
                                          std::int32_t* length, ValueResultFormat* format,
                                          std::int32_t* status) {
  vhfunction_count_evaluation();
  const unsigned char* text = nullptr;
  std::int32_t size = 0;
  std::int32_t argumentStatus = 0;
  const int result = readArgument(1, record, state, &text, &size, format, &argumentStatus);
  std::int32_t answer = 0;
  // A null or invalid text keeps the answer 0, even when the list holds an empty value.
  if (argumentStatus == 0) {
    // An empty value is contained in every valid text, so the answer is 1 without a search, also
    // for a text of length 0.
    if (hasEmptyValue_ != 0) {
      answer = 1;
    } else if (search_ != nullptr && size > 0) {
      answer = search_->findFirst(reinterpret_cast<const char*>(text),
                                  static_cast<size_t>(size), found_, foundCapacity_) > 0
                   ? 1
                   : 0;
    }
  }
  // The result points into the node's scratch area, so the next evaluation overwrites it.
  std::memcpy(scratch, &answer, sizeof answer);
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  *length = 4;
  *status = 0;
  return result;
}

// ---- FindContainedValue ----

VHFindContainedValueFunctionNode::VHFindContainedValueFunctionNode(
    const VHFindContainedValueFunctionNode& source)
    : VHIfContainsAnyFunctionNode(source), resultFormat_(source.resultFormat_) {
  // Each clone converts with its own converter; without one in the source, matches are returned
  // unconverted.
  if (source.back_ != nullptr) back_ = unicode_converter_copy(source.back_);
}

VHFunctionNode* VHFindContainedValueFunctionNode::clone() const {
  return new VHFindContainedValueFunctionNode(*this);
}

void VHFindContainedValueFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                       std::int32_t* variable, void** format) {
  *type = 0;
  *length = 0;
  *variable = 1;
  // The descriptor is made on the first call that needs it and then kept; clones made later take
  // over the same pointer. For the two ASCII encodings the format stays null.
  if (resultFormat_ == nullptr && firstEncoding_ != kEncodingAscii &&
      firstEncoding_ != kEncodingDefaultAscii) {
    FieldEncodingDescriptor* descriptor = nullptr;
    makeCharEncodingDescriptor(static_cast<EncodingEnum>(firstEncoding_), &descriptor);
    resultFormat_ = descriptor;
  }
  *format = resultFormat_;
}

// The inherited check must run first, as it builds the search. At the last argument this adds a
// converter if a match, found in the comparison encoding, cannot be returned as it stands in the
// text's encoding.
bool VHFindContainedValueFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                                     const TextPosition* at) {
  if (!VHIfContainsAnyFunctionNode::checkArgument(n, argument, at)) return false;
  if (n != arguments.count()) return true;
  if (areEncodingsCompatible(0, static_cast<EncodingEnum>(comparisonEncoding_), 0,
                             static_cast<EncodingEnum>(firstEncoding_))) {
    return true;
  }
  TokenLocation where{};
  // An impossible conversion makes the argument invalid here, during analysis, before any record
  // is evaluated.
  if (!checkConversion(static_cast<EncodingEnum>(comparisonEncoding_),
                       static_cast<EncodingEnum>(firstEncoding_), messageLocation(at, &where))) {
    argument->valid = 0;
    return false;
  }
  // The direction is from comparison encoding to the first argument's encoding, the one
  // getResultFormat announces.
  back_ = unicode_converter_new();
  back_->setSourceByEncoding(static_cast<EncodingEnum>(comparisonEncoding_), 0);
  back_->setTargetByEncoding(static_cast<EncodingEnum>(firstEncoding_), 0);
  return true;
}

void VHFindContainedValueFunctionNode::getArgumentFormat(std::int32_t n,
                                                         FieldProcessingInfo* argument,
                                                         std::int32_t* type,
                                                         std::int32_t* length,
                                                         std::int32_t* fixed, void** format) {
  VHIfContainsAnyFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  // A buffer size of 0 marks a converter not yet prepared, so repeated calls for argument 1
  // prepare it only once.
  if (n == 1 && back_ != nullptr && back_->getBufferSize() == 0) {
    back_->prepareConversion(kLongestFoundValue, true, 0, false);
  }
}

// Returns the matched value itself, in the first argument's encoding. The outputs are preset to an
// empty value in scratch, so the early returns need to set only what differs.
int VHFindContainedValueFunctionNode::evaluate(RecordInstance* record,
                                               ValueEvaluationState* state,
                                               const unsigned char** value,
                                               std::int32_t* bitOffset, std::int32_t* length,
                                               ValueResultFormat* format,
                                               std::int32_t* status) {
  vhfunction_count_evaluation();
  const unsigned char* text = nullptr;
  std::int32_t size = 0;
  const int result = readArgument(1, record, state, &text, &size, format, status);
  *bitOffset = 0;
  *value = scratch;
  *length = 0;
  // A null text gives a null result, with the status readArgument has already stored.
  if (*status == kValueNull) return result;
  if (*status != 0) {
    // An invalid text: one zero byte with its status.
    scratch[0] = 0;
    *length = 1;
    return result;
  }
  std::uint32_t found = 0;
  if (search_ != nullptr && size > 0) {
    found = search_->findFirst(reinterpret_cast<const char*>(text), static_cast<size_t>(size),
                               found_, foundCapacity_);
  }
  // Without a match, an empty value in the list counts as the one found. For the text "abc" and
  // the values "x", "" the result is an empty string with status 0; for "x" alone it is null.
  if (found == 0) {
    *status = hasEmptyValue_ != 0 ? 0 : kValueNull;
    return result;
  }
  // The match is handed out directly from found_, so it lasts only until the next search by this
  // node.
  if (back_ == nullptr) {
    *value = reinterpret_cast<const unsigned char*>(found_);
    *length = static_cast<std::int32_t>(found);
    return result;
  }
  const char* converted = nullptr;
  int code = 0;
  // Turns a zero-based offset into a one-based position: 4 becomes 5, and a negative offset
  // becomes 0.
  const std::int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
  // The converter sets the length itself, so a failure must reset it to 0. A failure without a
  // code of its own is reported as kValueConversionFailed.
  if (!back_->convertField(record->data, record->length, position, found_,
                           static_cast<std::int32_t>(found), &converted, length, &code)) {
    *status = code != 0 ? code : kValueConversionFailed;
    *length = 0;
    return result;
  }
  *value = reinterpret_cast<const unsigned char*>(converted);
  return result;
}
