// Output entries and their targets: the target specification of an entry of target kind 2, its
// file part (an output file) or buffer part (a buffer, writer or database target supplied by the
// calling program), and the completion checks every output passes before a run: record format,
// alignment and record-descriptor-word defaults, separators, remote-target limits, partitioning
// rules and conflicts between an output and the task's inputs.
//
// Check failures are numbered messages of severity 32 (the task is marked invalid and the checks
// go on), warnings severity 2; null entries and impossible states are internal errors.
#pragma once

#include <cstdint>
#include <string>

struct OutputEntry;
struct TaskDefinition;
struct TargetSpecification;
struct TargetFilePart;
struct TargetBufferPart;

// Entry parts: a fresh target specification (record format 6), with a file part (organisation 3,
// disposition 0, sizes -1, partition state 2, encoding 9) or a buffer part (nothing supplied).
void vhods_init(OutputEntry* entry, TargetSpecification* specification);
void vhopf_init(OutputEntry* entry, TargetSpecification* specification, TargetFilePart* file);
void vhobf_init(OutputEntry* entry, TargetSpecification* specification, TargetBufferPart* buffer);
// Copies the template's common part, specification and file part; the open file is not copied.
void vhods_copy(OutputEntry* entry, const OutputEntry* model);
void vhopf_copy(OutputEntry* entry, const OutputEntry* model);
// Clears the entry's list heads; vhopf_reset also forgets the open file and the settled partition
// names and returns the file part.
void vhods_reset(OutputEntry* entry);
TargetFilePart* vhopf_reset(OutputEntry* entry);

// Accessors; a null entry is an internal error.
TargetSpecification* vhods_get_target(OutputEntry* entry);
uint32_t vhods_record_format(OutputEntry* entry);
// The record format a target takes when none was given: stream for a report, fixed for address
// output, else the first source's format (fixed when it has none).
uint32_t vhods_default_record_format(const OutputEntry* entry, const TaskDefinition* task);
TargetFilePart* vhopf_get_file(OutputEntry* entry);
TargetBufferPart* vhobf_get_target(OutputEntry* entry);

// The name of a file target in messages: its name, "Following Task (name)", "previous task",
// "following task" or "file descriptor N".
std::string vhopf_display_name(const TargetFilePart* file);

// Splits a partitioned target's name: the stem ends before the last "." after the last "/";
// the extension is the rest, dot included (empty when there is none).
void vhopf_partition_names(const char* name, int32_t length, int32_t* stemLength,
                           int32_t* extensionLength);

// Completion of a kind-2 target's record format, alignment and record-descriptor-word size.
void vhods_check(OutputEntry* entry, TaskDefinition* task);
// Completion of a buffer target: 2271 when nothing was supplied.
void vhobf_check(OutputEntry* entry, TaskDefinition* task, int32_t number);
// Completion of a file target in the order of its checks; ends by opening the file (vhopf_open)
// (or its partitions, vhopf_open_partitions) when no check stopped it. Answers 1 when the target
// was opened.
int vhopf_check(OutputEntry* entry, TaskDefinition* task);
// The separator check of every output: addrout and report conflicts.
void vhods_check_separator(OutputEntry* entry, TaskDefinition* task);

// The checks of a partitioned file target's scheme against its task (task type 1 sort, 2 merge;
// summarized, input-reformat and group-key flags): a field-based scheme only for unsummarized
// sorts and merges, a random scheme needs a restriction, a condition-based one no restriction of
// the partitions.
void vhopf_check_scheme(OutputEntry* entry, int32_t taskType, int32_t summarized,
                        int32_t inputReformat, int32_t groupKeys);

// Merge, copy and join tasks: an output that is also one of the task's inputs (301, the same
// file; 418, the same caller buffer).
void vhoutput_conflicts(OutputEntry* entry, TaskDefinition* task);
