// The check of a record-layout field before a run; see vhchkfl.h.
//
// A layout field is a bit field, a positional field or a delimited field. Its first check
// settles its null-when-empty state and large-object holder and decides its verdict: the field
// must lie inside the longest record of its side, its precision and collating sequence must be
// consistent, it must be used from its own join side, and a binary float field cannot come from
// a mainframe source. Later checks only fill the answer from the field.
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/files/FileLOBObject.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhcklay.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"

namespace {

constexpr int kMsgOutsideRecord = 331;   // FLOR
constexpr int kMsgWrongSide = 3123;      // JSIDEINC
constexpr int kMsgMainframeFloat = 2954; // INVFLTRF

// Settles the collating sequence a character field compares by; a name not yet resolved
// (collation kind 2) becomes the descriptor it names (kind 1). A standard sequence named by its
// number is the field's own: the task's sequence does not replace it.
bool checkSequence(int32_t type, void* format, int32_t number, int32_t* collationKind,
                   void** sequence, const TextPosition* location) {
  const bool numbered = number != 0 && *collationKind == 0 && *sequence == nullptr;
  int32_t kind = numbered ? 1 : *collationKind;
  int32_t state = kind == 2 ? kSequenceUnresolved : kSequenceResolved;
  const int answer = vh_check_field_sequence(type, format, &kind, sequence, &state, location);
  if (state == kSequenceResolved && kind == 2) kind = 1;
  if (!numbered) *collationKind = kind;
  return answer == 1;
}

// The format a character field's sequence is settled by: none for text of the records' own
// encoding (two or four bytes a character, an EBCDIC code page), which the field names or its
// source's header gives it, so that it takes a sequence as the records' fields naming none do and
// the key set-up collates it as their characters; else its own.
void* ownSequenceFormat(int32_t type, void* format) {
  return type == 0 && format != nullptr && vh_holds_records_text(nullptr, format) ? nullptr
                                                                                  : format;
}

int32_t typeOf(const PositionPart* part) {
  switch (part->subKind) {
    case 0: return 19;
    case 1: return part->positional.dataType;
    case 2: return part->delimited.dataType;
    default: vhinterr("vhckrfl", 206);
  }
}

// Whether the type falls in a class that the /NULLIF flags select (1 NUMBER, 2 DATETIME,
// 4 CHARACTER, 8 LOB).
bool nullifSelects(int32_t type, uint32_t flags) {
  if (type == 20) return true;
  if (type == 0) return (flags & 4) != 0;
  if (type == 15) return (flags & 2) != 0;
  if (type == 21) return (flags & 8) != 0;
  if (type == 6 || (type >= 8 && type <= 11) || type == 19 || type == 12) return false;
  return (flags & 1) != 0;
}

bool typeHasNullClass(int32_t type) {
  return type == 20 || type == 0 || type == 15 || type == 21 ||
         !(type == 6 || (type >= 8 && type <= 11) || type == 19 || type == 12);
}

// Message 331: a warning in run modes 3 and 6, an error otherwise; the field is invalid either
// way.
void reportOutsideRecord(FieldDefinition* field) {
  int mode = 0;
  vhctx_get_run_mode(&mode);
  vhck_report(kMsgOutsideRecord, mode == 3 || mode == 6 ? 2 : 32, &field->nameLocation);
}

}  // namespace

void vhckrfl_null_class(FieldDefinition* field, FieldResolutionContext* context) {
  const int32_t type = typeOf(field->layout.positionPart);
  int32_t& state = field->check.nullWhenEmpty;
  if (state == 0) state = 16;
  if (state == 16) {
    state = nullifSelects(type, context->taskFlags & 15u) ? 2 : 1;
  } else if (state == 2 && !typeHasNullClass(type)) {
    vhinterr("vhckrfl", 238);
  }
}

void vhckrfl_set_lob_holder(FieldDefinition* field) {
  PositionPart* part = field->layout.positionPart;
  auto* holder = static_cast<LargeObjectHolder*>(vhgtmps(sizeof(LargeObjectHolder)));
  switch (part->subKind) {
    case 1: part->positional.formatSettings = holder; break;
    case 2: part->delimited.formatSettings = holder; break;
    default: vhinterr("vhckrfl", 277);
  }
}

void vhckrfl_attach_lob(FieldDefinition* field, FieldResolutionContext*) {
  PositionPart* part = field->layout.positionPart;
  if (typeOf(part) != 21) return;
  void* holder = part->subKind == 1 ? part->positional.formatSettings
                                    : part->delimited.formatSettings;
  if (holder == nullptr) {
    vhckrfl_set_lob_holder(field);
    holder = part->subKind == 1 ? part->positional.formatSettings
                                : part->delimited.formatSettings;
  }
  // A source's large-object values are locators of local files: paths of their own (the source
  // names no directory of its objects).
  auto* held = static_cast<LargeObjectHolder*>(holder);
  // (Only within a run, whose object collector takes the object.)
  if (held->object == nullptr && objectcollector_current() != nullptr) {
    held->object = filelobobject_from_bytes(nullptr, 0, nullptr);
  }
}

int vhckrfl_check_side(FieldDefinition* field, FieldResolutionContext* context) {
  const int32_t side = fieldresolutioncontext_side(context);
  if (field->check.bindingFlag != 0 && field->check.anySide == 0 && side != 0 &&
      side != field->check.boundSide) {
    vhck_report_text(kMsgWrongSide, 32, &field->nameLocation, field->name.data,
                     field->name.length);
    return 0;
  }
  return 1;
}

void vhckrfl_check_companion(FieldDefinition* field, FieldResolutionContext* context) {
  if (field->check.companion == nullptr) {
    field->check.companion = vh_new_delimited_companion(field);
    return;
  }
  ValueAttributes scratch{};
  vh_init_field_attributes(&scratch);
  vhchkfl(field->check.companion, context, &scratch);
}

int vhckrfl_check_float_source(FieldDefinition* field, FieldResolutionContext* context) {
  const PositionPart* part = field->layout.positionPart;
  if (context->conversionSettings != 0 || field->check.bindingFlag != 0) return 1;
  if (part->subKind == 1 && (part->positional.dataType == 10 || part->positional.dataType == 11) &&
      context->mainframeFlag != 0) {
    vhck_report_text(kMsgMainframeFloat, 32, &field->nameLocation, field->name.data,
                     field->name.length);
    return 0;
  }
  return 1;
}

void vhckrfl_check_field(FieldDefinition* field, FieldResolutionContext* context,
                         int32_t longestRecordLength, ValueAttributes* result) {
  if (field == nullptr) vhinterr("vhckrfl", 186);
  if (field->kind != 2) vhinterr("vhckrfl", 187);
  PositionPart* part = field->layout.positionPart;
  vhckrfl_null_class(field, context);
  vhckrfl_attach_lob(field, context);
  if (field->check.checkState == 0) {
    int32_t& state = field->check.checkState;
    state = 1;
    switch (part->subKind) {
      case 1: {
        const auto& p = part->positional;
        if (static_cast<int64_t>(p.startPosition) + p.length - 1 > longestRecordLength) {
          reportOutsideRecord(field);
          state = 2;
        }
        if (p.dataType == 16 &&
            vh_check_precision(p.length, p.digits, p.decimals, &field->nameLocation) == 0) {
          state = 2;
        }
        auto& q = part->positional;
        if (!checkSequence(q.dataType, ownSequenceFormat(q.dataType, q.formatSettings),
                           q.collationNumber, &q.collationKind, &q.collatingSequence,
                           &q.collationLocation)) {
          state = 2;
        }
        break;
      }
      case 2: {
        const auto& d = part->delimited;
        if (d.dataType == 16 &&
            vh_check_precision(0, d.digits, d.decimals, &field->nameLocation) == 0) {
          state = 2;
        }
        auto& q = part->delimited;
        // (A field a source's header names holds that source's encoding without naming one.)
        if (!checkSequence(q.dataType, ownSequenceFormat(q.dataType, q.formatSettings),
                           q.collationNumber, &q.collationKind, &q.collatingSequence,
                           &q.collationLocation)) {
          state = 2;
        }
        break;
      }
      case 0: {
        const auto& b = part->bit;
        const int64_t last = b.bytePosition + (b.bitLocation + b.bitCount - 1 + 7) / 8 - 1;
        if (last > longestRecordLength) {
          reportOutsideRecord(field);
          state = 2;
        }
        break;
      }
      default:
        vhinterr("vhckrfl", 206);
    }
    if (vhckrfl_check_side(field, context) == 0) state = 2;
    if (field->check.companionWanted != 0) vhckrfl_check_companion(field, context);
    if (state == 1 && vhckrfl_check_float_source(field, context) == 0) state = 2;
  }
  // A character field of the sources is read in their file's encoding (one that names none
  // takes it), after its sequence was settled as its own naming gives it.
  vhfileencodingspec_override_field_encoding(field, context->task);

  result->constant.constantKind = 12;
  if (field->check.checkState != 1) {
    result->valid = 0;
    return;
  }
  result->valid = 1;
  result->constant.constantDigits = -1;
  result->constant.constantDecimals = -1;
  result->nullIndication = field->check.nullWhenEmpty;
  switch (part->subKind) {
    case 0:
      result->position = part->bit.bytePosition;
      result->bitOffset = static_cast<uint32_t>(part->bit.bitLocation);
      result->dataType = 19;
      result->length = part->bit.bitCount;
      result->isBitField = 1;
      break;
    case 1: {
      const auto& p = part->positional;
      result->position = p.startPosition;
      result->dataType = static_cast<uint32_t>(p.dataType);
      result->format = p.formatSettings;
      result->encoding = static_cast<uint32_t>(p.encoding);
      result->layoutAttribute = static_cast<uint32_t>(p.layoutWords[0]);
      result->length = p.length;
      if (p.length == 0) result->occurrence = 2;
      result->digits = p.digits;
      result->decimals = p.decimals;
      result->collationKind = static_cast<uint32_t>(p.collationKind);
      result->alternateSequence = p.collatingSequence;
      break;
    }
    case 2: {
      const auto& d = part->delimited;
      result->dataType = static_cast<uint32_t>(d.dataType);
      result->format = d.formatSettings;
      result->encoding = static_cast<uint32_t>(d.encoding);
      result->collationKind = static_cast<uint32_t>(d.collationKind);
      result->alternateSequence = d.collatingSequence;
      result->digits = d.digits;
      result->decimals = d.decimals;
      result->nullable = 0;
      // A byte range inside one delimited field is one value; otherwise a run of fields.
      if (d.startField == d.endField && d.endOffset > 0 &&
          (d.startOffset > 0) == (d.endOffset > 0)) {
        result->occurrence = 1;
        result->length = d.startOffset > 0 ? d.endOffset - d.startOffset + 1 : d.endOffset;
      } else if (d.endField <= 0) {
        result->occurrence = 4;
      } else if (d.startField == d.endField) {
        result->occurrence = 3;
        result->occurrenceCount = 1;
      } else {
        result->occurrence = 3;
        result->occurrenceCount = d.endField - d.startField + 1 + (d.endOffset > 0 ? 1 : 0);
      }
      break;
    }
    default:
      break;
  }
}
