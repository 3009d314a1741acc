// The definition records of fields, keys, conditions, selections, reformats and joins.
//
// Plain data from the invocation's permanent area, zeroed when made; vhdefalloc.h sets the
// defaults that are not 0. A FieldDefinition starts with the words common to every kind and
// continues with the part of its kind (the named member of the union that `kind` selects).
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/ValueAttributes.h"

struct FieldDefinition;
struct WideLocaleForm;
struct ValueSpec;
struct OutputSelection;
struct OccurrenceDimension;
struct ColumnExtraction;
struct PictureInfo;
struct NameReference;

// Where a kind-2 field lies in a record.
struct PositionPart {
  int32_t subKind;  // 0 bit, 1 positional, 2 delimited
  int32_t level;    // 1 when made
  union {
    struct {
      int32_t startPosition;      // 1-based byte
      int32_t dataType;           // 12 undefined when made
      void* formatSettings;
      uintptr_t reserved;
      int32_t length;             // 0 not given
      int32_t digits;             // -1
      int32_t decimals;           // -1
      int32_t collationNumber;
      void* collatingSequence;
      int32_t collationKind;
      TextPosition collationLocation;
      int32_t occurrenceCount;
      int32_t layoutWords[3];
      OccurrenceDimension* dimension;
      int32_t encoding;           // 9 not given
      // Items of a COBOL copybook.
      int32_t boundaryAlignment;  // bytes of the boundary a synchronized item starts on; 0 none
      int32_t occurrenceSlack;    // padding after each occurrence of a repeated group
      int32_t decimalScale;       // power of ten of the value's unit
      PictureInfo* pictureInfo;   // the PICTURE, null without one
    } positional;
    struct {
      int32_t startField;
      int32_t startOffset;
      int32_t startNoBlank;
      int32_t endField;
      int32_t endOffset;
      int32_t digits;             // -1
      int32_t decimals;           // -1
      int32_t endNoBlank;
      int32_t fillerFlag;
      int32_t dataType;           // 0 character
      void* formatSettings;
      int32_t collationNumber;
      void* collatingSequence;
      int32_t collationKind;
      TextPosition collationLocation;
      int32_t occurrenceCount;
      int32_t fieldCount;
      int32_t numericTextFlag;
      OccurrenceDimension* dimension;
      int32_t encoding;           // 9 not given
    } delimited;
    struct {
      int32_t bytePosition;
      int32_t bitLocation;
      TextPosition bitLocationLocation;
      int32_t bitCount;
      TextPosition bitCountLocation;
      int32_t occurrenceCount;    // repeat count of a layout's bit field or bit group; 0 none
    } bit;
  };
};

// Occurrence record of a repeating field; the first two words are the occurrence count.
struct OccurrenceDimension {
  int32_t occurrenceCount;
  int32_t occurrenceCountCopy;
  int32_t layoutWords[4];
  // The OCCURS clause of a COBOL copybook item (the count above is its maximum).
  int32_t minOccurrences;
  int32_t maxOccurrences;
  NameReference* dependingOn;    // the DEPENDING ON name, first name first; null without one
  TextPosition dependingLocation;
};

// The edit a value field applies to its value: an edit function (kind 1, with a sub-kind), an
// edit mask still in text form (2), a parsed numeric (3) or date (4) edit mask, a sub-field
// extraction (5, a SubfieldFormat), a date component (6) or a sub-string (7); 0 no edit.
struct FieldEdit {
  int32_t editKind;
  int32_t subKind;
  void* parsed;             // the parsed mask (MaskHolder or DateMaskRecord), SubfieldFormat, ...
  int32_t component;        // kind 6: the date part flag the component needs
  int32_t emptyMask;        // 1 when a date mask yielded no elements
  TextPosition location;    // where the edit (a mask: its opening quote) stands
};

// A regular expression of an MT/NM comparison or of a sub-field extraction.
struct RegexOperand {
  const char* pattern;
  int32_t patternLength;
  int32_t options;          // non-zero: match by character
  void* compiled;           // the compiled vhregex record, none until compiled
  TextPosition location;
};

// One element of a sub-field format: kind 1 names a sub-field number, others are texts (number
// is then the text's length).
struct SubfieldElement {
  int32_t kind;
  int32_t number;
  SubfieldElement* next;
  const char* text;         // kind 0: the literal part's bytes (in the task text's memory)
};

// The format of a sub-field extraction: its expression and the elements it assembles.
struct SubfieldFormat {
  RegexOperand* expression;
  SubfieldElement* elements;
  TextPosition location;
  int32_t lengthHandling;   // of EXTRACT: 0, 1 COMPRESSED, 2 TRUNCATE
};

// The large-object holder of a layout field of data type 21, filled from the side's settings.
struct LargeObjectHolder {
  void* object;             // none until filled
};

// What the checks before a run keep in a field definition: the verdict (0 not yet checked,
// 1 valid, 2 invalid) and what the first check settles for later ones.
struct FieldCheckPart {
  int32_t checkState;
  int32_t nullWhenEmpty;      // layout fields: 0 unset, 16 pending, 1 no, 2 yes
  int32_t companionWanted;    // delimited field read through a companion value field
  FieldDefinition* companion;
  int32_t bindingFlag;        // bound to a join side by its defining statement
  int32_t boundSide;
  int32_t anySide;            // usable from every side
  // Value fields: the edit, what the value must produce before it, and what the check found.
  FieldEdit* edit;
  int32_t requiredType;       // 12 when not declared
  void* requiredFormat;
  int32_t requiredLength;
  void* nullIndicationWords;  // the field's own null-indication words, none when not given
  int32_t fixedProcessingFormat;
  ValueAttributes attributes; // the checked value's attributes (value fields, state 1)
};

// A field: common words, then the part of its kind.
struct FieldDefinition {
  int32_t kind;             // 0 aggregate, 1 report control, 2 layout, 3 value, 5 alias, 9 column
  int32_t definitionState;  // 0 normal, 2 while entered or in error
  CountedText name;         // upper case
  TextPosition nameLocation;
  union {
    struct {
      PositionPart* positionPart;
      int32_t flags[2];           // [0] 1: made from a source's header record
      int32_t nullIndication;     // 0, 1 NOTNULLABLE, 2 NULLIFEMPTY, 8 NULLBYTEPREFIX, 16 TASKSETTING
      FieldDefinition* nextLayoutField;
      ColumnExtraction* extractionColumn;  // the column whose EXTRACTAS made the field
      void* copybookPart;  // the RedefinesPart or RenamesPart of a copybook entry, or none
      // The group of a structured layout the field is a direct member of; null at the layout's
      // outermost level and for fields outside structured layouts.
      FieldDefinition* parent;
      int32_t foldedRepeats;  // a resolved copy of an array: the repeats folded into its length
      // The source whose header record placed the field: its number + 1; 0 for a field of no
      // one source. sharedSources is 1 when a further source reads its records by the field.
      int32_t boundSource;
      int32_t sharedSources;
    } layout;
    struct {
      int32_t dataType;           // 12 undefined
      void* formatSettings;
      int32_t length;
      int32_t lengthGiven;
      int32_t digits;             // -1
      int32_t decimals;           // -1
      int32_t convertedType;      // converted form, used when convertedUsed is set
      int32_t convertedLength;
      int32_t convertedUsed;
      int32_t collationNumber;
      void* collatingSequence;
      int32_t collationKind;
      TextPosition collationLocation;
      ValueSpec* value;
      int32_t derivationKind;
      void* derivationArgument;
      int32_t upperCase;
      TextPosition derivationLocation;
      int32_t processingType[2];  // 12 when made
      int32_t processingLength;
      int32_t nullHandlingState;
      int32_t nullHandlingMode;   // 1 when made
      FieldDefinition* nextValueField;
      int32_t codeWord;           // 9 when made
      int32_t clearedWord;
      int32_t alternateCopy;      // 1: made to stand for a field with an alternate format
    } value;
    struct {
      int32_t aggregateFunction;  // 2 TOTAL ... 11 RUNCOUNT
      void* operand;
      int32_t operandIsInlineField;
      TextPosition operandLocation;
      int32_t resultFormatKind;
      int32_t dataType;
      void* formatSettings;
      int32_t resultLength;
      FieldDefinition* nextAggregate;
    } aggregate;
    FieldDefinition* aliased;     // kind 5
    // Kind 5 made by field resolution: the field taken from one side of a join. The parent is
    // where an alias keeps the field it stands for, so code that knows no sides reads it as one.
    struct {
      FieldDefinition* parent;    // a resolved copy of the field
      int32_t sideNumber;         // 1 or 2
      int32_t sideData[2];        // copied from the resolution context
    } side;
  };
  // What the checks before a run keep in the field (see FieldCheckPart).
  FieldCheckPart check;
};

// Format record of the field grammar.
struct FieldFormat {
  int32_t formatCode;
  int32_t formatState;  // 1 when made
  int32_t words[2];
  int32_t further[8];
};

// A value of an expression.
struct ValueSpec {
  int32_t firstWord;
  int32_t valueFlags;
  int32_t valueKind;  // 0 field, 1 constant, 2 arithmetic, 3 choice, ... 9 function call
  void* node;
};

// A binary or unary arithmetic node (three words).
struct ArithmeticNode {
  int32_t nodeArity;  // 0 binary, 1 unary
  int32_t op;         // 0 +, 1 -, 2 *, 3 /, 5 negation
  ValueSpec* left;
  ValueSpec* right;
};

// A choice between two values by a condition.
struct ConditionalValue {
  void* condition;
  TextPosition conditionLocation;
  TextPosition nameLocation;
  ValueSpec* whenTrue;
  ValueSpec* whenFalse;
  int32_t conditionState;  // 0 not resolved yet, 1 resolved (condition is the NamedCondition), 2 failed
};

// A reference to a field or value.
struct ValueNode {
  void* target;
  int32_t referenceKind;  // 2 when made: by name
  TextPosition nameLocation;
  int32_t joinSide;       // 0 none, 1 left, 2 right
  TextPosition sideLocation;
  int32_t resolutionState;  // 0 not resolved yet, 1 resolved, 2 failed
};

// One key.
// KeyDefinition::keyFlags: a delimited text key of a given length collated by the locale or a
// sequence at its own length within that length (not filled with blanks), as a key without a
// length of its own is; a join side orders so when its partner key has no length of its own.
constexpr uint32_t kKeyAtOwnLength = 1;
// KeyDefinition::keyFlags: a text the task computes without a length, kept whole, compared as
// bytes (or as the weights of a sequence's table of one weight a byte) filled with the key fill
// byte (its weights) to the longer value's length ("AB" equal to "AB  "), as a join pairs it
// with a partner delimited or at a fixed place (whose sort fills so too).
constexpr uint32_t kKeyComparedFilled = 2;
// KeyDefinition::keyFlags: a dimension of a multi-level aggregation: a delimited text compared by
// a caller's routine is handed to it filled with the records' blank to their longest length, as
// the dimension's hierarchies hand their elements to it.
constexpr uint32_t kKeyAggregationDimension = 4;
// KeyDefinition::keyFlags: a delimited text key of records of two- or four-byte characters whose
// join partner at a fixed place is weighed a byte at a time by the sequence's table it takes or
// names too: weighed so where it lies, filled with the encoding's blank (the key fill byte in
// each byte of a character under another key fill), as the join pairs it (without it such a key
// compares by its bytes, its sequence left out).
constexpr uint32_t kKeyWeighedWide = 8;

struct KeyDefinition {
  void* field;
  void* resolvedField;
  int32_t fieldReferenceKind;  // 2 by name, 1 field pointer given
  TextPosition location;
  int32_t datePart;
  int32_t order;               // 0 not given, 1 ascending, 2 descending
  uint32_t keyFlags;
  KeyDefinition* next;
  // A delimited text key without a length of its own collated by the locale, whose join partner
  // lies at a fixed place of this length: each value compared by its weights filled with the
  // fill byte to it, the bytes beyond it that weigh as the fill byte left out; a text key at a
  // fixed place weighed by a sequence's transform whose join partner is longer: each value
  // weighed filled with blanks to this length (0: compared as it stands).
  int32_t filledLength;
  // A text the task computes without a length, kept whole, weighed by the locale or a sequence's
  // transform, whose join partner lies at a fixed place of this length: each value weighed
  // filled with the key fill byte to it, the bytes beyond it that weigh as the fill byte left out
  // (0: weighed at its own length).
  int32_t keptFilledLength;
  // A text the task computes without a length compared filled (kKeyComparedFilled) in records of
  // two- or four-byte characters: the fill character of filledCharacterWidth bytes its values
  // are filled with, as its join partner's (0: the key fill byte).
  uint8_t filledCharacter[4];
  int32_t filledCharacterWidth;
  // A join side's key over several delimited fields: the separator (spanJoinerLength bytes) its
  // join parts the spans of both sides by, each record's span built so (none: parted as the
  // records hold them).
  const char* spanJoiner;
  int32_t spanJoinerLength;
  // A join key the task computes without a length weighed a byte at a time (kKeyWeighedWide) by
  // its partner's table at a fixed place, which its own text takes none of: that table (256
  // weights of one byte); none for other keys.
  const uint8_t* weighedTable;
  // A join key the task computes without a length in records of two- or four-byte characters or
  // of an EBCDIC code page, weighed by the locale: the form its text is read in as the locale's
  // characters before it is weighed (filled with that encoding's blanks to keptFilledLength), as
  // the join weighs it; none for other keys (weighed as their bytes).
  const WideLocaleForm* localeCharacters;
};

// The processing format a comparison takes an operand in (set 1 when there is one).
struct OperandProcessingFormat {
  uint32_t set;
  uint32_t type;
  uint32_t length;
  uint32_t nullable;
};

// The kinds of a condition node (ConditionNode::nodeKind).
constexpr int32_t kConditionValue = 1;       // a single value, compared with zero
constexpr int32_t kConditionAnd = 2;
constexpr int32_t kConditionOr = 3;
constexpr int32_t kConditionComparison = 4;
constexpr int32_t kConditionNamed = 5;       // a reference to a named condition

// A node of a condition tree.
struct ConditionNode {
  int32_t nodeKind;    // kConditionValue ... kConditionNamed
  int32_t comparator;
  void* left;
  union {
    void* right;
    struct {
      int32_t resolution;  // 2 unresolved
      int32_t negated;
    } reference;
  };
  TextPosition nameLocation;
  ValueSpec* rightValue;
  TextPosition comparisonLocation;
  uintptr_t comparisonWords[4];
  // Filled by the condition check: what the node uses and the processing formats its operands
  // are taken in.
  uint32_t usage;
  OperandProcessingFormat leftFormat;
  OperandProcessingFormat rightFormat;
};

// A constant operand.
struct ConditionOperand {
  int32_t constantKind;  // 1 string ... 7 today's date
  int32_t repeatCount;   // 1 when made
  uintptr_t valueWords[3];
  int32_t clearedWords[2];
  TextPosition location;
  void* valueDescriptor;
  int32_t unresolvedVariable;  // 1: a text still refers to an unresolved environment variable
};

// A named condition of /CONDITION.
struct NamedCondition {
  ConditionNode* condition;
  int32_t checkState;  // 0 not checked, 1 valid, 2 invalid
  int32_t nameLength;
  const char* name;
  TextPosition location;
  NamedCondition* next;
};

// A record selection chained to a target.
struct SelectionItem {
  int32_t action;      // 0 include matching, 1 include all, 2 omit matching
  void* condition;
  int32_t resolution;  // 2 unresolved, 1 resolved or none
  TextPosition location;
  int32_t reformatItemCount;
  void* reformatItems;
  SelectionItem* nextSelection;
};

// A record selection given before any target (or hung on a join side).
struct OutputSelection {
  int32_t action;
  void* condition;
  int32_t resolution;
  TextPosition location;
  void* reformat;
  KeyDefinition* keys;
  TextPosition keysLocation;  // where the group's /KEYS stands
  uintptr_t selectionWords[4];
  OutputSelection* next;
};

// A reformat item that names a layout.
struct ReformatSpec {
  void* layout;
  int32_t reformatKind;  // 1 a layout reference
  void* options;
  void* range;
  int32_t mapping;
};

// One item of a reformat or report layout.
struct LayoutItem {
  int64_t itemNameLength;
  const char* itemName;
  ValueSpec* itemValue;
  uintptr_t itemWords[8];
  LayoutItem* next;
};

// itemWords[7] of an item whose field is written with the indicator byte that precedes it in the
// record (a database target's column that takes NULLs).
constexpr uintptr_t kItemWithNullIndicator = 1;

// One join field of a side, in the order written.
struct JoinField {
  void* field;                   // a NameReference (its qualifier chain) or a FieldDefinition
  int32_t referenceKind;         // 2 a name to resolve, 1 a field written in place
  TextPosition location;
  JoinField* next;
  int32_t resolution;            // 0 not resolved, 1 resolved, 2 failed
  FieldDefinition* resolvedField;
  FieldDefinition* checkedField; // the field the join compares (maybe a converting value field)
  int32_t ordinal;               // 1, 2, ... within the side
};

// A side named after UNPAIRED in /JOIN.
struct UnpairedSide {
  int32_t side;                  // 1 SIDE1 or LEFTSIDE, 2 SIDE2 or RIGHTSIDE
  TextPosition location;
  UnpairedSide* next;
};

// One side of a join.
struct JoinSide {
  JoinField* firstJoinField;
  JoinField* lastJoinField;
  InputList inputs;
  TextPosition location;
  int32_t sorted;
  TextPosition sortedLocation;
  JoinSide* next;
  int32_t sideNumber;
  int32_t keepUnpaired;
  OutputSelection* selections;
  OutputSelection* selectionsTail;
};

// The /JOIN statement's record.
struct JoinSpec {
  TextPosition location;
  int32_t unpaired;              // 1 after UNPAIRED
  TextPosition unpairedLocation;
  int32_t only;                  // 1 after ONLY
  TextPosition onlyLocation;
  UnpairedSide* unpairedSides;
  UnpairedSide* unpairedSidesTail;
};

// A NEWLINE or NEWPAGE of log options, documentation and report lines.
struct LineItem {
  int32_t lineKind;  // 1
  TextPosition lineLocation;
  int32_t lineCount;   // 1 when made
  int32_t lineAction;  // 0; 1 new page, 2 new line, 3 skipped lines of a section break
};
