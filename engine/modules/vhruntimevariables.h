// Runtime variables of an invocation: the table of names a task text may refer to besides the
// environment, and the substitution of references in task texts with its warnings.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class RuntimeVariablesAccessInterface;
struct TaskTextLine;

// Makes the invocation's table with its one variable, TLVDataDirectory: the working directory
// of the process now (empty when it cannot be read).
void vhruntimevariables_create();
// Frees the table.
void vhruntimevariables_free();
// Adds every pair of the table to the map.
void vhruntimevariables_copy_into(std::map<std::string, std::string>& variables);

// Substitutes the references of text into result: the environment first, then the table (warning
// 2536 names the variable and the value used), else the reference stays (warning 2079); each
// warning at most once per invocation for the same inserts. *unresolved is 1 when a reference
// stayed. True when anything was replaced. A null accessor reads the process environment; a null
// table is the invocation's.
bool vhruntimevariables_substitute_string(const std::string& text, std::string& result,
                                          RuntimeVariablesAccessInterface* accessor,
                                          const std::map<std::string, std::string>* variables,
                                          int* unresolved);

// Substitutes one token's text of the lexer: when anything changed, *text points at a copy of
// the result in the invocation's permanent area and *length is its length.
void vhruntimevariables_substitute_token(const char** text, int32_t* length);

// Substitutes the lines of the reader from first (after column start of the first line when
// start is above 0) to last (to the end of the chain when last is null).
void vhruntimevariables_substitute_text(TaskTextLine* first, int32_t start, TaskTextLine* last);
