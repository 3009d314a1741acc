// Variable references in texts: %NAME%, $NAME and ${NAME}. The references are replaced by the
// values a caller-supplied source knows, then by the defaults of a table; the names taken from
// the defaults and the names found nowhere are reported back so that the caller can warn.
#pragma once

#include <map>
#include <string>
#include <vector>

// Where the values of variables come from (the engine reads the process environment).
class RuntimeVariablesAccessInterface {
 public:
  virtual ~RuntimeVariablesAccessInterface() = default;
  // True when the name is set (its value, possibly empty, in value).
  virtual bool getEnvironmentVariable(const std::string& name, std::string& value) = 0;
};

// True when a reference with a non-empty name starts at *position; *position is left on the
// reference's last character, or on the character where scanning stopped when there is none.
bool find_variable_reference(const char** position, const char* end, const char** nameStart,
                             int* nameLength);

// Builds result from text: "%%" and "$$" give one character; a reference is replaced by the
// source's value, else by the table's (the name then goes to defaulted), else kept as written
// (the name goes to unresolved). True when anything was replaced or folded.
bool substitute_variables(const std::string& text, std::string& result,
                          RuntimeVariablesAccessInterface* source,
                          const std::map<std::string, std::string>& defaults,
                          std::vector<std::string>& defaulted,
                          std::vector<std::string>& unresolved);

// True when the text refers to a variable whose name is not in the list.
bool references_unlisted_variable(const std::string& text, const std::vector<std::string>& names);
// True when the text refers to exactly this name.
bool references_variable(const std::string& text, const std::string& name);
// The character followed by the text.
std::string prefix_character(char character, const std::string& text);
// "$" followed by the name.
std::string make_dollar_reference(const std::string& name);
