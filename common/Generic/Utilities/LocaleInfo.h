// Which C locale each category runs under, and what the system needs of that locale.
#pragma once

#include "common/Generic/Utilities/LocaleConventions.h"

class LocaleCategoryInfo;

// Settles every locale category from LC_ALL, the category's own variable or LANG (falling back
// to "C" for a name the C library refuses) and captures the conventions of the result.
class LocaleInfo {
 public:
  // Process: settles the process's C locale with setlocale. Only the load-time instance does
  // this, before any thread can read the locale. Private: settles the same names for this
  // instance only and leaves the process's locale alone, so it is safe while threads run.
  enum class Scope { Private, Process };

  static constexpr int kCategoryCount = 6;

  // A private instance.
  LocaleInfo() : LocaleInfo(Scope::Private) {}
  explicit LocaleInfo(Scope scope);
  virtual ~LocaleInfo();

  LocaleInfo(const LocaleInfo&) = delete;
  LocaleInfo& operator=(const LocaleInfo&) = delete;

  // Index 0-5 of the category named by the variable (LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY,
  // LC_NUMERIC, LC_TIME), else -1. The name must not be null.
  static int getCategoryIndex(const char* variableName);

  // The settled category named by the variable; the info must exist and the name be known.
  static const LocaleCategoryInfo& getCategoryInfo(const LocaleInfo* info, const char* variableName);

  // True when the current C locale encodes every character in one byte.
  static bool isSingleByte();

  const LocaleConventions& getConventions() const { return conventions_; }

 private:
  void buildCategory(int index, Scope scope);
  void buildConventions();

  LocaleCategoryInfo* categories_[kCategoryCount] = {};  // owned, in index order
  LocaleConventions conventions_{};                      // strings owned
};

// Plain-function form of LocaleInfo::getCategoryIndex.
int locale_category_index(const char* variableName);
