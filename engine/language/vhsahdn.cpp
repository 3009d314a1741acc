// The statements /HEADER and /DATASIZE; see vhsahdn.h. Rule numbers are those of
// grammars/header.y and grammars/datasize.y.
#include "engine/language/vhsahdn.h"

#include <cfloat>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/HeaderRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsaexp.h"
#include "engine/language/vhsaval.h"

namespace {

// The unit codes of /DATASIZE and their multipliers.
constexpr std::int32_t kHeaderUnitBytes = 0;
// Of the unit codes, just this one and bytes are ever stored in the input list; codes 3 to 6 serve
// to pick a multiplier.
constexpr std::int32_t kHeaderUnitRecords = 2;
// Phrase kind of a valid unit. The size rule tests for it to tell a usable unit from one that was
// refused.
constexpr std::int32_t kUnitPhrase = 32;

// Codes 3 to 6 are successive powers of 1024, so code 4 gives 1024 * 1024 = 1048576. Bytes and
// records fall to the default and leave the number as written.
double multiplier(std::int32_t unit) {
  switch (unit) {
    case 3: return 1024.0;
    case 4: return 1048576.0;
    case 5: return 1073741824.0;
    case 6: return 1099511627776.0;
    default: return 1.0;
  }
}

}  // namespace

// The parts of a /HEADER statement reduce from the inside out: name and counts become phrases,
// rule 10 packs the names record into a NamesRecordSpec, and rule 6 hangs that on a new
// HeaderDefinition in the task's list. A part that failed has a different phrase kind, and the
// rule above it then makes no record.
int vhsahdn(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > 17) vhinterr("vhsahdn", 20);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case 6: {  // header_name header_record_count records_keyword names_record_option
      vhsa_set_none(result);
      const ParserValue* name = top - 3;
      const ParserValue* records = top - 2;
      // A refused name or count was dealt with by its own rule, so this one makes nothing and
      // continues without a second message.
      if (name->kind != kValueWord || records->kind != kPhraseCheckedCount) return kAnswerContinue;
      auto* header = vhsa_new_record<HeaderDefinition>();
      header->headerName.length = vhsa_length(name);
      header->headerName.data = const_cast<char*>(vhsa_text(name));
      header->headerRecordCount = records->first.integer;
      header->headerLocation = vhsa_position(at - 3);
      header->namesRecord =
          vhsa_has_pointer(top) ? static_cast<NamesRecordSpec*>(top->first.pointer) : nullptr;
      // The tail pointer decides whether the list is empty, so head and tail have to be changed
      // together; appending keeps the headers in statement order.
      if (task->headerDefinitionsTail == nullptr) task->headerDefinitions = header;
      else task->headerDefinitionsTail->nextHeader = header;
      task->headerDefinitionsTail = header;
      // This test runs after linking, so a header refused here stays in the list. With a header of
      // 2 records, names record 2 passes and names record 3 gives message 2482.
      if (header->namesRecord != nullptr &&
          header->namesRecord->namesRecordNumber > header->headerRecordCount) {
        vhsa_report(2482, reportErrors, at);
        return kAnswerError;
      }
      return kAnswerContinue;
    }
    case 7: case 11:  // header_definition: error; names_record_option: error
      return vhsa_error_rule(132, reportErrors, at, result);
    case 8: case 9:  // records_keyword; names_record_option: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 10: {  // NAMESRECORD names_record_number skip_fields_option LAYOUT header_name
      vhsa_set_none(result);
      const ParserValue* number = top - 3;
      const ParserValue* skip = top - 2;
      // The layout name is on top, the number three places below it and the NAMESRECORD keyword
      // four below. Without a good name or number the option has no value, and rule 6 then stores
      // a null namesRecord.
      if (top->kind != kValueWord || number->kind != kPhraseCheckedCount) return kAnswerContinue;
      auto* names = vhsa_new_record<NamesRecordSpec>();
      names->layoutName.length = vhsa_length(top);
      names->layoutName.data = const_cast<char*>(vhsa_text(top));
      names->namesRecordLocation = vhsa_position(at - 4);
      names->namesRecordNumber = number->first.integer;
      // A missing SKIPFIELDS leaves a phrase with no value, which counts as 0 fields to skip.
      names->skipFields = skip->kind == kPhraseCheckedCount ? skip->first.integer : 0;
      vhsa_set_pointer(result, names);
      return kAnswerContinue;
    }
    // Copying the phrase keeps its kPhraseCheckedCount kind, which rule 10 looks for.
    case 12:  // names_record_number: header_record_count
      *result = *top;
      return kAnswerContinue;
    case 13: return vhsa_checked_count(top, 1, 2483, at, reportErrors, result);
    case 14: vhsa_set_none(result); return kAnswerContinue;  // no SKIPFIELDS
    case 15: return vhsa_checked_count(top, 1, 503, at, reportErrors, result);
    case 16: return vhsa_simple_name(top, at, reportErrors, result);
    default: return vhsa_error_rule(120, reportErrors, at, result);  // 17
  }
}

// The unit rules reduce to a code, and rule 6 multiplies the number by that code's factor and
// stores the result in one input list. For 2 GIGABYTES the unit phrase holds 5, the factor is
// 1073741824, and dataSize becomes 2147483648 with the unit stored as bytes.
int vhsafsz(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > 18) vhinterr("vhsafsz", 20);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case 6: {  // datasize_value: size_number size_unit
      vhsa_set_none(result);
      if (top->kind != kUnitPhrase) return kAnswerContinue;  // the unit's error is reported
      const ParserValue* number = top - 1;
      const SourceLocation* numberAt = at - 1;
      double size = 0;
      if (!vhsa_number_as_double(number, &size)) {
        // Text that does not convert ends the rule with the list untouched. A large integer that
        // does not convert is reported but carries on as 0, so the list is written before the last
        // test answers with the fault.
        if (number->kind != kValueLargeInteger)
          return vhsa_fault(242, reportErrors, numberAt, result);
        vhsa_report(242, reportErrors, numberAt);
        size = 0;
      }
      const std::int32_t unit = top->first.integer;
      const double factor = multiplier(unit);
      // Dividing the limit instead of multiplying the size keeps the check itself from
      // overflowing. A factor of 1 cannot enlarge the number and needs no check.
      if (factor > 1.0 && size > DBL_MAX / factor)
        return vhsa_fault(242, reportErrors, numberAt, result);
      // While a data stream is being described the size belongs to that stream's inputs, otherwise
      // to the task's own list.
      InputList* list = task->currentDataStreamOptions != nullptr
                            ? &task->currentDataStreamOptions->inputs
                            : &task->inputList;
      list->dataSize = size * factor;
      list->dataSizeUnit = unit == kHeaderUnitRecords ? kHeaderUnitRecords : kHeaderUnitBytes;
      // Written as a negated comparison so that a NaN is refused along with zero and negative
      // sizes. The list already holds the value at this point.
      if (!(list->dataSize > 0)) return vhsa_fault(242, reportErrors, numberAt, result);
      return kAnswerContinue;
    }
    case 7: return vhsa_error_rule(236, reportErrors, at, result);
    case 8: case 10: case 13:  // pass on
      *result = *top;
      return kAnswerContinue;
    case 9: vhsa_set_code(result, kUnitPhrase, kHeaderUnitRecords); return kAnswerContinue;
    case 11: vhsa_set_code(result, kUnitPhrase, 5); return kAnswerContinue;  // GIGABYTES
    case 12: vhsa_set_code(result, kUnitPhrase, 6); return kAnswerContinue;  // TERABYTES
    case 14: vhsa_set_code(result, kUnitPhrase, kHeaderUnitBytes); return kAnswerContinue;
    case 15: vhsa_set_code(result, kUnitPhrase, 3); return kAnswerContinue;  // KILOBYTES
    case 16: vhsa_set_code(result, kUnitPhrase, 4); return kAnswerContinue;  // MEGABYTES
    default: return vhsa_error_rule(238, reportErrors, at, result);  // 17 a string, 18 error
  }
}
