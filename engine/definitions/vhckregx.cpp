// Regular expressions of conditions and sub-field formats, compiled once before a run; see
// vhckboo.h.
#include <string>

#include "common/Generic/Utilities/RegularExpression.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/api/vherrframe.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/modules/RunContext.h"

namespace {

constexpr int kMsgPatternSyntax = 969;    // RESYNTAXERR
constexpr int kMsgSubfieldNumber = 163;   // BADSUBFIELDNUM

std::string patternOf(const RegexOperand* operand) {
  return std::string(operand->pattern != nullptr ? operand->pattern : "",
                     static_cast<size_t>(operand->patternLength > 0 ? operand->patternLength : 0));
}

}  // namespace

int vhckregx(RegexOperand* operand) {
  if (operand->compiled != nullptr) return 1;
  auto* expression = new RegularExpression(patternOf(operand), operand->options != 0 ? 1 : 0);
  if (expression->compile()) {
    // The invocation's object collector owns the compiled expression; without a run context
    // (a check outside a run) nothing keeps it and it is compiled again when needed.
    if (ObjectCollector* collector = runcontext_get_object_collector()) {
      collector->add(expression);
      operand->compiled = expression;
    } else {
      delete expression;
    }
    return 1;
  }
  if (operand->location.line == nullptr) {
    delete expression;
    vhinterr("vhckregx", 91);
  }
  TextPosition at = operand->location;
  at.column += static_cast<int32_t>(expression->getErrorOffset()) + 1;
  const std::string reason = expression->getErrorReason();
  // Freed before the report: under the call interface the report unwinds.
  delete expression;
  vhck_report_text(kMsgPatternSyntax, 32, &at, reason.data(), static_cast<int32_t>(reason.size()));
  return 0;
}

int vh_check_subfield_numbers(SubfieldFormat* format) {
  int32_t largest = 0;
  for (SubfieldElement* element = format->elements; element != nullptr; element = element->next) {
    if (element->kind == 1 && element->number > largest) largest = element->number;
  }
  int groups = 0;
  if (auto* compiled = static_cast<RegularExpression*>(format->expression->compiled)) {
    groups = compiled->getCaptureCount();
  } else {
    RegularExpression scratch(patternOf(format->expression),
                              format->expression->options != 0 ? 1 : 0);
    groups = scratch.getCaptureCount();
  }
  if (largest > groups) {
    vhck_report(kMsgSubfieldNumber, 32, &format->location);
    return 0;
  }
  return 1;
}
