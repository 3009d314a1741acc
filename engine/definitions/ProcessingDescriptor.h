// Processing descriptors: the nodes of a value tree. Each describes one piece of per-record
// work (read a field of the record, convert, pad, cut or edit an inner value, compute) and
// points to the descriptors it consumes, so a field's value is got by evaluating its tree.
//
// A descriptor is a zeroed block of the invocation's general area. Its operands sit in numbered
// slots whose meaning depends on the kind; the slots that hold inner descriptors are the child
// slots listed below, so code that walks a tree need not know every kind. Every descriptor
// carries its own clone and delete callbacks: worker threads evaluate private copies.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;

using DescriptorCloneProc = ProcessingDescriptor* (*)(ProcessingDescriptor*);
using DescriptorDeleteProc = void (*)(ProcessingDescriptor*);
// Called when a value of one record fails to convert; answers how the record goes on.
using RecordErrorHandler = int (*)(ProcessingDescriptor*, int message);

// One operand of a descriptor.
union DescriptorSlot {
  ProcessingDescriptor* descriptor;
  void* pointer;
  int64_t word;
};

constexpr int kDescriptorSlotCount = 12;

// The name record of a descriptor: the NUL-terminated name of the field it yields, for messages.
struct DescriptorName {
  int32_t length;
  const char* text;  // length bytes and a NUL
};

// The blank of the value's data type in its encoding; length 0 for plain ASCII blanks.
struct PadText {
  uint8_t bytes[4];
  int32_t length;
};

struct ProcessingDescriptor {
  int32_t kind;                         // 0-33, see the kinds below
  DescriptorSlot slot[kDescriptorSlotCount];
  DescriptorCloneProc cloneProc;
  DescriptorDeleteProc deleteProc;
  void* routine;                        // the kind's routine, when it has one
  RecordErrorHandler recordErrorHandler;
  DescriptorName* name;                 // set by vh_set_descriptor_name
  int32_t memoIndex;                    // per-record memo slot, -1 none
  uint8_t padByte;
  int32_t nullTest;                     // 0 never, 1 always, 2 null strings, 3 byte before, 4 indicator
  void* nullIndication;                 // the field's null-indication specification
  int32_t dataType;                     // the type of the value it yields
  int32_t length;                       // the length of the value it yields
  void* formatSettings;
  PadText padText;
};

// Kinds and their child slots (the slot that holds an inner descriptor; 1-based slot n is
// slot[n - 1]).
enum ProcessingDescriptorKind : int32_t {
  kDescRecordField = 0,        // a field of the record: offset, length, bit offset (no child)
  kDescConverted = 1,          // inner value converted: child in slot 2
  kDescConditional = 2,        // conditional value: condition in slot 1, children in 2 and 3
  kDescFunction = 3,           // inner value padded then passed to a routine: child in slot 1
  kDescConstant = 4,           // constant bytes (no child)
  kDescFitted = 5,             // inner value fitted to a length: child in slot 3
  kDescCut = 6,                // inner value cut to a length: child in slot 2
  kDescDelimited = 7,          // a delimited field of the record (no child)
  kDescNumberText = 8,         // inner numeric text parsed: child in slot 3
  kDescTerminated = 9,         // inner value with a NUL: child in slot 2
  kDescCopied = 10,            // inner value copied: child in slot 2
  kDescEditedFromText = 11,    // inner numeric text as edited numeric: child in slot 1
  kDescNumericText = 12,       // inner numeric value as numeric text: child in slot 1
  kDescTextRoutine = 13,       // inner value through a text routine: child in slot 2
  kDescFlaggedConstant = 14,
  kDescNormalised = 15,        // inner numeric text as sign and digits: child in slot 1
  kDescScaledDigits = 16,      // inner sign and digits formatted: child in slot 1
  kDescReportLine = 17,
  kDescRecordNumber = 18,
  kDescIndicator = 19,         // the record's input index
  kDescTwoStep = 20,           // numeric value through numeric text: child in slot 11
  kDescEnclosed = 21,          // a delimited field with enclosing characters (no child)
  kDescOccurrences = 22,       // occurrences of the inner value: child in slot 1
  kDescRegex = 23,             // inner value matched by an expression: child in slot 1
  kDescArithmetic = 24,        // operand in slot 1, a word in slot 2, replacement in slot 3
  kDescCodeBaseValue = 25,
  kDescSubstring = 26,         // part of the inner value: child in slot 1
  kDescNull = 27,
  kDescNotNullFlag = 28,       // 1 when the inner value is not null: child in slot 1
  kDescBySource = 29,          // one of several values by input: its own callbacks
  kDescFunctionValue = 30,
  kDescJoinSide = 31,          // a value of one side of a joined record: child in slot 1, the
                               // side (1 left, 2 right) in slot 2, how its delimited fields
                               // are found (a DelimitedScanInfo) in slot 3, the side's first
                               // input in slot 4, its inputs' DelimitedScanInfos (or none) in
                               // slot 5, the left side's slots in a joined record's sources
                               // (ProcessingContext::joinedLeftSlots) in slot 6
  kDescDateReformat = 32,      // inner datetime rewritten into another mask: child in slot 1
  kDescCountPlaced = 33,       // a field of a record whose counts place it (OCCURS ...
                               // DEPENDING ON): child in slot 1 (the field read from the place
                               // the record's counts give), how the counts place it (a
                               // CountedReading) in slot 2
};

// A new descriptor of the kind from the general area with the common clone and delete
// callbacks of a plain descriptor installed; every other member 0 (memo index -1).
ProcessingDescriptor* vh_new_processing_descriptor(int32_t kind);

// The clone callback of a plain descriptor: copies the block for the current clone set and
// each child descriptor through its own clone callback (a child cloned already is reused).
ProcessingDescriptor* vh_clone_processing_descriptor(ProcessingDescriptor* descriptor);

// The delete callback of a plain descriptor: deletes the children that are clones in the
// current set, then frees its own block when it is one.
void vh_delete_processing_descriptor(ProcessingDescriptor* descriptor);

// The clone callback's work for a descriptor that owns per-record buffers in the given 0-based
// slots (a null slot stays null): the plain clone, with each buffer copied for the worker.
ProcessingDescriptor* vh_clone_descriptor_with_buffers(ProcessingDescriptor* descriptor,
                                                       const int* bufferSlots, int count);

// The matching delete: when the descriptor is a clone in the current set, frees its buffer
// copies and then deletes it as a plain descriptor.
void vh_delete_descriptor_with_buffers(ProcessingDescriptor* descriptor, const int* bufferSlots,
                                       int count);

// The inner value descriptors of a descriptor, by its kind's child slots above (a conditional
// value's condition is not one): up to two into children, their count answered.
int vh_descriptor_children(const ProcessingDescriptor* descriptor,
                           ProcessingDescriptor* children[2]);

// Reports whether the value kind of a descriptor tree is known: kind 24 with its second word
// cleared, kind 2 whose two children are both known, or kind 12 whose child is known. *kind is
// the descriptor's kind either way.
int vh_value_kind_of(const ProcessingDescriptor* descriptor, int32_t* kind);

// Stores the name record in every descriptor of the tree that has none yet.
void vh_set_descriptor_name(ProcessingDescriptor* descriptor, DescriptorName* name);
