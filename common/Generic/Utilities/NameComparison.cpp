// Name comparison that folds only ASCII letters, so bytes of other encodings compare unchanged.
#include "common/Generic/Utilities/NameComparison.h"

namespace {
signed char fold(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<signed char>(c);
}
}  // namespace

int compare_names_ignoring_case(const char* text, int textLength, const char* name, int nameLength,
                                int* position) {
  int common = textLength < nameLength ? textLength : nameLength;
  if (common < 0) common = 0;
  for (int i = 0; i < common; ++i) {
    signed char a = fold(text[i]);
    signed char b = fold(name[i]);
    if (a != b) {
      *position = i + 1;
      return a < b ? -1 : 1;
    }
  }
  *position = common;
  return textLength < nameLength ? -1 : textLength > nameLength ? 1 : 0;
}
