// Small routines of the conversion modules; see vhengutl.h.
#include "engine/definitions/vhengutl.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/vhcvstat.h"
#include "engine/language/vhread.h"

namespace {

// Does arithmetic on raw 8-byte doubles, formats and takes apart exponent texts, and writes task
// texts to files. Multiply and divide share one step that copies operands in and out by bytes, so
// they need no alignment, and stores the result only when it is finite. An infinity or a NaN, as
// from dividing by zero, is reported as overflow and leaves the target as it was. The character
// routines return or take lengths and do not append a NUL.
int doubleStep(void* target, const void* source, ConversionStatus* status, bool multiply) {
  double a = 0;
  double b = 0;
  std::memcpy(&a, target, 8);
  std::memcpy(&b, source, 8);
  const double r = multiply ? a * b : a / b;
  if (!std::isfinite(r)) return vh_conversion_result(kConversionFloatOverflow, status);
  std::memcpy(target, &r, 8);
  return kConversionSuccess;
}

bool writeLines(std::FILE* file, const TaskTextReader* reader) {
  for (const TaskTextLine* line = reader->first; line != nullptr; line = line->next) {
    if (line->text == nullptr) continue;
    // The text ends at its NUL or at its length, whichever comes first. A length of zero or less
    // writes an empty line.
    const size_t n = strnlen(line->text, static_cast<size_t>(line->length > 0 ? line->length : 0));
    if (std::fwrite(line->text, 1, n, file) != n || std::fputc('\n', file) == EOF) return false;
  }
  return true;
}

}  // namespace

// Cuts towards zero instead of rounding: 2 of 3 gives 66.
double vh_percent(double part, double whole) { return std::trunc(part * 100 / whole); }

int vh_double_multiply(void* target, const void* source, int32_t, ConversionStatus* status) {
  return doubleStep(target, source, status, true);
}

int vh_double_divide(void* target, const void* source, int32_t, ConversionStatus* status) {
  return doubleStep(target, source, status, false);
}

// Fills the buffer from the right with hexadecimal digits, padding with zeros. Process number 4660
// (hexadecimal 1234) gives "001234" in 6 places and only "34" in 2.
void vh_pid_suffix(char* buffer, int32_t length) {
  auto pid = static_cast<unsigned long>(::getpid());
  for (int32_t i = length - 1; i >= 0; --i) {
    buffer[i] = "0123456789ABCDEF"[pid & 0xF];
    pid >>= 4;
  }
}

bool vh_sci_zero_exponent(const char* text, int32_t length) {
  return length > 0 && length < 3 && text[0] == '0';
}

// A capital E anywhere wins over an earlier small one: "1e2E3" gives 3, not 1.
int32_t vh_sci_find_marker(const char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == 'E') return i;
  }
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == 'e') return i;
  }
  return -1;
}

int32_t vh_sci_join(const char* mantissa, int32_t mantissaLength, const char* marker,
                    int32_t markerLength, const char* exponent, int32_t exponentLength,
                    char* target) {
  std::memcpy(target, mantissa, static_cast<size_t>(mantissaLength));
  int32_t n = mantissaLength;
  bool zero = true;
  for (int32_t i = 0; i < exponentLength; ++i) {
    if (exponent[i] >= '1' && exponent[i] <= '9') zero = false;
  }
  // An exponent without a digit from 1 to 9 is dropped with its marker: "1.5", "E" and "+00" give
  // "1.5", while "+03" gives "1.5E+03".
  if (zero) return n;
  std::memcpy(target + n, marker, static_cast<size_t>(markerLength));
  n += markerLength;
  std::memcpy(target + n, exponent, static_cast<size_t>(exponentLength));
  return n + exponentLength;
}

// Writes 16 significant digits, so 1 becomes "1.000000000000000E+00" with length 21. The block
// comes from vhgtmef and passes to the caller.
void vh_double_to_e_text(char** text, int32_t* length, double value) {
  *text = static_cast<char*>(vhgtmef(39));
  *length = std::snprintf(*text, 39, "%.*E", 15, value);
}

int vh_write_task_text(const char* name, const TaskTextReader* reader, char* createdName,
                       int32_t capacity) {
  std::FILE* file = nullptr;
  std::string path;
  if (name != nullptr) {
    file = std::fopen(name, "w");
  } else {
    const char* directory = std::getenv("TMPDIR");
    path = directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
    path += "/talvaneXXXXXX";
    // Tested before the file is created, so a refusal leaves nothing behind. Using >= keeps room
    // for the NUL.
    if (static_cast<int32_t>(path.size()) >= capacity) return 0;
    // Replaces the X characters in path with the name actually created, which is why the name is
    // copied out only afterwards.
    const int descriptor = ::mkstemp(path.data());
    if (descriptor < 0) return 0;
    file = ::fdopen(descriptor, "w");
    if (file == nullptr) {
      ::close(descriptor);
      ::unlink(path.c_str());
      return 0;
    }
    std::memcpy(createdName, path.c_str(), path.size() + 1);
  }
  if (file == nullptr) return 0;
  const bool written = writeLines(file, reader);
  // The file is closed even after a failed write. The result of closing counts, because buffered
  // output may fail only then.
  const bool closed = std::fclose(file) == 0;
  return written && closed ? 1 : 0;
}

int vh_pending_is_semaphore_error() {
  MessageRecord* pending = vhmsg_first_pending();
  return pending != nullptr && pending->number == 597 ? 1 : 0;
}
