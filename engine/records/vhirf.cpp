// Input reformats; see vhirf.h.
#include "engine/records/vhirf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhenghlp.h"
#include "engine/definitions/vhflini.h"
#include "engine/fields/NullIndication.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/CountedGroups.h"
#include "engine/fields/FieldInitialization.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/TableValueField.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhctxfld.h"
#include "engine/records/vhrfm1in.h"
#include "engine/records/vhrecproc.h"
#include "engine/records/vhrfmpln.h"

namespace {

constexpr int kMsgFieldTwice = 304;          // IRFT
constexpr int kMsgNotAvailable = 317;        // OFNA
constexpr int kMsgVariableNotLast = 328;     // VFNL
constexpr int kMsgPositionalAfter = 500;     // PFWLC
constexpr int kMsgIncompleteMultiple = 577;  // NFIVRF
constexpr int kMsgSideQualifier = 863;       // JSIDEIV
constexpr int kMsgQuit = 77;                 // QUIT
constexpr int kMsgReformatTooLong = 224;     // INP_RFM_TOO_BIG
constexpr int32_t kLongestReshaped = 65535;
constexpr int32_t kFieldOfLayout = 2;
constexpr int32_t kFieldOfValue = 3;

// Run modes in which a field may repeat and incomplete multiple fields are accepted.
bool lenientRunMode() {
  const int32_t* mode = vhctx()->runMode;
  return mode != nullptr && (*mode == 3 || *mode == 6);
}

const PositionPart* positionOf(const FieldDefinition* field) {
  return field->kind == kFieldOfLayout ? field->layout.positionPart : nullptr;
}

bool isDelimited(const FieldDefinition* field) {
  const PositionPart* part = positionOf(field);
  return part != nullptr && part->subKind == 2;
}

// One whole delimited field: no part of it, no range over several.
bool isWholeDelimited(const FieldDefinition* field) {
  const auto& d = positionOf(field)->delimited;
  return d.startOffset <= 1 && d.startNoBlank != 1 &&
         (d.endField <= 0 || (d.endField == d.startField && d.endOffset <= 0));
}

// A delimited field that repeats, by its own REPEAT or as a repeated group: kept whole, its
// fields are written one after another as they stand (see vhgrfmi), so the reshaped
// records hold each of its fields, in order, as the records read hold them.
bool isDelimitedArray(const FieldDefinition* field) {
  return isDelimited(field) && positionOf(field)->delimited.occurrenceCount > 1;
}

// A range over several delimited fields: its value holds the separators between them. (An
// array of groups, whose first occurrence is a range, is kept as its fields.)
bool isRangeOfFields(const FieldDefinition* field) {
  const auto& d = positionOf(field)->delimited;
  return d.endField > d.startField && !isDelimitedArray(field);
}

// The fields of the records one occurrence of a delimited field spans.
int32_t fieldsOfOccurrence(const FieldDefinition* field) {
  const auto& d = positionOf(field)->delimited;
  return std::max(d.endField - d.startField + 1, 1);
}

// The number of the last field of the records a delimited field spans with its own repeats.
int32_t lastFieldOf(const FieldDefinition* field) {
  const auto& d = positionOf(field)->delimited;
  const int32_t one = fieldsOfOccurrence(field);
  const int32_t stride = d.fieldCount > 0 ? d.fieldCount : one;
  return d.startField + (std::max(d.occurrenceCount, 1) - 1) * stride + one - 1;
}

// The fields of the reshaped records a kept delimited field takes, and the steps its entry has
// for it: an array all of its fields, any other field one (a part or a range kept with others
// is one field there).
int32_t reshapedFieldsOf(const FieldDefinition* field) {
  if (!isDelimitedArray(field)) return 1;
  return lastFieldOf(field) - positionOf(field)->delimited.startField + 1;
}

bool isBits(const FieldDefinition* field) {
  const PositionPart* part = positionOf(field);
  return part != nullptr && part->subKind == 0;
}

// A text of an offset-table record (engine/fields/TableValueField.h): it has no place in the
// records as read; it is kept at the width its value is read at, the place the records' fixed
// form gives it.
bool isTableValue(const FieldDefinition* field) {
  return tablevaluefield_place(positionOf(field)) != nullptr;
}

// A field whose length is known only per record: delimited, or running to the record's end.
bool hasVariableLength(const FieldDefinition* field) {
  const PositionPart* part = positionOf(field);
  if (part == nullptr) return field->kind == kFieldOfValue && field->value.length <= 0;
  if (part->subKind == 2) return true;
  return part->subKind == 1 && part->positional.length <= 0 && !isTableValue(field);
}

bool isIncompleteMultiple(const FieldDefinition* field) {
  const PositionPart* part = positionOf(field);
  if (part == nullptr) return false;
  if (part->subKind == 1) return part->positional.occurrenceCount > 1;
  if (part->subKind == 0) return part->bit.occurrenceCount > 1;
  return false;
}

// A value field's description on the input side: the one its reformat step writes it by.
const FieldProcessingInfo* describedValue(FieldDefinition* field, ProcessingContext* side) {
  if (side == nullptr || field->kind != kFieldOfValue) return nullptr;
  int32_t previous = 0;
  return vh_field_descriptor_get_or_add(side, field, &previous);
}

// Bytes of a byte field (bits of a bit field) in the reshaped record; 0 for a field of varying
// length. A value field described on the input side takes the length its step writes (a date
// mask's text, a date component's parts), none when its values vary in length; undescribed, the
// length it declares.
int32_t placedLength(const FieldDefinition* field, const FieldProcessingInfo* described) {
  const PositionPart* part = positionOf(field);
  if (part == nullptr) {
    if (field->kind != kFieldOfValue) return 0;
    if (described == nullptr) return field->value.length > 0 ? field->value.length : 0;
    return described->fixedLength != 0 ? static_cast<int32_t>(described->length) : 0;
  }
  if (part->subKind == 0) return part->bit.bitCount;
  if (isTableValue(field)) return kTableTextWidth;
  if (part->subKind == 1) return part->positional.length;
  return 0;
}

// Whether a placed field is of varying length in the reshaped record.
bool placedVarying(const PlacedReformatField* placed) {
  return placed->field->kind == kFieldOfValue ? placed->length <= 0
                                              : hasVariableLength(placed->field);
}

// The 0-based byte span [start, end) of a positional field in the records as cut.
bool sourceSpan(const FieldDefinition* field, int32_t* start, int32_t* end) {
  const PositionPart* part = positionOf(field);
  if (part == nullptr || part->subKind != 1 || part->positional.length <= 0) return false;
  *start = part->positional.startPosition - 1;
  *end = *start + part->positional.length * (part->positional.occurrenceCount > 1
                                                 ? part->positional.occurrenceCount
                                                 : 1);
  return true;
}

// A delimited field kept last, as it lies in the reshaped record: its bytes from start to the
// record's end, read as the field's type.
PositionPart positionalRest(const PositionPart& delimited, int32_t start) {
  PositionPart rest;
  std::memset(&rest, 0, sizeof rest);
  rest.subKind = 1;
  rest.level = delimited.level;
  rest.positional.startPosition = start + 1;
  rest.positional.dataType = delimited.delimited.dataType;
  rest.positional.formatSettings = delimited.delimited.formatSettings;
  rest.positional.length = 0;
  rest.positional.digits = delimited.delimited.digits;
  rest.positional.decimals = delimited.delimited.decimals;
  rest.positional.collationNumber = delimited.delimited.collationNumber;
  rest.positional.collatingSequence = delimited.delimited.collatingSequence;
  rest.positional.collationKind = delimited.delimited.collationKind;
  rest.positional.collationLocation = delimited.delimited.collationLocation;
  rest.positional.encoding = delimited.delimited.encoding;
  return rest;
}

const PlacedReformatField* placedFor(const PlacedReformatField* list,
                                     const FieldDefinition* field) {
  for (; list != nullptr; list = list->next) {
    if (list->field == field) return list;
  }
  return nullptr;
}

}  // namespace

PlacedReformatField* vhirfln(LayoutItem* items, FieldResolutionContext* context,
                             int32_t* faults, ProcessingContext* side) {
  *faults = 0;
  int32_t count = 0;
  for (LayoutItem* item = items; item != nullptr; item = item->next) {
    ++count;
    const ValueSpec* value = item->itemValue;
    if (value == nullptr || value->valueKind != 0) continue;
    auto* node = static_cast<ValueNode*>(value->node);
    if (node->joinSide != 0) {
      vhperr(kMsgSideQualifier, 32, nullptr, 0);
      ++*faults;
      node->joinSide = 0;
    }
  }
  std::vector<FieldDefinition*> fields(static_cast<size_t>(count > 0 ? count : 1));
  const int32_t resolved = vhorfln(items, 1, context, fields.data());
  *faults += count - resolved;
  if (resolved == count) {
    // Every item kept its field: each is checked against what an input reformat can take over.
    int32_t i = 0;
    for (LayoutItem* item = items; item != nullptr; item = item->next, ++i) {
      if (!inputreformat_check_item(item, fields[static_cast<size_t>(i)])) ++*faults;
    }
  }
  auto fault = [faults](int number) {
    vhperr(number, 32, nullptr, 0);
    ++*faults;
  };

  PlacedReformatField* first = nullptr;
  PlacedReformatField** tail = &first;
  int64_t bits = 0;  // the running place, in bits
  bool delimitedSeen = false;
  const bool lenient = lenientRunMode();
  // Each field as its description gives it.
  std::vector<const FieldProcessingInfo*> described(fields.size());
  std::vector<int32_t> lengths(fields.size());
  for (size_t i = 0; i < static_cast<size_t>(resolved); ++i) {
    described[i] = describedValue(fields[i], side);
    lengths[i] = placedLength(fields[i], described[i]);
  }
  for (int32_t i = 0; i < resolved; ++i) {
    FieldDefinition* field = fields[static_cast<size_t>(i)];
    const bool varying = field->kind == kFieldOfValue ? lengths[static_cast<size_t>(i)] <= 0
                                                      : hasVariableLength(field);
    // Delimited fields one after another stay delimited in the reshaped record.
    if (varying && i + 1 < resolved &&
        !(isDelimited(field) && isDelimited(fields[static_cast<size_t>(i) + 1]))) {
      fault(kMsgVariableNotLast);
    }
    if (isIncompleteMultiple(field) && !lenient) fault(kMsgIncompleteMultiple);
    if (isDelimited(field)) {
      delimitedSeen = true;
    } else if (delimitedSeen && positionOf(field) != nullptr) {
      fault(kMsgPositionalAfter);
    }
    if (!lenient && placedFor(first, field) != nullptr) {
      fault(kMsgFieldTwice);
      continue;
    }
    auto* placed = static_cast<PlacedReformatField*>(vhgtmef(sizeof(PlacedReformatField)));
    std::memset(placed, 0, sizeof *placed);
    placed->field = field;
    placed->length = lengths[static_cast<size_t>(i)];
    placed->described = described[static_cast<size_t>(i)];
    if (isBits(field)) {
      placed->bitField = 1;
      placed->byteOffset = static_cast<int32_t>(bits / 8);
      placed->bitOffset = static_cast<int32_t>(bits % 8);
      bits += placed->length;
    } else {
      bits = (bits + 7) / 8 * 8;  // a byte field starts at the next whole byte
      placed->byteOffset = static_cast<int32_t>(bits / 8);
      bits += static_cast<int64_t>(placed->length) * 8;
    }
    *tail = placed;
    tail = &placed->next;
  }
  return first;
}

InputReformat** vhirfmi(TaskDefinition* task, ProcessingContext* inputSide, int32_t flag,
                        int32_t inputCount, InputEntry* inputs, void* defaultReformat,
                        RecordProcessingDescriptor*) {
  if (flag == 0 && defaultReformat == nullptr) return nullptr;
  if (defaultReformat == nullptr) vhinterr("vhirfmi", 2);
  // A list of items; the LAYOUT form is refused for an input reformat by its statement.
  // (Items that carry a separator or enclosure of their own are refused by the layout below.)
  auto* items = static_cast<LayoutItem*>(defaultReformat);
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  context.task = task;
  const int32_t lengths[1] = {inputSide->maximumRecordLength};
  context.recordLengths = lengths;
  int32_t faults = 0;
  PlacedReformatField* placed = vhirfln(items, &context, &faults, inputSide);
  if (faults > 0 || placed == nullptr) vhperr_raise(kMsgQuit, 1024, 0);

  // The records are built by the reformat steps of the targets' item lists, which pack bit
  // fields and place a field of varying length last as the list does. A delimited field, last,
  // is located in each record as read and its bytes run to the end of the reshaped record.
  std::vector<FieldDefinition*> fields;
  bool varying = false;
  int32_t delimitedKept = 0;
  for (const PlacedReformatField* p = placed; p != nullptr; p = p->next) {
    varying = varying || placedVarying(p);
    // A delimited array is as many fields of the reshaped records as it spans.
    if (isDelimited(p->field)) delimitedKept += reshapedFieldsOf(p->field);
    fields.push_back(p->field);
  }
  const uint8_t fill = static_cast<uint8_t>(task->padByteGiven != 0 ? task->padByte : ' ');
  int32_t length = 0;
  // Several delimited fields are kept apart by the input's separator.
  ReformatInputDescriptor* entry =
      vhgrfmi(inputSide, fill, inputSide->maximumRecordLength, fields.data(),
              static_cast<int32_t>(fields.size()), &length, delimitedKept > 1);
  // Every field is laid out one after another (a run of bits closed to a whole byte); the steps
  // must build that record. A field of varying length, last, adds from none of its bytes to as
  // many as the longest record read holds.
  int32_t end = 0;
  const PlacedReformatField* last = nullptr;
  for (const PlacedReformatField* p = placed; p != nullptr; p = p->next) {
    end = p->bitField != 0 ? p->byteOffset + (p->bitOffset + p->length + 7) / 8
                           : p->byteOffset + p->length;
    last = p;
  }
  if (varying ? end > length : end != length) vhinterr("vhirfmi", 3);
  // Parts and ranges kept with other delimited fields: their steps, which are the entry's last
  // ones with the fields from the first delimited field on (those are values of their own,
  // never merged with a neighbour; an array has one for each of its fields, which are written
  // as they stand).
  int32_t* partSteps = nullptr;
  int32_t partCount = 0;
  if (delimitedKept > 1) {
    int32_t tail = 0;  // steps from the first delimited field on
    bool seen = false;
    for (const PlacedReformatField* p = placed; p != nullptr; p = p->next) {
      seen = seen || isDelimited(p->field);
      if (seen) tail += reshapedFieldsOf(p->field);
    }
    if (tail > entry->stepCount) vhinterr("vhirfmi", 6);
    partSteps = static_cast<int32_t*>(vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * tail));
    int32_t step = entry->stepCount - tail;
    seen = false;
    for (const PlacedReformatField* p = placed; p != nullptr; p = p->next) {
      seen = seen || isDelimited(p->field);
      if (!seen) continue;
      if (isDelimited(p->field) && !isDelimitedArray(p->field) && !isWholeDelimited(p->field))
        partSteps[partCount++] = step;
      step += reshapedFieldsOf(p->field);
    }
  }
  const int32_t shortest = end;
  if (varying) {
    // At most the bytes from the field's start to the end of the longest record read (a
    // delimited field may start at the record's first byte).
    const PositionPart* part = positionOf(last->field);
    const bool positional = part != nullptr && part->subKind == 1;
    const int32_t most = inputSide->maximumRecordLength -
                         (positional ? part->positional.startPosition - 1 : 0);
    length = end + (most > 0 ? most : 0);
  }
  if (length > kLongestReshaped) length = kLongestReshaped;

  auto* numbered = static_cast<double*>(vhgtmef(sizeof(double)));
  *numbered = 0;
  auto** list = static_cast<InputReformat**>(vhgtmef(8LL * (inputCount > 0 ? inputCount : 1)));
  int32_t i = 0;
  for (InputEntry* input = inputs; input != nullptr; input = input->next, ++i) {
    if (i >= inputCount) vhinterr("vhirfmi", 1);
    auto* reformat = static_cast<InputReformat*>(vhgtmef(sizeof(InputReformat)));
    std::memset(reformat, 0, sizeof *reformat);
    reformat->entry = entry;
    reformat->fields = placed;
    reformat->shortest = shortest;
    reformat->longest = length;
    reformat->numbered = numbered;
    reformat->input = i;
    reformat->delimitedKept = delimitedKept;
    reformat->partSteps = partSteps;
    reformat->partCount = partCount;
    valueevaluationstate_init(&reformat->state);
    list[i] = reformat;
  }
  for (; i < inputCount; ++i) list[i] = list[0];
  return list;
}

namespace {

// Refuses the reformat as a list with a field of varying length before others (328, then the
// run ends before anything is read): the reshaped records cannot hold its fields.
[[noreturn]] void refuseVaryingBeforeOthers() {
  vhperr(kMsgVariableNotLast, 32, nullptr, 0);
  vhperr_raise(kMsgQuit, 1024, 0);
  vhinterr("vhirfmi", 7);
}

// Whether the character at p (width bytes) is the ASCII double quote in any byte order.
bool isQuote(const uint8_t* p, int32_t width) {
  int32_t quotes = 0;
  for (int32_t i = 0; i < width; ++i) {
    if (p[i] == '"') ++quotes;
    else if (p[i] != 0) return false;
  }
  return quotes == 1;
}

// How an input's reformat encloses the parts and ranges it keeps with other delimited fields
// again: by the input's first enclosing pair ("\"" when it has it); `marks` gets 2 for every
// enclosing character and 1 for the separator's first byte. Nothing when the input has no
// enclosing characters: its fields never hold a separator, so neither does a part, and a range
// kept last stays the fields it spans (rangeLast). A range before other delimited fields
// (rangesBefore) would lend them its separators: "b,c" then "a" is "b,c,a", whose second field
// is c, and a record without c gives "b,a"; it is refused as a field of varying length that is
// not last (328). An enclosing pair of the reformat's own would not keep the values: a whole
// enclosed field is read from its opening through its closing character (conditions and output
// items see them), so the range b,c would be read as "b,c" and a field that begins with the
// pair's opening character would have to be enclosed as well; and a range of fields may hold
// any string of bytes, so no separator of its own can part it from the fields after it. Inputs
// of which only some have enclosing characters each keep a range kept last as they would alone
// (enclosed again, or the fields it spans): the reshaped records of the two kinds hold it in two
// forms, and keys, conditions and output items read it by the record's input
// (spannedBySource).
void encloseWith(InputReformat* reformat, const DelimitedScanInfo* own, bool rangesBefore,
                 int32_t fieldLongest) {
  if (own->width > 1) {
    // Characters of two or four bytes: the first pair, or the pair of the double quote.
    const int32_t w = own->width;
    const uint8_t* pair = nullptr;
    for (int32_t i = 0; own->enclosed != 0 && i < own->pairCount; ++i) {
      const uint8_t* p = own->pairs + static_cast<ptrdiff_t>(2 * w * i);
      if (pair == nullptr || isQuote(p, w)) pair = p;
    }
    if (pair == nullptr) {
      if (rangesBefore) refuseVaryingBeforeOthers();
      return;
    }
    auto* none = static_cast<uint8_t*>(vhgtmef(256));
    std::memset(none, 0, 256);
    reformat->width = w;
    reformat->widePair = pair;
    reformat->marks = none;
    reformat->partLongest = fieldLongest > 0 ? fieldLongest : 0;
    return;
  }
  int opening = -1;
  auto* marks = static_cast<uint8_t*>(vhgtmef(256));
  std::memset(marks, 0, 256);
  if (own->enclosed != 0) {
    for (int c = 0; c < 256; ++c) {
      if (own->opens[c] == 0) continue;
      if (opening < 0 || c == '"') opening = c;
      marks[c] = 2;
      marks[own->closing[c]] = 2;
    }
  }
  if (opening < 0) {
    if (rangesBefore) refuseVaryingBeforeOthers();
    return;
  }
  marks[own->separator[0]] |= 1;
  reformat->opening = static_cast<uint8_t>(opening);
  reformat->closing = own->closing[opening];
  reformat->marks = marks;
  reformat->partLongest = fieldLongest > 0 ? fieldLongest : 0;
}

}  // namespace

void vh_input_reformat_delimiters(InputReformat** reformats, int32_t count,
                                  DelimitedScanInfo* const* scans) {
  if (reformats == nullptr || reformats[0]->delimitedKept < 2) return;
  const PlacedReformatField* first = reformats[0]->fields;
  while (first != nullptr && !isDelimited(first->field)) first = first->next;
  if (first == nullptr) vhinterr("vhirfmi", 5);
  const int32_t separators = reformats[0]->delimitedKept - 1;
  // A kept range of fields with a delimited field after it; the last delimited field kept; and
  // whether the delimited fields kept are whole fields in the records' own order.
  bool rangesBefore = false;
  const PlacedReformatField* lastDelimited = nullptr;
  bool wholeInOrder = true;
  // The delimited fields before the last kept are whole fields in the records' order, and the
  // last is a range of whole fields after them.
  bool wholeRangeLast = false;
  for (const PlacedReformatField* p = first; p != nullptr; p = p->next) {
    if (!isDelimited(p->field)) continue;
    if (lastDelimited != nullptr && isRangeOfFields(lastDelimited->field)) rangesBefore = true;
    const auto& d = positionOf(p->field)->delimited;
    // (An array kept before is passed by all its fields.)
    const bool after =
        lastDelimited == nullptr ||
        d.startField > (isDelimitedArray(lastDelimited->field)
                            ? lastFieldOf(lastDelimited->field)
                            : positionOf(lastDelimited->field)->delimited.startField);
    wholeRangeLast = wholeInOrder && after && isRangeOfFields(p->field) && d.startOffset <= 1 &&
                     d.startNoBlank != 1 && d.endOffset <= 0 && d.endNoBlank != 1;
    // An array's members are its whole fields in their order.
    const bool whole = isDelimitedArray(p->field) ||
                       (isWholeDelimited(p->field) && d.endField <= d.startField);
    wholeInOrder = wholeInOrder && whole && after;
    lastDelimited = p;
  }
  // Records without enclosing characters keep a range kept last as the fields it spans, records
  // with them enclose it again.
  const bool rangeLast = isRangeOfFields(lastDelimited->field);
  bool anyEnclosed = false;
  bool anyPlain = false;
  for (int32_t i = 0; i < count && rangeLast; ++i) {
    const DelimitedScanInfo* own = scans != nullptr ? scans[i] : nullptr;
    if (own != nullptr && own->enclosed != 0) anyEnclosed = true;
    else anyPlain = true;
  }
  // Inputs of both kinds each keep the range as they would alone; keys, conditions and output
  // items read it by the record's input (vh_input_reformat_bind_side). Inputs of one kind share
  // its place.
  int32_t* spannedBySource = nullptr;
  if (anyEnclosed && anyPlain) {
    const auto& d = positionOf(lastDelimited->field)->delimited;
    spannedBySource = static_cast<int32_t*>(vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * count));
    for (int32_t i = 0; i < count; ++i) {
      const bool plain = scans[i] == nullptr || scans[i]->enclosed == 0;
      spannedBySource[i] = plain ? d.endField - d.startField : 0;
    }
  }
  // What one kept field may hold: the bytes of the longest record read.
  const int32_t fieldLongest = reformats[0]->longest - reformats[0]->shortest;
  int32_t widest = 0;  // the longest separator
  for (int32_t i = 0; i < count; ++i) {
    InputReformat* reformat = reformats[i];
    if (reformat->reshaped != nullptr) continue;  // shared by the inputs after the list's
    const DelimitedScanInfo* own = scans != nullptr ? scans[i] : nullptr;
    // Every input has its descriptor here: a kept delimited field is one of the task's layout
    // fields (or an occurrence or source's copy of one), and the record set-up makes the inputs'
    // descriptors whenever a layout field is delimited (vhrpini; describeCallerSources for the
    // records the caller releases), an input without delimiters of its own getting the
    // blank-separated one. A descriptor lacks its scanner only without the run's object
    // collector, and then the identifier allocator made before the reformat has already ended
    // the run.
    if (own == nullptr || own->scanner == nullptr) vhinterr("vhirfmi", 8);
    // Records without a separator string: blank-separated records, where a field takes the run
    // of blanks before it, so each field kept after the first begins with its own blanks, and
    // records of one field (NONE), whose other fields are always missing. Their fields are
    // written as they stand, without a separator, and so is a range of whole fields kept last
    // after them (rangeLast: its own runs of blanks part its fields again). Such records cannot
    // hold an empty field between two others (a run of blanks is one separator, an empty value
    // is written as nothing): whole fields kept in the records' order are empty only after the
    // last field a record has, but a field kept after a later one, or a part or range of one
    // before another, would have the fields after it read a place early ("x y" kept as field 3
    // then field 1 is " x": field 3 would read x and field 1 nothing), and a part kept last
    // could not be told from the blanks before it (" b" and "b" are both written " b"). Such a
    // list is refused as one with a field of varying length before others (328). A separator or
    // enclosing pair of the reformat's own cannot stand in: the reshaped records are the
    // records the targets are given, so its bytes would be written into every output record; a
    // field of such records is its run of blanks and any bytes but blanks, and a range holds
    // runs of blanks, so no string of bytes is sure to be found in none of them; and an
    // enclosed field is read with its enclosing characters (conditions and output items would
    // see them).
    const bool unseparated = own->blankSeparated != 0 || own->separatorLength <= 0;
    if (unseparated && !wholeInOrder && !(wholeRangeLast && own->enclosed == 0)) {
      refuseVaryingBeforeOthers();
    }
    auto* reshaped = static_cast<DelimitedScanInfo*>(vhgtmef(sizeof(DelimitedScanInfo)));
    *reshaped = *own;
    reshaped->recordStart = first->byteOffset;
    reformat->asRead = own;
    reformat->reshaped = reshaped;
    reformat->rangeLast = rangeLast && own->enclosed == 0 ? 1 : 0;
    reformat->spannedBySource = spannedBySource;
    reformat->sourceCount = spannedBySource != nullptr ? count : 0;
    widest = std::max(widest, own->separatorLength);
    if (reformat->partCount > 0) encloseWith(reformat, own, rangesBefore, fieldLongest);
  }
  // Each delimited field may be as long as the longest record read, a separator after each but
  // the last.
  const InputReformat* any = reformats[0];
  const int64_t field = any->longest - any->shortest;
  // A part or range enclosed again takes its two enclosing characters and, at most, a double
  // of each of its bytes.
  int32_t enclosing = 1;
  for (int32_t i = 0; i < count; ++i) enclosing = std::max(enclosing, reformats[i]->width);
  const int64_t longest = any->longest + static_cast<int64_t>(separators) * (widest + field) +
                          static_cast<int64_t>(any->partCount) * (field + 2 * enclosing);
  for (int32_t i = 0; i < count; ++i) {
    reformats[i]->longest = static_cast<int32_t>(std::min<int64_t>(longest, kLongestReshaped));
  }
}

namespace {

// The 0-based number of a kept delimited field among the fields of the reshaped records (an
// array kept before it taking all of its fields), or -1 when the reformat keeps the field alone
// (read from its place to the record's end) or not at all.
int32_t delimitedNumber(const InputReformat* reformat, const FieldDefinition* field) {
  if (reformat->delimitedKept < 2) return -1;
  int32_t n = 0;
  for (const PlacedReformatField* p = reformat->fields; p != nullptr; p = p->next) {
    if (p->field == field) return n;
    if (isDelimited(p->field)) n += reshapedFieldsOf(p->field);
  }
  return -1;
}

// The kept delimited array whose fields hold all the fields of a delimited field, with its own
// repeats (the array itself, a member of a kept group, a field over the same fields), and in
// *shift what the field's numbers grow by in the reshaped records; none when no array holds it.
const PlacedReformatField* arrayHolding(const InputReformat* reformat,
                                        const FieldDefinition* field, int32_t* shift) {
  if (reformat->delimitedKept < 2 || !isDelimited(field)) return nullptr;
  const int32_t first = positionOf(field)->delimited.startField;
  const int32_t last = lastFieldOf(field);
  for (const PlacedReformatField* p = reformat->fields; p != nullptr; p = p->next) {
    if (!isDelimitedArray(p->field)) continue;
    const int32_t start = positionOf(p->field)->delimited.startField;
    if (first >= start && last <= lastFieldOf(p->field)) {
      *shift = delimitedNumber(reformat, p->field) + 1 - start;
      return p;
    }
  }
  return nullptr;
}

// Whether the field is a range of delimited fields kept last with other delimited fields.
bool rangeKeptLast(const InputReformat* reformat, const FieldDefinition* field) {
  if (reformat->delimitedKept < 2 || !isDelimited(field) || !isRangeOfFields(field)) return false;
  const PlacedReformatField* last = nullptr;
  for (const PlacedReformatField* p = reformat->fields; p != nullptr; p = p->next) {
    if (isDelimited(p->field)) last = p;
  }
  return last != nullptr && last->field == field;
}

// The fields after its first that a range kept last spans in the reshaped records of inputs
// without enclosing characters (written as it stands); 0 for every other field.
int32_t fieldsSpanned(const InputReformat* reformat, const FieldDefinition* field) {
  if (reformat->rangeLast == 0 || !rangeKeptLast(reformat, field)) return 0;
  const auto& d = positionOf(field)->delimited;
  return d.endField - d.startField;
}

// A copy of the field with its place in the reshaped records.
FieldDefinition* copyWithPlace(const FieldDefinition* field, PositionPart* place) {
  auto* copy = static_cast<FieldDefinition*>(vhgtmef(sizeof(FieldDefinition)));
  *copy = *field;
  copy->layout.positionPart = place;
  copy->layout.flags[1] = kReshapedField;
  // The reshaped records of every source hold the field at this one place: it is no longer
  // read where each record's own source places the name (engine/fields/SourceFields.h).
  copy->layout.boundSource = 0;
  return copy;
}

// A copy of the field at its place in the reshaped record (start its 0-based byte, bitOffset
// the first bit of a bit field there; a delimited field kept with others, the number of the
// field there, counted from the first kept, and the fields after it that it spans there).
FieldDefinition* movedCopy(const FieldDefinition* field, int32_t start, int32_t bitOffset,
                           int32_t delimitedAt = -1, int32_t spanned = 0) {
  const PositionPart* part = positionOf(field);
  auto* moved = static_cast<PositionPart*>(vhgtmef(sizeof(PositionPart)));
  *moved = *part;
  if (part->subKind == 0) {
    moved->bit.bytePosition = start + 1;
    moved->bit.bitLocation = bitOffset + 1;
  } else if (part->subKind == 2 && delimitedAt >= 0) {
    // Each kept field is one field there; a part or a range kept is the whole of its field.
    moved->delimited.startField = delimitedAt + 1;
    if (!isWholeDelimited(field)) {
      moved->delimited.startOffset = 0;
      moved->delimited.startNoBlank = 2;
      moved->delimited.endField = spanned > 0 ? delimitedAt + 1 + spanned : 0;
      moved->delimited.endOffset = 0;
      moved->delimited.endNoBlank = 2;
    } else if (moved->delimited.endField > 0) {
      moved->delimited.endField = delimitedAt + 1;
    }
  } else if (part->subKind == 2) {
    *moved = positionalRest(*part, start);
  } else {
    moved->positional.startPosition = start + 1;
    if (isTableValue(field)) {
      // A text of the offset table is kept as the bytes its value gave: a field of its own.
      moved->positional.length = kTableTextWidth;
      moved->positional.reserved = 0;
    }
  }
  return copyWithPlace(field, moved);
}

// A copy of a delimited field held by a kept array, its field numbers grown by shift: the
// reshaped records hold the array's fields in their order from its place there.
FieldDefinition* shiftedCopy(const FieldDefinition* field, int32_t shift) {
  auto* moved = static_cast<PositionPart*>(vhgtmef(sizeof(PositionPart)));
  *moved = *positionOf(field);
  moved->delimited.startField += shift;
  if (moved->delimited.endField > 0) moved->delimited.endField += shift;
  return copyWithPlace(field, moved);
}

// The copy of a field the reshaped records hold at its place there: a listed field where it
// was laid out (start, bitOffset), a delimited field an array holds by its shift, any other
// field at start.
FieldDefinition* reshapedCopy(const InputReformat* reformat, const FieldDefinition* field,
                              int32_t start, int32_t bitOffset) {
  int32_t shift = 0;
  const PlacedReformatField* listed = placedFor(reformat->fields, field);
  if ((listed == nullptr || isDelimitedArray(field)) &&
      arrayHolding(reformat, field, &shift) != nullptr) {
    return shiftedCopy(field, shift);
  }
  return movedCopy(field, start, bitOffset, delimitedNumber(reformat, field),
                   fieldsSpanned(reformat, field));
}

constexpr uint32_t kDatetimeType = 15;

// The format of the bytes a kept value's step writes: a date rewritten into another mask (a date
// component) in that mask; a datetime value whose mask is not known from its description has
// none; any other value (a date written through a mask is the mask's text) its description's
// format.
bool writtenFormat(const FieldProcessingInfo* described, void** format) {
  const ProcessingDescriptor* d = described->valueDescriptor;
  if (described->dataType != kDatetimeType) {
    *format = described->encoding;
    return true;
  }
  if (d != nullptr && d->kind == kDescDateReformat) {
    *format = d->formatSettings;
    return d->formatSettings != nullptr;
  }
  *format = described->encoding;
  return described->dataType != kDatetimeType || described->encoding != nullptr;
}

// A value field kept, as a field of the reshaped record: at its place, of the type, format and
// length its step writes it by (to the record's end when it varies in length, as it is then
// last). None when the format of the bytes is not known.
FieldDefinition* keptValueCopy(const PlacedReformatField* placed) {
  const FieldDefinition* field = placed->field;
  const FieldProcessingInfo* described = placed->described;
  void* format = nullptr;
  if (!writtenFormat(described, &format)) return nullptr;
  auto* part = static_cast<PositionPart*>(vhgtmef(sizeof(PositionPart)));
  std::memset(part, 0, sizeof *part);
  part->subKind = 1;
  part->level = 1;
  part->positional.startPosition = placed->byteOffset + 1;
  part->positional.dataType = static_cast<int32_t>(described->dataType);
  part->positional.formatSettings = format;
  part->positional.length = placed->length;
  part->positional.digits = field->value.digits;
  part->positional.decimals = field->value.decimals;
  part->positional.collationNumber = field->value.collationNumber;
  part->positional.collatingSequence = field->value.collatingSequence;
  part->positional.collationKind = field->value.collationKind;
  part->positional.collationLocation = field->value.collationLocation;
  part->positional.encoding = 9;  // the format record says it
  auto* copy = static_cast<FieldDefinition*>(vhgtmef(sizeof(FieldDefinition)));
  std::memset(copy, 0, sizeof *copy);
  copy->kind = kFieldOfLayout;
  copy->name = field->name;
  copy->nameLocation = field->nameLocation;
  copy->layout.positionPart = part;
  return copy;
}

// A range kept last that inputs keep in two forms, on the side: one value per input, each a
// copy of the field as that input's reshaped records hold it, chosen by the record's input (as
// a field that sources' headers place apart).
FieldProcessingInfo* rangeBySource(const InputReformat* reformat, ProcessingContext* side,
                                   FieldDefinition* field, int32_t start) {
  const int32_t count = reformat->sourceCount;
  const int32_t at = delimitedNumber(reformat, field);
  auto** entries = static_cast<ProcessingDescriptor**>(
      vhgtmef(static_cast<int64_t>(sizeof(ProcessingDescriptor*)) * count));
  FieldProcessingInfo* own = nullptr;
  for (int32_t n = 0; n < count; ++n) {
    FieldProcessingInfo* info =
        vhflini(side, movedCopy(field, start, 0, at, reformat->spannedBySource[n]));
    entries[n] = info->valueDescriptor;
    if (n == 0) own = info;
  }
  ProcessingDescriptor* selector =
      vh_source_field_selector(side, entries, count, own->valueDescriptor);
  selector->name = own->valueDescriptor->name;
  own->valueDescriptor = selector;
  own->fixedLength = 0;
  return own;
}

}  // namespace

namespace {

// The layout fields the conditions of the task's target selections name.
std::vector<FieldDefinition*> targetConditionFields(const TaskDefinition* task) {
  std::vector<FieldDefinition*> fields;
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    for (const SelectionItem* s = e->selections; s != nullptr; s = s->nextSelection) {
      const auto* named = static_cast<const NamedCondition*>(s->condition);
      if (named != nullptr) vh_condition_layout_fields(named->condition, &fields);
    }
  }
  return fields;
}

}  // namespace

void vh_input_reformat_bind_side(const InputReformat* reformat, ProcessingContext* side,
                                 const TaskDefinition* task) {
  auto bind = [side, reformat](FieldDefinition* field, int32_t start, int32_t bitOffset = 0) {
    // The side finds the copy at the new place under the field itself.
    FieldProcessingInfo* info =
        reformat->spannedBySource != nullptr && rangeKeptLast(reformat, field)
            ? rangeBySource(reformat, side, field, start)
            : vhflini(side, reshapedCopy(reformat, field, start, bitOffset));
    info->field = field;
    vh_context_add_field(side, info);
  };
  for (const PlacedReformatField* p = reformat->fields; p != nullptr; p = p->next) {
    if (positionOf(p->field) != nullptr) {
      bind(p->field, p->byteOffset, p->bitOffset);
    } else if (p->field->kind == kFieldOfValue && p->field->name.length > 0 &&
               p->described != nullptr) {
      // A named value: the bytes its step wrote. (The record number is never referred to.)
      // One whose bytes cannot be described is computed again where it is used, from the
      // fields the records hold.
      FieldDefinition* copy = keptValueCopy(p);
      if (copy == nullptr) continue;
      FieldProcessingInfo* info = vhflini(side, copy);
      info->field = p->field;
      vh_context_add_field(side, info);
    }
  }
  // Fields not listed whose bytes lie within a kept field are kept with it.
  for (FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    int32_t start = 0;
    if (placedFor(reformat->fields, f) == nullptr &&
        vh_input_reformat_place_of(reformat, f, &start)) {
      bind(f, start);
    }
  }
  // So is an occurrence of an array (a subscripted name is a field of its own) that a key or a
  // target's condition names.
  std::vector<FieldDefinition*> named = targetConditionFields(task);
  for (const KeyDefinition* key = task->keys; key != nullptr; key = key->next) {
    named.push_back(static_cast<FieldDefinition*>(key->resolvedField));
  }
  for (FieldDefinition* f : named) {
    int32_t start = 0;
    if (f != nullptr && f->kind == kFieldOfLayout && vh_context_find_field(side, f) == nullptr &&
        vh_input_reformat_place_of(reformat, f, &start)) {
      bind(f, start);
    }
  }
}

FieldDefinition* vh_input_reformat_moved_field(const InputReformat* reformat,
                                               const FieldDefinition* field) {
  if (field == nullptr || positionOf(field) == nullptr) return nullptr;
  if (const PlacedReformatField* p = placedFor(reformat->fields, field)) {
    return reshapedCopy(reformat, field, p->byteOffset, p->bitOffset);
  }
  int32_t start = 0;
  if (vh_input_reformat_place_of(reformat, field, &start) == 0) return nullptr;
  return reshapedCopy(reformat, field, start, 0);
}

void vh_input_reformat_summary_place(const void* place, const FieldDefinition* field,
                                     SummaryPositionNode* node) {
  const PositionPart* part = positionOf(field);
  if (part == nullptr || part->subKind == 2) return;
  const FieldDefinition* moved =
      vh_input_reformat_moved_field(static_cast<const InputReformat*>(place), field);
  if (moved == nullptr) return;
  const PositionPart* now = moved->layout.positionPart;
  if (now->subKind == 0) {
    node->position = now->bit.bytePosition;
    node->bitOffset = now->bit.bitLocation;
  } else {
    node->position = now->positional.startPosition;
  }
}

int vh_input_reformat_holds_repeats(const InputReformat* reformat, const FieldDefinition* field,
                                    int64_t lastShift) {
  const PositionPart* part = positionOf(field);
  if (part != nullptr && part->subKind == 2) {
    // A delimited field's occurrences are held by the kept array that holds its first.
    int32_t shift = 0;
    const PlacedReformatField* array = arrayHolding(reformat, field, &shift);
    if (array == nullptr) return 0;
    const int64_t last = part->delimited.startField + lastShift + fieldsOfOccurrence(field) - 1;
    return last <= lastFieldOf(array->field) ? 1 : 0;
  }
  if (part == nullptr || part->subKind != 1 || part->positional.length <= 0) return 0;
  // The kept field the first occurrence is read in (vh_input_reformat_place_of) must hold all.
  int32_t from = 0;
  int32_t own = 0;  // the end of its own repeats
  if (!sourceSpan(field, &from, &own)) return 0;
  const int64_t to = from + lastShift + part->positional.length;
  for (const PlacedReformatField* p = reformat->fields; p != nullptr; p = p->next) {
    int32_t keptFrom = 0;
    int32_t keptTo = 0;
    if (sourceSpan(p->field, &keptFrom, &keptTo) && from >= keptFrom && own <= keptTo) {
      return to <= keptTo ? 1 : 0;
    }
  }
  return 0;
}

int vh_input_reformat_place_of(const InputReformat* reformat, const FieldDefinition* field,
                               int32_t* start) {
  if (const PlacedReformatField* p = placedFor(reformat->fields, field)) {
    *start = p->byteOffset;
    return 1;
  }
  int32_t shift = 0;
  if (const PlacedReformatField* array = arrayHolding(reformat, field, &shift)) {
    *start = array->byteOffset;
    return 1;
  }
  int32_t from = 0;
  int32_t to = 0;
  if (!sourceSpan(field, &from, &to)) return 0;
  for (const PlacedReformatField* p = reformat->fields; p != nullptr; p = p->next) {
    int32_t keptFrom = 0;
    int32_t keptTo = 0;
    if (!sourceSpan(p->field, &keptFrom, &keptTo)) continue;
    if (from >= keptFrom && to <= keptTo) {
      *start = p->byteOffset + (from - keptFrom);
      return 1;
    }
  }
  return 0;
}

FieldDefinition** vh_input_reformat_range(const InputReformat* reformat,
                                          const TaskDefinition* task) {
  std::vector<FieldDefinition*> range;
  for (const PlacedReformatField* p = reformat->fields; p != nullptr; p = p->next) {
    range.push_back(p->field);
  }
  for (FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    int32_t start = 0;
    if (placedFor(reformat->fields, f) == nullptr &&
        vh_input_reformat_place_of(reformat, f, &start)) {
      range.push_back(f);
    }
  }
  // An occurrence of a kept array a target's condition names is read where the array lies.
  for (FieldDefinition* f : targetConditionFields(task)) {
    int32_t start = 0;
    if (std::find(range.begin(), range.end(), f) == range.end() &&
        vh_input_reformat_place_of(reformat, f, &start)) {
      range.push_back(f);
    }
  }
  auto* fields = static_cast<FieldDefinition**>(
      vhgtmef(static_cast<int64_t>(sizeof(FieldDefinition*) * (range.size() + 1))));
  std::copy(range.begin(), range.end(), fields);
  fields[range.size()] = nullptr;
  return fields;
}

int32_t vh_input_reformat_check_side(const InputReformat* reformat,
                                     const ProcessingContext* side, const TaskDefinition* task) {
  int32_t missing = 0;
  auto check = [&](const FieldDefinition* field) {
    while (field != nullptr && field->kind == 5) field = field->aliased;
    if (field == nullptr || field->kind != kFieldOfLayout || field->name.length <= 0) return;
    // A copy at its place in the reshaped records (an occurrence of a kept array read there).
    if (field->layout.flags[1] == kReshapedField) return;
    int32_t start = 0;
    if (vh_input_reformat_place_of(reformat, field, &start) != 0) return;
    vhperr(kMsgNotAvailable, 32, nullptr, 0);
    ++missing;
  };
  for (const FieldProcessingInfo* info = side->fields; info != nullptr; info = info->next) {
    check(info->field);
  }
  for (const KeyDefinition* key = task->keys; key != nullptr; key = key->next) {
    check(static_cast<const FieldDefinition*>(key->resolvedField));
  }
  return missing;
}

namespace {

// Whether a kept part's or range's value must be enclosed to stay one field of the reshaped
// record: it holds the separator or an enclosing character.
bool needsEnclosing(const InputReformat* reformat, const char* value, int32_t length) {
  const DelimitedScanInfo* own = reformat->asRead;
  const auto* bytes = reinterpret_cast<const uint8_t*>(value);
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t b = bytes[i];
    if (reformat->marks[b] == 0) continue;
    if ((reformat->marks[b] & 2) != 0) return true;  // an enclosing character
    if (length - i >= own->separatorLength &&
        std::memcmp(bytes + i, own->separator, static_cast<size_t>(own->separatorLength)) == 0)
      return true;
  }
  return false;
}

// needsEnclosing of two- or four-byte characters: a whole character of the value is an enclosing
// character of the input, or the separator starts at one.
bool needsWideEnclosing(const InputReformat* reformat, const char* value, int32_t length) {
  const DelimitedScanInfo* own = reformat->asRead;
  const int32_t w = reformat->width;
  const auto* bytes = reinterpret_cast<const uint8_t*>(value);
  const auto n = static_cast<size_t>(w);
  for (int32_t i = 0; i + w <= length; i += w) {
    for (int32_t c = 0; c < 2 * own->pairCount; ++c) {
      if (std::memcmp(bytes + i, own->pairs + static_cast<ptrdiff_t>(w) * c, n) == 0) return true;
    }
    if (own->separatorLength > 0 && length - i >= own->separatorLength &&
        std::memcmp(bytes + i, own->separator, static_cast<size_t>(own->separatorLength)) == 0)
      return true;
  }
  return false;
}

// The enclosing of one value of two- or four-byte characters into out, each closing character
// doubled; answers the end of what was written.
char* encloseWide(const InputReformat* reformat, const char* value, int32_t length, char* out) {
  const int32_t w = reformat->width;
  const auto n = static_cast<size_t>(w);
  const uint8_t* closing = reformat->widePair + w;
  std::memcpy(out, reformat->widePair, n);
  out += w;
  int32_t i = 0;
  for (; i + w <= length; i += w) {
    if (std::memcmp(value + i, closing, n) == 0) {
      std::memcpy(out, closing, n);
      out += w;
    }
    std::memcpy(out, value + i, n);
    out += w;
  }
  // Bytes of a last character cut short stay in the value.
  for (; i < length; ++i) *out++ = value[i];
  std::memcpy(out, closing, n);
  return out + w;
}

// Encloses the values of the kept parts and ranges that need it in the reformat's work area
// (grown, rarely, to the record's need), each closing character inside doubled; the steps then
// write the enclosed values.
void encloseParts(InputReformat* reformat, ReformatInputDescriptor* entry) {
  const bool wide = reformat->width > 1;
  const int64_t enclosing = wide ? 2LL * reformat->width : 2;
  int64_t need = 0;
  for (int32_t k = 0; k < reformat->partCount; ++k) {
    const ReformatStep& step = entry->steps[reformat->partSteps[k]];
    if (step.value != nullptr && step.valueLength > 0) need += 2LL * step.valueLength + enclosing;
  }
  if (need > reformat->enclosedWorkSize) {
    const int64_t size = std::max<int64_t>(
        need,
        static_cast<int64_t>(reformat->partCount) * (2LL * reformat->partLongest + enclosing));
    if (reformat->enclosedWork != nullptr) {
      vhfrmef(reinterpret_cast<void**>(&reformat->enclosedWork));
    }
    reformat->enclosedWork = static_cast<char*>(vhgtmef(size));
    reformat->enclosedWorkSize = size;
  }
  char* out = reformat->enclosedWork;
  for (int32_t k = 0; k < reformat->partCount; ++k) {
    ReformatStep& step = entry->steps[reformat->partSteps[k]];
    if (step.value == nullptr || step.valueLength <= 0) continue;
    if (wide) {
      if (!needsWideEnclosing(reformat, step.value, step.valueLength)) continue;
      char* start = out;
      out = encloseWide(reformat, step.value, step.valueLength, out);
      step.value = start;
      step.valueLength = static_cast<int32_t>(out - start);
      continue;
    }
    if (!needsEnclosing(reformat, step.value, step.valueLength)) continue;
    char* start = out;
    *out++ = static_cast<char>(reformat->opening);
    for (int32_t i = 0; i < step.valueLength; ++i) {
      if (static_cast<uint8_t>(step.value[i]) == reformat->closing) {
        *out++ = static_cast<char>(reformat->closing);
      }
      *out++ = step.value[i];
    }
    *out++ = static_cast<char>(reformat->closing);
    step.value = start;
    step.valueLength = static_cast<int32_t>(out - start);
  }
}

}  // namespace

int32_t vh_reformat_input_records(InputReformat* reformat, RecordInstance* record,
                                  const unsigned char** data, int32_t* lengths, int32_t count) {
  ReformatInputDescriptor* entry = reformat->entry;
  const int64_t need = static_cast<int64_t>(count) * reformat->longest;
  if (need > reformat->workSize) {
    // Grown once to the largest batch, never per record.
    if (reformat->work != nullptr) vhfrmef(reinterpret_cast<void**>(&reformat->work));
    reformat->work = static_cast<char*>(vhgtmef(need > 0 ? need : 1));
    reformat->workSize = need;
  }
  char* cursor = reformat->work;
  const char* limit = reformat->work + reformat->workSize;
  // Several delimited fields are written apart by the input's separator; the records as read
  // are scanned with the input's own descriptor, not the reshaped records'.
  const char* separator = nullptr;
  int32_t separatorLength = 0;
  struct Restore {  // also when a record's message unwinds
    RecordInstance* record;
    const DelimitedScanInfo* before;
    ~Restore() { record->delimitedInfo = before; }
  } restore{record, record->delimitedInfo};
  if (reformat->asRead != nullptr) {
    // Fields of blank-separated records bring their blanks: no separator is written.
    const DelimitedScanInfo* own = reformat->asRead;
    const bool separated = own->blankSeparated == 0 && own->separatorLength > 0;
    separator = separated ? reinterpret_cast<const char*>(own->separator) : "";
    separatorLength = separated ? own->separatorLength : 0;
    record->delimitedInfo = reformat->asRead;
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    record->data = reinterpret_cast<const char*>(data[i]);
    record->length = lengths[i];
    record->inputIndex = reformat->input;  // its delimited fields are found by its input's
    recordinstance_bind_layout(record, nullptr);
    // The record's number: the records numbered before it, from 1.
    record->counters[0] = *reformat->numbered;
    record->counters[1] = 0;
    record->counters[2] = 1;
    *reformat->numbered += 1;
    entry->prepare(entry, record, &reformat->state, nullptr, 0);
    if (reformat->marks != nullptr) encloseParts(reformat, entry);
    const int32_t length = entry->length(entry, separator, separatorLength, 0);
    if (length > kLongestReshaped || length > limit - cursor) {
      vhperr(kMsgReformatTooLong, 2, nullptr, 0);
      continue;
    }
    char* start = cursor;
    vhDoReformat(&cursor, limit - start, entry->steps, entry->stepCount, nullptr, separator,
                 separatorLength, 0);
    if (cursor == nullptr) vhinterr("vhirfmi", 4);
    data[kept] = reinterpret_cast<const unsigned char*>(start);
    lengths[kept] = static_cast<int32_t>(cursor - start);
    ++kept;
  }
  return kept;
}
