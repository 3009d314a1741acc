// The level output of an aggregation path; see vhagglevel.h.
//
// Nothing here allocates per record: the levels, their summaries and their comparison contexts
// are made once per run, at the first block the sort hands over.
#include "engine/tasks/vhagglevel.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/execution/vhAvgExt.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhkeyref.h"
#include "engine/tasks/vhSumInfo.h"
#include "engine/tasks/vhhryproc.h"
#include "engine/tasks/vhsum.h"
#include "engine/tasks/vhsumlab.h"

namespace {

constexpr int32_t kLevelAverage = 6;
constexpr int32_t kLevelPositionalPart = 1;
constexpr int32_t kLevelNullBytePrefix = 8;  // a field's null indication NULLBYTEPREFIX

template <class T>
T* levelZeroedArray(int64_t count) {
  const int64_t bytes = static_cast<int64_t>(sizeof(T)) * (count > 0 ? count : 1);
  void* p = vhgtmef(bytes);
  std::memset(p, 0, static_cast<size_t>(bytes));
  return static_cast<T*>(p);
}

// Whether a copy of the run's key area holds bytes of the record: a value the task computes (a
// derived field) holds none, whatever its source says, nor does the slot of a value kept in the
// record's variable section.
bool copiesRecordBytes(const KeyAreaCopy& copy) {
  return copy.value == nullptr && copy.variable == 0;
}

// The copy of the run's key area that holds data byte at (counted from the data), or none.
// Where copies of several key fields hold it, the copy of the dimension's own field (which
// begins and ends with it; not that of a bit field whose bits lie in the same bytes) is taken,
// else one compared as bytes.
const KeyAreaCopy* copyHolding(const KeyDescList* keys, int32_t at, int32_t start, int32_t end) {
  const KeyAreaCopy* found = nullptr;
  const KeyAreaCopy* same = nullptr;
  for (int32_t k = 0; keys != nullptr && k < keys->copyCount; ++k) {
    const KeyAreaCopy& copy = keys->copies[k];
    if (!copiesRecordBytes(copy) || copy.source > at || at >= copy.source + copy.length) continue;
    if (copy.source == start && copy.source + copy.length == end) {
      if (keys->parts[copy.part].kind != kKeyBits) return &copy;
      same = &copy;
    }
    if (found == nullptr || keys->parts[copy.part].kind == kKeyBytes) found = &copy;
  }
  return same != nullptr ? same : found;
}

// Bytes from at (counted from the data) up to where a copy begins or ends, at most length.
int32_t runOfBytes(const KeyDescList* keys, int32_t at, int32_t length) {
  int32_t end = at + length;
  for (int32_t k = 0; keys != nullptr && k < keys->copyCount; ++k) {
    const KeyAreaCopy& copy = keys->copies[k];
    if (!copiesRecordBytes(copy)) continue;
    if (copy.source > at && copy.source < end) end = copy.source;
    if (copy.source + copy.length > at && copy.source + copy.length < end)
      end = copy.source + copy.length;
  }
  return end - at;
}

// A level's part over bytes [at, at + length) of the data compared where they lie: a whole value
// the run compares there other than by its bytes (a number, a date, a collated text) by the
// run's own part (" 1" and "01" are one group), any other by its bytes.
KeyPart inPlacePart(const KeyCompareContext* run, int32_t dataOffset, int32_t at, int32_t length,
                    int32_t start, int32_t end) {
  KeyPart part{};
  const KeyDescList* keys = run->keys;
  const int32_t shown = keys->partCount - keys->hiddenPartCount;
  for (int32_t k = 0; at == start && length == end - start && k < shown; ++k) {
    const KeyPart& p = keys->parts[k];
    if (p.kind == kKeyBytes || p.kind == kKeyBytesToEnd || p.kind == kKeyBits ||
        p.offset != dataOffset + at || p.length != length)
      continue;
    part = p;
    part.descending = 0;
    return part;
  }
  part.kind = kKeyBytes;
  part.offset = dataOffset + at;
  part.length = length;
  return part;
}

// A level's part over bytes [at, at + length) of the data, which lie in one copy of the run's
// key area or none. A copy holds the value the record was read with (the finer level's totals
// may since have overwritten a dimension that shares a summed field's bytes) or its weights (a
// bit field's copy: the bytes its bits touch, as they are); a value compared by its routine is
// copied and compared whole, as the run compares it.
KeyPart levelPart(const KeyCompareContext* run, int32_t dataOffset, int32_t at, int32_t length,
                  int32_t start, int32_t end) {
  const KeyAreaCopy* copy = copyHolding(run->keys, at, start, end);
  if (copy == nullptr) return inPlacePart(run, dataOffset, at, length, start, end);
  KeyPart part{};
  const KeyPart& copied = run->keys->parts[copy->part];
  if (copied.kind != kKeyBytes && copied.kind != kKeyBits) {
    // Compared by its routine: only the whole value compares.
    if (copy->source == at && copy->length == length && copy->within == 0 &&
        copy->span == copied.length) {
      part = copied;
      part.descending = 0;
      return part;
    }
    // Part of it, in a dimension without a copy of its own: a key that shares a summed field's
    // bytes is copied whole, so this one's bytes where they lie are those it was read with.
    if (start != copy->source || end != copy->source + copy->length)
      return inPlacePart(run, dataOffset, at, length, start, end);
    // The dimension's own copy, not the whole of its part: only parts compared as bytes join
    // several copies (the run joins adjacent keys compared as bytes, and a part that stops at
    // the record's end compares its copy as fixed bytes), a bit field's copy is taken as bytes,
    // and a part compared by its routine holds one copy over all its bytes.
    vhinterr("VHAGGLEVEL", 4);
  }
  part.kind = kKeyBytes;
  part.offset = copied.offset + copy->within + (at - copy->source) * copy->width;
  part.length = length * copy->width;
  return part;
}

// The field's place when it lies at a fixed place of the records, else none.
const PositionPart* fixedPlace(const FieldDefinition* f) {
  const PositionPart* at = f != nullptr && f->kind == 2 ? f->layout.positionPart : nullptr;
  if (at == nullptr || at->subKind != kLevelPositionalPart || at->positional.length <= 0 ||
      at->positional.startPosition < 1)
    return nullptr;
  return at;
}

// The run's leading parts as a level's, where they are the path's keys one by one: a path
// with a dimension not at a fixed place (a delimited field, found in each record through the
// run's key area) is sorted by its own keys, one part each; a field at a fixed place among them
// is compared where it lies or as the copy the key area holds of it (the values the records were
// read with). None when the run's parts are not so (fields joined into one part, a part over a
// value the run computes or copies otherwise, the keys of other paths among them).
KeyDescList* leadingRunParts(const KeyCompareContext* run, const AggregationPath* path,
                             int32_t dataOffset, int32_t parts) {
  const KeyDescList* keys = run->keys;
  if (keys->partCount - keys->hiddenPartCount != path->keyCount || keys->groups != nullptr)
    return nullptr;
  for (int32_t k = 0; k < keys->copyCount; ++k) {
    const KeyAreaCopy& copy = keys->copies[k];
    const int32_t i = copy.part;
    const PositionPart* at =
        i < path->keyCount ? fixedPlace(vh_aggregation_key_field(path, i)) : nullptr;
    if (at == nullptr || keys->parts[i].kind != kKeyBytes || copy.value != nullptr ||
        copy.weights != nullptr || copy.width != 1 || copy.within != 0 ||
        copy.source != at->positional.startPosition - 1 ||
        copy.length != at->positional.length || copy.span != copy.length)
      return nullptr;
  }
  for (int32_t i = 0; i < path->keyCount; ++i) {
    const PositionPart* at = fixedPlace(vh_aggregation_key_field(path, i));
    const KeyPart& p = keys->parts[i];
    if (at == nullptr) continue;
    bool copied = false;
    for (int32_t k = 0; k < keys->copyCount; ++k) copied = copied || keys->copies[k].part == i;
    if (!copied && (p.kind != kKeyBytes || p.length != at->positional.length ||
                    p.offset != dataOffset + at->positional.startPosition - 1))
      return nullptr;
  }
  auto* list = levelZeroedArray<KeyDescList>(1);
  list->padByte = keys->padByte;
  list->parts = levelZeroedArray<KeyPart>(parts);
  for (int32_t i = 0; i < parts; ++i) {
    list->parts[i] = keys->parts[i];
    list->parts[i].descending = 0;
    if (list->parts[i].nullIndicatorKind != 0) ++list->nullablePartCount;
  }
  list->partCount = static_cast<int16_t>(parts);
  return list;
}

// A level's parts over a dimension at a fixed place (at), stored from parts[count]: one per
// stretch of its bytes that one copy of the run's key area holds or none; the new count.
int32_t fixedParts(const KeyCompareContext* run, int32_t dataOffset, const PositionPart* at,
                   KeyPart* parts, int32_t count) {
  const int32_t start = at->positional.startPosition - 1;
  const int32_t end = start + at->positional.length;
  const KeyDescList* keys = run->keys;
  for (int32_t k = 0; keys != nullptr && k < keys->copyCount; ++k) {
    // The dimension's own copy (the value it was read with) compares it whole, whatever other
    // copies share its bytes.
    if (copiesRecordBytes(keys->copies[k]) && keys->copies[k].source == start &&
        keys->copies[k].length == end - start) {
      parts[count++] = levelPart(run, dataOffset, start, end - start, start, end);
      return count;
    }
  }
  for (int32_t from = start; from < end;) {
    const int32_t length = runOfBytes(run->keys, from, end - from);
    parts[count++] = levelPart(run, dataOffset, from, length, start, end);
    from += length;
  }
  return count;
}

// A level's list of room for parts dimensions, each split where a copy begins or ends (at most
// two more parts per copy).
KeyDescList* levelList(const KeyCompareContext* run, int32_t parts) {
  auto* list = levelZeroedArray<KeyDescList>(1);
  list->padByte = run->keys->padByte;
  const int32_t copies = run->keys->copyCount;
  list->parts = levelZeroedArray<KeyPart>(static_cast<int64_t>(parts) * (1 + 2 * copies));
  return list;
}

// Where the run compares one of its keys: its part, and when that part joins the key with the
// keys beside it (adjacent values compared as one string of bytes), the key's bytes within it.
struct RunKeyPlace {
  int32_t part;
  int32_t joined;
  int32_t within;
  int32_t length;
};

// A level's part for a run's key at its place: the run's part, ascending, narrowed to the key's
// bytes where the part joins others.
void takeRunPart(KeyPart* part, const KeyDescList* keys, const RunKeyPlace& place) {
  *part = keys->parts[place.part];
  part->descending = 0;
  if (place.joined != 0) {
    part->kind = kKeyBytes;
    part->offset += place.within;
    part->length = place.length;
  }
}

// The run's comparison of the one part at place: its context over a list of that part alone.
KeyCompareContext* onePartContext(const KeyCompareContext* run, const RunKeyPlace& place) {
  KeyDescList* list = levelList(run, 1);
  takeRunPart(&list->parts[0], run->keys, place);
  list->partCount = 1;
  list->nullablePartCount = list->parts[0].nullIndicatorKind != 0 ? 1 : 0;
  auto* context = levelZeroedArray<KeyCompareContext>(1);
  *context = *run;
  context->keys = list;
  return context;
}

// The places of the run's keys (keyCount of them, in the run's order) among its parts, which
// follow the keys' order: a part joins consecutive keys, copied into the run's key area (one
// copy each, its bytes where the copy lies within the part) or compared where they lie (fields
// at a fixed place, side by side in the record). None when the parts are not so.
RunKeyPlace* runKeyPlaces(const KeyDescList* keys, const KeyDefinition* runKeys,
                          int32_t keyCount, int32_t dataOffset) {
  const int32_t shown = keys->partCount - keys->hiddenPartCount;
  auto* places = levelZeroedArray<RunKeyPlace>(keyCount);
  if (shown == keyCount) {
    // A part a key: none joined.
    for (int32_t j = 0; j < keyCount; ++j) places[j].part = j;
    return places;
  }
  int32_t p = 0;
  int32_t taken = 0;  // of part p: the copies, or the bytes where its keys lie, already placed
  int32_t j = 0;
  for (const KeyDefinition* k = runKeys; k != nullptr; k = k->next, ++j) {
    if (p >= shown) return nullptr;
    const KeyPart& part = keys->parts[p];
    RunKeyPlace& place = places[j];
    place.part = p;
    int32_t copies = 0;
    const KeyAreaCopy* copy = nullptr;
    for (int32_t c = 0; c < keys->copyCount; ++c) {
      if (keys->copies[c].part != p) continue;
      if (copies++ == taken) copy = &keys->copies[c];
    }
    if (copies > 1) {
      if (part.kind != kKeyBytes) return nullptr;
      place.joined = 1;
      place.within = copy->within;
      place.length = copy->length * copy->width;
      if (++taken == copies) {
        ++p;
        taken = 0;
      }
      continue;
    }
    const PositionPart* at = fixedPlace(static_cast<const FieldDefinition*>(k->field));
    const bool inPlace = copies == 0 && (part.kind == kKeyBytes || part.kind == kKeyBytesToEnd) &&
                         at != nullptr &&
                         at->positional.startPosition - 1 == part.offset - dataOffset + taken;
    const int32_t length = at != nullptr ? at->positional.length : 0;
    if (inPlace && taken + length < part.length) {
      place.joined = 1;
      place.within = taken;
      place.length = length;
      taken += length;
      continue;
    }
    if (taken > 0) {
      // The last of the keys the part joins where they lie.
      if (!inPlace || taken + length != part.length) return nullptr;
      place.joined = 1;
      place.within = taken;
      place.length = length;
    }
    ++p;
    taken = 0;
  }
  return p == shown ? places : nullptr;
}

// The path's dimensions in its own order where the run holds them in another or joins some of
// its keys into one part (a run led by another path's keys, several paths folded from one read;
// adjacent values compared as one string of bytes): a dimension at a fixed place as a level of
// such dimensions takes it, any other by the run's own part for its field (a bit field's bits
// where the run compares them), or its bytes within the part that joins it with others.
// runKeys: the run's keys; none when the run's parts are not made of them so.
KeyDescList* runPartsInPathOrder(const KeyCompareContext* run, const AggregationPath* path,
                                 const KeyDefinition* runKeys, int32_t dataOffset,
                                 int32_t parts) {
  const KeyDescList* keys = run->keys;
  int32_t keyCount = 0;
  for (const KeyDefinition* k = runKeys; k != nullptr; k = k->next) ++keyCount;
  if (keys->groups != nullptr) return nullptr;
  const RunKeyPlace* places = runKeyPlaces(keys, runKeys, keyCount, dataOffset);
  if (places == nullptr) return nullptr;
  KeyDescList* list = levelList(run, parts);
  int32_t count = 0;
  for (int32_t i = 0; i < parts; ++i) {
    const FieldDefinition* f = vh_aggregation_key_field(path, i);
    if (const PositionPart* at = fixedPlace(f); at != nullptr) {
      count = fixedParts(run, dataOffset, at, list->parts, count);
      continue;
    }
    int32_t j = 0;
    const KeyDefinition* k = runKeys;
    for (; k != nullptr && k->field != f; k = k->next) ++j;
    if (k == nullptr) return nullptr;
    takeRunPart(&list->parts[count++], keys, places[j]);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (list->parts[i].nullIndicatorKind != 0) ++list->nullablePartCount;
  }
  list->partCount = static_cast<int16_t>(count);
  return list;
}

}  // namespace

KeyCompareContext* vh_aggregation_copied_key(const KeyCompareContext* run,
                                             const KeyDefinition* runKeys,
                                             const FieldDefinition* field, int32_t dataOffset,
                                             int32_t* offset, int32_t* length, int32_t* section) {
  const KeyDescList* keys = run->keys;
  if (keys == nullptr || keys->groups != nullptr) return nullptr;
  int32_t keyCount = 0;
  for (const KeyDefinition* k = runKeys; k != nullptr; k = k->next) ++keyCount;
  const RunKeyPlace* places = runKeyPlaces(keys, runKeys, keyCount, dataOffset);
  if (places == nullptr) return nullptr;
  int32_t j = 0;
  const KeyDefinition* k = runKeys;
  for (; k != nullptr && k->field != field; k = k->next) ++j;
  if (k == nullptr) return nullptr;
  const RunKeyPlace& place = places[j];
  // The field's copy: the part's own, or the one within the part where it joins others.
  const KeyAreaCopy* copy = nullptr;
  for (int32_t c = 0; c < keys->copyCount; ++c) {
    const KeyAreaCopy& each = keys->copies[c];
    if (each.part != place.part || (place.joined != 0 && each.within != place.within)) continue;
    copy = &each;
    break;
  }
  if (copy == nullptr && place.joined == 0 && keys->parts[place.part].kind == kKeyLocated32) {
    // A value the run finds where it lies (a derived copy of a delimited field), located by the
    // part's slot and compared as bytes filled with the pad byte.
    *section = 2;
    *offset = keys->parts[place.part].offset;
    *length = 0;
    return onePartContext(run, place);
  }
  const KeyPart& own = keys->parts[place.part];
  if (copy == nullptr && place.joined == 0 &&
      (own.kind == kKeyRoutineToEnd || own.kind == kKeyRoutineFixed ||
       own.kind == kKeyRoutine32 || own.kind == kKeyRoutine16) &&
      own.routine != nullptr &&
      (own.routine != &vh_compare_caller_sequence || own.kind == kKeyRoutineToEnd ||
       own.kind == kKeyRoutineFixed)) {
    // A value the run compares by a routine of the part's own where the record holds it, or
    // where its slot locates it: compared through a copy of the part with a work area of its
    // own. A caller's routine, handed values without their lengths, is one over values where
    // the record holds them: the caller hands it values filled to a length it reads within.
    *section = 3;
    *offset = own.offset;
    *length = 0;
    KeyCompareContext* context = onePartContext(run, place);
    vh_key_part_own_area(&context->keys->parts[0]);
    return context;
  }
  if (copy != nullptr && place.joined == 0 && copy->variable == 1 && copy->weights != nullptr &&
      copy->filled != 0 && copy->caller == nullptr && own.kind == kKeyRoutine32 &&
      own.routine != nullptr) {
    // A value kept as the weights of a sequence's table in the variable section and compared as
    // weights filled with the pad byte's (text running to the record's end collated so whose
    // bytes a summary rewrites): compared by the part's routine over the weights its slot
    // locates, through a copy of the part with a work area of its own.
    *section = 3;
    *offset = own.offset;
    *length = 0;
    KeyCompareContext* context = onePartContext(run, place);
    vh_key_part_own_area(&context->keys->parts[0]);
    return context;
  }
  if (copy == nullptr && place.joined == 0 && own.kind == kKeyBytesToEnd) {
    // A value the run compares by its bytes where the record holds it up to its end, the
    // shorter one's missing tail as pad bytes (text of UTF-16, UTF-32 or an EBCDIC code page
    // naming a sequence its keys do not weigh it by).
    *section = 4;
    *offset = own.offset;
    *length = 0;
    return onePartContext(run, place);
  }
  // A value of the variable section is taken kept as it stands or as its weights: a sequence's
  // table's or transform's weight strings, or the locale's, which the run compares byte by byte
  // (vh_plan_key_area). A value handed to a caller's routine filled is a join key's only (its
  // part's routine is not the bytes' order the table hashes by).
  if (copy == nullptr ||
      (copy->variable != 0 && copy->variable != 1 && copy->variable != kKeyAreaVariableWeighed) ||
      (copy->variable == 1 && copy->weights != nullptr && copy->filled != 0) ||
      copy->caller != nullptr)
    return nullptr;
  const bool weighed = copy->weights != nullptr || copy->transform != nullptr ||
                       copy->variable == kKeyAreaVariableWeighed;
  *section = copy->variable == 0 ? 0 : weighed ? 1 : copy->filled != 0 ? 2 : 1;
  *offset = keys->parts[place.part].offset + copy->within;
  *length = copy->span;
  return onePartContext(run, place);
}

// The run's own parts may join adjacent fields into one and cannot be cut at a dimension: a
// level takes its dimensions' bytes, copies or whole values. A level only tells groups apart, so
// every part compares ascending.
KeyCompareContext* vh_aggregation_level_keys(const KeyCompareContext* run,
                                             const AggregationPath* path, int32_t dataOffset,
                                             int32_t parts, const KeyDefinition* runKeys) {
  auto* context = levelZeroedArray<KeyCompareContext>(1);
  *context = *run;
  for (int32_t i = 0; i < parts; ++i) {
    if (fixedPlace(vh_aggregation_key_field(path, i)) != nullptr) continue;
    context->keys = leadingRunParts(run, path, dataOffset, parts);
    if (context->keys == nullptr)
      context->keys = runPartsInPathOrder(run, path, runKeys, dataOffset, parts);
    // The run's keys are the path's dimensions (pathKeys), or with several paths folded from one
    // read every path's (passKeys), in one key set without record groups; the key set-up makes
    // each key a part of its own, or joins keys side by side into one part only as copies of
    // bytes into the key area or as fields at a fixed place compared where they lie, which
    // runKeyPlaces reads: every dimension's part is found, and no task text comes here.
    if (context->keys == nullptr) vhinterr("VHAGGLEVEL", 5);
    return context;
  }
  KeyDescList* list = levelList(run, parts);
  int32_t count = 0;
  for (int32_t i = 0; i < parts; ++i) {
    const FieldDefinition* f = vh_aggregation_key_field(path, i);
    const PositionPart* at = fixedPlace(f);
    const int32_t first = count;
    count = fixedParts(run, dataOffset, at, list->parts, count);
    // A dimension null by the byte in front of it: its nulls are one group, whatever bytes
    // they hold.
    if (f->layout.nullIndication != kLevelNullBytePrefix || at->positional.startPosition < 2)
      continue;
    for (int32_t k = first; k < count; ++k) {
      list->parts[k].nullIndicatorKind = 1;
      list->parts[k].nullIndicatorOffset = dataOffset + at->positional.startPosition - 2;
      ++list->nullablePartCount;
    }
  }
  list->partCount = static_cast<int16_t>(count);
  context->keys = list;
  return context;
}

namespace {

void setUp(AggregationLevel* o, SortFileRun* run) {
  SummaryControl* own = vhsum_current_control();
  if (own == nullptr) vhinterr("VHAGGLEVEL", 1);
  const int32_t levels = o->levelCount;
  o->variable = own->variable;
  o->fixedLength = own->fixedLength;
  o->dataOffset = own->dataOffset;
  o->summaries = levelZeroedArray<SummaryControl*>(levels);
  o->keys = levelZeroedArray<KeyCompareContext*>(levels);
  o->folded = levelZeroedArray<unsigned char**>(levels);
  o->summaries[0] = own;
  const KeyCompareContext* keys = vhsort_run_keys(run);
  // With averages the finest level folds the run's records itself, as the others do.
  const int32_t first = o->averages != 0 ? 0 : 1;
  if (o->averages != 0) {
    // The run's keys, unless they hold the dimensions of the pass's other paths too.
    const int32_t finest = std::popcount(o->path->entries[0].mask);
    o->keys[0] = o->passKeys == 0
                     ? const_cast<KeyCompareContext*>(keys)
                     : vh_aggregation_level_keys(keys, o->path, own->dataOffset, finest,
                                                 o->task->keys);
  }
  for (int32_t i = first; i < levels; ++i) {
    // A summary of its own per level, with the geometry of the run's stored records.
    SummaryControl* level = vhsmini(o->task, own->maximumSummaryLength, 0);
    if (level == nullptr) vhinterr("VHAGGLEVEL", 2);
    if (o->weights != 0) vhsum_carry_counters(level, vh_aggregation_sequence_offset(keys));
    level->maximumSummaryLength = own->maximumSummaryLength;
    vhsum_set_geometry(level, own->variable, own->fixedLength, own->dataOffset);
    // The open record of a level keeps its key area: a coarser level may compare copies there,
    // and values the area keeps in the record's variable section (spans built from the fields
    // they span, values without a length of their own) behind its data.
    if (own->keyArea != nullptr) vhsum_set_key_area(level, own->keyArea, own->recordFront);
    vhsum_set_key_section(level, own->keySectionWithin, own->keySectionLongest);
    level->keyMinimum = own->keyMinimum;
    o->summaries[i] = level;
    if (i > 0) {
      o->keys[i] = vh_aggregation_level_keys(keys, o->path, own->dataOffset,
                                             std::popcount(o->path->entries[i].mask),
                                             o->task->keys);
    }
    o->folded[i] = levelZeroedArray<unsigned char*>(2);
    if (o->averages != 0)
      level->extensionBuffer = levelZeroedArray<unsigned char>(vhavgext_length(level));
  }
  SummaryControl* holder = vhsmini_new_control();
  // A slot of label values for each date/time or delimited dimension naming hierarchies, filled
  // per record by the path that folds them (takeGrouped).
  AggregationDimension* dimensions = o->path->group->dimensions;
  int32_t slots = 0;
  for (AggregationDimension* d = dimensions; d != nullptr; d = d->nextDimension)
    slots = std::max(slots, vh_hierarchy_label_index(d, dimensions) + 1);
  SummaryLabels* labels =
      vhsmini_label_setup(holder, dimensions, o->dimensionSetKind, nullptr, slots);
  vh_summary_labels_place_by_source(labels, o->task);
  vh_summary_labels_set_geometry(labels, own->variable, own->fixedLength, own->dataOffset,
                                 own->recordFront, own->keyArea);
  o->labels = labels->labelFields != nullptr ? labels : nullptr;
  // The coarser levels fold what a level writes: where a label lies over a summed field, the
  // record they fold keeps the total.
  if (o->labels != nullptr && levels > 1) vh_summary_labels_keep_totals(o->labels, own);
  o->ready = 1;
}

// The averages' extension a record carries up the levels: none for a record of the run (its
// own values count once).
struct Carried {
  const unsigned char* extension;
  int32_t length;
};

void handUp(AggregationLevel* o, SortFileRun* run, int32_t level, unsigned char* record,
            Carried carried);

// Writes a record of the grouping set (entry) with the labels of the dimensions it drops and of
// those whose slot in values (the record's group's label values, or none) holds one: fixed
// labels over the record's own bytes, delimited ones in a labelled copy (the record itself keeps
// its length and its dimensions' values, which the coarser levels drop in turn). The summed
// fields' bytes a fixed label was written over are put back once the record is written: the
// coarser levels fold the record, its dimensions labelled and its totals whole.
void writeLabelled(AggregationLevel* o, SortFileRun* run, int32_t entry, unsigned char* record,
                   const LabelValue* values = nullptr) {
  vhctx()->subcubeGroup = o->path->entries[entry].groupNumber;
  unsigned char* written = record;
  if (o->labels != nullptr &&
      vh_summary_activate_labels(o->labels, o->path->entries[entry].mask, values) > 0) {
    written = vh_summary_label_record(o->labels, record);
    if (written == nullptr) {
      // Too long with its labels: reported.
      vh_summary_labels_restore_totals(o->labels, record);
      return;
    }
  }
  vhsort_write_records(run, &written, 1);
  if (o->labels != nullptr) vh_summary_labels_restore_totals(o->labels, record);
  ++o->recordsWritten;
}

// Writes a record of the level, then hands it to the next level.
void emit(AggregationLevel* o, SortFileRun* run, int32_t level, unsigned char* record,
          Carried carried) {
  writeLabelled(o, run, level, record);
  if (level + 1 < o->levelCount) handUp(o, run, level + 1, record, carried);
}

// Writes the records one fold of the level gave: a summary record carries the extension its
// writing left, a record passed on as it came (given) the one it came with.
void emitFolded(AggregationLevel* o, SortFileRun* run, int32_t level, int32_t count,
                const unsigned char* given, Carried carried) {
  SummaryControl* summary = o->summaries[level];
  unsigned char** out = o->folded[level];
  // The level's two record buffers hold what it gave until its next fold: taken out first.
  unsigned char* records[2] = {count > 0 ? out[0] : nullptr, count > 1 ? out[1] : nullptr};
  const Carried written{summary->extensionBuffer, summary->extensionLengthUsed};
  for (int32_t k = 0; k < count; ++k) {
    emit(o, run, level, records[k], records[k] == given ? carried : written);
  }
}

// Folds one record into the level; what the level closes goes out (and up) at once.
void handUp(AggregationLevel* o, SortFileRun* run, int32_t level, unsigned char* record,
            Carried carried) {
  SummaryControl* summary = o->summaries[level];
  unsigned char* one[1] = {record};
  int32_t count = 1;
  int32_t pending = 0;
  summary->extensionIn = carried.extension;
  summary->extensionInLength = carried.length;
  vhsum_summarize_batch(summary, o->keys[level], one, &count, o->folded[level], &pending);
  summary->extensionIn = nullptr;
  emitFolded(o, run, level, count, record, carried);
}

// One step of the cascade: a block of the path's records of its finest level, in key order (as
// the sort merged them or the table gave them), each written and handed up the levels.
void vh_path_merge_step(void* owner, SortFileRun* run, KeyAddress* records, int32_t count) {
  auto* o = static_cast<AggregationLevel*>(owner);
  if (o->ready == 0) setUp(o, run);
  if (o->levelCount == 1 && o->labels == nullptr) {
    // One grouping set without labels: the block goes out as the sort gave it.
    vhctx()->subcubeGroup = o->path->entries[0].groupNumber;
    vhsort_write_records(run, records, count);
    o->recordsWritten += count;
    return;
  }
  if (o->averages != 0) {
    for (int32_t i = 0; i < count; ++i) handUp(o, run, 0, records[i], Carried{nullptr, 0});
    return;
  }
  for (int32_t i = 0; i < count; ++i) emit(o, run, 0, records[i], Carried{nullptr, 0});
}

// Records of the finest level the path folded itself (a hash table), with their averages'
// extensions: written as they are and handed up with them.
void takeCarried(void* owner, SortFileRun* run, KeyAddress* records,
                 unsigned char* const* extensions, int32_t extensionBound, int32_t count) {
  auto* o = static_cast<AggregationLevel*>(owner);
  if (o->ready == 0) setUp(o, run);
  for (int32_t i = 0; i < count; ++i) {
    emit(o, run, 0, records[i], Carried{extensions[i], extensionBound});
  }
}

// Records the path folded per grouping set itself (hierarchy expansions): each goes out with the
// labels of its own grouping set, and the cascade has nothing left to fold.
void takeGrouped(void* owner, SortFileRun* run, KeyAddress* records, const int32_t* levels,
                 const LabelValue* const* labelValues, int32_t count) {
  auto* o = static_cast<AggregationLevel*>(owner);
  if (o->ready == 0) setUp(o, run);
  o->grouped = 1;
  for (int32_t i = 0; i < count; ++i) {
    writeLabelled(o, run, levels[i], records[i],
                  labelValues != nullptr ? labelValues[i] : nullptr);
  }
}

void endRun(void* owner, SortFileRun* run) {
  auto* o = static_cast<AggregationLevel*>(owner);
  if (o->ready == 0) setUp(o, run);
  if (o->grouped != 0) return;
  // Each level writes its open group, which the next level folds before it is flushed in turn.
  for (int32_t level = o->averages != 0 ? 0 : 1; level < o->levelCount; ++level) {
    SummaryControl* summary = o->summaries[level];
    vhsum_request_flush(summary);
    int32_t count = 0;
    int32_t pending = 0;
    vhsum_summarize_batch(summary, o->keys[level], nullptr, &count, o->folded[level], &pending);
    emitFolded(o, run, level, count, nullptr, Carried{nullptr, 0});
  }
}

}  // namespace

void vh_level_output_init(AggregationLevel* output, TaskDefinition* task,
                          const AggregationPath* path, int32_t kind) {
  std::memset(static_cast<void*>(output), 0, sizeof *output);
  output->task = task;
  output->path = path;
  output->dimensionSetKind = kind;
  output->levelCount = path->entryCount;
  output->weights = output->levelCount > 1 && vh_level_output_has_ordered(task) != 0 ? 1 : 0;
  output->averages =
      output->levelCount > 1 && (vh_level_output_has_average(task) != 0 || output->weights != 0)
          ? 1
          : 0;
  output->sink = SortLevelSink{output,      vh_path_merge_step, endRun,     nullptr,
                               takeGrouped, output->averages,   takeCarried};
}

int vh_level_output_has_average(const TaskDefinition* task) {
  for (auto* entry = static_cast<const SummaryFieldEntry*>(task->summarizedFields);
       entry != nullptr; entry = entry->next) {
    if (entry->function == kLevelAverage) return 1;
  }
  return 0;
}

int vh_level_output_has_ordered(const TaskDefinition* task) {
  const auto* list = static_cast<const SummaryFieldEntry*>(task->summarizedFields);
  return list != nullptr ? vhsuminfo_has_ordered_functions(list) : 0;
}

int32_t vh_aggregation_sequence_offset(const KeyCompareContext* run) {
  const KeyDescList* keys = run != nullptr ? run->keys : nullptr;
  if (keys == nullptr || keys->hiddenPartCount != 1 || keys->partCount < 1)
    vhinterr("VHAGGLEVEL", 3);
  const KeyPart& hidden = keys->parts[keys->partCount - 1];
  if (hidden.kind != kKeyBytes || hidden.length != 8) vhinterr("VHAGGLEVEL", 3);
  return hidden.offset;
}
