// Sources and targets hidden from the set-source and set-target calls: whether a segment holds
// only hidden entries, and the removal of the hidden ones before a run.
#pragma once

struct InputEntry;
struct OutputEntry;
struct TaskDefinition;

// 1 when every source from first to last (inclusive) is hidden; an empty segment answers 1.
int vhhidipo(const InputEntry* first, const InputEntry* last);
// Unlinks the hidden sources from the segment first..last and from the task's source list; a
// removed source's number becomes -1. The segment's ends (and the list's head and tail) move as
// needed; a segment left empty gets no ends.
void vhhidirm(TaskDefinition* task, InputEntry** first, InputEntry** last);
// 1 when every target of the list from head on is hidden; an empty list answers 1.
int vhhidopo(const OutputEntry* head);
// Unlinks the hidden targets from the task's target list.
void vhhidorm(TaskDefinition* task);
