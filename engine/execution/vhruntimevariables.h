// Runtime variables of an invocation: the table of names a task text may refer to besides the
// environment, and the substitution of references in task texts with its warnings.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/Generic/Utilities/VariableReferences.h"

struct ParserValue;
struct TaskTextLine;

// The process environment as the first source of a substitution: made for one substitution
// and deleted after it.
class RuntimeVariablesAccessInterfaceImp : public RuntimeVariablesAccessInterface {
 public:
  // Clears value, then copies the environment variable's value into it; true when it is set.
  bool getEnvironmentVariable(const std::string& name, std::string& value) override;
};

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

// Resolution marks of a string value (its fifth word) after vhruntimevariables_substitute_value.
constexpr int32_t kValueReferenceUnresolved = 1;  // a reference stayed as written
constexpr int32_t kValueReferencesResolved = 2;   // every reference was resolved

// Substitutes the texts of one value of the lexer: strings (kind 4), words (7) and quoted
// identifiers (8) hold one text, a qualified name (9) a list of name parts. A changed text is
// replaced by a copy in the permanent area (an empty result by no text). A string also gets its
// resolution mark. Other kinds are left alone.
void vhruntimevariables_substitute_value(ParserValue* value);

// Substitutes the lines of the reader from first (after column start of the first line when
// start is above 0) to last (to the end of the chain when last is null).
void vhruntimevariables_substitute_text(TaskTextLine* first, int32_t start, TaskTextLine* last);
