// More value, text and descriptor services of the data conversions: numbers read from texts,
// numeric value nodes for caller-supplied values, the invocation's alternate-zoned settings,
// literal specifications, file specifications of grid entries, open counters and the release of
// a distribution sort's tables.
#pragma once

#include <cstdint>

struct DistributionSortState;
struct EngineList;
struct ValueSpec;

// Reads a double with the C library (errno cleared first); *error is 1 when the text was not
// consumed whole or the value is out of range, else 0.
double vh_text_to_double(const char* text, int32_t length, int32_t* error);

// Makes the operand a numeric value: an integer constant of the magnitude, under a negation
// when negative (-2147483648, whose magnitude is no 32-bit integer, takes the double form);
// vhmodvnl_double keeps the magnitude as an exact double constant. vhmodvnl takes the integer form for integral values within the
// 32-bit range and the double form otherwise.
void vhmodvnl_int(ValueSpec* operand, int32_t value);
void vhmodvnl_double(ValueSpec* operand, double value);
void vhmodvnl(ValueSpec* operand, double value);

// The invocation's alternate-zoned settings; none while the mode is off.
void* vh_get_alt_zoned_settings();
void vh_set_alt_zoned_settings(void* settings);
// Whether the invocation runs in alternate-zoned mode: it has alternate-zoned settings.
bool vh_alt_zoned_mode();

// A value specification of a literal: kind 5 holds a copy of the bytes (permanent area).
struct LiteralSpec {
  int32_t kind;
  const char* bytes;
  int32_t length;
};
void vh_make_literal_spec(int32_t kind, int32_t length, const char* bytes, LiteralSpec* spec);
// A record separator that defaults to a new line: a kind-5 literal of the single byte 0x0A.
void vh_make_newline_separator(LiteralSpec* spec);

// A new empty engine list for the invocation.
EngineList* vh_new_invocation_list();

// File specifications of grid entries: a name part or none, and a chain of text pairs.
struct FileSpecName {
  int32_t kind;
  const char* bytes;
  int32_t length;
  int32_t attribute;
};
struct FileSpecPair {
  const char* first;
  const char* second;
  int32_t length;       // of each text
  int32_t attribute;
  FileSpecPair* next;
};
struct FileSpec {
  FileSpecName* name;
  FileSpecPair* pairs;
};
// 1 when both have no name part or equal ones, and equal chains pair by pair; else 0.
int vh_file_spec_equal(const FileSpec* a, const FileSpec* b);
// A deep copy into *to (permanent area).
void vh_file_spec_copy(const FileSpec* from, FileSpec* to);

struct RecLevelProcInfo;
// Whether an input's unfinished last record is worth a message: 0 when its format holds a
// record-limit entry with a negative position, else 1. The fixed, stream and variable formats
// hold no such entry. Another organisation is internal error "VHMORSL" 1.
int vhmorsl(const RecLevelProcInfo* procedure);

// Lowers an owner's open counter by the amount; a missing or zero counter is internal error
// "VHDELLOD" 1.
void vhdellod(int32_t* openCounter, int32_t amount);

// Frees the three tables of the slot's distribution sort state (the invocation's when slot is
// null) and clears the slot.
void vh_dsort_state_free(DistributionSortState** slot);
