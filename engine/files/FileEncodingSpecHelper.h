// File encodings and byte-order marks: every file source and target gets one settled character
// encoding before the run, from the task, from a byte-order mark found at the start of a source,
// or the default; the sources must agree; a target asked to carry a byte-order mark gets the
// bytes of its encoding's mark.
#pragma once

#include <cstdint>

struct CountedText;
struct TargetFilePart;
struct InputEntry;
struct OutputEntry;
struct TaskDefinition;
struct TextListNode;

// A target's encoding code besides the encoding ids: take the source's encoding, or the default.
constexpr int32_t kTargetEncodingFromSource = 1000;
constexpr int32_t kTargetEncodingDefault = 1001;

// The encoding a byte-order mark at the start of n bytes gives; 9 when there is none.
int vhfileencodingspec_detect_bom(const unsigned char* bytes, int n);
// The byte-order mark of an encoding (none for ids without a fixed byte order).
const unsigned char* vhfileencodingspec_bom_bytes(int encoding);
int vhfileencodingspec_bom_length(int encoding);
// 1 when data in encoding a may be read as encoding b.
int vhfileencodingspec_are_compatible(int a, int b);
// "UTF-16" and "UTF-32" against another encoding: little-endian only when the other is; any
// other encoding is returned unchanged.
int vhfileencodingspec_settle_byte_order(int encoding, int other);

// Settles the encoding of one source (reading its first bytes when it asks for a byte-order
// mark); reports through numbered messages.
void vhfileencoding_resolve_input(InputEntry* entry, int metadataOnly);
// Checks that the settled encodings of the task's file sources agree.
void vhfileencodingspec_check_sources(TaskDefinition* task);
// Settles the encoding of one target and the byte-order mark it is written with.
void vhfileencoding_resolve_output(TaskDefinition* task, OutputEntry* entry);

// Checks the sources' agreement (unless the run already holds an error) and makes the record
// descriptor of every file source in a Unicode encoding.
void vhfileencodingspec_complete_sources(TaskDefinition* task);

// The encoding of the chain of sources from first to last: the first non-XML file or caller
// record source decides; with none, or when it has none, "ASCII" and not specified. The
// deciding source's name goes to *name when name is given.
void vhfileencodingspec_get_chain_encoding(const InputEntry* first, const InputEntry* last,
                                           int* encoding, int* specified, CountedText* name);

// The source encoding of a task read only for its layouts, without running it: byte-order marks
// that must decide are looked for. When one cannot be found, a task whose sources may not be
// read gives "ASCII", not specified, and message 2822; otherwise an unknown encoding is "UTF-8".
void vhfileencodingspec_linked_task_encoding(TaskDefinition* task, int sourcesReadable,
                                             int* encoding, int* specified, CountedText* name);

// Converts length bytes from one encoding into another, into a new block of the general area;
// *converted receives the new length. Equal encodings copy. Answers null, with *converted -1,
// when the bytes are not valid in the source encoding or cannot be written in the target one.
unsigned char* vhfileencodingspec_convert(const unsigned char* bytes, int length, int from, int to,
                                          int* converted);

// Character pairs (opening and closing enclosing characters) put into an encoding. Form 0: one
// byte each, as a presence table and the closing byte of each opening byte; form 1: a list of
// converted byte strings of width bytes per code unit.
struct EncodedCharacterPair {
  unsigned char* opening;
  int32_t openingLength;
  unsigned char* closing;
  int32_t closingLength;
  EncodedCharacterPair* next;
};
struct EncodedCharacterPairs {
  int32_t form;  // 0 table, 1 list
  int32_t width;
  unsigned char present[256];
  unsigned char closingOf[256];
  EncodedCharacterPair* list;
};
// The pairs of the list (given in "ASCII"; a pair without a second text closes with its first)
// in the encoding; the table form when every character gives one byte.
EncodedCharacterPairs* vhfileencodingspec_encode_character_pairs(const TextListNode* pairs,
                                                                 int encoding);
// 1 when form, width and table or list are the same.
int vhfileencodingspec_character_pairs_equal(const EncodedCharacterPairs* a,
                                             const EncodedCharacterPairs* b);

// A target file made from another one (a partition) is written with the other's byte-order mark.
void vhfileencodingspec_copy_bom(TargetFilePart* to, const TargetFilePart* from);
// Drops a leading UTF-8 byte-order mark from a text longer than 2 bytes.
void vhfileencodingspec_drop_utf8_bom(const unsigned char** text, int* length);
// The bytes a source skips at its start: the byte-order mark found with the byte-order-mark
// option, or the mark of its own encoding that a stream file starts with.
int vhfileencodingspec_source_bom_skip(const InputEntry* entry);

struct FieldDefinition;
// Attribute flags of the input-field encoding check: the field's bytes may hold enclosing
// characters of the file's encoding, and a value spanning several fields is converted field by
// field.
constexpr int32_t kInputFieldEnclosed = 1;
constexpr int32_t kInputFieldPerElement = 2;
// The input-field encoding check: a character value of the sources, whose bytes are in the
// file's encoding, used where they are wanted in the processing encoding. When the two differ,
// answers a new value field whose value is the field converted by an encode-enclosed node, and
// sets *dataChanged; otherwise answers null and clears it.
FieldDefinition* vhfileencodingspec_check_input_field(FieldDefinition* field,
                                                      int32_t attributeFlags,
                                                      int32_t fileEncoding,
                                                      int32_t processingEncoding,
                                                      int32_t* dataChanged);

// Gives a layout field (a positional or delimited one) the encoding: its encoding id, and for
// character data the descriptor of that encoding (none for "ASCII" and the default). Any other
// field, or data of a type that is not character, is an internal error.
void vhfileencodingspec_apply_field_encoding(FieldDefinition* field, int32_t encoding);

// The encoding of the task's file sources given to a character field of their records: a field
// that names no encoding of its own takes it, and one that names another takes it too when the
// task gave the sources' encoding (warning 2714, once per field). Fields of other types, and
// tasks whose sources have no settled encoding, are left as they are.
void vhfileencodingspec_override_field_encoding(FieldDefinition* field, TaskDefinition* task);
