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
#include "engine/api/InvocationContext.h"
#include "engine/definitions/AggregationDefinitions.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhsymb.h"
#include "common/Generic/Utilities/CountedText.h"

namespace {

constexpr int kMsgNotAGroup = 2289;        // AGROUPIV
constexpr int kMsgGroupNotDefined = 2220;  // AGGRPDEF
constexpr std::uint32_t kSubcubeTest = 4;  // the flag of a value that tests the subcube

}  // namespace

// The copy takes group_ with it, so a node cloned after validateArgument evaluates without
// resolving the name again.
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

// Resolves the group while the function is being checked and keeps only its number, so evaluate
// compares two integers and never looks at the text. Each rejection clears argument->valid and
// returns false, leaving group_ as it was.
bool VHIsSubcubeRecordFunctionNode::validateArgument(std::int32_t n, ValueAttributes* argument,
                                                     FieldResolutionContext*,
                                                     const TextPosition* at) {
  // Set ahead of the checks, so the flag stays on the argument even when it is then rejected.
  argument->flagWord |= kSubcubeTest;
  // Argument numbers count from 1 here, while getArgument counts from 0.
  if (requireTextLiteralArgument(name, n, getArgument(n - 1), at) == 0) {
    argument->valid = 0;
    return false;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  valuereference_literal_text(getArgument(n - 1), &text, &length, nullptr);
  const std::int32_t stop = vhintfieldinfo_first_stop(text, length);
  // For "sales.east" the length is 10 and stop is 5; the rest, "east", has length 4 and its search
  // must give 4, meaning no further stop. A leading stop fails stop > 0, a trailing one or none at
  // all fails stop < length - 1, and "a.b.c" fails the second search.
  const bool wellFormed = stop > 0 && stop < length - 1 &&
                          vhintfieldinfo_first_stop(text + stop + 1, length - stop - 1) ==
                              length - stop - 1;
  if (!wellFormed) {
    vhperr(kMsgNotAGroup, 32, nullptr, 2, kInsertText, text, length, kInsertText, name,
           static_cast<int>(std::strlen(name)));
    argument->valid = 0;
    return false;
  }
  // The group's name qualified by its dimension set's: the set is entered at level 1, its named
  // groups under it at level 2.
  QualifiedNamePart setName{stop, text, 0, nullptr};
  // Both parts point into the literal's text without copying it, and groupName is linked to
  // setName, so the group is looked up within its set and not by its own name alone.
  QualifiedNamePart groupName{length - stop - 1, text + stop + 1, 0, &setName};
  SymbolEntry* entry = nullptr;
  // The level test turns away an entry of level 1, a set itself; the data test guards the cast to
  // AggregationGroup below.
  if (vhsymb_resolve(&groupName, kSymbolAggregationGroup, &entry) != kSymbolFound ||
      entry == nullptr || entry->level < 2 || entry->data == nullptr) {
    CountedText reference{length, const_cast<char*>(text)};
    vhperr_issue_once_for_text(&reference, kMsgGroupNotDefined);
    argument->valid = 0;
    return false;
  }
  group_ = static_cast<const AggregationGroup*>(entry->data)->groupNumber;
  return true;
}

// Reads no argument: the answer depends on the invocation's current group alone, so it can differ
// from record to record although the argument is constant.
int VHIsSubcubeRecordFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                            const unsigned char** value, std::int32_t* bitOffset,
                                            std::int32_t* length, ValueResultFormat* format,
                                            std::int32_t* status) {
  (void)record;
  (void)state;
  vhfunction_count_evaluation();
  // The argument names the group; what is tested is the group of the record being written,
  // which the aggregation's level output keeps in the invocation while it writes the record.
  const std::int32_t identifier = vhctx()->subcubeGroup;
  *value = scratch;
  *bitOffset = 0;
  *length = 4;
  *status = 0;
  // Zero stands for a record of no named group. Testing it first keeps such a record from matching
  // a node whose group_ is still at its initial 0.
  const std::uint32_t answer = identifier != 0 && identifier == group_ ? 1 : 0;
  std::memcpy(scratch, &answer, sizeof answer);
  *format = vh_empty_result_format();
  return 42;
}
