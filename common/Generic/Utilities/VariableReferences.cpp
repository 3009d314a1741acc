// Variable references in texts; see VariableReferences.h.
#include "common/Generic/Utilities/VariableReferences.h"

#include <cctype>

#include "common/Generic/Utilities/StringHelper.h"

namespace {

// The cast is needed because isalnum is undefined for negative char values. Digits count at the
// start of a name too, so "$5" refers to a variable named 5.
bool isNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

}  // namespace

// Reads **position at once, so the caller must ensure *position < end. The name is returned as a
// pointer into the text, set only on success. In "%A%" the position ends on the closing '%', so a
// caller stepping one further does not take it for an opener.
bool find_variable_reference(const char** position, const char* end, const char** nameStart,
                             int* nameLength) {
  const char* p = *position;
  const char opener = *p;
  if (opener != '%' && opener != '$') return false;
  const bool braced = opener == '$' && p + 1 < end && p[1] == '{';
  const char* name = p + (braced ? 2 : 1);
  const char* q = name;
  while (q < end && isNameCharacter(*q)) ++q;
  // Without a reference the scan stops on the last character it took, so that the character it
  // stopped at (which may open a reference) is looked at again.
  if (q == name) {
    *position = q - 1;
    return false;
  }
  if (opener == '%' || braced) {
    const char closer = opener == '%' ? '%' : '}';
    if (q >= end || *q != closer) {
      *position = q - 1;
      return false;
    }
    *position = q;
  } else {
    *position = q - 1;
  }
  *nameStart = name;
  *nameLength = static_cast<int>(q - name);
  return true;
}

bool substitute_variables(const std::string& text, std::string& result,
                          RuntimeVariablesAccessInterface* source,
                          const std::map<std::string, std::string>& defaults,
                          std::vector<std::string>& defaulted,
                          std::vector<std::string>& unresolved) {
  // Cleared before text is read, so the two must not be the same string. The name lists are only
  // appended to, and a name used twice is listed twice.
  result.clear();
  bool replaced = false;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char c = *p;
    if (c != '%' && c != '$') {
      result.push_back(c);
      ++p;
      continue;
    }
    // Must precede the reference scan: "%%NAME%%" becomes "%NAME%" instead of being looked up.
    if (p + 1 < end && p[1] == c) {  // a doubled character stands for itself
      result.push_back(c);
      p += 2;
      replaced = true;
      continue;
    }
    const char* start = p;
    const char* nameStart = nullptr;
    int nameLength = 0;
    if (!find_variable_reference(&p, end, &nameStart, &nameLength)) {
      // Copied with what was scanned for a name.
      result.append(start, static_cast<size_t>(p - start + 1));
      ++p;
      continue;
    }
    const std::string name(nameStart, static_cast<size_t>(nameLength));
    std::string value;
    // A variable set to an empty value still wins over the default. Inserted values are not
    // scanned again, so references inside them stay as they are.
    if (source != nullptr && source->getEnvironmentVariable(name, value)) {
      result += value;
      replaced = true;
    } else if (auto found = defaults.find(name); found != defaults.end()) {
      result += found->second;
      defaulted.push_back(name);
      replaced = true;
    } else {
      result.append(start, static_cast<size_t>(p - start + 1));
      unresolved.push_back(name);
    }
    // The scan left p on the reference's last character, so one step reaches the text behind it.
    ++p;
  }
  return replaced;
}

namespace {

// Calls visit with the name of every reference in the text, in order, until it returns true.
template <typename Visit>
bool anyReference(const std::string& text, Visit visit) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // Skips doubled characters as substitute_variables does, so the name in "$$HOME" is not
    // visited.
    if ((*p == '%' || *p == '$') && p + 1 < end && p[1] == *p) {
      p += 2;
      continue;
    }
    const char* nameStart = nullptr;
    int nameLength = 0;
    // Whether the scan fails or visit declines, p stands on the last character taken, and the step
    // below always makes progress.
    if ((*p == '%' || *p == '$') && find_variable_reference(&p, end, &nameStart, &nameLength) &&
        visit(std::string(nameStart, static_cast<size_t>(nameLength)))) {
      return true;
    }
    ++p;
  }
  return false;
}

}  // namespace

// The scan ends at the first unlisted name; a text without references gives false.
bool references_unlisted_variable(const std::string& text, const std::vector<std::string>& names) {
  return anyReference(text, [&](const std::string& name) {
    return !StringHelper::contains(name, names);
  });
}

// The comparison is case-sensitive and covers the whole name, so "$HOMEDIR" does not count as a
// reference to HOME.
bool references_variable(const std::string& text, const std::string& name) {
  return anyReference(text, [&](const std::string& found) { return found == name; });
}

std::string prefix_character(char character, const std::string& text) {
  return std::string(1, character) + text;
}

// The result reads back as the same name only if it consists of name characters: "A-B" gives
// "$A-B", which is scanned as a reference to A.
std::string make_dollar_reference(const std::string& name) { return prefix_character('$', name); }
