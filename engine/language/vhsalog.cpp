// The statement /LOGOPTIONS; see vhsalog.h. Rule numbers are those of grammars/logoptions.y.
#include "engine/language/vhsalog.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhsaval.h"

namespace {

// The names phrase: FULLPATH and VERSION with its mask.
struct FileDetail {
  // 1 once FULLPATH is given. Rule 56 makes the record without setting this field, because rule
  // 50, which takes that record over, sets it.
  std::int32_t fullPath;
  std::int32_t version;
  // Holds a DateMaskRecord, or null when VERSION came without a usable mask.
  void* versionMask;
};

// The ids phrase: METADATAID and SHOWOPTIONS.
struct IdDetail {
  // Each field is 1 when its keyword was given and 0 when not, in whichever order the two keywords
  // stand.
  std::int32_t metadataId;
  std::int32_t showOptions;
};

// Only the code 2 (OFF) switches status off; 0 (no word given) and 1 (ON) both switch it on. The
// two fields move together: 1 and 0 for off, 2 and 1 for on.
void setStatus(TaskDefinition* task, std::int32_t onOff) {
  if (onOff == 2) {
    task->statusSetting = 1;
    task->statusOn = 0;
    // With status off the message control is told 0 whatever the task wants; with status on it
    // gets the task's own wish, as statisticsWanted stands at this moment.
    vhmsgctl_set_statistics_wanted(0);
  } else {
    task->statusSetting = 2;
    task->statusOn = 1;
    vhmsgctl_set_statistics_wanted(task->statisticsWanted);
  }
}

}  // namespace

// Wraps the line in three layers: a node (operand or line item), a ValueSpec whose valueKind tells
// which node it points to, and the layout item. Rule 36 asks for the text form and rule 37 for the
// NEWLINE form. For example, a count of 3 before a string gives one operand with repeatCount 3,
// not three items.
LayoutItem* vhsa_documentation_line(const ParserValue* count, const ParserValue* element,
                                    const SourceLocation* at, bool text) {
  LayoutItem* item = nullptr;
  vh_new_layout_item(&item);
  // An omitted count arrives as the empty result of rule 39, which is no integer, and so becomes
  // 1.
  const std::int32_t times = count->kind == kValueInteger ? count->first.integer : 1;
  auto* value = vhsa_new_record<ValueSpec>();
  if (text) {
    ConditionOperand* constant = nullptr;
    vh_new_condition_operand(&constant);
    constant->constantKind = 1;
    constant->repeatCount = times;
    // The operand keeps the pointer itself as a word, so the text has to live as long as the
    // operand does.
    constant->valueWords[0] = reinterpret_cast<uintptr_t>(vhsa_text(element));
    constant->valueWords[1] = static_cast<uintptr_t>(vhsa_length(element));
    constant->valueWords[2] = static_cast<uintptr_t>(element->fourth);
    constant->location = vhsa_position(at);
    // The kind and the node must agree: 1 goes with a ConditionOperand here, 10 with a LineItem
    // below, since node alone does not show its type.
    value->valueKind = 1;
    value->node = constant;
  } else {
    LineItem* line = nullptr;
    vh_new_line_item(&line);
    line->lineKind = 2;
    line->lineCount = times;
    line->lineLocation = vhsa_position(at);
    value->valueKind = 10;
    value->node = line;
  }
  item->itemValue = value;
  return item;
}

// Values are read backwards from top, which is the last symbol of the rule: in rule 10 the mask is
// top, TIMESTAMP is top - 1 and the on/off word is top - 2. Small phrases are reduced first and
// leave a code or a record in result; the option rules 9 to 15 then find it on the stack, and most
// of them copy it into the task. Adding a symbol to a rule therefore shifts these offsets.
int vhsalog(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > 56) vhinterr("vhsalog", 1);
  int answer = kAnswerContinue;
  // The rules common to all statements are answered here and never reach the switch.
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  // Each rule starts from an empty result, so a case that just returns hands "nothing given" to
  // the rule above it.
  vhsa_set_none(result);
  switch (rule) {
    case 9: {  // STATISTICS on_off_option statistics_detail_option
      // Only OFF gives 2; STATISTICS with ON or with no word gives 1.
      task->statisticsSetting = vhsa_code_of(top - 1, 0) == 2 ? 2 : 1;
      // The mark in second.integer comes from rule 18. It tells a SOURCEANDTARGET without a names
      // phrase, where detail is null and the file fields are cleared, from one that was left out.
      if (top->kind == kPhrasePointer && top->second.integer == 1) {
        const auto* detail = vhsa_record_of<FileDetail>(top);
        task->statisticsDetail = 1;
        task->statisticsFullPath = detail != nullptr ? detail->fullPath : 0;
        task->statisticsVersion = detail != nullptr ? detail->version : 0;
        task->statisticsVersionMask = detail != nullptr ? detail->versionMask : nullptr;
      } else {
        task->statisticsDetail = 2;
        task->statisticsFullPath = 0;
        task->statisticsVersion = 0;
      }
      return kAnswerContinue;
    }
    case 10:  // STATUS on_off_option TIMESTAMP timestamp_mask_option
      // The on/off word lies two symbols below the mask, with TIMESTAMP between them.
      setStatus(task, vhsa_code_of(top - 2, 0));
      task->timeStampSetting = 1;
      task->timeStampMask = vhsa_record_of<DateMaskRecord>(top);
      return kAnswerContinue;
    case 11:  // STATUS on_off_option
      setStatus(task, vhsa_code_of(top, 0));
      task->timeStampSetting = 2;
      return kAnswerContinue;
    case 12: {  // TASKID on_off_option file_detail_option taskid_detail_option
      // All six TASKID fields are written each time, with 0 or null for a phrase that is absent,
      // so a repeated TASKID keeps nothing of the one before.
      task->taskIdSetting = vhsa_code_of(top - 2, 0) == 2 ? 2 : 1;
      const auto* names = vhsa_record_of<FileDetail>(top - 1);
      const auto* ids = vhsa_record_of<IdDetail>(top);
      task->taskIdMetadataId = ids != nullptr ? ids->metadataId : 0;
      task->taskIdShowOptions = ids != nullptr ? ids->showOptions : 0;
      task->taskIdFullPath = names != nullptr ? names->fullPath : 0;
      task->taskIdVersion = names != nullptr ? names->version : 0;
      task->taskIdVersionMask = names != nullptr ? names->versionMask : nullptr;
      return kAnswerContinue;
    }
    case 13:  // TIMEMASK log_time_mask
      task->timeMask = vhsa_record_of<DateMaskRecord>(top);
      return kAnswerContinue;
    case 14: {  // DOCUMENTATION documentation_start on_off_option documentation_lines
      auto* last = vhsa_record_of<LayoutItem>(top);
      // The code 1 under top - 2 is set by rule 32 only when it has just made the record. After a
      // refused second DOCUMENTATION it is missing, and the lines of the first one stay as they
      // are.
      if (last != nullptr && task->documentation != nullptr &&
          (top - 2)->kind == kPhraseCode && (top - 2)->first.integer == 1) {
        // The ring is opened into a plain list. For lines A, B, C the last item is C and C.next is
        // A, so A becomes the head before C.next is cut; the other order would lose the head.
        task->documentation->documentationLines = last->next;
        last->next = nullptr;
      }
      return kAnswerContinue;
    }
    case 15:  // WARNINGS warnings_option
      // Nothing is left to do, as rule 41 has already written the warning fields into the task.
      return kAnswerContinue;
    case 16:  // log_option: error
      return vhsa_error_rule(132, reportErrors, at, result);
    case 17:  // statistics_detail_option: empty
      return kAnswerContinue;
    case 18:  // SOURCEANDTARGET file_detail_option: given, with or without the names phrase
      vhsa_set_pointer(result, vhsa_record_of<FileDetail>(top));
      // Set after the pointer, so that nothing vhsa_set_pointer writes can replace the mark that
      // rule 9 tests.
      result->second.integer = 1;
      return kAnswerContinue;
    case 19:  // timestamp_mask_option: log_time_mask
    case 21:  // log_time_mask: log_mask_open log_mask_close
      *result = rule == 19 ? *top : *(top - 1);
      return kAnswerContinue;
    case 20:  // timestamp_mask_option: empty
      return kAnswerContinue;
    case 22: {  // log_mask_open: "(" -- the date mask is read from the text up to its ")"
      auto* mask = vhsa_new_record<DateMaskRecord>();
      // The mask is taken straight from the reader while "(" is being reduced, so its characters
      // are not split into tokens by this grammar; parsing goes on at the closing bracket.
      vhparse_date_mask(mask, static_cast<TaskTextReader*>(reader));
      // A mask without elements leaves the result empty, and the rules above then treat it like an
      // omitted mask.
      if (mask->elements != nullptr) vhsa_set_pointer(result, mask);
      return kAnswerContinue;
    }
    case 23:  // log_mask_close: ")"
      return kAnswerContinue;
    case 24:
      return vhsa_error_rule(100, reportErrors, at, result);
    case 25: case 26: {  // METADATAID [SHOWOPTIONS] or SHOWOPTIONS [METADATAID]
      auto* ids = vhsa_new_record<IdDetail>();
      // The keyword that comes first is certain, so it is 1; the other takes the code of its
      // optional phrase. SHOWOPTIONS alone is rule 26 and gives showOptions 1 and metadataId 0.
      ids->metadataId = rule == 25 ? 1 : vhsa_code_of(top, 0);
      ids->showOptions = rule == 26 ? 1 : vhsa_code_of(top, 0);
      vhsa_set_pointer(result, ids);
      return kAnswerContinue;
    }
    case 27: case 28: case 30:  // empty options
      vhsa_set_code(result, kPhraseCode, 0);
      return kAnswerContinue;
    case 29: case 31:  // the second keyword of the ids phrase
      vhsa_set_code(result, kPhraseCode, 1);
      return kAnswerContinue;
    case 32:  // documentation_start: the task's documentation record, once
      // The record itself is the sign that the option was used, so a second DOCUMENTATION is
      // refused even when it comes in a later statement for the same task.
      if (task->documentation != nullptr) {
        vhsa_report(88, reportErrors, at);
        return kAnswerError;
      }
      vh_new_documentation_record(&task->documentation);
      task->documentation->documentationLocation = vhsa_position(at);
      // Tells rule 14 that this very option made the record and may attach its lines.
      vhsa_set_code(result, kPhraseCode, 1);
      return kAnswerContinue;
    case 33:  // documentation_lines: the ring
      *result = *top;
      return kAnswerContinue;
    case 34: case 35: {  // the ring of lines, by its last item
      auto* item = vhsa_record_of<LayoutItem>(top);
      // In rule 35 the ring so far is two symbols down, with one symbol between it and the new
      // line; rule 34 starts without a ring.
      auto* last = rule == 35 ? vhsa_record_of<LayoutItem>(top - 2) : nullptr;
      // A faulty line brings no item and leaves the ring unchanged. If no good line came before
      // it, the next good one starts the ring.
      if (item != nullptr) {
        if (last == nullptr) {
          // A single item points to itself, so last->next is the first line from the start.
          item->next = item;
        } else {
          // The new item takes over the link to the first line before the old last item is turned
          // to it. Adding B to the ring of A gives B.next = A, A.next = B and last = B.
          item->next = last->next;
          last->next = item;
        }
        last = item;
      }
      vhsa_set_pointer(result, last);
      return kAnswerContinue;
    }
    case 36: case 37:  // line_number_option STRING / NEWLINE
      vhsa_set_pointer(result, vhsa_documentation_line(top - 1, top, at, rule == 36));
      return kAnswerContinue;
    case 38:
      return vhsa_error_rule(973, reportErrors, at, result);
    case 39:  // line_number_option: empty
      return kAnswerContinue;
    case 40:  // line_number_option: NUMBER
      *result = *top;
      return kAnswerContinue;
    case 41:  // warnings_option: warning_limit display_record_option
      // The limit is written only when rule 42 or 43 delivered a code; after a faulty limit the
      // task keeps the value it had.
      if ((top - 1)->kind == kPhraseCode) task->warningLimit = (top - 1)->first.integer;
      task->displayRecord = vhsa_code_of(top, 0) == 2 ? 2 : 1;
      return kAnswerContinue;
    case 42:  // warning_limit: NUMBER
      // The NUMBER token can carry a value that is not an integer, and such a limit is refused
      // with message 235.
      if (top->kind != kValueInteger) {
        vhsa_report(235, reportErrors, at);
        return kAnswerError;
      }
      vhsa_set_code(result, kPhraseCode, top->first.integer);
      return kAnswerContinue;
    case 43:  // warning_limit: ALL (unlimited)
      // Travels as an ordinary code through rule 41, so warningLimit itself holds -2 for ALL.
      vhsa_set_code(result, kPhraseCode, -2);
      return kAnswerContinue;
    case 44:
      return vhsa_error_rule(235, reportErrors, at, result);
    case 45:  // display_record_option: empty
      return kAnswerContinue;
    case 46:  // DISPLAYRECORD on_off_option
      vhsa_set_code(result, kPhraseCode, vhsa_code_of(top, 0) == 2 ? 2 : 1);
      return kAnswerContinue;
    case 47: case 48: case 49:  // on_off_option: nothing 0, ON 1, OFF 2
      // Depends on the three rules standing in this order in the grammar. The users compare with
      // 2, so 0 and 1 act alike there.
      vhsa_set_code(result, kPhraseCode, rule - 47);
      return kAnswerContinue;
    case 50: {  // FULLPATH version_after_fullpath
      auto* detail = vhsa_record_of<FileDetail>(top);
      // FULLPATH VERSION continues the record that rule 56 made, which keeps its mask; FULLPATH
      // alone finds none and starts a new one.
      if (detail == nullptr) detail = vhsa_new_record<FileDetail>();
      detail->fullPath = 1;
      vhsa_set_pointer(result, detail);
      return kAnswerContinue;
    }
    case 51: {  // VERSION timestamp_mask_option fullpath_after_version
      auto* detail = vhsa_new_record<FileDetail>();
      detail->version = 1;
      detail->versionMask = vhsa_record_of<DateMaskRecord>(top - 1);
      // Rule 53 or 54 supplies 0 or 1 here, so VERSION FULLPATH ends with the same flags as
      // FULLPATH VERSION.
      detail->fullPath = vhsa_code_of(top, 0);
      vhsa_set_pointer(result, detail);
      return kAnswerContinue;
    }
    case 52: case 53: case 55:  // empty options
      // Rule 53 gives a code because rule 51 reads a number; rule 55 stays empty, which rule 50
      // sees as no record.
      if (rule == 53) vhsa_set_code(result, kPhraseCode, 0);
      return kAnswerContinue;
    case 54:  // fullpath_after_version: FULLPATH
      vhsa_set_code(result, kPhraseCode, 1);
      return kAnswerContinue;
    default: {  // 56 version_after_fullpath: VERSION timestamp_mask_option
      auto* detail = vhsa_new_record<FileDetail>();
      detail->version = 1;
      detail->versionMask = vhsa_record_of<DateMaskRecord>(top);
      vhsa_set_pointer(result, detail);
      return kAnswerContinue;
    }
  }
}
