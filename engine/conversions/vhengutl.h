// Small routines of the conversion modules: percentages, double arithmetic with overflow, the
// process-id suffix, scientific-notation text pieces, and writing a task's text to a file.
#pragma once

#include <cstdint>

struct ConversionStatus;
struct TaskTextReader;

// part x 100 / whole, truncated toward zero, as a double.
double vh_percent(double part, double whole);

// target = target x source and target = target / source on unaligned 8-byte doubles; a result
// that is not finite gives 74 (raised when the status asks) and leaves the target; else 42.
int vh_double_multiply(void* target, const void* source, int32_t ignored, ConversionStatus* status);
int vh_double_divide(void* target, const void* source, int32_t ignored, ConversionStatus* status);

// The process id in upper-case hexadecimal, right-aligned in length bytes, '0'-filled.
void vh_pid_suffix(char* buffer, int32_t length);

// Scientific-notation pieces: an exponent text that starts with '0' and is shorter than 3; the
// position of 'E' (else 'e', else -1); mantissa, marker and exponent joined into target (the
// marker and exponent dropped for a zero exponent) with the joined length returned.
bool vh_sci_zero_exponent(const char* text, int32_t length);
int32_t vh_sci_find_marker(const char* text, int32_t length);
int32_t vh_sci_join(const char* mantissa, int32_t mantissaLength, const char* marker,
                    int32_t markerLength, const char* exponent, int32_t exponentLength,
                    char* target);

// The value printed with "%.15E" into a new 39-byte buffer of the general area.
void vh_double_to_e_text(char** text, int32_t* length, double value);
// The text width of an 8-byte double written in plain notation.
constexpr int32_t vh_double_text_width() { return 326; }

// Writes the reader's lines, one per line, to the named file, or (name null) to a new private
// file of a unique name under TMPDIR (else /tmp) whose path goes to createdName (capacity
// bytes). 1 on success, 0 when the file cannot be made or written.
int vh_write_task_text(const char* name, const TaskTextReader* reader, char* createdName,
                       int32_t capacity);

// 1 when the first pending message is 597 (a semaphore could not be locked).
int vh_pending_is_semaphore_error();

struct TokenLocation;
// Restarts the reader at a token: the token's line from the token's column (to the token's end
// when the location records one on that line, else to the end of the line's text) becomes a new
// current line read from column 1, the lines before it count as consumed, and message 61
// "reparse" (severity 2) is raised so that the task is parsed again from there. Later lines stay.
[[noreturn]] void vhscan_reparse(TaskTextReader* reader, const TokenLocation* token);

struct InvocationContext;
struct MaskHolder;

// Stores a routine in the invocation; the trampoline calls it with its three arguments and the
// invocation (nothing happens while none is stored).
using ContextCallback = void (*)(void*, void*, void*, InvocationContext*);
void vh_set_context_callback(ContextCallback routine);
void vh_context_callback(void* first, void* second, void* third);

// A numeric edit mask of width positions (width at least 1): width - 1 suppressed positions
// then one digit position.
void vh_default_numeric_mask(int32_t width, MaskHolder* mask);

// Reduces a numeric text to its sign, significant digits and decimal point: characters flagged
// in the invocation's character table, leading '0's and the locale's grouping characters are
// skipped and trailing fraction '0's (and a bare point) dropped; no significant digit gives "0"
// ("00" with doubleZero). Writes into out (length + 2 bytes) and returns the out length.
int32_t vh_sci_normalise_text(const char* text, int32_t length, char* out, int doubleZero);

// A file and a record pointer kept together.
struct FilePair {
  void* file;
  void* record;
};
void vh_file_pair(void* file, void* record, FilePair* out);

// A list node in front of another.
struct PrependedNode {
  void* item;
  PrependedNode* next;
  int64_t words[2];
};
PrependedNode* vh_list_prepend_node(void* item, PrependedNode* next);

struct NumericCharTable;

// What vhtrimen reads and keeps of a numeric text scan: the characters (ignore, digit and
// grouping tables) and the mode word: 3 either form may come, 1 only grouped texts (with
// grouping separators), 2 only texts without them, 0 no narrowing.
struct NumericTrimState {
  const NumericCharTable* table;
  int32_t mode;
};

// Narrows a numeric text in place to its integer part: leading ignored characters, one sign and
// leading '0's skipped, then the digits up to the decimal point with the grouping separators
// taken out; a '-' stays in front of a non-zero value. A text of the other form than the mode
// allows is kept whole and the mode becomes 0 (texts that mix forms cannot be compared by their
// integer digits); else the mode becomes 1 or 2. Another mode is internal error "VHTRIMEN" 1.
void vhtrimen(char** text, int32_t* length, NumericTrimState* state);
