// Small engine helpers beside the definition records: the task texts of the array sort calls,
// lengths of number texts, the processor topology cache, the terminal errors the display step
// absorbs, the record-number field test and the removal of hidden sources and targets.
#pragma once

#include <cstdint>

struct ErrorFrame;
struct FieldDefinition;
struct LocaleConventions;
struct ProcessorTopology;
struct TaskDefinition;

// The two texts of a key array (a 64-bit count, then one key word per key: bits 0-7 the length,
// bits 12-23 the position minus 1, bit 24 ascending, bits 25-30 the type): "/fields " with
// "f<i> <position> <type word> <length> " per key (i from 0, ", " between keys) and
// "/padkey X\"00\" /keys " with "f<i> " and "descending " for a descending key. Both are
// NUL-terminated blocks of the process heap (not of the invocation's areas) that the caller
// frees with free(). Returns 0, or -1 for a negative count or an exhausted heap (outputs none
// and 0).
int vh_key_array_text(const int64_t* keys, char** fieldText, int32_t* fieldLength,
                      char** keyText, int32_t* keyLength);

// The file part of a source or target statement for a caller's unit (the block of the array sort
// calls: the unit number, "open", then "stlf" and a length, "fixed" and the unit's record length,
// or "variable" and the given length, by the unit's flags), written into out (NUL-terminated).
// Returns its length, or -1 when capacity is too small (out untouched).
int32_t vh_unit_file_text(const void* unit, int64_t recordLength, char* out, int32_t capacity);

// digits + decimals + the decimal separator's length + 1 (the longest text of such a number,
// sign included); 0 when the digits are not known (-1).
int32_t vh_segment_end(int32_t digits, int32_t decimals, const LocaleConventions* conventions);

// The process's processor topology, probed once per process under a mutex, with the probe's
// status (0, -2 no probe process, -3 no shared memory) and system error number.
void vh_processor_topology(ProcessorTopology* topology, int* status, int* errorNumber);

// The process's cores and threads per core (detect_processor_cores), probed once per process like
// the topology: what the engine plans its threads with.
void vh_processor_cores(ProcessorTopology* topology, int* status, int* errorNumber);

// The handler of the error frame the terminal message display pushes: 2 (continue at the frame)
// for the pending terminal errors 381, 382 and 383, 1 (pass on) for every other message.
int vh_terminal_error_filter(ErrorFrame* frame, int* result);

// 1 for the record-number value field (kind 3 whose flag word has bit 0x1), the answer of the
// aliased field for an alias, else 0.
int vh_is_record_number_field(const FieldDefinition* field);

// Before a run: unlinks the sources hidden from the set-source calls (per join side for a join,
// from the side and from the task's list; else from the task's list) and the hidden targets,
// unless every one of them is hidden. A removed source's number becomes -1.
void vh_drop_hidden_entries(TaskDefinition* task);

// The display text of a source or target for a message: the given text and its length when there
// is a text, else the text describe_io_endpoint makes from the endpoint kind (lengthOrKind), the
// following flag and the name (a block of the general area).
void vh_use_or_alloc_buffer(const char* text, int32_t lengthOrKind, int following,
                            const char* name, int32_t nameLength, const char** outText,
                            int32_t* outLength);

// The first word of the invocation's error message channel (its disposition).
int32_t vh_error_channel_word();

// Stores the value as an unsigned 64-bit count in the two words, low word first; answers what the
// conversion answers (42, or its message number for a value that is not a count).
int vh_double_to_count(uint32_t* low, uint32_t* high, double value);

// Runs the invocation's clean-up list 0: closes every file of the open-file registry's list 0,
// each on its own (a failing close is reported and the next follows).
void vh_run_cleanup_list0();

// Frees the engine file record of a plain-file source or target held in *slot and clears the slot
// (nothing for an empty slot). The record's first word is its kind: kind 11 (a file) frees its
// path, then the record it holds (its directory, freed the same way), then its display name;
// another kind (a directory) frees its path. All blocks go back to the general area.
void vh_free_value_list(void** slot);

// A record procedure's state: a cleared block of the general area.
struct RecordProcedureState;
RecordProcedureState* vh_new_record_procedure_state();
