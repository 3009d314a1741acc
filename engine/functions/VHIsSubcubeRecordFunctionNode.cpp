// The IsSubcubeRecord function; see VHIsSubcubeRecordFunctionNode.h.
#include "engine/functions/VHIsSubcubeRecordFunctionNode.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/functions/VHIntFieldInfoHelper.h"
#include "engine/language/vhscan.h"

namespace {

constexpr int kMsgNotAGroup = 2289;  // AGROUPIV
constexpr std::uint32_t kSubcubeTest = 4;  // the flag of a value that tests the subcube

}  // namespace

VHFunctionNode* VHIsSubcubeRecordFunctionNode::clone() const {
  return new VHIsSubcubeRecordFunctionNode(*this);
}

void VHIsSubcubeRecordFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                    std::int32_t* variable, void** format) {
  *type = 9;
  *length = 4;
  *variable = 0;
  *format = nullptr;
}

bool VHIsSubcubeRecordFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 4;
  return true;
}

int VHIsSubcubeRecordFunctionNode::getExpectedArgumentDescription(std::int32_t,
                                                                  const char** text,
                                                                  std::int32_t* length) {
  *text = getTextKindName(true);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHIsSubcubeRecordFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassCharacter;
  return true;
}

bool VHIsSubcubeRecordFunctionNode::validateArgument(std::int32_t n, ValueAttributes* argument,
                                                     FieldResolutionContext*,
                                                     const TextPosition* at) {
  argument->flagWord |= kSubcubeTest;
  if (requireTextLiteralArgument(name, n, getArgument(n - 1), at) == 0) {
    argument->valid = 0;
    return false;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  valuereference_literal_text(getArgument(n - 1), &text, &length, nullptr);
  const std::int32_t stop = vhintfieldinfo_first_stop(text, length);
  const bool wellFormed = stop > 0 && stop < length - 1 &&
                          vhintfieldinfo_first_stop(text + stop + 1, length - stop - 1) ==
                              length - stop - 1;
  if (!wellFormed) {
    vhperr(kMsgNotAGroup, 32, nullptr, 2, kInsertText, text, length, kInsertText, name,
           static_cast<int>(std::strlen(name)));
    argument->valid = 0;
    return false;
  }
  // Aggregation groups are not symbols of the task yet, nor is the subcube identifier of the
  // current record.
  vh_raise_not_built("not built: the function IsSubcubeRecord (aggregation group references)");
}

int VHIsSubcubeRecordFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                            const unsigned char** value, std::int32_t* bitOffset,
                                            std::int32_t* length, ValueResultFormat* format,
                                            std::int32_t* status) {
  ++vhfunction_evaluations;
  const unsigned char* bytes = nullptr;
  std::int32_t size = 0;
  const int result = readArgument(1, record, state, &bytes, &size, format, status);
  *value = scratch;
  *bitOffset = 0;
  *length = 4;
  if (*status == kValueNull) {
    fillWithSpace(4);
    return result;
  }
  std::int16_t identifier = 0;
  if (bytes != nullptr && size >= 2) std::memcpy(&identifier, bytes, 2);
  const std::uint32_t answer = identifier == group_ ? 1 : 0;
  std::memcpy(scratch, &answer, sizeof answer);
  *format = vh_empty_result_format();
  return result;
}
