// The check context of field references: what resolving and checking a field needs besides the
// reference itself (the task, its join sides and their record lengths, the side in effect, the
// input chain's encoding and mainframe mark), and the resolution of field and condition names.
//
// The checks before a run resolve references to the task's own records (they keep their verdicts
// in them); names are looked up in the task's field and condition lists. The set-up of values
// asks the task's FieldResolutionImp for resolved copies and side fields, so that a reference
// never changes the task's records and one source field always yields the same copy.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/fields/PointerSet.h"

struct FieldDefinition;
struct LargeObjectHolder;
struct NameReference;
struct NamedCondition;
struct OutputEntry;
struct SymbolEntry;
struct TaskDefinition;

// The set of fields that field validation has seen (no duplicates).
struct ValidatedFieldsContainer {
  std::set<const FieldDefinition*> fields;
};

struct FieldResolutionContext {
  TaskDefinition* task;                       // the task whose names are resolved
  ValidatedFieldsContainer* validatedFields;  // none: checked fields are not registered
  uint32_t taskFlags;                         // low four bits: the /NULLIF classes
  int32_t sideCount;                          // join sides (0 outside a join)
  const int32_t* recordLengths;               // longest record length: [0] the task's, [s] side s
  int32_t defaultSide;
  int32_t currentSide;                        // 0: the default side is in effect
  TextPosition currentSideLocation;
  int32_t defaultFieldEncoding;               // 9 none
  int32_t fileEncoding;                       // 9 until read
  int32_t mainframeFlag;                      // the input chain is a mainframe source
  int32_t conversionSettings;                 // 1 when conversion settings are in force
  int32_t sourceNameMark;                     // set when a comparison names a source
  CountedText currentFieldName;               // the field being checked, for message 1025
  // Filled by fieldresolutioncontext_setup and _set_output: the record lengths recordLengths
  // points at when the set-up made them, the inputs' and the output's base names for messages,
  // the output's flags and record format (5 until an output is set).
  int32_t ownLengths[3];
  int32_t inputCount;                         // 1, or 2 for a join
  CountedText inputNames[2];
  CountedText outputName;
  int32_t outputSetting;
  int32_t outputCode;
};

// A map of pointers: keys and values in two parallel arrays with one count, searched linearly
// from the first entry; insertion appends, removal shifts the later entries down.
class TMap {
 public:
  // The value of the first entry with the key, or null.
  void* find(const void* key) const;
  // The index of the first entry with the key, or -1.
  int32_t indexOf(const void* key) const;
  void insert(void* key, void* value);
  void removeAt(int32_t index);
  void clear();
  int32_t count() const { return static_cast<int32_t>(keys_.size()); }
  void* keyAt(int32_t index) const { return keys_[static_cast<size_t>(index)]; }
  void* valueAt(int32_t index) const { return values_[static_cast<size_t>(index)]; }

 private:
  std::vector<void*> keys_;
  std::vector<void*> values_;
};

// What field resolution keeps for one task: the resolved copies of its fields and conditions,
// the side fields made per (field, side), and the undefined names already reported. Made on
// first use, owned by the invocation's object collector; its maps only grow.
class FieldResolutionImp {
 public:
  FieldResolutionImp();
  FieldResolutionImp(const FieldResolutionImp&) = delete;
  FieldResolutionImp& operator=(const FieldResolutionImp&) = delete;
  virtual ~FieldResolutionImp() = default;

  // The resolved copy of the field when the resolution has made one, else the field itself.
  FieldDefinition* getResolvedField(FieldDefinition* field) const {
    void* copy = fieldCopies.find(field);
    return copy != nullptr ? static_cast<FieldDefinition*>(copy) : field;
  }

  TMap fieldCopies;       // source FieldDefinition -> its resolved copy
  TMap copyOrigins;       // resolved copy -> the source field it was made from
  TMap conditionCopies;   // source NamedCondition -> its resolved copy
  // A header's field -> the copy its name qualified by the header's layout stands for, read in
  // the records of that layout's source alone (vhsourcefields_own_source_copy).
  TMap ownSourceFields;
  // {source field, side field} pairs, in the order they were made.
  std::vector<std::pair<FieldDefinition*, FieldDefinition*>> sideFields;
  int invocation;         // the invocation current when the resolution was made
  // Names (upper case) whose 297 has been reported: a name used again is not reported again.
  std::set<std::string> reportedUndefined;
};

// A new FieldResolutionImp registered with the invocation's object collector (none: the caller
// owns it).
FieldResolutionImp* field_resolution_imp_new();

// The task's FieldResolutionImp, made on first use.
FieldResolutionImp* fieldresolution_of_task(TaskDefinition* task);

// The resolved copy of a field: the same copy for the same source field every time. A layout
// field is copied whole (sharing the position part, except an array, whose copy gets its own part
// with the repeats folded into its length); a value field is copied with its own value reference;
// other kinds are not copied (the field itself).
FieldDefinition* fieldresolution_copy_of(FieldResolutionImp* resolution, FieldDefinition* field);

// The resolved copy of a field (side 0), or its side field of that side: for a layout field one
// side field per (field, side), whose parent is the resolved copy; for other kinds the copy.
FieldDefinition* fieldresolution_resolve_side_field(FieldResolutionImp* resolution,
                                                   FieldDefinition* field, int32_t side,
                                                   const int32_t* sideData);

// The source field of a resolved copy or side field; the field itself when it is neither.
FieldDefinition* fieldresolution_source_of(FieldResolutionImp* resolution, FieldDefinition* field);

// A new side field (kind 5) for a parent and a side, with the two words of side-field data (none:
// zeros).
FieldDefinition* vhsidefield_new(FieldDefinition* parent, int32_t side, const int32_t* sideData);

// Clears the context: no task, encodings 9, no sides, output code 5.
void fieldresolutioncontext_init(FieldResolutionContext* context);

// Fills a context from a task: its resolution and flag word, a new set of validated fields (with
// an object collector), the record lengths of its join sides (a join: two, 65535 for a side
// without a length) or of its longest input, the base names of its inputs (a join: the first
// file of each side; else the first input) and the input chain's mainframe mark.
void fieldresolutioncontext_setup(FieldResolutionContext* context, TaskDefinition* task);
// The set-up, then the encoding of the task's input chain; default field encoding 8.
void fieldresolutioncontext_setup_for_validation(FieldResolutionContext* context,
                                                 TaskDefinition* task);
// The set-up, then the encoding of the input chain when some input has no explicit encoding.
void fieldresolutioncontext_setup_with_encoding(FieldResolutionContext* context,
                                                TaskDefinition* task);
// The output's flags and record format code, and its base name when it is a file target. A null
// output is an internal error.
void fieldresolutioncontext_set_output(FieldResolutionContext* context, const OutputEntry* output);

// Looks up a layout name (symbol kind `kind`) in the resolution's own invocation, attaching the
// calling thread to it for the lookup and back afterwards. Answers vhsymb_resolve's result: 0
// found (*symbol the entry), 1 not found, 2 or 3 ambiguous.
int fieldresolution_resolve_layout_name(FieldResolutionImp* resolution, const NameReference* name,
                                        SymbolEntry** symbol, int32_t kind);

// Sets the invocation's delimited-validation flag: 1 when flag is non-zero, else whether the
// container holds a delimited field.
void vhinvocation_set_delimited_validation(int32_t flag, const ValidatedFieldsContainer* container);
// The invocation's delimited-validation flag (0 until set).
int32_t vhinvocation_delimited_validation();

// The side in effect: the current side, else the default side.
int32_t fieldresolutioncontext_side(const FieldResolutionContext* context);

// The longest record length of a side: side 0 the task's, a side above the join sides 65535.
int32_t fieldresolutioncontext_record_length(const FieldResolutionContext* context, int32_t side);

// Copies a context (its validated-fields container is shared).
void fieldresolutioncontext_copy(const FieldResolutionContext* source,
                                 FieldResolutionContext* target);

// The context's set of validated fields, made on first use (owned by the invocation's object
// collector); a field is inserted once.
void validatedfields_add(FieldResolutionContext* context, const FieldDefinition* field);

// A large-object field written where its value cannot be a large object of the field's own
// storage: the held object must be a file object (internal error otherwise). One of a file kind
// whose encoding is the locale's or none stays as it is (false). Otherwise the field is replaced
// by a new value field of data type 21 (length given when lengthGiven is set) holding a new file
// object for the context's large-object files (true).
bool moveLargeObjectToFile(FieldResolutionContext* context, TaskDefinition* task,
                           LargeObjectHolder* holder, int32_t lengthGiven, int32_t length,
                           FieldDefinition** field);
// Inserts every field of source into target.
void validatedfields_merge(ValidatedFieldsContainer* target, const ValidatedFieldsContainer* source);
// Destroys the context's container through the object collector.
void validatedfields_drop(FieldResolutionContext* context);
// True when any field of the container is a delimited layout field.
bool validatedfields_has_delimited(const ValidatedFieldsContainer* container);

// Resolves a field reference: with byPointer 1 the reference is the field; else a NameReference
// looked up (ASCII case ignored) among the task's layout fields, value fields and aggregates.
// An unknown name gives 297 at the location (severity 32) the first time the task uses it, and
// null every time.
FieldDefinition* fieldresolution_resolve_field(void* reference, int byPointer,
                                               FieldResolutionContext* context,
                                               const TextPosition* location);

// The task's field a NameReference names (ASCII case ignored), or null; reports nothing.
FieldDefinition* fieldresolution_find_field(const void* reference, const TaskDefinition* task);

// Resolves a condition name (a NameReference) among the task's named conditions; an unknown
// name gives 297 at the location and null.
NamedCondition* fieldresolution_resolve_condition(void* reference, FieldResolutionContext* context,
                                                  const TextPosition* location);

// A set of definitions being checked, to find circular definitions: the checks' name for the
// pointer set, whose slots it frees when it goes out of scope.
struct ReferenceSet : PointerSet {};

// Adds the pointer; 1 when it was there already (then nothing is added). See pointerset_add.
inline int vh_reference_set_add(ReferenceSet* set, const void* item) {
  return pointerset_add(item, set);
}
// Removes the pointer added last.
inline void vh_reference_set_pop(ReferenceSet* set) { pointerset_pop(set); }
