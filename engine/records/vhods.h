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

#include "engine/records/vhobf.h"
#include "engine/records/vhopf.h"

struct FileDefinition;
struct InputEntry;
struct OutputEntry;
struct TaskDefinition;
struct TargetSpecification;
struct TargetFilePart;
struct TargetBufferPart;

// Entry parts: a fresh target specification (record format 6); the file and buffer parts are
// vhopf's and vhobf's.
void vhods_init(OutputEntry* entry, TargetSpecification* specification);
// Copies the template's common part and specification (a new separator and terminator).
void vhods_copy(OutputEntry* entry, const OutputEntry* model);
// Clears the entry's list heads.
void vhods_reset(OutputEntry* entry);

// Accessors; a null entry is an internal error.
TargetSpecification* vhods_get_target(OutputEntry* entry);
uint32_t vhods_record_format(OutputEntry* entry);
// The record format a target takes when none was given: stream for a report, fixed for address
// output, else the first source's format (fixed when it has none).
uint32_t vhods_default_record_format(const OutputEntry* entry, const TaskDefinition* task);

// Completion of a kind-2 target's record format, alignment and record-descriptor-word size.
void vhods_check(OutputEntry* entry, TaskDefinition* task);
// The separator check of every output: addrout and report conflicts.
void vhods_check_separator(OutputEntry* entry, TaskDefinition* task);

// Merge, copy and join tasks: an output that is also one of the task's inputs (301, the same
// file; 418, the same caller buffer).
void vhoutput_conflicts(OutputEntry* entry, TaskDefinition* task);

// 1 when a file target of the task is also one of its file inputs and cannot be written aside
// (its folder takes no new file of this user's): the target is then written where it stands,
// over the input, and only a run that has read its inputs whole before it writes may do so.
int vhoutput_replaces_input_in_place(const TaskDefinition* task);

// 1 when the host (at most 256 of its bytes) is this machine: the host and the machine's node
// name resolve to the same address; 0 when they do not or either cannot be resolved.
int vh_is_local_host(const char* host, int32_t length);

// 1 when the file target is one of the file sources of the list (from sources on): two local
// files are one when they are the same file (device and inode); two names on hosts match when
// both hosts are the same machine and the names are the same bytes; a local name and one on a
// host never match.
int vh_output_is_input(const InputEntry* sources, const TargetFilePart* target);

// 1 when two opened file definitions name the same file: their descriptor records hold the same
// device and inode; 0 otherwise (also when either has no descriptor record yet).
int vhfiles_same(const FileDefinition* a, const FileDefinition* b);
