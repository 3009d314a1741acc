// Wildcard expansion of sources: a source whose file name is a pattern ("*", "?", a bracket
// expression) is replaced, before the task's options are completed, by one source per matching
// file in the matcher's (sorted) order. The entries of one pattern form a chain: each knows the
// first entry of the chain and whether the pattern matched a single file.
#pragma once

struct InputEntry;
struct TaskDefinition;

// 1 when the name is a pattern: it holds "*" or "?", or a "]" after a "[".
int vhwildcard_is_pattern(const char* name, int length);

// Expands one entry that carries the pattern flag and not the expanded flag into the chain of
// its files; *first and *last are the chain's ends (the entry itself twice when it is not
// expanded). A pattern on a remote source raises 2676, on an indexed source 2702, a pattern
// without a matching file 2677, all at severity 1024.
void vhwildcard_expand_entry(InputEntry* entry, InputEntry** first, InputEntry** last);

// Expands every source of the task in place and renumbers the sources when a pattern matched
// more than one file.
void vhwildcard_expand_sources(TaskDefinition* task);
