// Record descriptors of task files: one code-base RecordDescriptor per file, made on first use
// from the file's delimiter options and record lengths, a MixedRecordDescriptor for a chain of
// files whose records differ, and the join descriptor of two sides. Every descriptor carries its
// file's source number as a 2-byte constant under a CorvanelSourceNumberId, so that a record's
// origin is asked like any field. The source-number tests of conditions are here too.
//
// Descriptors are registered with the invocation's object collector, which deletes them at
// tear-down; callers never delete them.
#pragma once

#include <cstdint>

#include "engine/fields/DelimiterOptions.h"

class ExtendedSetOfValuesRecordDescriptor;
class MixedRecordDescriptor;
class RecordDescriptor;
class SetOfValuesRecordDescriptor;
class UserRecordDescriptor;
struct InputEntry;
struct TextListNode;

// The record descriptor of the file source at that position in the source list, or null when
// the source needs none. So far every file source answers null: its records are cut by the
// input procedures in its encoding (whole characters of UTF-16 and UTF-32 files) and its record
// lengths are the file definition's, which is all a descriptor would tell the run.
void* vhrecorddescriptorcreator_for_file(InputEntry* entry, int position, int flags);

// What a descriptor is made from: one file of a chain.
struct DescribedFile {
  RecordDescriptor* descriptor;           // null until made
  int32_t optionsState;                   // 0 not given, 1 given, 2 not applicable
  ChainDelimiterOptions options;
  const TextListNode* enclosing;          // opening text, closing secondText (or the opening)
  int32_t maximumLength;
  int32_t minimumLength;
  DescribedFile* next;
};

// A file's maximum and minimum record lengths. Other than plain files: the definition's size and
// minimum. Plain files: the file's record length and the definition's minimum; formats 1, 7 and
// 15 take the maximum for both; format 8 the definition's size (when given) and the file's
// minimum when the definition gives none; formats 9 and 11 the file's length less 4.
void vhrecorddescriptorcreator_record_lengths(int32_t plainFile, int32_t recordFormat,
                                              int32_t fileLength, int32_t fileMinimum,
                                              int32_t definitionSize,
                                              int32_t definitionMinimum, int32_t* maximum,
                                              int32_t* minimum);

// Gives the descriptor the scanner of the options (state 1: a separator or blank-separated
// scanner in the options' encoding, else the default scanner) and the enclosing pairs.
void vhrecorddescriptorcreator_set_scanner(UserRecordDescriptor* user, int32_t optionsState,
                                           const ChainDelimiterOptions* options,
                                           const TextListNode* enclosing);

// A new user descriptor (registered): with delimiter options in effect (state 1) a separator or
// blank-separated scanner in the options' encoding, else the default scanner; the enclosing pairs;
// the source number (idNumber's constant); the lengths.
RecordDescriptor* vhrecorddescriptorcreator_new_user(int32_t sourceNumber, int32_t idNumber,
                                                     int32_t optionsState,
                                                     const ChainDelimiterOptions* options,
                                                     const TextListNode* enclosing,
                                                     int32_t maximumLength,
                                                     int32_t minimumLength);

// The file's descriptor: made on first use; one the file has already gets the source number
// again (added once).
RecordDescriptor* vhrecorddescriptorcreator_for_file(DescribedFile* file, int32_t sourceNumber,
                                                     int32_t idNumber);

// Whether all files of a chain can share one descriptor: none has one yet, the lengths are equal
// and the delimiter settings are alike; never with oneKindPerFile. A chain of one file asked with
// oneKindPerFile is an internal error.
bool vhrecorddescriptorcreator_files_alike(const DescribedFile* chain, bool oneKindPerFile);

// The descriptor of one source of the task (its own delimiters and enclosing pairs, its record
// lengths, the source number under CorvanelSourceNumberId(idNumber)): made on first use and kept
// with the source, so that every field bound to the source is added to the same descriptor.
RecordDescriptor* vhrecorddescriptorcreator_for_source(InputEntry* entry, int32_t sourceNumber,
                                                       int32_t idNumber);

// One descriptor for a chain: a single file's (first source number), the first file's of alike
// files (source number 0), else a MixedRecordDescriptor with the files' descriptors as record
// types, numbered first, first + 1, ...
RecordDescriptor* vhrecorddescriptorcreator_for_chain(DescribedFile* chain, int32_t firstSource,
                                                      int32_t idNumber, bool oneKindPerFile);

// The join descriptor of two sides (registered), with a CorvanelUserRecordId as record value id.
RecordDescriptor* vhrecorddescriptorcreator_for_join(RecordDescriptor* left,
                                                     RecordDescriptor* right, bool fixedSides);

// The mixed interface of a descriptor, or null for another kind (and for null).
MixedRecordDescriptor* vhrecorddescriptorcreator_as_mixed(RecordDescriptor* descriptor);
// A mixed descriptor as a RecordDescriptor; null stays null.
RecordDescriptor* vhrecorddescriptorcreator_mixed_to_base(MixedRecordDescriptor* descriptor);
// A set-of-values or extended set-of-values descriptor as a RecordDescriptor; null stays null.
RecordDescriptor* vhrecorddescriptorcreator_derived_to_base(SetOfValuesRecordDescriptor* descriptor);
// The set-of-values (or extended) interface of a descriptor, or null for another kind.
SetOfValuesRecordDescriptor* vhrecorddescriptorcreator_as_set_of_values(
    RecordDescriptor* descriptor);
ExtendedSetOfValuesRecordDescriptor* vhrecorddescriptorcreator_as_extended_set_of_values(
    RecordDescriptor* descriptor);

// Adds the source-number constant: 2 bytes, the low-order bytes of the number in machine order,
// a fixed unsigned integer, under CorvanelSourceNumberId(idNumber). A descriptor that has the
// constant already keeps the one it has (adding again would put a second equal id before a
// lookup that finds only the first).
void recorddescriptor_add_source_number(RecordDescriptor* descriptor, int32_t sourceNumber,
                                        int32_t idNumber);

// Source-number tests: the 2 bytes of a source number read as an unsigned 16-bit number within
// {low, high}. A length other than 2 and a zero flag are internal errors.
struct SourceNumberRange {
  uint16_t low;
  uint16_t high;
};
bool vhsourcenumber_in_range(const unsigned char* value, int32_t length,
                             const SourceNumberRange* range, int32_t flag);
// The null-tolerant form: an empty value is in range exactly when the flag is 0; otherwise with
// the flag set the range test, else false.
bool vhsourcenumber_in_range_or_missing(const unsigned char* value, int32_t length,
                                        const SourceNumberRange* range, int32_t flag);

// Makes node the test of the source number the sort keeps with each record: with operator 9
// (EQ, contains) it holds for a record whose source number lies in the range, with 10 (NE) for
// any other record. Another operator is an internal error.
struct ComparisonNode;
struct ConditionEvalNode;
void vhsourcenumber_condition_for_record(ComparisonNode* node, SourceNumberRange range,
                                         uint32_t op);

// The test of the source number a record descriptor gives the records it reads (its constant
// under CorvanelSourceNumberId(idNumber), read through a code-base value record): a comparison
// leaf that holds with operator 9 for a record whose number lies in the range (a record without
// the value is in no range), with 10 for any other. A descriptor without the constant and
// another operator are internal errors.
ConditionEvalNode* vhsourcenumber_condition_for_descriptor(SourceNumberRange range, uint32_t op,
                                                           RecordDescriptor* descriptor,
                                                           int32_t idNumber);
// The same for a descriptor whose records carry several source numbers (a joined record: one
// per side, ids count down to 1): the tests of every id joined by OR under operator 9 (the
// record comes from a source of the range on some side), by AND under 10.
ConditionEvalNode* vhsourcenumber_condition_for_sources(SourceNumberRange range, uint32_t op,
                                                        RecordDescriptor* descriptor,
                                                        int32_t count);
// The test of a source number the record holds itself: a 2-byte unsigned integer at the 1-based
// position.
ConditionEvalNode* vhsourcenumber_condition_for_field(int32_t position, SourceNumberRange range,
                                                      uint32_t op);

// The invocation's map of the files layouts export their descriptions to (made on first use,
// owned by the definition collector), and its destruction through that collector; the next
// request makes a new one.
class FileNameToFileAttributeMap;
FileNameToFileAttributeMap* filenametofileattributemap_get();
void filenametofileattributemap_drop();
