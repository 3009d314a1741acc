// Derived (dynamic) layouts and reformats: the parse records of /DYNAMICLAYOUT (its organisation,
// list cells, base and value items, modifications and the DynamicLayoutDefinition record), the
// binding of a reformat item to the derived layout it names, and the copies that turn an
// enclosed field value into its plain text.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/DefinitionRecords.h"

struct NameReference;
struct ReformatSpec;
struct TaskDefinition;
struct ValueSpec;

// The organisation phrase: 1 POSITIONAL, 2 DELIMITED, 3 XML, with its options.
struct LayoutOrganisation {
  int32_t organisationKind;
  int32_t words[2];
  void* options;
};

// Options of the organisations.
struct DelimitedLayoutOptions {
  int32_t exported;
  int32_t compressed;
};
struct PositionalLayoutOptions {
  int32_t exported;
  struct LayoutListCell* fixedFormats;  // ring of PositionPart values, by its last cell
};
struct XmlLayoutOptions {
  int32_t schemaKind;  // 0 none, 1 DTD, 2 XML Schema
  int32_t compressed;
};

// A cell of the rings the definition grammar keeps, addressed by the last cell.
struct LayoutListCell {
  void* value;
  LayoutListCell* next;
  int32_t words[2];
};

// A base-layout item (BASELAYOUT) or a value item (VALUE) of a derived layout.
struct BaseLayoutEntry {
  ValueSpec* itemName;     // the field (a reference with its side and location)
  int32_t sideKind;        // 0 none, 1 side 1, 2 side 2
  void* side;
  int32_t createComposite; // base items: 1 with CREATECOMPOSITE
  int32_t nullOption;      // value items: 0, 1, 2, 8 or 16
  CountedText alias;
  BaseLayoutEntry* next;
};

// A modification of a base layout: 0 DELETE, 1 REPLACEWITH, 2 INCLUDEAFTER, 3 INCLUDEBEFORE,
// 4 MOVEAFTER, 5 MOVEBEFORE.
struct LayoutModification {
  int32_t kind;
  NameReference* field;    // the field named (none for inserts)
  NameReference* anchor;   // inserts and moves
  ValueSpec* newField;     // replace and inserts
  CountedText alias;
  int32_t nullOption;
  LayoutModification* next;
};

// The specification of /DYNAMICLAYOUT, kept on the task's derivedLayouts list.
struct DynamicLayoutDefinition {
  CountedText name;
  LayoutOrganisation* format;      // none when not written
  int32_t sourceKind;              // 0 base layouts, 1 values
  BaseLayoutEntry* items;
  LayoutModification* modifications;
  int32_t retainComposite;
  int32_t preserveNullInformation;
  int32_t noFieldEncodings;
  DynamicLayoutDefinition* next;
};

// The enclosure of a delimited value, kept by the field-value extraction for an enclosed value.
struct EnclosureDescriptor {
  const unsigned char* enclosingBytes;
  int32_t valueStart;       // offset of the opening enclosing character in the record
  int32_t valueEnd;         // offset after the closing character
  int32_t enclosingLength;  // bytes of the enclosing character
  int32_t doubledCount;     // enclosing characters doubled inside the value
};

// Only kinds 1, 2 and 3 are accepted; another is an internal error of DerivedLayoutHelper.
LayoutOrganisation* vh_new_layout_organisation(int32_t kind, void* options);
LayoutListCell* vh_new_layout_list_cell();
BaseLayoutEntry* vh_new_derived_layout_item();

// Binds a reformat item naming a derived layout to an instance of it. One definition of that
// name (ASCII letters in either case): a DynamicLayout of it for the target (target, an
// OutputEntry), built (the caller tests whether it is valid); none: message 2344; several:
// message 475; both at severity 32 and the result null. An item bound already is an internal
// error.
void* vh_bind_derived_layout(TaskDefinition* task, void* context, int32_t flag, void* range,
                             ReformatSpec* item, void* target);

// 1 when some target of the task writes address output (ADDROUT), else 0 (also for no task).
int vh_any_address_output(const TaskDefinition* task);

// The invocation's Unicode utility object, and its conversion settings (null: the defaults).
void* vh_get_icu_utility();
void* vh_get_conversion_settings();

// The plain value of an enclosed field: doubled enclosing characters undoubled. A value without
// doubles is returned in place; otherwise *outBuffer (of *inOutSize bytes, from the general area)
// is reused when large enough, else replaced by one of the plain size.
void vh_copy_occurrences(const EnclosureDescriptor* descriptor, const unsigned char* record,
                         int32_t recordLength, unsigned char** outBuffer, int32_t* inOutSize,
                         const unsigned char** outValue, int32_t* outLength);
void vh_copy_enclosed_multibyte(const EnclosureDescriptor* descriptor,
                                const unsigned char* record, unsigned char** outBuffer,
                                int32_t* inOutSize, const unsigned char** outValue,
                                int32_t* outLength);
// A one-byte enclosing character, with a window of the plain value from `start` (0-based) to
// `end` (inclusive; -1 the end), each optionally counted after the value's opening blanks and
// tabs.
void vh_copy_enclosed_substring(const EnclosureDescriptor* descriptor, int32_t start,
                                int32_t skipBlanksAtStart, int32_t end, int32_t skipBlanksAtEnd,
                                const unsigned char* record, unsigned char** outBuffer,
                                int32_t* inOutSize, const unsigned char** outValue,
                                int32_t* outLength);
