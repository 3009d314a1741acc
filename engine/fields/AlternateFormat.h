// Alternate processing formats: the data type a value field's numbers are processed in when they
// meet other values (floating point, type 11 of 8 bytes, or edited numeric, type 16 as text). The
// common format of two operands, the settling of a format against an operand, the decimal places
// a floating-point number shows as text, and the blank and tab of an encoding.
#pragma once

#include <cstdint>

constexpr int32_t kAlternateFloat = 11;
constexpr int32_t kAlternateEdited = 16;

// The alternate-format part of an operand's description, beside what settling reads of it.
struct AlternateDescription {
  int32_t present;          // 1: the operand has an alternate format
  int32_t type;             // 11 or 16
  int32_t length;
  // The operand itself, for settling: its type class bits (8 floating point, 512 scientific
  // notation), whether it has a length, and the decimal digits its values need.
  int32_t classBits;
  int32_t hasLength;
  int32_t digits;
};

// The common format of two operands that both have one: equal types keep type and length (their
// lengths must agree); different types give 16 with length 0 (one must be 16).
void alternateformat_common(int32_t firstType, int32_t firstLength, int32_t secondType,
                            int32_t secondLength, int32_t* type, int32_t* length);

// Settles a format against one operand: 11 or 12 becomes 11/8, which stays for a floating-point
// or scientific operand, and for an operand with a length whose values need at most 15 digits;
// else 16/0. 16 stays. Other types are an internal error.
void alternateformat_settle(int32_t* type, int32_t* length, const AlternateDescription* operand);

// The alternate-format part of a combination of two operands (see the Part's four cases).
void alternateformat_combine(int32_t noDefault, const AlternateDescription* first,
                             const AlternateDescription* second, AlternateDescription* result);

struct FieldDefinition;
struct FieldResolutionContext;
struct ValueSpec;

// Replaces a value field that has an alternate format by a copy made in the current task: a value
// field over the field, with its own copy of the name and marked as such. A field without one
// stays; a field with one that is no value field is an internal error.
void alternateformat_substitute_field(FieldDefinition** field);
// The same for a value that refers to a field: the value becomes a reference to the copy. Any
// other kind of value is an internal error.
void alternateformat_substitute_operand(ValueSpec** value);
// Resolves the field, substitutes it, and resolves the copy, whose reference then names the field
// it was made from by definition (kind 2). With *resolved already 1 the field must be a marked
// copy and nothing is done; after a substitution *resolved is 1.
void alternateformat_substitute_reference(FieldDefinition** field, int32_t* resolved,
                                          FieldResolutionContext* context);
// Replaces a held value field whose alternate format is of the floating-point class by a value
// field of edited numeric (type 16, length 0) over it. A present format of another class must be
// edited numeric.
void alternateformat_take_field(FieldDefinition** field);

// The format of edited numerics: type 16, no format, its maximum length, scale 0.
void alternateformat_edited_format(int32_t present, int32_t* type, void** format,
                                   int32_t* length, int32_t* scale);

// The decimal places a floating-point number shows (places -1 or above 15: chosen from the value)
// and the power of ten below which the value becomes 0 (returned). The value is made 0 when it
// lies below that power. A value below 1 takes 15 - floor(e * 301 / 1000) places, e its base-2
// exponent, rounded towards minus infinity also when e is negative.
double alternateformat_decimal_places(int32_t* places, double* value);

// Blank and tab in an encoding: ASCII copied (2 bytes, 1 per character), any other encoding
// converted (bytes per character: half the converted length). out holds at least 8 bytes.
void whitespace_in_encoding(int32_t encoding, uint8_t* out, int32_t* count,
                            int32_t* bytesPerCharacter);
// Blank and tab of an encoding as two separate characters (each at least 4 bytes of room).
void whitespace_split(int32_t encoding, uint8_t* blank, uint8_t* tab,
                      int32_t* bytesPerCharacter);

// A copy of bytes from the general area, and its release.
uint8_t* bytes_copy(int32_t length, const uint8_t* bytes);
void bytes_free(uint8_t** bytes);
