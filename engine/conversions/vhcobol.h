// The COBOL rules of the copybook reader: accepted usages per dialect and the engine data type
// and length they give, bytes of binary items by digits, item alignment, the embedded-sign
// type of signed display items, and the native-byte-order attribute of binary items.
#pragma once

#include <cstdint>

// The reader's settings: a first word that must be 0, the dialect 0-3, and a flags word whose
// bit 0 is the dialect option.
struct CopybookSettings {
  int32_t reserved;
  int32_t dialect;
  int32_t flags;
};

// Answers of vhcusage.
constexpr int kUsageRejected = 0;
constexpr int kUsageNotSupported = 1;
constexpr int kUsageAccepted = 2;

// Looks up the usage in the dialect's row (see vhcobol.cpp); for an accepted usage writes back the
// usage code and sets the data type (12: the picture decides), attribute, length and picture rule
// (0 either, 1 required, 2 none allowed); type 10 of length 8 becomes 11. Otherwise type 12 and the
// rest cleared. A code missing from the row is internal error "VHCUSAGE" 1.
int vhcusage(const CopybookSettings* settings, int32_t* usage, int32_t digits, int32_t category,
             int32_t* dataType, void** attribute, int32_t* length, int32_t* pictureRule);

// Bytes of a binary item of digits 0-18: standard (0, 2, 4, 8) for dialects 0 and 2 and dialect 1
// with its option; the minimal signed or unsigned table otherwise. *dataType 9 when unsigned,
// else 8. More digits: type 12 and internal error "VHCDLBCB" 1.
int32_t vhcdlbcb(const CopybookSettings* settings, int32_t digits, int unsignedFlag,
                 int32_t* dataType);
// Lengths of the two usages with length routines, by picture category (0 signed numeric, 1
// unsigned numeric, 2 other, 3 none).
int32_t vhcdlmf5(const CopybookSettings* settings, int32_t digits, int32_t category,
                 int32_t* dataType);
int32_t vhcdlmfx(const CopybookSettings* settings, int32_t digits, int32_t category,
                 int32_t* dataType);
// The boundary an item of the usage starts on.
int32_t vhdcalgn(const CopybookSettings* settings, int32_t usage, int32_t digits, int32_t category);
// The data type of a signed display item by its sign choice (12 default, 5 trailing, 3 leading).
int32_t vhdopdec(const CopybookSettings* settings, int32_t signChoice);
// The native-binary attribute of a usage, or none (by dialect family).
void* vhdfbimf(int32_t usage);
void* vhdfbimf_dialect2(int32_t usage);
// A native-binary attribute on a little-endian host (first word 1), else none.
void* vh_binary_attributes();

struct ConditionNode;
struct FieldDefinition;

// One elementary item of the copybook reader.
struct CopybookEntry {
  const char* name;
  int32_t nameLength;
  int32_t usage;          // the reader's usage code
  int32_t pictureKind;    // 2: a numeric picture
  int32_t pictureLength;
  int32_t dataType;       // 12 when made: the picture decides
  int32_t typeWord;       // 8 when made
  int32_t length;
  int32_t digits;
};

// A node of the reader's lists: kind 4 a link (two links), kind 5 a value (three links).
struct CopybookNode {
  int32_t kind;
  void* links[3];
};

// In dialect 1, an item of usage 11 or 12 whose numeric picture is longer than 8 gets message
// 462 (severity 2) and a picture length of 8.
void vh_cobol_check_picture_length(const CopybookSettings* settings, CopybookEntry* item);

// Binds a level-88 condition to its field: every comparison of the tree takes the field as its
// left operand.
void vhinsop(FieldDefinition* field, ConditionNode* condition);

// New reader records from the permanent area.
void vh_new_copybook_entry(CopybookEntry** out);
void vh_new_copybook_link(CopybookNode** out);
void vh_new_copybook_value(CopybookNode** out);
