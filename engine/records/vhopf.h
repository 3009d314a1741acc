// File targets of outputs: the file part of an output entry (an output file), its completion
// checks before a run (organisation, remote limits, header records, byte-order marks,
// partitioning) and the opening of its file with its disposition (new, replace, append).
//
// Check failures are numbered messages of severity 32; null entries are internal errors.
#pragma once

#include <cstdint>
#include <string>

struct OutputEntry;
struct TaskDefinition;
struct TargetSpecification;
struct TargetFilePart;

// A fresh target specification with a file part (organisation 3, disposition 0, sizes -1,
// partition state 2, encoding 9).
void vhopf_init(OutputEntry* entry, TargetSpecification* specification, TargetFilePart* file);
// Copies the template's common part, specification and file part; the open file is not copied.
void vhopf_copy(OutputEntry* entry, const OutputEntry* model);
// Clears the entry's list heads, forgets the open file and the settled partition names; returns
// the file part.
TargetFilePart* vhopf_reset(OutputEntry* entry);
// The file part when the entry is a file target, else null; a null entry is an internal error.
TargetFilePart* vhopf_get_file(OutputEntry* entry);

// The name of a file target in messages: its name, "Following Task (name)", "previous task",
// "following task" or "file descriptor N".
std::string vhopf_display_name(const TargetFilePart* file);

// Splits a partitioned target's name: the stem ends before the last "." after the last "/";
// the extension is the rest, dot included (empty when there is none).
void vhopf_partition_names(const char* name, int32_t length, int32_t* stemLength,
                           int32_t* extensionLength);

// Completion of a file target in the order of its checks; ends by opening the file (vhopf_open)
// (or its partitions, vhopf_open_partitions) when no check stopped it. Answers 1 when the target
// was opened.
int vhopf_check(OutputEntry* entry, TaskDefinition* task);
// The checks of a partitioned file target's scheme against its task (task type 1 sort, 2 merge;
// summarized, input-reformat and group-key flags): a field-based scheme only for unsummarized
// sorts and merges, a random scheme needs a restriction, a condition-based one no restriction of
// the partitions.
// The partition scheme a target names (the last /PARTITION of that name, names compared in any
// case), resolved once and kept; none when the target names none or the name is unknown.
struct PartitionScheme;
PartitionScheme* vhopf_scheme(TargetFilePart* file, const TaskDefinition* task);
// Answers the number of faults reported.
int vhopf_check_scheme(OutputEntry* entry, int32_t taskType, int32_t summarized,
                       int32_t inputReformat, int32_t groupKeys);
// The checks of a partitioned file target when the run opens its targets: a name to make the
// partition files' names from (its stem and extension are kept), an organisation partitions
// can have, and its scheme against the task (vhopf_check_scheme). Opens nothing: the target's
// output partitioner makes its partition files as the run writes. Answers 1 when no check failed.
int vhopf_check_partitioned(OutputEntry* entry, TaskDefinition* task);

// Opens one file target: completes its file definition, checks access (342), refuses an existing
// file that must not exist (130), and settles replacing (append mode 0) or appending (2). Answers
// 1 when the target was opened; check failures are messages of severity 32. A target that names
// a partition scheme is only checked (vhopf_check_partitioned).
int vhopf_open(OutputEntry* entry, TaskDefinition* task);

// Opens a partitioned file target: one file entry per partition name of its scheme (copied from
// the target, opened by vhopf_open and chained to it in order), the target itself then standing
// for the first partition. A scheme whose partitions are made while writing is checked only
// (vhopf_open); a target without a scheme is opened by vhopf_open. Answers 1 when every
// partition was opened.
int vhopf_open_partitions(OutputEntry* entry, TaskDefinition* task);
