// The checks of the fields of /SUMMARIZE: each field must be valid, eligible for its function,
// available after input reformatting, and no two summarized fields may overlap; see vhckref.h.
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/TableValueField.h"
#include "engine/conversions/vhopcls.h"

namespace {

constexpr int kMsgSubcube = 2288;            // SUBFUNIV
constexpr int kRcsumMsgUserValueFunction = 2329;  // UDVINSUM
constexpr int kMsgNotAvailable = 438;        // FNASM
constexpr int kMsgExtendedFunction = 1879;   // SUMINRFMTNOTALLOWED
constexpr int kMsgDelimitedParts = 818;
constexpr int kMsgNotSummarizable = 432;     // FSMIV
constexpr int kMsgOverlap = 433;             // FSMOV
constexpr int kTotal = 2;
constexpr int kAverage = 6;

// The layout member may be read just for kind 2, so the helpers below make this test before they
// touch positionPart.
bool isLayoutField(const void* field) {
  return field != nullptr && static_cast<const FieldDefinition*>(field)->kind == 2;
}

bool isDelimited(const void* field) {
  return isLayoutField(field) &&
         static_cast<const FieldDefinition*>(field)->layout.positionPart->subKind == 2;
}

bool isPositionalOfLengthZero(const void* field) {
  if (!isLayoutField(field)) return false;
  const PositionPart* part = static_cast<const FieldDefinition*>(field)->layout.positionPart;
  return part->subKind == 1 && part->positional.length == 0;
}

// The list ends with a null pointer and is compared by address; a null list contains nothing.
bool listed(const void* field, FieldDefinition** available) {
  for (FieldDefinition** f = available; f != nullptr && *f != nullptr; ++f) {
    if (*f == field) return true;
  }
  return false;
}

// The bits a positioned single value covers: first bit and bit count (0 or less: open-ended).
void bitRange(const SummaryPositionNode* node, int64_t* first, int64_t* count) {
  // Bits count from 1 at the start of the record. A field at position 3 of length 2 gives first 17
  // and count 16, thus bits 17 to 32. A bit field at position 3 with bitOffset 1 also starts at
  // 17, but its length already counts bits.
  if (node->isBitField != 0) {
    *first = static_cast<int64_t>(node->position) * 8 - 8 + node->bitOffset;
    *count = node->length;
  } else {
    *first = static_cast<int64_t>(node->position) * 8 - 7;
    *count = static_cast<int64_t>(node->length) * 8;
  }
}

// A text of an offset table (engine/fields/TableValueField.h) has no range of its own in the
// record: it overlaps only itself.
bool inOffsetTable(const void* field) {
  return isLayoutField(field) &&
         tablevaluefield_place(static_cast<const FieldDefinition*>(field)->layout.positionPart) !=
             nullptr;
}

// Two ranges are apart when one starts at or after the end of the other: bits 1 to 16 and a range
// from 17 do not overlap, as 17 >= 1 + 16. A count of 0 or less skips the end test for that side,
// so an open-ended range overlaps whatever reaches its first bit or lies behind it.
bool rangesOverlap(const SummaryPositionNode* a, const SummaryPositionNode* b) {
  int64_t firstA = 0, countA = 0, firstB = 0, countB = 0;
  bitRange(a, &firstA, &countA);
  bitRange(b, &firstB, &countB);
  if (countA > 0 && firstB >= firstA + countA) return false;
  if (countB > 0 && firstA >= firstB + countB) return false;
  return true;
}

bool singleValue(uint32_t occurrence) { return occurrence == 1 || occurrence == 2; }

int32_t startField(const void* field) {
  return static_cast<const FieldDefinition*>(field)->layout.positionPart->delimited.startField;
}

// Reports each entry that overlaps an earlier one (433 at the later entry); true when none does.
bool checkOverlaps(SummaryFieldEntry* entries, SummaryPositionNode* positions,
                   int reformatCheck) {
  bool none = true;
  SummaryPositionNode* nodeA = positions;
  // Entries and position nodes are walked in step, so there must be one node for each entry in the
  // same order. A node list that runs out is an internal error.
  for (SummaryFieldEntry* a = entries; a != nullptr; a = a->next, nodeA = nodeA->next) {
    if (nodeA == nullptr) vhinterr("vhrcsum:checkFieldOverlapping", 1);
    SummaryPositionNode* nodeB = nodeA->next;
    for (SummaryFieldEntry* b = a->next; b != nullptr; b = b->next, nodeB = nodeB->next) {
      if (nodeB == nullptr) vhinterr("vhrcsum:checkFieldOverlapping", 2);
      bool overlap = false;
      // An entry without a position can clash just with another such entry that names the same
      // field; a positioned one never overlaps it.
      if (a->positioned == 0) {
        overlap = b->positioned == 0 && a->field == b->field;
      } else if (inOffsetTable(a->field) || inOffsetTable(b->field)) {
        overlap = b->positioned != 0 && a->field == b->field;
      } else if (singleValue(nodeA->occurrence)) {
        // External field properties are not built yet: ranges decide.
        overlap = b->positioned != 0 && singleValue(nodeB->occurrence) &&
                  rangesOverlap(nodeA, nodeB);
      } else if (isLayoutField(a->field)) {
        if (!isDelimited(a->field)) vhinterr("vhrcsum:checkFieldOverlapping", 3);
        // Fields made of several delimited parts are compared by the number of their first part,
        // and just when no input reformatting applies.
        overlap = reformatCheck == 0 && b->positioned != 0 && isDelimited(b->field) &&
                  startField(b->field) == startField(a->field);
      }
      // The report is made per pair, so an entry that overlaps two earlier ones is reported twice.
      if (overlap) {
        vhck_report(kMsgOverlap, 32, &b->location);
        none = false;
      }
    }
  }
  return none;
}

}  // namespace

// Returns 1 when the function may be applied, 0 when not, and -1 when not and the message has
// already been issued. The caller must keep 0 and -1 apart to avoid a second message.
int vh_summary_eligible(int32_t function, SummaryFieldEntry* entry, ValueAttributes* field) {
  if (field->dataType == 21) return 0;
  if (singleValue(field->occurrence) && isDelimited(entry->field)) {
    vhck_report(kMsgDelimitedParts, 32, &entry->location);
    return -1;
  }
  const int32_t type = static_cast<int32_t>(field->dataType);
  // The range test comes first so that vhdtclas is asked about types up to 22 and no higher.
  if (type <= 22 && vhdtclas(type) == kTypeClassNumeric) {
    // A numeric field must stand for one value: occurrence 1 or 2, or occurrence 3 with a count of
    // at most 1.
    return singleValue(field->occurrence) ||
                   (field->occurrence == 3 && field->occurrenceCount <= 1)
               ? 1
               : 0;
  }
  // Other types have no sum or mean, so functions 2 and 6 are refused and the rest accepted.
  return function != kTotal && function != kAverage ? 1 : 0;
}

// Takes each entry through reference check, usage checks, resolution, eligibility and the
// reformatting rules, and appends a position node for each one that passes. A bad entry does not
// end the loop, so one call can report several of them. After a return of 0, *positions may still
// hold the nodes of the good entries.
int vh_check_summary_fields(SummaryFieldEntry* entries, FieldResolutionContext* context,
                            int reformatCheck, FieldDefinition** available,
                            SummaryPositionNode** positions, SummaryFieldPlace moveTo,
                            const void* place, int positioned) {
  bool allValid = true;
  // The tail points at the link to fill next, which keeps the nodes in the order of the entries.
  SummaryPositionNode** tail = positions;
  *positions = nullptr;
  for (SummaryFieldEntry* entry = entries; entry != nullptr; entry = entry->next) {
    if (positioned != 0) entry->positioned = 1;
    ValueAttributes field{};
    vh_init_field_attributes(&field);
    vh_check_value_reference(entry->field, context, entry->referenceKind, &entry->location, 0, 0,
                             available, reformatCheck, &field);
    if (field.valid != 1) {
      allValid = false;
      continue;
    }
    if ((field.usage & kUsageSubcube) != 0) {
      vhck_report(kMsgSubcube, 32, &entry->location);
      allValid = false;
      continue;
    }
    if ((field.usage & kUsageUserValueFunction) != 0) {
      vhck_report(kRcsumMsgUserValueFunction, 32, &entry->location);
      allValid = false;
      continue;
    }
    // The reference now names the checked field (or what the check replaced it by).
    if (entry->referenceKind != 1) {
      entry->field = fieldresolution_resolve_field(entry->field, 0, context, &entry->location);
      entry->referenceKind = 1;
    }
    // The substitute has to be in place before the eligibility test, which looks at entry->field.
    if (field.replacement != nullptr) {
      entry->field = field.replacement;
      field.replacement = nullptr;
    }
    const int eligible = vh_summary_eligible(entry->function, entry, &field);
    if (eligible == 1) {
      if (reformatCheck == 0) {
        // A field that is not a layout field has no place in the record, so the mark is taken back
        // and the overlap check compares it by identity.
        if (!isLayoutField(entry->field)) entry->positioned = 0;
      } else if (entry->function == kTotal) {
        // After input reformatting a total needs a field that the reformatted record still
        // contains; a positional field of length 0 is let through without being listed.
        if (!isPositionalOfLengthZero(entry->field) && !listed(entry->field, available)) {
          vhck_report(kMsgNotAvailable, 32, &entry->location);
          allValid = false;
          continue;
        }
      } else {
        // With input reformatting, functions other than the total are refused whatever the field
        // is.
        vhck_report(kMsgExtendedFunction, 32, &entry->location);
        allValid = false;
        continue;
      }
      auto* node = static_cast<SummaryPositionNode*>(vhgtmef(sizeof(SummaryPositionNode)));
      *node = SummaryPositionNode{field.position, static_cast<int32_t>(field.bitOffset),
                                  field.length, field.isBitField, field.occurrence, nullptr};
      // The caller's function gets the node before the overlap check, so any place it writes there
      // is the one compared.
      if (moveTo != nullptr && isLayoutField(entry->field)) {
        moveTo(place, static_cast<const FieldDefinition*>(entry->field), node);
      }
      *tail = node;
      tail = &node->next;
      continue;
    }
    allValid = false;
    // A result of -1 has been reported already. For 0 the message depends on whether the field
    // spans several parts (occurrence 3 with a count above 1, or occurrence 4) or just has an
    // unsuitable type.
    if (eligible == 0) {
      const bool spans = (field.occurrence == 3 && field.occurrenceCount > 1) ||
                         field.occurrence == 4;
      vhck_report(spans ? kMsgDelimitedParts : kMsgNotSummarizable, 32, &entry->location);
    }
  }
  // Overlaps are checked when all entries passed and not otherwise: a skipped entry has no node,
  // and the two lists would no longer run in step.
  if (allValid && !checkOverlaps(entries, *positions, reformatCheck)) allValid = false;
  return allValid ? 1 : 0;
}
