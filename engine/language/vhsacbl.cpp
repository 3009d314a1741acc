// COBOL copybooks; see vhsacbl.h. Rule numbers are those of grammars/cobol_copybook.y.
//
// While an entry is parsed its clauses gather in an EntryClauses record (the value of
// clause_list); the entry is completed when its period and level-88 entries have been read, and
// its field (or the REDEFINES marker standing for it) is appended to the task's layout fields.
// A record is placed when its last RENAMES entry has been read, so the placement sees only that
// record's items. Messages are issued only while the parse reports errors, except 574.
#include "engine/language/vhsacbl.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <cstring>
#include <vector>

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhsaexp.h"
#include "engine/api/vhsrcset.h"
#include "engine/conversions/vhcobol.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/CopybookRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhrnfld.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhcbllex.h"
#include "engine/language/vhfilelines.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsapic.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"
#include "engine/language/vhsymref.h"

namespace {

// vhsacbl stops with vhinterr for a rule outside 1 to this number, so the bound and the case
// labels have to move together with the grammar when rules are added or renumbered.
constexpr int kCopybookLastRule = 166;
constexpr std::int32_t kFieldSymbol = 0;
constexpr std::int32_t kConditionSymbol = 1;
constexpr std::int32_t kConditionLevel = 88;
constexpr std::int32_t kRenamesLevel = 66;
// The longest record accepted without a message: endRecord reports 270 from 65536 bytes on.
constexpr std::int32_t kLongestRecord = 65535;

constexpr std::int32_t kCopybookTypeCharacter = 0;
constexpr std::int32_t kTypeUnsignedNumeric = 1;
constexpr std::int32_t kTypePacked = 6;
constexpr std::int32_t kTypeSignedBinary = 8;
// The mark completeEntry sets before it asks vhcusage for a type. If it is still there after the
// usage checks, typeByUsage decides from the picture.
constexpr std::int32_t kTypeUndecided = 12;

// Value kinds of the phrases.
constexpr std::int32_t kClauses = 40;       // first: the EntryClauses
// Keywords, usages, counts and level numbers share this one kind, so an action must know from its
// rule what the integer means, and tests the kind before it reads the integer.
constexpr std::int32_t kCode = kPhraseCode; // first: a keyword token, usage code or count
constexpr std::int32_t kPicture = 41;       // first: the PictureInfo
constexpr std::int32_t kOccurs = 42;        // first: the OccurrenceDimension
constexpr std::int32_t kField = 43;         // first: the field or marker of an entry
constexpr std::int32_t kConditions = 44;    // first: the newest NamedCondition of a list
constexpr std::int32_t kCondition = 45;     // first: a ConditionNode
constexpr std::int32_t kValue = 46;         // first: a ValueSpec
constexpr std::int32_t kNames = 47;         // first: the first NameReference of a chain
constexpr std::int32_t kFigurative = 48;    // first: the figurative code 0-5
// Rule 113 changes only the kind of the string token, so vhsa_text and vhsa_length can still be
// applied to it in rule 127.
constexpr std::int32_t kAllLiteral = 49;    // an ALL literal: as the string token

constexpr int kTokenLeading = 312;
constexpr int kTokenSeparate = 314;
constexpr int kTokenFiller = 269;

// Figurative codes of condition constants.
constexpr std::int32_t kFigurativeZero = 0;
constexpr std::int32_t kFigurativeNull = 5;
constexpr std::int32_t kFigurativeAll = 6;
constexpr std::int32_t kConstantFigurative = 0;
constexpr std::int32_t kConstantString = 1;
constexpr std::int32_t kConstantInteger = 3;
constexpr std::int32_t kConstantLargeInteger = 4;
constexpr std::int32_t kConstantDecimal = 5;
constexpr std::int32_t kValueConstant = 1;
constexpr std::int32_t kValueArithmetic = 2;

// Usage codes of the usage keywords of rules 40-51.
constexpr std::int32_t kUsageOfKeyword[] = {2, 1, 5, 6, 0, 3, 4, 7, 9, 10, 11, 12};

// The state of one copybook parse.
struct CopybookParse {
  // Refilled from the task for each entry by copybookSettingsOf; the pointer that function hands
  // out leads here.
  CopybookSettings settings;
  // Taken by rule 5 before the record's own field is appended. Null means the layout list was
  // empty, and vh_cobol_layout then relinks through task->layoutFields instead of a predecessor.
  FieldDefinition* beforeRecord = nullptr;  // the last layout field before the record
  // Null between records. Rule 155 drops an entry while it is null, and endRecord then has nothing
  // to do.
  FieldDefinition* record = nullptr;        // the record's level-1 field
  SymbolEntry* recordSymbol = nullptr;
  // Holds the real field even when a REDEFINES marker went into the layout list. An entry written
  // without a level number takes its level from here.
  FieldDefinition* lastMade = nullptr;      // the field of the last entry completed
};

// The state is a local variable of vhparse_cobol_copybook_lines, so the pointer is good only while
// that function's vhparse call runs.
CopybookParse* parseOf(void* reader) {
  return static_cast<CopybookParse*>(static_cast<CopybookReader*>(reader)->parse);
}

// A null pointer turns the value into kValueNone. Later rules therefore see a failed phrase and an
// omitted one alike, and each action has to test for null before it uses the result.
void setPhrasePointer(ParserValue* result, std::int32_t kind, void* pointer) {
  std::memset(result, 0, sizeof *result);
  result->kind = result->lexerKind = pointer != nullptr ? kind : kValueNone;
  result->first.pointer = pointer;
}

int none(ParserValue* result) {
  vhsa_set_none(result);
  return kAnswerContinue;
}

TextPosition positionOf(const SourceLocation* at) {
  return TextPosition{at->startLine, at->startColumn};
}

// The span is empty, with its end equal to its start, because a TextPosition keeps only one point.
SourceLocation locationOf(const TextPosition& position) {
  auto* line = const_cast<TaskTextLine*>(position.line);
  return SourceLocation{line, position.column, line, position.column};
}

// Only the message depends on the reporting switch. The callers make their corrections either way,
// so a silenced parse still builds the same fields.
void warnAt(int number, const int* reportErrors, const TextPosition& at) {
  if (*reportErrors == 0) return;
  const SourceLocation location = locationOf(at);
  vhperr(number, 2, &location, 0);
}

// Unlike errorRule this leaves reporting on, so later faults still draw their messages.
void errorAt(int number, const int* reportErrors, const SourceLocation* at) {
  if (*reportErrors != 0) vhperr(number, 32, at, 0);
}

// An error alternative: its message (severity 32) while reporting, then reporting off.
int errorRule(int number, int* reportErrors, const SourceLocation* at, ParserValue* result) {
  vhsa_set_none(result);
  vhsa_report_and_silence(number, reportErrors, at);
  return kAnswerContinue;
}

// An override block replaces the task's own block as a whole; the two are not merged. Each call
// overwrites the same CopybookSettings, so do not keep the result of one call to compare it with
// the next.
const CopybookSettings* copybookSettingsOf(TaskDefinition* task, CopybookParse* parse) {
  const CobolSettingsBlock* block =
      task->cobolSettingsOverride != nullptr ? task->cobolSettingsOverride : &task->cobolSettings;
  parse->settings = CopybookSettings{block->cobolSettingsWord, block->cobolDialect,
                                     block->cobolOptionBits};
  return &parse->settings;
}

// The field an entry's value stands for: a REDEFINES marker's redefining field, else itself.
FieldDefinition* realField(FieldDefinition* field) {
  if (field == nullptr) return nullptr;
  // The marker and its redefining field both carry the RedefinesPart as copybookPart. Only the
  // marker also has it as positionPart, and that address comparison tells the two apart. A RENAMES
  // marker comes back unchanged, so a caller must check subKind before it reads a level or a
  // length.
  auto* part = static_cast<RedefinesPart*>(field->layout.copybookPart);
  if (part != nullptr && part->subKind == kPartRedefines && field->layout.positionPart ==
      reinterpret_cast<PositionPart*>(part)) {
    return part->redefiningField;
  }
  return field;
}

std::int32_t levelOf(const FieldDefinition* field) {
  // The field must not be null, since the result of realField is used at once; the caller tests
  // parse->lastMade first.
  const FieldDefinition* real = realField(const_cast<FieldDefinition*>(field));
  return real->layout.positionPart->level;
}

// ---- Conditions ---------------------------------------------------------------------------

// A number token as a constant: a 32-bit integer, a packed decimal or a number text.
ValueSpec* numberValue(const ParserValue* token, const SourceLocation* at) {
  ConditionOperand* constant = vhsa_new_constant(vhsa_number_constant_kind(token), at);
  vhsa_set_number_constant(constant, token);
  return vhsa_new_value(kValueConstant, constant);
}

// The left operand stays empty here, because the field is built only after its level-88 entries
// have been read; completeEntry fills it through vhinsop. Comparator 1 stands for a single value,
// 7 for the low end of a range and 8 for its THRU end.
ConditionNode* conditionNameComparison(std::int32_t comparator, ValueSpec* value,
                                       const SourceLocation* at) {
  ConditionNode* node = nullptr;
  vh_new_condition_node(&node);
  node->nodeKind = kConditionComparison;
  node->comparator = comparator;
  node->rightValue = value;
  node->comparisonLocation = positionOf(at);
  return node;
}

// A missing side simply drops out, so one faulty value does not lose the others in its list. The
// tree leans to the left: three values A, B and C become (A or B) or C.
ConditionNode* joined(std::int32_t kind, ConditionNode* left, ConditionNode* right) {
  if (left == nullptr) return right;
  if (right == nullptr) return left;
  ConditionNode* node = nullptr;
  vh_new_condition_node(&node);
  node->nodeKind = kind;
  node->left = left;
  node->right = right;
  return node;
}

// Under a field that is not character, the figurative ZERO and NULL compare as the integer 0.
void zeroFiguratives(ConditionNode* node, bool character) {
  // A character field keeps its figuratives as they are, so the tree is left untouched.
  if (node == nullptr || character) return;
  if (node->nodeKind == kConditionAnd || node->nodeKind == kConditionOr) {
    zeroFiguratives(static_cast<ConditionNode*>(node->left), character);
    zeroFiguratives(static_cast<ConditionNode*>(node->right), character);
    return;
  }
  if (node->nodeKind != kConditionComparison || node->rightValue == nullptr) return;
  // A negated number is a kValueArithmetic node and is passed over here; its operand comes from
  // numeric_literal and so cannot be a figurative.
  if (node->rightValue->valueKind != kValueConstant) return;
  auto* constant = static_cast<ConditionOperand*>(node->rightValue->node);
  if (constant->constantKind != kConstantFigurative) return;
  const auto code = static_cast<std::int32_t>(constant->valueWords[0]);
  // The other figurative codes, among them kFigurativeAll, remain figurative constants even under
  // a numeric field.
  if (code != kFigurativeZero && code != kFigurativeNull) return;
  // The constant is changed in place, so the tree keeps its shape and the comparison nodes need no
  // update.
  constant->constantKind = kConstantInteger;
  constant->valueWords[0] = 0;
}

// ---- Entries ------------------------------------------------------------------------------

void appendLayoutField(TaskDefinition* task, FieldDefinition* field) {
  // The field becomes the new end of the list, so its link must be null: endRecord and
  // vh_cobol_layout walk from the record until they meet a null link.
  field->layout.nextLayoutField = nullptr;
  if (task->layoutFieldsTail == nullptr) task->layoutFields = field;
  else task->layoutFieldsTail->layout.nextLayoutField = field;
  task->layoutFieldsTail = field;
}

// The data type and length of an elementary item whose usage left them to the picture.
void typeByUsage(const CopybookSettings* settings, std::int32_t usage, std::int32_t pictureClass,
                 std::int32_t size, std::int32_t sign, std::int32_t* dataType,
                 std::int32_t* length, const int* reportErrors, const TextPosition& usageAt) {
  switch (usage) {
    case kUsageDisplay:
    case kUsageNone:
      // An unsigned picture of five digits gives type 1 and length 5, one byte for each digit.
      if (pictureClass == kPictureUnsignedNumeric) {
        *dataType = kTypeUnsignedNumeric;
        *length = size;
      } else if (pictureClass == kPictureSignedNumeric) {
        // A separate sign takes a byte of its own, so four digits need length 5. The sign code
        // itself serves as the data type, so those two codes must stay equal to the matching type
        // codes. An overpunched sign adds no byte, and vhdopdec picks its type from the settings.
        if (sign == kSignLeadingSeparate || sign == kSignTrailingSeparate) {
          *dataType = sign;
          *length = size + 1;
        } else {
          *dataType = vhdopdec(settings, sign);
          *length = size;
        }
      } else {
        *dataType = kCopybookTypeCharacter;
        *length = size;
      }
      return;
    case kUsageBinary:
      // Without a picture there is no digit count to derive a length from, so the item gets one
      // byte after warning 456. Otherwise vhcdlbcb returns the length and also sets the data type.
      if (pictureClass == kPictureNone) {
        warnAt(456, reportErrors, usageAt);
        *dataType = kTypeSignedBinary;
        *length = 1;
        return;
      }
      *length = vhcdlbcb(settings, size, pictureClass == kPictureUnsignedNumeric ? 1 : 0,
                         dataType);
      return;
    case kUsagePackedDecimal:
      *dataType = kTypePacked;
      // With a picture, two digits share a byte and the sign takes the last half byte, hence size
      // / 2 + 1: five digits need 3 bytes, and four digits need 3 as well.
      if (pictureClass == kPictureNone) {
        warnAt(456, reportErrors, usageAt);
        *length = 1;
        return;
      }
      *length = size / 2 + 1;
      return;
    // A usage that reaches this point without a type of its own becomes a character field as long
    // as the picture.
    default:
      *dataType = kCopybookTypeCharacter;
      *length = size;
      return;
  }
}

// The pieces of one entry as rules 5 and 155 pick them from the parser's stacks. The name, period
// and location pointers lead into those stacks, so the record must not outlive the action that
// fills it.
struct EntryParts {
  std::int32_t level;            // 0 when no level number was written
  const SourceLocation* levelAt; // null without one
  const ParserValue* name;
  const SourceLocation* nameAt;
  EntryClauses* clauses;
  const ParserValue* period;
  const SourceLocation* periodAt;
  NamedCondition* conditions;    // newest first
};

// Completes an entry (the record entry or a subordinate entry): its field, its symbol, its
// REDEFINES, the group check of the entry before it, and its conditions. The value is the field
// or the REDEFINES marker, appended to the layout fields.
FieldDefinition* completeEntry(TaskDefinition* task, CopybookParse* parse, const EntryParts& e,
                               int* reportErrors) {
  const CopybookSettings* settings = copybookSettingsOf(task, parse);
  // Stands in when the clause list has no usable value. The two none codes are set just as rule 12
  // sets them, so the code below needs no separate path.
  EntryClauses empty{};
  empty.signType = kSignNone;
  empty.usage = kUsageNone;
  EntryClauses& c = e.clauses != nullptr ? *e.clauses : empty;
  PictureInfo* picture = c.picture;
  // FILLER arrives as a keyword code and an omitted name as no value, so both give a null name of
  // length 0.
  const bool named = e.name->kind == kValueWord;
  const char* nameText = named ? vhsa_text(e.name) : nullptr;
  const std::int32_t nameLength = named ? vhsa_length(e.name) : 0;

  // COMP-5 and COMP-X with a long alphanumeric picture in dialect 1.
  if (picture != nullptr) {
    CopybookEntry item{};
    item.name = nameText;
    item.nameLength = nameLength;
    item.usage = c.usage;
    item.pictureKind = picture->pictureClass;
    item.pictureLength = picture->size;
    if (*reportErrors != 0) vh_cobol_check_picture_length(settings, &item);
    // The check receives a copy and may shorten its length; the minimum takes over a shorter
    // length but cannot enlarge the picture. While reporting is off the check does not run and the
    // size stays as written.
    picture->size = std::min(picture->size, item.pictureLength);
  }

  std::int32_t level = e.level;
  TextPosition entryAt{};
  // The entry's position is taken from its level number, else its name, else its period. A picture
  // overrides this further down. The result also becomes the field's nameLocation, so messages
  // 477, 592 and 270 point there.
  if (e.levelAt != nullptr) entryAt = positionOf(e.levelAt);
  else if (e.name->kind != kValueNone) entryAt = positionOf(e.nameAt);
  else entryAt = positionOf(e.periodAt);

  std::int32_t pictureClass = kPictureNone;
  std::int32_t size = 0;
  std::int32_t scale = 0;
  if (picture != nullptr) {
    pictureClass = picture->pictureClass;
    size = picture->size;
    // The scale is a power of ten. Two decimals give -2. Otherwise P positions decide: pScaling -2
    // with three digits gives -2 - 3 = -5, and pScaling 2 gives 2. Decimals take precedence when
    // both are present.
    if (picture->decimals != 0) scale = -picture->decimals;
    else if (picture->pScaling < 0) scale = picture->pScaling - size;
    else scale = picture->pScaling;
    entryAt = picture->pictureLocation;
  }
  // Only an entry with SYNC gets a boundary. It is computed from the usage as written, ahead of
  // the corrections made below.
  const std::int32_t alignment =
      c.alignOnBoundary != 0 ? vhdcalgn(settings, c.usage, size, pictureClass) : 0;
  // An entry without a level number becomes a sibling of the field completed before it: after an
  // 05 item it is taken as 05 too. With no earlier field it is taken as level 1.
  if (level == 0) {
    warnAt(474, reportErrors, entryAt);
    level = parse->lastMade != nullptr ? levelOf(parse->lastMade) : 1;
  }
  if (e.period->kind == kValueNone) warnAt(458, reportErrors, entryAt);

  std::int32_t usage = c.usage;
  std::int32_t dataType = kTypeUndecided;
  void* byteOrder = nullptr;
  std::int32_t length = 0;
  std::int32_t requirement = 0;
  // The usage is passed by address and may be changed. A data type, byte order and length set here
  // take precedence over typeByUsage, which runs only while the type is undecided.
  const int status = vhcusage(settings, &usage, size, pictureClass, &dataType, &byteOrder,
                              &length, &requirement);
  // Both outcomes discard what vhcusage delivered and fall back to the picture. A rejected usage
  // keeps the picture's class, so digits stay numeric. An unsupported one drops the class too, so
  // typeByUsage makes a character field of the picture's size.
  if (status == kUsageRejected || status == kUsageNotSupported) {
    warnAt(status == kUsageRejected ? 452 : 2450, reportErrors, c.usageLocation);
    usage = kUsageNone;
    if (status == kUsageNotSupported) pictureClass = kPictureNone;
    dataType = kTypeUndecided;
    length = 0;
    byteOrder = nullptr;
    requirement = 0;
  }
  // Requirement 2 objects to a picture that is present, and the picture wins: the type goes back
  // to undecided for typeByUsage. Requirement 1 objects to a missing picture; there the usage is
  // dropped but a type already set is kept.
  if (requirement == 2 && picture != nullptr) {
    warnAt(478, reportErrors, c.usageLocation);
    usage = kUsageDisplay;
    dataType = kTypeUndecided;
  } else if (requirement == 1 && picture == nullptr) {
    warnAt(456, reportErrors, c.usageLocation);
    usage = kUsageNone;
  }
  // A binary or packed usage cannot hold an alphanumeric picture, so the item is treated as
  // DISPLAY. The byte order must be cleared with it, or a character field would carry the format
  // of a number.
  if ((usage == kUsageBinary || usage == kUsagePackedDecimal) &&
      pictureClass == kPictureAlphanumeric) {
    warnAt(457, reportErrors, c.usageLocation);
    usage = kUsageDisplay;
    byteOrder = nullptr;
  }
  std::int32_t sign = c.signType;
  // Placed after the usage checks, because an unsupported usage has removed the picture class by
  // then; a SIGN clause on such an item is dropped here as well.
  if (sign != kSignNone && pictureClass != kPictureSignedNumeric) {
    warnAt(454, reportErrors, c.signLocation);
    sign = kSignNone;
  }
  if (dataType == kTypeUndecided) {
    typeByUsage(settings, usage, pictureClass, size, sign, &dataType, &length, reportErrors,
                c.usageLocation);
  }

  PositionPart* part = nullptr;
  vh_new_positional_position(&part);
  part->level = level;
  part->positional.dataType = dataType;
  part->positional.formatSettings = byteOrder;
  part->positional.length = length;
  part->positional.pictureInfo = picture;
  const int typeClass = vhopcls(dataType);
  // Only type classes 2 and 4 carry a scale. The scale worked out from the picture is set aside
  // for the others.
  part->positional.decimalScale = typeClass == 2 || typeClass == 4 ? scale : 0;
  part->positional.boundaryAlignment = alignment;
  // OCCURS has no effect on a level-1 entry. Elsewhere the highest count becomes the occurrence
  // count, so the layout reserves room for the largest table.
  if (level > 1 && c.occurs != nullptr) {
    part->positional.dimension = c.occurs;
    part->positional.occurrenceCount = c.occurs->maxOccurrences;
  }
  FieldDefinition* field = nullptr;
  vh_new_layout_field(&field);
  field->layout.positionPart = part;
  if (named) {
    field->name.length = nameLength;
    field->name.data = const_cast<char*>(nameText);
  }
  field->nameLocation = entryAt;

  const SourceLocation nameLocation = locationOf(entryAt);
  // vhrnfld receives the level by address. The value it leaves there, not the written one, goes
  // into the part, so that the nesting in the layout agrees with the nesting in the symbol table.
  std::int32_t entered = level;
  SymbolEntry* symbol = vhrnfld(nameText, &nameLocation, nameLength, &entered, 0);
  // REDEFINES and RENAMES lookups read the field back from the symbol's data, so this must be set
  // before a later entry can refer to the name.
  symbol->data = field;
  part->level = entered;
  if (level == 1) parse->recordSymbol = symbol;

  FieldDefinition* value = field;
  if (level > 1) {
    if (c.redefinesName.length > 0) {
      // redefinedField is not set when the lookup below fails, yet placeItem tests it for null.
      // The block therefore has to come zeroed from vhgtmps.
      auto* redefines = static_cast<RedefinesPart*>(vhgtmps(sizeof(RedefinesPart)));
      redefines->subKind = kPartRedefines;
      redefines->redefiningField = field;
      field->layout.copybookPart = redefines;
      SymbolEntry* named = vhsymb_find_in_scope(c.redefinesName.length, c.redefinesName.data,
                                                symbol, kFieldSymbol);
      if (named != nullptr) {
        redefines->redefinedField = static_cast<FieldDefinition*>(named->data);
      } else {
        warnAt(477, reportErrors, field->nameLocation);
        // State 2 marks the field as already faulted, which keeps the empty-group check from
        // adding message 592 for the same field.
        field->definitionState = 2;
      }
      FieldDefinition* marker = nullptr;
      vh_new_layout_field(&marker);
      // The marker has no PositionPart. Its positionPart is the RedefinesPart under another type,
      // which is how realField and vh_cobol_layout recognise it. Do not read a level or a length
      // through it.
      marker->layout.positionPart = reinterpret_cast<PositionPart*>(redefines);
      marker->layout.copybookPart = redefines;
      marker->name = field->name;
      marker->nameLocation = field->nameLocation;
      value = marker;
    }
    // A group item with no subordinate items before this entry.
    FieldDefinition* last = realField(task->layoutFieldsTail);
    if (last != nullptr && parse->record != nullptr && last->layout.positionPart->subKind == 1 &&
        last->layout.positionPart->level >= entered &&
        last->layout.positionPart->positional.length == 0 && last->definitionState != 2) {
      last->definitionState = 2;
      const SourceLocation at = locationOf(last->nameLocation);
      if (*reportErrors != 0) vhperr(592, 32, &at, 0);
    }
  }
  appendLayoutField(task, value);
  parse->lastMade = field;

  // The level-88 entries: the field is the left operand of every comparison.
  if (e.conditions != nullptr) {
    // The entry's conditions are joined to the task's list in one piece. Its oldest condition has
    // a null link, so the loop below ends with this entry's own conditions.
    NamedCondition* newestFirst = e.conditions;
    NamedCondition* last = newestFirst;
    while (last->next != nullptr) last = last->next;
    if (task->namedConditionsTail == nullptr) task->namedConditions = newestFirst;
    else task->namedConditionsTail->next = newestFirst;
    task->namedConditionsTail = last;
    for (NamedCondition* n = newestFirst; n != nullptr; n = n->next) {
      // The final data type decides here, after the usage corrections: a numeric field gets the
      // integer 0 for ZERO, while a character field keeps the figurative.
      zeroFiguratives(n->condition, dataType == kCopybookTypeCharacter);
      vhinsop(field, n->condition);
      // Set anew for each condition, because vhsymb_define takes the level by address.
      std::int32_t conditionLevel = kConditionLevel;
      vhsymb_define(n->nameLength, n->name, n, kConditionSymbol, &conditionLevel);
    }
  }
  return value;
}

// A name chain (first name first) as the symbol table's qualified name (the name, then its
// qualifiers outwards).
QualifiedNamePart* qualifiedParts(const NameReference* names) {
  QualifiedNamePart* first = nullptr;
  QualifiedNamePart* last = nullptr;
  // For A OF B the result is the part A followed by the part B. The name texts are shared with the
  // references, not copied.
  for (const NameReference* n = names; n != nullptr; n = n->next) {
    auto* part = static_cast<QualifiedNamePart*>(vhgtmps(sizeof(QualifiedNamePart)));
    part->length = static_cast<std::int32_t>(n->length);
    part->text = n->text;
    if (last == nullptr) first = part;
    else last->next = part;
    last = part;
  }
  return first;
}

// Resolves a RENAMES name within the record; 479, 476 or 465 at the name when it fails.
FieldDefinition* renamedField(const NameReference* names, const TextPosition& at,
                              SymbolEntry* record, FieldDefinition* renaming,
                              const int* reportErrors) {
  // No name gives no field and no message; the grammar rule that failed has dealt with it.
  if (names == nullptr) return nullptr;
  SymbolEntry* found = nullptr;
  // The search is confined to the given record's scope, so a field of the same name in another
  // record is not a candidate.
  const int outcome = vhsymb_resolve_qualified(qualifiedParts(names), kFieldSymbol, record, &found);
  if (outcome == kSymbolFound && found != nullptr)
    return static_cast<FieldDefinition*>(found->data);
  const int number = outcome == kSymbolNotFound ? 479
                     : outcome == kSymbolAmbiguous ? 476 : 465;
  if (*reportErrors != 0) {
    const SourceLocation location = locationOf(at);
    vhperr(number, 2, &location, 0);
  }
  // The renaming field is marked even when the message is suppressed, so its state does not depend
  // on the reporting switch.
  renaming->definitionState = 2;
  return nullptr;
}

// One item and its subordinates placed from offset (0-based within the record); returns the
// offset after them. Items of a REDEFINES start where the item they redefine starts and add
// nothing. The extent of an item is its length times its occurrences plus their slack.
std::int64_t placeItem(std::vector<FieldDefinition*>& items, std::size_t* index,
                       std::int64_t offset, std::int32_t* largestAlignment) {
  FieldDefinition* field = items[*index];
  PositionPart* part = field->layout.positionPart;
  auto& p = part->positional;
  const auto* redefines = static_cast<const RedefinesPart*>(field->layout.copybookPart);
  const bool redefining = redefines != nullptr && redefines->subKind == kPartRedefines;
  std::int64_t start = offset;
  // The redefined item stands earlier in the list and has been placed by now, so its start is
  // known. Positions count from 1 and offsets from 0, hence the subtraction: an item at position 9
  // gives offset 8.
  if (redefining && redefines->redefinedField != nullptr) {
    start = redefines->redefinedField->layout.positionPart->positional.startPosition - 1;
  }
  // Rounds the start up to the next multiple of the boundary: offset 5 with boundary 4 becomes 8,
  // which is position 9. A redefining item is not moved, since it must share the start of the item
  // it redefines.
  if (p.boundaryAlignment > 0 && !redefining) {
    start = (start + p.boundaryAlignment - 1) / p.boundaryAlignment * p.boundaryAlignment;
    *largestAlignment = std::max(*largestAlignment, p.boundaryAlignment);
  }
  // Offsets are 64-bit so that large tables do not overflow while they are added up; the stored
  // 32-bit position stops at INT_MAX.
  p.startPosition = static_cast<std::int32_t>(std::min<std::int64_t>(start + 1, INT_MAX));
  const std::int32_t level = part->level;
  // The index must move past this item before its subordinates are looked at, because the
  // recursive calls advance the same index through the list.
  ++*index;
  std::int64_t length = p.length;
  if (*index < items.size() && items[*index]->layout.positionPart->level > level &&
      items[*index]->layout.positionPart->level != kRenamesLevel) {
    // Gathers the largest boundary found inside this group alone, so the slack is not affected by
    // aligned items elsewhere in the record.
    std::int32_t innerAlignment = 0;
    std::int64_t end = start;
    while (*index < items.size() && items[*index]->layout.positionPart->level > level &&
           items[*index]->layout.positionPart->level != kRenamesLevel) {
      // The end of one subordinate is the offset for the next. A redefining subordinate returns
      // the offset it was given, so it does not lengthen the group.
      end = placeItem(items, index, end, &innerAlignment);
    }
    length = end - start;
    p.length = static_cast<std::int32_t>(std::min<std::int64_t>(length, INT_MAX));
    *largestAlignment = std::max(*largestAlignment, innerAlignment);
    // A repeated group is padded so that its aligned items fall on their boundary in each
    // occurrence: a length of 6 with boundary 4 gets 2 bytes of slack. The slack is kept apart and
    // is not part of the stored length.
    if (p.occurrenceCount > 1 && innerAlignment > 0 && length % innerAlignment != 0) {
      p.occurrenceSlack = static_cast<std::int32_t>(innerAlignment - length % innerAlignment);
    }
  }
  // A count of 0, as left by a missing or faulty OCCURS number, still occupies one occurrence.
  // With length 6, slack 2 and three occurrences the extent is (6 + 2) * 3 = 24.
  const std::int64_t occurrences = std::max<std::int64_t>(p.occurrenceCount, 1);
  const std::int64_t extent = (length + p.occurrenceSlack) * occurrences;
  return redefining ? offset : start + extent;
}

// The extent in bytes of an item (all its occurrences).
std::int64_t extentOf(const FieldDefinition* field) {
  // Must follow the same formula as placeItem, or the spans of RENAMES fields and the record
  // length would disagree with the placement.
  const auto& p = field->layout.positionPart->positional;
  return (std::int64_t{p.length} + p.occurrenceSlack) *
         std::max<std::int64_t>(p.occurrenceCount, 1);
}

// Gives each RENAMES field its span: from the start of its first field to the end of its THRU
// field, or that of its one field (whose type it then takes).
void spanRenames(FieldDefinition* field, const int* reportErrors) {
  const auto* renames = static_cast<const RenamesPart*>(field->layout.copybookPart);
  auto& p = field->layout.positionPart->positional;
  // The first name was not resolved, so there is no start to take and the field keeps an unset
  // span.
  if (renames->fromField == nullptr) return;
  const auto& from = renames->fromField->layout.positionPart->positional;
  p.startPosition = from.startPosition;
  // A THRU name that did not resolve is null here too, so the field then covers its first field
  // only; renamedField has already marked it.
  if (renames->throughField == nullptr) {
    p.dataType = from.dataType;
    p.formatSettings = from.formatSettings;
    p.length = static_cast<std::int32_t>(extentOf(renames->fromField));
    return;
  }
  const auto& through = renames->throughField->layout.positionPart->positional;
  // The end is the 1-based position of the last byte. A THRU field at position 5 with an extent of
  // 4 ends at 8; from a start of 3 the length is 8 - 3 + 1 = 6.
  const std::int64_t end = through.startPosition - 1 + extentOf(renames->throughField);
  // A THRU field that ends before the first one starts would give a length of zero or less, so the
  // field is marked and keeps its earlier type and length.
  if (end < from.startPosition) {
    if (*reportErrors != 0) {
      const SourceLocation at = locationOf(field->nameLocation);
      vhperr(470, 2, &at, 0);
    }
    field->definitionState = 2;
    return;
  }
  p.dataType = kCopybookTypeCharacter;
  p.length = static_cast<std::int32_t>(end - from.startPosition + 1);
}

// Record end: the widow check of its last item, then the placement.
void endRecord(TaskDefinition* task, CopybookParse* parse, int* reportErrors) {
  if (parse->record == nullptr) return;
  FieldDefinition* last = nullptr;
  for (FieldDefinition* f = parse->record; f != nullptr; f = f->layout.nextLayoutField) {
    FieldDefinition* real = realField(f);
    // A RENAMES marker is still in the list at this point and its positionPart is really a
    // RenamesPart. The subKind test has to come before the level is read.
    if (real->layout.positionPart->subKind == 1 &&
        real->layout.positionPart->level != kRenamesLevel) {
      last = real;
    }
  }
  // completeEntry checks an item only when another entry follows it, so the last one is left to
  // this test. A record that consists of a single 01 entry without a picture is caught here as
  // well.
  if (last != nullptr && last->layout.positionPart->positional.length == 0 &&
      last->definitionState != 2) {
    last->definitionState = 2;
    if (*reportErrors != 0) {
      const SourceLocation at = locationOf(last->nameLocation);
      vhperr(592, 32, &at, 0);
    }
  }
  // From here on the real fields stand in the list in place of their markers, and positions and
  // group lengths are filled in.
  const std::int64_t length = vh_cobol_layout(task, parse->record, parse->beforeRecord);
  if (length > kLongestRecord && *reportErrors != 0) {
    const SourceLocation at = locationOf(parse->record->nameLocation);
    vhperr(270, 32, &at, 0);
  }
  // Closes the record, so entries that arrive before the next 01 entry are dropped by rule 155.
  parse->record = nullptr;
  parse->recordSymbol = nullptr;
}

// A level-66 entry: the RENAMES field and its marker.
FieldDefinition* renamesEntry(ParserValue* top, SourceLocation* at, int* reportErrors) {
  const ParserValue& name = top[-4];
  const ParserValue& keyword = top[-3];
  const auto* first = vhsa_pointer_of<NameReference>(&top[-2], kNames);
  const auto* through = vhsa_pointer_of<NameReference>(&top[-1], kNames);
  // Without a name, a keyword or a first field there is nothing to rename. The null result becomes
  // no value in rule 160, and rule 157 then appends nothing.
  if (name.kind != kValueWord || keyword.kind != kCode || first == nullptr) return nullptr;
  const TextPosition nameAt = positionOf(at - 4);
  if (top->kind == kValueNone) warnAt(458, reportErrors, nameAt);
  PositionPart* part = nullptr;
  vh_new_positional_position(&part);
  part->positional.dataType = kCopybookTypeCharacter;
  part->positional.occurrenceCount = 1;
  FieldDefinition* field = nullptr;
  vh_new_layout_field(&field);
  field->layout.positionPart = part;
  field->name.length = vhsa_length(&name);
  field->name.data = const_cast<char*>(vhsa_text(&name));
  field->nameLocation = nameAt;
  // The name is entered at level 2, directly under the record, while the part below gets level 66,
  // by which the placement recognises it and keeps it out of the groups.
  std::int32_t level = 2;
  SymbolEntry* symbol =
      vhsymb_define(field->name.length, field->name.data, field, kFieldSymbol, &level);
  part->level = kRenamesLevel;
  // The outermost scope above the new symbol is the record's, and both names are resolved inside
  // it.
  SymbolEntry* record = vhsymb_outermost_scope(symbol);
  auto* renames = static_cast<RenamesPart*>(vhgtmps(sizeof(RenamesPart)));
  renames->subKind = kPartRenames;
  renames->renamingField = field;
  field->layout.copybookPart = renames;
  renames->fromField = renamedField(first, positionOf(at - 2), record, field, reportErrors);
  if (through != nullptr) {
    renames->throughField = renamedField(through, positionOf(at - 1), record, field, reportErrors);
  }
  FieldDefinition* marker = nullptr;
  vh_new_layout_field(&marker);
  // The same scheme as for REDEFINES: the part stands in as positionPart to identify the marker
  // until vh_cobol_layout puts the field in its place.
  marker->layout.positionPart = reinterpret_cast<PositionPart*>(renames);
  marker->layout.copybookPart = renames;
  marker->name = field->name;
  marker->nameLocation = nameAt;
  return marker;
}

}  // namespace

// Works on the list from the record to its very end, so it has to run before the next record is
// appended. The before argument must be the field directly ahead of the record, or null when the
// record heads the list.
std::int64_t vh_cobol_layout(TaskDefinition* task, FieldDefinition* record,
                             FieldDefinition* before) {
  // The markers give way to their fields.
  std::vector<FieldDefinition*> items;
  std::vector<FieldDefinition*> renames;
  FieldDefinition* previous = before;
  for (FieldDefinition* f = record; f != nullptr;) {
    // Fetched before the relinking below, which changes the links of the list being walked.
    FieldDefinition* next = f->layout.nextLayoutField;
    FieldDefinition* real = f;
    const auto* marker = static_cast<const RedefinesPart*>(f->layout.copybookPart);
    // Both marker kinds are read as a RedefinesPart to reach subKind, which requires RenamesPart
    // to hold it in the same place.
    if (marker != nullptr && reinterpret_cast<const void*>(f->layout.positionPart) == marker) {
      real = marker->subKind == kPartRedefines
                 ? marker->redefiningField
                 : reinterpret_cast<const RenamesPart*>(marker)->renamingField;
      // The field takes over the marker's successor, then its predecessor's link or the list head,
      // and finally the tail. Omitting the tail would let the next append hang its field on a
      // marker no longer in the list.
      real->layout.nextLayoutField = next;
      if (previous == nullptr) task->layoutFields = real;
      else previous->layout.nextLayoutField = real;
      if (task->layoutFieldsTail == f) task->layoutFieldsTail = real;
    }
    // RENAMES fields occupy no storage of their own, so they are kept out of the placement and get
    // their spans afterwards.
    if (real->layout.positionPart->level == kRenamesLevel) renames.push_back(real);
    else items.push_back(real);
    previous = real;
    f = next;
  }
  if (items.empty()) return 0;
  // Each item belongs to the nearest item before it with a lower level number.
  std::vector<FieldDefinition*> open;
  // The stack holds the chain of groups still open. With levels 01, 05, 10, 10, 05 both 10 items
  // get the first 05 as parent, and the second 05 closes it and gets the 01.
  for (FieldDefinition* item : items) {
    const std::int32_t level = item->layout.positionPart->level;
    while (!open.empty() && open.back()->layout.positionPart->level >= level) open.pop_back();
    item->layout.parent = open.empty() ? nullptr : open.back();
    open.push_back(item);
  }
  std::size_t index = 0;
  std::int32_t alignment = 0;
  std::int64_t end = 0;
  while (index < items.size()) end = placeItem(items, &index, end, &alignment);
  int reportErrors = 1;
  // This has to follow the placement, since a span is computed from the start positions and
  // extents of the fields it names.
  for (FieldDefinition* field : renames) spanRenames(field, &reportErrors);
  return std::max<std::int64_t>(end, extentOf(items.front()));
}

// The action for one reduction. top and at point to the value and location of the rule's last
// symbol and lower indexes reach the symbols before it, so a changed right-hand side in the
// grammar means changed offsets here.
int vhsacbl(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  CopybookParse* parse = parseOf(reader);
  if (rule < 1 || rule > kCopybookLastRule) vhinterr("vhsacbl", 20);
  // The table is indexed from rule 40: rule 40 gives 2, rule 43 gives 6 and rule 51 gives 12. Its
  // order must follow the order of the rules.
  if (rule >= 40 && rule <= 51) return vhsa_answer_code(result, kUsageOfKeyword[rule - 40]);
  // The six rules give the codes 0 to 5 in order. The kind is then replaced, so that rule 127 can
  // tell a figurative constant from another keyword code.
  if (rule >= 114 && rule <= 119) {
    vhsa_answer_code(result, rule - 114);
    result->kind = kFigurative;
    return kAnswerContinue;
  }
  switch (rule) {
    case 1:  // copybook: record_list end
      return kActionStop;
    case 2: case 3: case 7: case 26: case 27: case 32: case 34: case 35: case 55: case 56:
    case 57: case 59: case 60: case 69: case 70: case 71: case 72: case 73: case 74: case 75:
    case 76: case 77: case 78: case 79: case 80: case 81: case 82: case 83: case 84: case 85:
    case 86: case 90: case 91: case 92: case 93: case 94: case 95: case 96: case 97: case 98:
    case 99: case 100: case 101: case 102: case 104: case 105: case 106: case 107: case 108:
    case 109: case 110: case 111: case 136: case 145: case 146: case 147: case 151: case 156:
    case 158: case 165:
      return none(result);
    case 4:  // record: record_entry subordinate_entries renames_entries
      endRecord(task, parse, reportErrors);
      return none(result);
    case 5: {  // record_entry: "01" entry_name clause_list period_option condition_entries
      // Must be read before completeEntry appends the record's field, which moves the tail.
      parse->beforeRecord = task->layoutFieldsTail;
      EntryParts e{1, at - 4, &top[-3], at - 3, vhsa_pointer_of<EntryClauses>(&top[-2], kClauses),
                   &top[-1], at - 1, vhsa_pointer_of<NamedCondition>(top, kConditions)};
      FieldDefinition* field = completeEntry(task, parse, e, reportErrors);
      // For level 1 completeEntry returns the field itself, as markers are made only for deeper
      // levels; endRecord relies on that when it reads the record's nameLocation.
      parse->record = field;
      setPhrasePointer(result, kField, field);
      return kAnswerContinue;
    }
    case 6:  // record_entry: error -- the parse stops
      if (*reportErrors != 0) vhperr(132, 32, at, 0);
      endRecord(task, parse, reportErrors);
      return kActionStop;
    case 8:  // entry_name: FILLER
      // The answer is a code, not a word, so completeEntry treats the entry as unnamed.
      return vhsa_answer_code(result, kTokenFiller);
    case 9: case 10: case 37: case 38: case 52: case 64: case 66: case 67: case 68: case 112:
    case 128: case 129: case 130: case 135: case 137: case 148: case 166:
      *result = *top;  // passes up
      return kAnswerContinue;
    case 11:  // data_name: error
    case 89:  // depending_keyword: error
    case 103:  // zero_keyword: error
      return errorRule(132, reportErrors, at, result);
    case 12: {  // clause_list: empty -- a new EntryClauses
      // Only the two none codes are set. The clause pointers, flags and REDEFINES length are
      // tested later, so the block must come zeroed.
      auto* clauses = static_cast<EntryClauses*>(vhgtmps(sizeof(EntryClauses)));
      clauses->signType = kSignNone;
      clauses->usage = kUsageNone;
      setPhrasePointer(result, kClauses, clauses);
      return kAnswerContinue;
    }
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: {
      *result = top[-1];
      // The record is updated in place and its pointer passed on unchanged, so an early return
      // just skips the faulty clause and keeps those gathered so far.
      auto* c = vhsa_pointer_of<EntryClauses>(&top[-1], kClauses);
      if (c == nullptr) return kAnswerContinue;
      const TextPosition clauseAt = positionOf(at);
      switch (rule) {
        case 13:  // SIGN
          if (top->kind != kCode) return kAnswerContinue;
          // For SIGN and USAGE the later clause replaces the earlier one after warning 443,
          // whereas for PICTURE the first one stays.
          if (c->signType != kSignNone) warnAt(443, reportErrors, clauseAt);
          c->signType = top->first.integer;
          c->signLocation = clauseAt;
          return kAnswerContinue;
        case 14:  // USAGE
          if (top->kind != kCode) return kAnswerContinue;
          if (c->usage != kUsageNone) warnAt(443, reportErrors, clauseAt);
          c->usage = top->first.integer;
          c->usageLocation = clauseAt;
          return kAnswerContinue;
        case 15: {  // PICTURE: a second one is ignored
          auto* picture = vhsa_pointer_of<PictureInfo>(top, kPicture);
          if (picture == nullptr) return kAnswerContinue;
          if (c->picture != nullptr) {
            warnAt(441, reportErrors, clauseAt);
            return kAnswerContinue;
          }
          c->picture = picture;
          c->pictureLocation = picture->pictureLocation;
          return kAnswerContinue;
        }
        case 16: {  // OCCURS: of two, the one with more occurrences
          auto* occurs = vhsa_pointer_of<OccurrenceDimension>(top, kOccurs);
          if (occurs == nullptr) return kAnswerContinue;
          if (c->occurs != nullptr) {
            warnAt(442, reportErrors, clauseAt);
            // A tie keeps the first clause, so the later one must have strictly more occurrences
            // to replace it.
            if (occurs->maxOccurrences <= c->occurs->maxOccurrences) return kAnswerContinue;
          }
          c->occurs = occurs;
          return kAnswerContinue;
        }
        case 17:  // REDEFINES
          // Unlike other duplicates, a second REDEFINES is answered as an error. A length of 0
          // means that none has been given.
          if (c->redefinesName.length > 0) {
            errorAt(450, reportErrors, at);
            return kAnswerError;
          }
          if (top->kind == kValueWord) {
            c->redefinesName = CountedText{vhsa_length(top), const_cast<char*>(vhsa_text(top))};
          }
          return kAnswerContinue;
        // The clauses only set a flag here. The constant of a VALUE clause is not kept; just the
        // fact that one was given is recorded.
        default: {  // SYNC, EXTERNAL or GLOBAL, JUSTIFIED, BLANK WHEN ZERO, VALUE
          std::int32_t* flag = rule == 18   ? &c->alignOnBoundary
                               : rule == 19 ? &c->externalOrGlobal
                               : rule == 20 ? &c->justified
                               : rule == 21 ? &c->blankWhenZero
                                            : &c->valueGiven;
          if (*flag != 0) warnAt(443, reportErrors, clauseAt);
          *flag = 1;
          return kAnswerContinue;
        }
      }
    }
    case 23:  // clause_list: clause_list error
      *result = top[-1];
      // The clauses read before the fault are passed up, so the entry can still be completed with
      // them.
      vhsa_report_and_silence(451, reportErrors, at);
      return kAnswerContinue;
    case 24: case 25: {  // sign_clause -- the sign type from the position and SEPARATE
      const ParserValue& position = top[-1];  // sign_position or leading_or_trailing
      if (position.kind != kCode) return none(result);
      // Any code other than LEADING counts as trailing; with SEPARATE the result is one of the two
      // codes that typeByUsage also uses as data types.
      const bool leading = position.first.integer == kTokenLeading;
      const bool separate = top->kind == kCode && top->first.integer == kTokenSeparate;
      return vhsa_answer_code(result, separate
                                          ? (leading ? kSignLeadingSeparate : kSignTrailingSeparate)
                                          : (leading ? kSignLeading : kSignTrailing));
    }
    case 28:  // sign_position: leading_or_trailing
      *result = *top;
      return kAnswerContinue;
    case 29:
      return errorRule(455, reportErrors, at, result);
    case 30: return vhsa_answer_code(result, 312);  // LEADING
    case 31: return vhsa_answer_code(result, 313);  // TRAILING
    case 33: return vhsa_answer_code(result, kTokenSeparate);
    case 36:  // USAGE is_option usage_or_error
      *result = *top;
      return kAnswerContinue;
    case 39:
      return errorRule(452, reportErrors, at, result);
    case 53: {  // picture_string: a word -- the picture parse
      auto* picture = static_cast<PictureInfo*>(vhgtmps(sizeof(PictureInfo)));
      picture->pictureClass = kPictureNone;
      picture->pictureLocation = positionOf(at);
      // Saved and put back around the nested picture parse, so that a fault in a picture does not
      // leave this parse silenced.
      const int saved = *reportErrors;
      vhparse_picture(picture, vhsa_text(top), vhsa_length(top), at);
      *reportErrors = saved;
      setPhrasePointer(result, kPicture, picture);
      return kAnswerContinue;
    }
    case 54:
      return errorRule(447, reportErrors, at, result);
    case 58:
      return errorRule(281, reportErrors, at, result);
    case 61: case 62: {  // occurs_clause
      OccurrenceDimension* occurs = nullptr;
      std::int32_t low = 0;
      std::int32_t high = 0;
      // Rule 61 has one count, used as both minimum and maximum. Rule 62 has two and completes the
      // dimension that rule 87 made for DEPENDING; if that is absent, the whole clause is dropped.
      if (rule == 61) {
        vh_new_occurrence_dimension(&occurs);
        low = high = top[-2].kind == kCode ? top[-2].first.integer : 0;
      } else {
        occurs = vhsa_pointer_of<OccurrenceDimension>(&top[-1], kOccurs);
        if (occurs == nullptr) return none(result);
        low = top[-5].kind == kCode ? top[-5].first.integer : 0;
        high = top[-3].kind == kCode ? top[-3].first.integer : 0;
        // Reversed bounds are swapped with warning 460: 10 TO 5 is taken as 5 to 10.
        if (high < low) {
          std::swap(low, high);
          warnAt(460, reportErrors, positionOf(at - (rule == 61 ? 3 : 6)));
        }
      }
      occurs->minOccurrences = low;
      occurs->maxOccurrences = high;
      occurs->occurrenceCount = high;
      occurs->occurrenceCountCopy = high;
      setPhrasePointer(result, kOccurs, occurs);
      return kAnswerContinue;
    }
    case 63:  // occurs_count: a number -- a 32-bit integer, else 446 and 0
      if (top->kind == kValueInteger) return vhsa_answer_code(result, top->first.integer);
      warnAt(446, reportErrors, positionOf(at));
      return vhsa_answer_code(result, 0);
    case 65:
      return errorRule(446, reportErrors, at, result);
    case 87: {  // depending_clause: DEPENDING on_option qualified_name
      auto* names = vhsa_pointer_of<NameReference>(top, kNames);
      if (names == nullptr) return none(result);
      OccurrenceDimension* occurs = nullptr;
      vh_new_occurrence_dimension(&occurs);
      // The counts are still unset here; rule 62 fills them in when it reduces the whole clause.
      occurs->dependingOn = names;
      occurs->dependingLocation = positionOf(at);
      setPhrasePointer(result, kOccurs, occurs);
      return kAnswerContinue;
    }
    case 88:  // DEPENDING
      return vhsa_answer_code(result, 273);
    case 113: {  // figurative_value: ALL all_literal
      // ALL before a string gives its own kind, while ALL before a figurative constant passes that
      // constant on as if ALL had not been written.
      if (top->kind == kValueString) {
        *result = *top;
        result->kind = kAllLiteral;
        return kAnswerContinue;
      }
      *result = *top;
      return kAnswerContinue;
    }
    case 120:  // figurative_constant: a word
    case 121:  // all_literal: a string
    case 122:  // all_literal: figurative_constant
      *result = *top;
      return kAnswerContinue;
    case 123:
      return errorRule(575, reportErrors, at, result);
    case 124: {  // condition_value: a string
      ConditionOperand* constant = vhsa_new_constant(kConstantString, at);
      constant->valueWords[0] = reinterpret_cast<uintptr_t>(vhsa_text(top));
      constant->valueWords[1] = static_cast<uintptr_t>(vhsa_length(top));
      constant->valueWords[2] = static_cast<uintptr_t>(top->fourth);
      setPhrasePointer(result, kValue, vhsa_new_value(kValueConstant, constant));
      return kAnswerContinue;
    }
    case 125: case 126:  // EXTERNAL or REFERENCE
      // The keyword is the symbol before the last, hence at - 1. The value is dropped, and joined
      // then leaves it out of the condition.
      warnAt(440, reportErrors, positionOf(at - 1));
      return none(result);
    case 127: {  // condition_value: figurative_value
      if (top->kind == kFigurative) {
        ConditionOperand* constant = vhsa_new_constant(kConstantFigurative, at);
        constant->valueWords[0] = static_cast<uintptr_t>(top->first.integer);
        setPhrasePointer(result, kValue, vhsa_new_value(kValueConstant, constant));
        return kAnswerContinue;
      }
      if (top->kind == kAllLiteral) {
        ConditionOperand* constant = vhsa_new_constant(kConstantFigurative, at);
        // The words are laid out differently from the plain string constant of rule 124: the
        // figurative code first, then the length, then the text.
        constant->valueWords[0] = kFigurativeAll;
        constant->valueWords[1] = static_cast<uintptr_t>(vhsa_length(top));
        constant->valueWords[2] = reinterpret_cast<uintptr_t>(vhsa_text(top));
        setPhrasePointer(result, kValue, vhsa_new_value(kValueConstant, constant));
        return kAnswerContinue;
      }
      if (top->kind == kValueWord) vhperr(574, 2, at, 0);
      return none(result);
    }
    case 131: {  // signed_number: "-" numeric_literal
      auto* value = vhsa_pointer_of<ValueSpec>(top, kValue);
      if (value == nullptr) return none(result);
      ArithmeticNode* node = nullptr;
      vh_new_small_node(&node);
      // A negative constant is not folded but kept as a one-operand node with operator 5 over the
      // positive value.
      node->nodeArity = 1;
      node->op = 5;
      node->left = value;
      setPhrasePointer(result, kValue, vhsa_new_value(kValueArithmetic, node));
      return kAnswerContinue;
    }
    case 132:  // numeric_literal: a number
      setPhrasePointer(result, kValue, numberValue(top, at));
      return kAnswerContinue;
    case 133: {  // numeric_literal: level_token -- its number, without a location
      ConditionOperand* constant = vhsa_new_constant(kConstantInteger, nullptr);
      constant->valueWords[0] = static_cast<std::uint32_t>(top->first.integer);
      setPhrasePointer(result, kValue, vhsa_new_value(kValueConstant, constant));
      return kAnswerContinue;
    }
    case 134:
      return errorRule(453, reportErrors, at, result);
    case 138:  // condition_entries: empty
      setPhrasePointer(result, kConditions, nullptr);
      return kAnswerContinue;
    case 139: {  // condition_entries condition_entry -- the newest first
      auto* list = vhsa_pointer_of<NamedCondition>(&top[-1], kConditions);
      auto* added = vhsa_pointer_of<NamedCondition>(top, kConditions);
      // A faulty level-88 entry is left out and the list built so far goes on unchanged.
      if (added == nullptr) {
        setPhrasePointer(result, kConditions, list);
        return kAnswerContinue;
      }
      added->next = list;
      setPhrasePointer(result, kConditions, added);
      return kAnswerContinue;
    }
    case 140: {  // "88" data_name values_keyword_phrase condition_value_list period_option
      const ParserValue& name = top[-3];
      auto* tree = vhsa_pointer_of<ConditionNode>(&top[-1], kCondition);
      // The whole condition is dropped if its name, its keyword or all its values are missing, so
      // a NamedCondition always has a tree.
      if (name.kind != kValueWord || top[-2].kind != kCode || tree == nullptr) return none(result);
      if (top->kind == kValueNone) warnAt(458, reportErrors, positionOf(at - 3));
      NamedCondition* condition = nullptr;
      vh_new_named_condition(&condition);
      condition->condition = tree;
      condition->nameLength = vhsa_length(&name);
      condition->name = vhsa_text(&name);
      condition->location = positionOf(at - 3);
      setPhrasePointer(result, kConditions, condition);
      return kAnswerContinue;
    }
    case 141:  // values_keyword_phrase: values_keyword is_are_option
      *result = top[-1];
      return kAnswerContinue;
    case 142: case 143:  // VALUE, VALUES
      return vhsa_answer_code(result, 280);
    case 144:
      return errorRule(449, reportErrors, at, result);
    case 149: {  // condition_value_list condition_range -- OR
      ConditionNode* tree =
          joined(kConditionOr, vhsa_pointer_of<ConditionNode>(&top[-1], kCondition),
                 vhsa_pointer_of<ConditionNode>(top, kCondition));
      setPhrasePointer(result, kCondition, tree);
      return kAnswerContinue;
    }
    case 150: {  // condition_range: condition_value thru_option
      auto* value = vhsa_pointer_of<ValueSpec>(&top[-1], kValue);
      if (value == nullptr) return none(result);
      ConditionNode* low = conditionNameComparison(1, value, at - 1);
      auto* high = vhsa_pointer_of<ConditionNode>(top, kCondition);
      // VALUE 1 THRU 5 becomes comparator 7 with 1 and comparator 8 with 5, joined by AND. Without
      // a THRU part the single comparison with comparator 1 remains.
      if (high != nullptr) {
        low->comparator = 7;
        low = joined(kConditionAnd, low, high);
      }
      setPhrasePointer(result, kCondition, low);
      return kAnswerContinue;
    }
    case 152: {  // THRU condition_value
      auto* value = vhsa_pointer_of<ValueSpec>(top, kValue);
      if (value == nullptr) return none(result);
      setPhrasePointer(result, kCondition, conditionNameComparison(8, value, at - 1));
      return kAnswerContinue;
    }
    case 153:  // subordinate_entries: empty
      return none(result);
    // The newest entry's field becomes the value of the list; if the entry was dropped, the value
    // from before is kept.
    case 154:
      *result = top->kind == kField ? *top : top[-1];
      return kAnswerContinue;
    case 155: {  // level_number entry_name clause_list period_option condition_entries
      const ParserValue& level = top[-4];
      EntryParts e{level.kind == kCode ? level.first.integer : 0,
                   level.kind == kCode ? at - 4 : nullptr, &top[-3], at - 3,
                   vhsa_pointer_of<EntryClauses>(&top[-2], kClauses), &top[-1], at - 1,
                   vhsa_pointer_of<NamedCondition>(top, kConditions)};
      // Separates a bad level number, marked with -1 by rule 159, from an omitted one. The first
      // drops the entry; the second goes on with level 0 and inherits a level in completeEntry.
      if (level.kind == kValueNone && level.first.integer == -1) return none(result);
      if (parse->record == nullptr) return none(result);
      setPhrasePointer(result, kField, completeEntry(task, parse, e, reportErrors));
      return kAnswerContinue;
    }
    case 159:  // level_number: a number 1-49
      if (top->kind == kValueInteger && top->first.integer >= 1 && top->first.integer <= 49) {
        return vhsa_answer_code(result, top->first.integer);
      }
      errorAt(445, reportErrors, at);
      vhsa_set_none(result);
      // Must follow vhsa_set_none, so that the mark is not lost. Rule 155 looks for exactly this
      // combination of no value and -1.
      result->first.integer = -1;
      return kAnswerError;
    case 157: {  // renames_entries renames_entry
      // Markers are appended one by one behind the record's items, so they are in the list when
      // endRecord runs.
      auto* marker = vhsa_pointer_of<FieldDefinition>(top, kField);
      if (marker != nullptr) appendLayoutField(task, marker);
      return none(result);
    }
    case 160:
      setPhrasePointer(result, kField, renamesEntry(top, at, reportErrors));
      return kAnswerContinue;
    case 161: return vhsa_answer_code(result, 316);
    case 162:
      return errorRule(480, reportErrors, at, result);
    case 163: case 164: {  // qualified_name -- the chain in written order
      NameReference* chain =
          rule == 164 ? vhsa_pointer_of<NameReference>(&top[-2], kNames) : nullptr;
      // A missing qualifier leaves the chain as it was, so a name is still looked up with the
      // parts that were read.
      if (top->kind != kValueWord) {
        setPhrasePointer(result, kNames, chain);
        return kAnswerContinue;
      }
      NameReference* name = nullptr;
      vhsymref_new(&name, vhsa_length(top), vhsa_text(top));
      if (chain == nullptr) {
        setPhrasePointer(result, kNames, name);
        return kAnswerContinue;
      }
      NameReference* last = chain;
      while (last->next != nullptr) last = last->next;
      // Each further qualifier goes to the end: A OF B OF C gives A, B, C, the order in which
      // qualifiedParts hands them to the symbol table.
      last->next = name;
      setPhrasePointer(result, kNames, chain);
      return kAnswerContinue;
    }
    default:
      // No return follows, so this path depends on vhinterr not coming back.
      vhinterr("vhsacbl", 20);
  }
}

int vhparse_cobol_copybook_lines(TaskDefinition* task, const TextLineBuffer* lines) {
  // Built once on the first call and shared by later parses, which is why it must stay unchanged
  // during a parse.
  static const GrammarDescriptor grammar = [] {
    GrammarDescriptor g{};
    vhgrammar_cobol_copybook_init(&g);
    return g;
  }();
  CopybookReader reader{};
  vhcbl_prepare_lines(lines, &reader);
  CopybookParse parse;
  // Must be set before vhparse starts, since vhsacbl fetches the state from the reader on its
  // first reduction.
  reader.parse = &parse;
  // Sibling levels follow the dialect of the copybook being read (VS COBOL adjusts them).
  const CobolSettingsBlock* block =
      task->cobolSettingsOverride != nullptr ? task->cobolSettingsOverride : &task->cobolSettings;
  currentCobolDialect = block->cobolDialect;
  vhparse(task, &reader, nullptr, &grammar, vhcbl_next_token, vhsacbl, kNoRetry);
  // The answer is 42 whether or not the parse met faults; these show only in the messages issued
  // and in the definitionState of the fields.
  return 42;
}

int vhparse_cobol_copybook(TaskDefinition* task, const NameRecord* file) {
  TextLineBuffer* lines = nullptr;
  const int status = vhfile_read_lines(file, 1, &lines, 1);
  // Any status other than 42 is passed back unchanged, and the task is left without new fields
  // because no parse is started.
  if (status != 42) return status;
  return vhparse_cobol_copybook_lines(task, lines);
}
