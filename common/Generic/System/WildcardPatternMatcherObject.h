// Expands a file-name pattern into the plain files that match it (glob, sorted, backslash
// literal, hidden names only for a pattern that starts with "."), and matches one name.
#pragma once

#include <list>
#include <string>

class ExceptionNotifier;
class WildcardAPIWrapper;
class WildcardExecutionEnvironment;

class WildcardPatternMatcherObject {
 public:
  WildcardPatternMatcherObject(WildcardExecutionEnvironment* environment, int& status,
                               ExceptionNotifier* notifier);
  virtual ~WildcardPatternMatcherObject() = default;

  // Appends the matching names that are not directories. Status 0 done (also when nothing
  // matches), 1 no wrapper, 2 the listing failed: message 2726 with 2096 chained goes to the
  // notifier when one is given.
  void expand(const std::string& pattern, std::list<std::string>& names, int& status,
              ExceptionNotifier* notifier);
  // fnmatch with FNM_PATHNAME, FNM_NOESCAPE and FNM_PERIOD; only case-sensitive matching.
  bool match(const std::string& name, const std::string& pattern, int& status,
             bool caseSensitive);
  // True for "*", "?", or a "]" after a "[".
  static bool hasWildcard(const std::string& text);
  // Network-share names do not exist here: always true.
  static bool canExpand(const std::string& pattern);
  const std::string& getErrorText() const { return errorText_; }

 private:
  WildcardAPIWrapper* wrapper_;  // borrowed from the environment
  std::string errorText_;
};
