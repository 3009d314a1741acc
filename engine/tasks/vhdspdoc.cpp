// The task's documentation at the run's start; see vhdspdoc.h.
#include "engine/tasks/vhdspdoc.h"

#include <cstdint>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"

namespace {

constexpr int kMsgDocument = 2823;  // DOCUMENT
constexpr size_t kLongestLine = 32767;
constexpr int32_t kValueConstant = 1;
constexpr int32_t kValueLineItem = 10;
constexpr int32_t kLineBreakForm = 2;
constexpr const char kBlankLine[] = "    \n";

}  // namespace

std::string vhdspdoc_text(const LayoutItem* items) {
  std::string text;
  size_t lineStart = 0;
  for (const LayoutItem* item = items; item != nullptr; item = item->next) {
    const ValueSpec* value = item->itemValue;
    if (value == nullptr) vhinterr("vhdspdoc", 3);
    if (value->valueKind == kValueConstant) {
      const auto* constant = static_cast<const ConditionOperand*>(value->node);
      if (constant == nullptr || constant->valueWords[0] == 0) vhinterr("vhdspdoc", 1);
      const auto* bytes = reinterpret_cast<const char*>(constant->valueWords[0]);
      const auto length = static_cast<size_t>(constant->valueWords[1]);
      for (int32_t copy = 0; copy < constant->repeatCount; ++copy) {
        // A copy that would make the line too long starts a new one, unless the line is empty:
        // a text longer than any line stands on its own.
        const size_t inLine = text.size() - lineStart;
        if (inLine > 0 && inLine + length > kLongestLine) {
          text += '\n';
          lineStart = text.size();
        }
        text.append(bytes, length);
      }
      continue;
    }
    if (value->valueKind != kValueLineItem) vhinterr("vhdspdoc", 3);
    const auto* line = static_cast<const LineItem*>(value->node);
    if (line == nullptr || line->lineKind != kLineBreakForm) vhinterr("vhdspdoc", 2);
    int32_t breaks = line->lineCount;
    if (text.size() > lineStart && breaks > 0) {
      text += '\n';
      --breaks;
    }
    for (int32_t i = 0; i < breaks; ++i) text += kBlankLine;
    lineStart = text.size();
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void vhdspdoc(const DocumentationRecord* documentation) {
  if (documentation == nullptr || documentation->documentationLines == nullptr) return;
  const std::string text =
      vhdspdoc_text(static_cast<const LayoutItem*>(documentation->documentationLines));
  // Message inserts show line feeds escaped: each line is a message of its own.
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const size_t stop = end == std::string::npos ? text.size() : end;
    vhperr(kMsgDocument, 0, nullptr, 1, kInsertText, text.data() + start,
           static_cast<int32_t>(stop - start));
    if (end == std::string::npos) return;
    start = end + 1;
  }
}
