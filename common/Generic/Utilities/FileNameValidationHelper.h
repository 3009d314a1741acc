// Checks names made from user-chosen texts before they become file names: every character must
// be printable and pass the strict rules (no tab, " * / : < > ? \ |, no blank at either end) or
// the plain rules (no "/"); gives the form under which two names are the same file, and cuts a
// name at a character boundary. Works byte by byte or, in a multibyte locale, by characters.
#pragma once

#include <string>

class FileNameValidationHelper {
 public:
  // Position flags of isValid: the name's first character starts it, its last ends it.
  static constexpr int kAtStart = 1;
  static constexpr int kAtEnd = 2;

  FileNameValidationHelper() = default;
  virtual ~FileNameValidationHelper() = default;

  // singleByte non-zero checks bytes; 0 decodes characters first. checkMode 0 strict, 1 plain.
  void setOptions(int singleByte, int checkMode) {
    singleByte_ = singleByte;
    checkMode_ = checkMode;
  }
  // 0 (strict) when strict is true, else 1 (plain).
  static int getCheckMode(bool strict) { return strict ? 0 : 1; }

  // Whether every character of the name may stand in a file name; empty names are valid.
  bool isValid(const std::string& name, int positionFlags) const;
  // The name under which two names count as the same file: upper case under strict rules.
  std::string toComparableName(const std::string& name) const;
  // Cuts a name longer than maximum bytes to the longest run of whole characters that fits.
  void truncateName(std::string& name, int maximum) const;
  // The rule for one byte at the given position bits.
  bool isValidCharacter(unsigned char c, int positionBits) const;

 private:
  int singleByte_ = 1;
  int checkMode_ = 0;
};
