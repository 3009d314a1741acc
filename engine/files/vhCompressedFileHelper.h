// The compression of sources and targets: a source's format detected from its first bytes, a
// target's format from its option or from the first compressed source, turned into the
// compression kind (1 gzip, 2 bzip2) of the engine file.
//
// Codes of a file specification: 0 and 1 not compressed; 2 compressed (a source: detect; a
// target: gzip); 3 a target in the format of the first compressed source; 4 bzip2; 5 gzip.
#pragma once

#include <cstdint>

struct FileDefinition;
struct FileSourcePart;
struct TargetFilePart;
struct TaskDefinition;

// Codes 2-5; any code outside 0-5 is an internal error.
bool vhcompressedfilehelper_is_compressed(int32_t code);
// The code of a regular file from its first bytes: 5 gzip (1F 8B 08), 4 bzip2 ("BZh" and a
// digit 1-9), else 1 (fewer than 3 bytes included). Pipes and devices are looked at through the
// source's peek buffer instead (see resolve_source).
int32_t vhcompressedfilehelper_detect(const char* path, int32_t length);
// Detects a source of code 2 (1409 when it is not compressed after all) and stores the code in
// the source; the compression kind (0 none, 1 gzip, 2 bzip2), also stored in its engine file
// definition when there is one.
int32_t vhcompressedfilehelper_resolve_source(FileSourcePart* source, FileDefinition* definition);
// The code of the first compressed source of the task, or 0 when there is none.
int32_t vhcompressedfilehelper_first_source_code(const TaskDefinition* task);
// Sets the target's level (9 with high compression, else 1) and kind; code 3 takes the first
// compressed source's code (3109 when there is none: the target stays without compression).
void vhcompressedfilehelper_resolve_target(TargetFilePart* target, FileDefinition* definition,
                                           const TaskDefinition* task);
