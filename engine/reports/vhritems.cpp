// Report items; see vhritems.h.
#include "engine/reports/vhritems.h"

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/reports/vhrbsfld.h"
#include "engine/reports/vhreport.h"

namespace {

constexpr int kMsgAggregateNotExpected = 665;  // AGGREGATEIV
constexpr int kMsgNotPrintable = 670;          // MISSINGMASK
constexpr int kMsgBitField = 689;              // BITFIELDIV
constexpr int32_t kLineNewPage = 1;
constexpr int32_t kLineNewLine = 2;
constexpr int32_t kReferenceField = 1;
constexpr int32_t kReferenceName = 2;

const LineItem* lineItemOf(const LayoutItem* item) {
  if (item->itemValue != nullptr) return nullptr;
  return reinterpret_cast<const LineItem*>(item->itemWords[0]);
}

// What a reference may stand for besides fields: an aggregate (line lists only). A delimited field
// or a value field of the task is evaluated per record wherever it is used.
constexpr int32_t kAllowAggregate = 1;

// The field's check as any other use of it gets (its faults reported at its definition): 1 with
// its value's data type when it is valid.
bool checkedValue(FieldDefinition* field, FieldResolutionContext* context, int32_t* dataType) {
  ValueAttributes attributes{};
  vh_init_field_attributes(&attributes);
  vhchkfl(field, context, &attributes);
  *dataType = static_cast<int32_t>(attributes.dataType);
  return attributes.valid == 1;
}

// Checks a layout field a report prints: positional or delimited, of a type printed as it
// stands.
bool checkLayoutField(FieldDefinition* field, FieldResolutionContext* context,
                      const TextPosition* at) {
  const PositionPart* part = field->layout.positionPart;
  if (part == nullptr) return false;
  if (part->subKind == 0 || (part->subKind == 1 && part->positional.dataType == kTypeBit)) {
    vhck_report(kMsgBitField, 32, at);
    return false;
  }
  int32_t dataType = part->subKind == 1 ? part->positional.dataType : part->delimited.dataType;
  if (part->subKind != 1 && !checkedValue(field, context, &dataType)) return false;
  if (vhritems_printable_type(dataType) == 0) {
    vhck_report(kMsgNotPrintable, 32, at);
    return false;
  }
  return true;
}

// Checks a value field of the task (/DERIVEDFIELD) a report prints: of a type printed as it
// stands.
bool checkValueField(FieldDefinition* field, FieldResolutionContext* context,
                     const TextPosition* at) {
  int32_t dataType = 0;
  if (!checkedValue(field, context, &dataType)) return false;
  if (vhritems_printable_type(dataType) == 0) {
    vhck_report(kMsgNotPrintable, 32, at);
    return false;
  }
  return true;
}

// Resolves a reference (a NameReference, or a field) to the field it stands for and checks it;
// the field, or null after a reported fault.
FieldDefinition* checkReference(void* reference, int32_t referenceKind, int32_t allowed,
                                FieldResolutionContext* context, const TextPosition* at) {
  if (reference == nullptr) return nullptr;
  FieldDefinition* field = static_cast<FieldDefinition*>(reference);
  if (referenceKind == kReferenceName) {
    int32_t status = 0;
    field = vhrbsfld(static_cast<NameReference*>(reference), context, &status);
    if (field == nullptr) {
      vhck_report(status, 32, at);
      return nullptr;
    }
  }
  switch (field->kind) {
    case 0: {
      if ((allowed & kAllowAggregate) == 0) {
        vhck_report(kMsgAggregateNotExpected, 32, at);
        return nullptr;
      }
      if (field->check.checkState != 1) return nullptr;
      // The field it aggregates, for the report's accumulator.
      auto& aggregate = field->aggregate;
      if (aggregate.operand != nullptr) {
        FieldDefinition* source = checkReference(
            aggregate.operand, aggregate.operandIsInlineField != 0 ? kReferenceField : kReferenceName,
            0, context, &aggregate.operandLocation);
        if (source == nullptr) return nullptr;
        aggregate.operand = source;
        aggregate.operandIsInlineField = 1;
      }
      return field;
    }
    case 2:
      return checkLayoutField(field, context, at) ? field : nullptr;
    case 3:
      return checkValueField(field, context, at) ? field : nullptr;
    case 5:
      return field->aliased != nullptr && field->aliased->kind == 2 &&
                     checkLayoutField(field->aliased, context, at)
                 ? field->aliased
                 : nullptr;
    default:
      vh_raise_not_built("not built: this kind of field in a report");
  }
}

// Checks one printed item; false after a fault.
bool checkItem(LayoutItem* item, FieldResolutionContext* context) {
  ValueSpec* value = item->itemValue;
  if (value == nullptr || value->valueKind != 0) return true;
  auto* node = static_cast<ValueNode*>(value->node);
  auto* target = static_cast<FieldDefinition*>(node->target);
  if (node->referenceKind == kReferenceField && target != nullptr && target->kind == 3 &&
      target->name.length == 0) {
    // A value field of the statement: TRUNCATE over a field, a text, the page number, today.
    ValueSpec* inner = target->value.value;
    if (target->value.derivationKind != 1 || inner == nullptr || inner->valueKind != 0) return true;
    auto* innerNode = static_cast<ValueNode*>(inner->node);
    FieldDefinition* field = checkReference(innerNode->target, innerNode->referenceKind, 0,
                                            context, &innerNode->nameLocation);
    if (field == nullptr) return false;
    innerNode->target = field;
    innerNode->referenceKind = kReferenceField;
    innerNode->resolutionState = 1;
    return true;
  }
  FieldDefinition* field =
      checkReference(node->target, node->referenceKind, kAllowAggregate, context,
                     &node->nameLocation);
  if (field == nullptr) {
    node->resolutionState = 2;
    return false;
  }
  node->target = field;
  node->referenceKind = kReferenceField;
  node->resolutionState = 1;
  return true;
}

// Checks the items of a list and counts its lines: a run of printed items is one line; n
// NEWLINE items make n line breaks, the first of them ending a line that was printed.
int32_t checkList(void* items, FieldResolutionContext* context) {
  int32_t lines = 0;
  bool inLine = false;
  for (auto* item = static_cast<LayoutItem*>(items); item != nullptr; item = item->next) {
    const LineItem* control = lineItemOf(item);
    if (control == nullptr) {
      checkItem(item, context);
      if (!inLine) ++lines;
      inLine = true;
      continue;
    }
    if (control->lineAction == kLineNewLine) {
      lines += control->lineCount - (inLine ? 1 : 0);
    } else if (control->lineAction == kLineNewPage) {
      lines = 0;  // the lines after the last page throw share a page with what follows
    }
    inLine = false;
  }
  return lines;
}

}  // namespace

int vhritems_printable_type(int32_t dataType) {
  switch (dataType) {
    case kTypeCharacter: case kTypeUnsignedDecimal: case kTypeLeadingSeparate:
    case kTypeLeadingEmbedded: case kTypeTrailingSeparate: case kTypeTrailingEmbedded:
    case kTypeTrailingEmbedded2: case kTypeUndefined: case kTypeDatetime:
    case kTypeEditedNumeric: case kTypeLeadingEmbedded2: case kTypeScientific:
      return 1;
    default:
      return 0;
  }
}

FieldDefinition* vhritems_field(void* reference, int32_t referenceKind) {
  return referenceKind == kReferenceField ? static_cast<FieldDefinition*>(reference) : nullptr;
}

int32_t vhrchead(void* items, FieldResolutionContext* context, void*, int32_t) {
  return checkList(items, context);
}

int32_t vhrcfoot(void* items, FieldResolutionContext* context, void*, int32_t) {
  return checkList(items, context);
}

void vhrbreak(SectionDefinition* level, FieldResolutionContext* context, void*, int32_t) {
  FieldDefinition* field =
      checkReference(level->field, level->fieldIsInlineField != 0 ? kReferenceField : kReferenceName,
                     0, context, &level->fieldLocation);
  if (field != nullptr) {
    level->field = field;
    level->fieldIsInlineField = 1;
  }
  level->headerLineCount = checkList(level->headerLines, context);
  level->footerLineCount = checkList(level->footerLines, context);
}

int32_t vhrdetail(void* items, FieldResolutionContext* context, void*, int32_t,
                  int32_t* largest) {
  *largest = 0;
  auto* columns = static_cast<ReportColumn*>(items);
  for (ReportColumn* column = columns; column != nullptr; column = column->nextColumn) {
    FieldDefinition* field = checkReference(
        column->columnReference, column->columnIsInlineField != 0 ? kReferenceField : kReferenceName,
        0, context, &column->columnLocation);
    if (field != nullptr) {
      column->columnReference = field;
      column->columnIsInlineField = 1;
    }
    int32_t lines = 0;
    for (const HeadingText* text = column->columnHeading; text != nullptr; text = text->next) ++lines;
    if (lines > *largest) *largest = lines;
  }
  return columns != nullptr ? 1 : 0;
}
