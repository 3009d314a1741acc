// Hierarchy expansion of records; see vhhryproc.h.
#include "engine/tasks/vhhryproc.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/tasks/vhhrynode.h"
#include "engine/tasks/vhrpini.h"
#include "common/MessageFormatting/MessageRecord.h"

namespace {

// Turns one record into the combinations of hierarchy elements it counts towards. Each dimension
// is set up once with a tree per hierarchy and perhaps an all level; then, for each record,
// vh_hierarchy_take_record stores the values and vh_hierarchy_next_record is called until it
// returns 0. The processing state drives this: 0 is a record taken but not started, 1 is stepping,
// 2 is nothing left. After each 1 returned, the current element of each dimension tells the
// replacement functions what to write. Further functions build the processing for an aggregation
// path and number the label values of its dimensions.
constexpr int kMsgOrphanValue = 2489;  // HRORPHAN
constexpr int32_t kPositionalPositionPart = 1;
constexpr int32_t kDelimitedPositionPart = 2;
constexpr int32_t kNullIfEmptyIndication = 2;  // a field's null indication NULLIFEMPTY
constexpr int32_t kTaskSettingIndication = 16;  // TASKSETTING

// Room for at least one element is requested, so a count of 0 never asks for zero bytes. Only
// count elements are initialised. The size is widened to 64 bits before the multiplication so it
// cannot overflow 32 bits.
template <typename T>
T* madeArray(int32_t count) {
  auto* records = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T)) * (count > 0 ? count : 1)));
  for (int32_t i = 0; i < count; ++i) records[i] = T{};
  return records;
}

// The record's element on one level: the first kept element of the first leaf path whose leaf
// matches the value, else the orphan element (reported when asked).
HierarchyPathElement* elementOn(const HierarchyDimension* dimension, const HierarchyLevel& level,
                                bool leafTaken) {
  // The all level has no tree and takes every record, with or without a value.
  if (level.tree == nullptr) return level.allElement;
  const HierarchyTree* tree = level.tree;
  // A missing value is compared with no leaf and goes straight to the orphan handling.
  if (dimension->valuePresent != 0) {
    // The first matching path decides, even if its start turns out to be null. Later paths are not
    // tried and the value is then no orphan.
    for (int32_t p = 0; p < tree->pathCount; ++p) {
      if (vh_hierarchy_matches(tree->paths[p], dimension->value, dimension->valueClass,
                               dimension->operations) == 0)
        continue;
      HierarchyPathElement* element = tree->starts[p];
      // The leaf value is emitted once per dimension.
      if (element != nullptr && leafTaken && element->level == tree->depth)
        element = element->nextKept;
      return element;
    }
  }
  // Without an orphan element the level contributes nothing, and no warning is given even if warn
  // is set.
  if (tree->orphan == nullptr) return nullptr;
  if (level.orphan.warn != 0) {
    vhperr(kMsgOrphanValue, 2, nullptr, 2, kInsertText, dimension->fieldName.data,
           dimension->fieldName.length, kInsertText, level.hierarchyName.data,
           level.hierarchyName.length);
  }
  return tree->orphan;
}

// The first levels of a dimension for the record taken; false when no level has an element.
bool startDimension(HierarchyDimension* dimension) {
  dimension->firstLevel = -1;
  bool leafTaken = false;
  // The order of the levels matters: the first one to start at its leaf emits it. With two
  // hierarchies over the same value, the second starts at the next kept ancestor, or has no
  // element if none is kept.
  for (int32_t l = 0; l < dimension->levelCount; ++l) {
    HierarchyLevel& level = dimension->levels[l];
    level.first = elementOn(dimension, level, leafTaken);
    if (level.first == nullptr) continue;
    if (level.tree != nullptr && level.first->level == level.tree->depth) leafTaken = true;
    // Levels before this one had no element for the record, so wrapping must return here and not
    // to level 0.
    if (dimension->firstLevel < 0) dimension->firstLevel = l;
  }
  // Current and currentLevel are left as they were, so they must not be read after a false return.
  if (dimension->firstLevel < 0) return false;
  dimension->currentLevel = dimension->firstLevel;
  dimension->current = dimension->levels[dimension->firstLevel].first;
  return true;
}

// Moves a dimension one element on; false when it wrapped back to its first element.
bool advance(HierarchyDimension* dimension) {
  // The path is used up first, then the next level that has an element. Current is followed
  // without a null test, so startDimension must have succeeded for this record.
  if (dimension->current->nextKept != nullptr) {
    dimension->current = dimension->current->nextKept;
    return true;
  }
  for (int32_t l = dimension->currentLevel + 1; l < dimension->levelCount; ++l) {
    if (dimension->levels[l].first == nullptr) continue;
    dimension->currentLevel = l;
    dimension->current = dimension->levels[l].first;
    return true;
  }
  // The reset happens along with the false result, so the caller can move the next dimension while
  // this one already stands at its start again.
  dimension->currentLevel = dimension->firstLevel;
  dimension->current = dimension->levels[dimension->firstLevel].first;
  return false;
}

void writeLevelNumbers(HierarchyProcessing* processing) {
  // Every dimension is rewritten, not just the one that moved, because those before it were reset.
  // A dimension that writes no level numbers gets 0. Numbers are cut to 16 bits, so they must fit.
  for (int32_t i = 0; i < processing->count; ++i) {
    const HierarchyDimension* d = processing->dimensions[i];
    processing->levelNumbers[i] =
        d->writesLevelNumbers != 0 ? static_cast<int16_t>(d->current->number) : 0;
  }
}

}  // namespace

HierarchyDimension* vh_hierarchy_dimension_new(const CountedText& fieldName, int32_t valueClass,
                                               HierarchyReference* references,
                                               int32_t needsAllLevel,
                                               HierarchyNodeOperations* operations) {
  auto* dimension = madeArray<HierarchyDimension>(1);
  dimension->fieldName = fieldName;
  dimension->valueClass = valueClass;
  dimension->operations = operations;
  // The class and the operations must be stored first, as the set-up reads both from the
  // dimension.
  vh_hierarchy_dimension_set_up(dimension, references, needsAllLevel);
  return dimension;
}

void vh_hierarchy_dimension_set_up(HierarchyDimension* dimension, HierarchyReference* references,
                                   int32_t needsAllLevel) {
  int32_t count = 0;
  bool orphans = false;
  // Levels are sized from this count, so the list must not change before the second walk below.
  // One hierarchy that includes orphans is enough to do without the all level.
  for (HierarchyReference* r = references; r != nullptr; r = r->nextHierarchy) {
    ++count;
    if (r->orphanHandling != nullptr && r->orphanHandling->include != 0) orphans = true;
  }
  const bool allLevel = needsAllLevel != 0 && !orphans;
  // Two hierarchies with an all level make 3 levels, and the all element gets number 3. The
  // date/time numbers then start at 2 + 2 = 4, so the two cannot meet.
  dimension->levelCount = count + (allLevel ? 1 : 0);
  dimension->levels = madeArray<HierarchyLevel>(dimension->levelCount);
  // Numbers of date/time elements above the leaves follow the orphan and all-level numbers.
  if (dimension->operations != nullptr) dimension->operations->nextNumber = count + 2;
  int32_t position = 0;
  for (HierarchyReference* r = references; r != nullptr; r = r->nextHierarchy, ++position) {
    HierarchyLevel& level = dimension->levels[position];
    if (r->orphanHandling != nullptr) level.orphan = *r->orphanHandling;
    // The cast holds only for a resolved reference: until vh_hierarchy_resolve succeeds,
    // hierarchyName points to a NameReference.
    level.hierarchyName = static_cast<HierarchyDefinition*>(r->hierarchyName)->name;
    // Position is passed counted from 1, so the first hierarchy gets 1.
    level.tree = vh_hierarchy_tree_build(r, dimension->valueClass, position + 1,
                                         dimension->operations);
  }
  if (allLevel) {
    HierarchyLevel& level = dimension->levels[count];
    level.allElement = madeArray<HierarchyPathElement>(1);
    level.allElement->number = dimension->levelCount;
  }
  dimension->writesLevelNumbers =
      allLevel || orphans || dimension->valueClass == kTypeClassDatetime ? 1 : 0;
  if (dimension->valueClass != kTypeClassDatetime || dimension->operations == nullptr) return;
  // The elements above the leaves by their numbers (shared ancestors met once a path).
  dimension->datetimeFirst = count + 2;
  // The count is how far nextNumber has moved since it was set above, so this must come after the
  // trees are built. With a first number of 4 and nextNumber at 7 there are 3 elements, 4 to 6.
  dimension->datetimeCount = dimension->operations->nextNumber - dimension->datetimeFirst;
  dimension->datetimeElements = madeArray<HierarchyPathElement*>(dimension->datetimeCount);
  // The loop stops at count because the all level behind it has no tree to follow.
  for (int32_t l = 0; l < count; ++l) {
    const HierarchyTree* tree = dimension->levels[l].tree;
    for (int32_t p = 0; p < tree->pathCount; ++p) {
      for (HierarchyPathElement* e = tree->paths[p]; e != nullptr; e = e->up) {
        const int32_t at = e->number - dimension->datetimeFirst;
        // Elements numbered outside the range, such as those with small level numbers, are passed
        // over. An ancestor shared by several paths is stored again under the same number, which
        // changes nothing.
        if (at >= 0 && at < dimension->datetimeCount) dimension->datetimeElements[at] = e;
      }
    }
  }
}

HierarchyProcessing* vh_hierarchy_processing_new(HierarchyDimension** dimensions, int32_t count) {
  if (count < 1) vhinterr("vhHierarchyProcessing", 1);
  auto* processing = madeArray<HierarchyProcessing>(1);
  // The array is kept by pointer, not copied, so it must live as long as the processing.
  processing->dimensions = dimensions;
  processing->count = count;
  // State 2 makes vh_hierarchy_next_record return 0 until a record has been taken.
  processing->state = 2;
  processing->levelNumbers = madeArray<int16_t>(count);
  return processing;
}

int vh_hierarchy_take_record(HierarchyProcessing* processing, const HierarchyValue* values,
                             const int32_t* present) {
  // Both arrays need an entry for each dimension, in the order of the dimensions.
  for (int32_t i = 0; i < processing->count; ++i) {
    // The value is copied but its bytes are not. They must stay in place until the first
    // vh_hierarchy_next_record, which matches them against the trees.
    processing->dimensions[i]->value = values[i];
    processing->dimensions[i]->valuePresent = present[i];
  }
  // Combinations of the previous record that were not yet fetched are given up here.
  processing->state = 0;
  return 1;
}

int vh_hierarchy_next_record(HierarchyProcessing* processing) {
  if (processing->state == 2) return 0;
  if (processing->state == 0) {
    for (int32_t i = 0; i < processing->count; ++i) {
      // One dimension without an element is enough for the record to yield nothing, however many
      // elements the others have.
      if (!startDimension(processing->dimensions[i])) {
        processing->state = 2;
        return 0;
      }
    }
    processing->state = 1;
    processing->advanced = 0;
    writeLevelNumbers(processing);
    return 1;
  }
  // This steps like a counter whose first dimension turns fastest. With 2 elements in the first
  // dimension and 3 in the second there are 6 results, and advanced reads 0, 0, 1, 0, 1, 0; the
  // seventh call finds both wrapped and returns 0.
  for (int32_t i = 0; i < processing->count; ++i) {
    if (advance(processing->dimensions[i])) {
      // Dimensions before this index are back at their first element and those after it have not
      // moved, so advanced tells how far the change reaches.
      processing->advanced = i;
      writeLevelNumbers(processing);
      return 1;
    }
  }
  processing->state = 2;
  return 0;
}

const HierarchyValue* vh_hierarchy_replacement(const HierarchyDimension* dimension) {
  // Null means the record's own value stays: for a leaf, an element of level 0, the all level and
  // a date/time dimension. The missing tree is tested before its depth is read. Otherwise the
  // result points into the tree's element and is not a copy.
  const HierarchyPathElement* element = dimension->current;
  const HierarchyLevel& level = dimension->levels[dimension->currentLevel];
  // A date/time dimension keeps the record's value: its label writes the element's.
  if (element == nullptr || level.tree == nullptr || element->level == 0 ||
      element->level == level.tree->depth || dimension->valueClass == kTypeClassDatetime) {
    return nullptr;
  }
  return &element->value;
}

const unsigned char* vh_hierarchy_replacement_image(const HierarchyDimension* dimension) {
  // The same test decides here, so an image is returned exactly when there is a replacement value.
  return vh_hierarchy_replacement(dimension) != nullptr ? dimension->current->image : nullptr;
}

HierarchyProcessing* vh_hierarchy_path_processing(const AggregationPath* path,
                                                  int32_t* dimensionOfPart) {
  const int32_t parts = path->keyCount;
  int32_t count = 0;
  for (int32_t p = 0; p < parts; ++p) {
    const AggregationDimension* d = vh_aggregation_key_dimension(path, p);
    // Dimensions with hierarchies are numbered without gaps and other parts get -1: hierarchies on
    // parts 0 and 2 of three give 0, -1, 1. The caller's array needs keyCount entries and is
    // filled even when null is returned.
    dimensionOfPart[p] = d != nullptr && d->hierarchies != nullptr ? count++ : -1;
  }
  if (count == 0) return nullptr;
  auto* dimensions = madeArray<HierarchyDimension*>(count);
  for (int32_t p = 0; p < parts; ++p) {
    if (dimensionOfPart[p] < 0) continue;
    AggregationDimension* d = vh_aggregation_key_dimension(path, p);
    // A coarser grouping set takes each record once, at its first combination (no all level).
    const int32_t valueClass = vhdtclas(vhdflddt(d->field));
    // Collated text found by delimiters is weighed over the longest value of its hierarchies;
    // text collated by a caller's routine is handed to it filled to the records' longest.
    HierarchyNodeOperations* operations =
        valueClass == kTypeClassCharacter
            ? vh_hierarchy_delimited_routine_operations(d->field, d->hierarchies,
                                                        vh_hierarchy_longest_record())
            : nullptr;
    // The choices are tried from special to general: a caller's routine, then delimited text, then
    // the plain operations. Null from one means the next is asked, so the order must stay.
    if (operations == nullptr && valueClass == kTypeClassCharacter)
      operations = vh_hierarchy_delimited_text_operations(d->field, d->hierarchies);
    if (operations == nullptr) operations = vh_hierarchy_node_operations(d->field, valueClass);
    dimensions[dimensionOfPart[p]] =
        vh_hierarchy_dimension_new(d->field->name, valueClass, d->hierarchies, 0, operations);
  }
  return vh_hierarchy_processing_new(dimensions, count);
}

int32_t vh_hierarchy_longest_record() {
  const RecordProcessingControl* control = vhrpini_get_control();
  // With no control or no side the length is 0.
  return control != nullptr && control->side != nullptr ? control->side->maximumRecordLength : 0;
}

int vh_hierarchy_at_first(const HierarchyDimension* dimension) {
  // The level is compared as well as the element. It holds for the first combination and again
  // after each wrap, so it does not show by itself that a record has just begun.
  return dimension->currentLevel == dimension->firstLevel &&
                 dimension->current == dimension->levels[dimension->firstLevel].first
             ? 1
             : 0;
}

int vh_hierarchy_labelled_dimension(const AggregationDimension* dimension) {
  if (dimension->hierarchies == nullptr || dimension->field == nullptr) return 0;
  if (vhdflddt(dimension->field) == kTypeDatetime) return 1;
  const FieldDefinition* f = dimension->field;
  // The position part is read only for fields of kind 2; other kinds are treated as having none.
  const PositionPart* at = f->kind == 2 ? f->layout.positionPart : nullptr;
  if (at == nullptr) return 0;
  if (at->subKind == kDelimitedPositionPart) return 1;
  // Text from its place to the record's end: an element's text is as long as it is.
  return at->subKind == kPositionalPositionPart && at->positional.length <= 0 &&
                 at->positional.startPosition >= 1 &&
                 at->positional.dataType == kTypeCharacter
             ? 1
             : 0;
}

namespace {

// Whether the dimension of the list has a slot among a path's label values: a labelled
// dimension, or a delimited one that may be null when empty (NULLIFEMPTY, or TASKSETTING where
// the task's /NULLIF classes take its type) beside a dimension naming hierarchies (its null is
// written as an empty value; the slot of one never null stays empty).
bool hasLabelSlot(const AggregationDimension* dimension, const AggregationDimension* dimensions) {
  // A labelled dimension has a slot whatever the rest of the list holds. The walk over the list
  // below concerns only delimited fields without hierarchies of their own.
  if (vh_hierarchy_labelled_dimension(dimension) != 0) return true;
  const FieldDefinition* f = dimension->field;
  if (dimension->hierarchies != nullptr || f == nullptr || f->kind != 2 ||
      f->layout.positionPart == nullptr ||
      f->layout.positionPart->subKind != kDelimitedPositionPart ||
      (f->layout.nullIndication != kNullIfEmptyIndication &&
       f->layout.nullIndication != kTaskSettingIndication))
    return false;
  for (const AggregationDimension* d = dimensions; d != nullptr; d = d->nextDimension) {
    if (d->hierarchies != nullptr) return true;
  }
  return false;
}

}  // namespace

int32_t vh_hierarchy_label_index(const AggregationDimension* dimension,
                                 const AggregationDimension* dimensions) {
  // The index counts the slots before the dimension, not its place in the list: if the first and
  // third of three have slots, the results are 0, -1 and 1. Dimensions are compared by address, so
  // a copy is not found and also gives -1.
  if (!hasLabelSlot(dimension, dimensions)) return -1;
  int32_t index = 0;
  for (const AggregationDimension* d = dimensions; d != nullptr; d = d->nextDimension) {
    if (d == dimension) return index;
    if (hasLabelSlot(d, dimensions)) ++index;
  }
  return -1;
}

const unsigned char* vh_hierarchy_datetime_image(const HierarchyDimension* dimension,
                                                 int32_t number) {
  const int32_t at = number - dimension->datetimeFirst;
  // A number from another group, such as an orphan or all-level number, falls outside the range
  // and gives null, as does a number within it that no path carried.
  if (dimension->datetimeElements == nullptr || at < 0 || at >= dimension->datetimeCount)
    return nullptr;
  const HierarchyPathElement* element = dimension->datetimeElements[at];
  return element != nullptr ? element->image : nullptr;
}

void vh_hierarchy_processing_free(HierarchyProcessing* processing) {
  // No storage is released here. The processing is only set to its ended state, so
  // vh_hierarchy_next_record returns 0 unless another record is taken; a null pointer is accepted.
  if (processing != nullptr) processing->state = 2;
}
