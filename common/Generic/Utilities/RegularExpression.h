// One regular expression, compiled on first use, that answers whether a text matches anywhere.
#pragma once

#include <cstddef>
#include <string>

// Compiles lazily: a process-wide instance must see its first matches (or compile) before it
// is shared between threads. After that, matches may run on several threads at once.
class RegularExpression {
 public:
  enum class Result { NoMatch, Match, InvalidPattern };

  // Keeps the pattern; with utf8 set, pattern and texts are converted from the locale's
  // encoding to UTF-8 and the pattern is compiled in UTF-8 mode. Nothing is compiled yet.
  RegularExpression(const std::string& pattern, int utf8);
  ~RegularExpression();

  RegularExpression(const RegularExpression&) = delete;
  RegularExpression& operator=(const RegularExpression&) = delete;

  // Compiles the pattern unless that was done; false when it does not compile (the pattern may
  // come from a task or a file: the caller reports getErrorText as a message).
  bool compile();

  // Whether the pattern matches somewhere in the text (a dot matches a line end, $ only the
  // very end); InvalidPattern when the pattern does not compile.
  Result matches(const char* text, size_t length);

  // PCRE2's reason and the offset in the pattern when compiling failed, else empty.
  const std::string& getErrorText() const { return errorText_; }
  // The compiler's reason alone and the offset in the pattern where it found the fault.
  const std::string& getErrorReason() const { return errorReason_; }
  size_t getErrorOffset() const { return errorOffset_; }

  // The number of capturing groups of the compiled pattern (0 when it does not compile).
  int getCaptureCount();

 private:
  std::string pattern_;
  int utf8_;
  void* compiled_ = nullptr;  // pcre2_code_8, owned
  bool failed_ = false;       // compiling was tried and failed
  std::string errorText_;
  std::string errorReason_;
  size_t errorOffset_ = 0;
};
