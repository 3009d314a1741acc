// Whether a statement may add a source or a target of a kind to a task.
#pragma once

struct TaskDefinition;
struct TokenLocation;

// Source kinds and target kinds of the tests (the type bits of vhsrctyp.h).
constexpr int kKindFile = 1;
constexpr int kKindOther = 2;
constexpr int kKindCaller = 4;
constexpr int kKindDatabase = 8;

// 1 when a source of the kind may be added: at once when the task hides its sources from the
// set-source calls; a kind other than file or database only in the program-call and debug-define
// run modes (else message 267); never beside caller-supplied records (message 254). Otherwise 0;
// messages only when report is 1. With join sides the current side's sources are compared.
int vhsource_test(int kind, TaskDefinition* task, int report, const TokenLocation* location);

// The same for a target: the hidden-target flag, message 267, and message 265 beside records
// fetched one at a time by the caller.
int vhtarget_test(int kind, TaskDefinition* task, int report, const TokenLocation* location);
