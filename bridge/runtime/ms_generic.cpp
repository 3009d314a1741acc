// Generic messages and the token dump (see ms_generic.h).
#include "bridge/runtime/ms_generic.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/qrnmsg.h"

namespace {
constexpr int kMsgFormatTooLong = 1120, kMsgUnknownItem = 1121, kMsgItemTrace = 1122, kMsgItemFailed = 1123,
              kMsgNoDumpableKind = 1124, kMsgDump = 1125, kMsgItemMismatch = 1126;
// Items silently cuts a longer format, so the build and parse routines test the length first.
constexpr size_t kMaxFormat = 255;
constexpr size_t kDumpSize = 32768;

// The trace name of an item letter, null for a letter of no item.
const char* traceName(char letter) {
  // Must cover the same letters as kindOf: trace prints the result with %s, and a letter with a
  // kind but no name would hand it a null.
  switch (letter) {
    case 'l': return "Long";
    case 'C': return "CHUNKID";
    case 'F': return "FILEXID";
    case 'J': return "JOBID";
    case 'T': return "TASKID";
    case 'i': return "short";
    case 'G': return "FSTYPE";
    case 'N': return "NODETYPE";
    case 'P': return "PARTITION";
    case 'R': return "REQID";
    case 'k': return "Keyword";
    case 'c': return "Char";
    case 'd': return "Double";
    case 'v': return "VLong";
    case 'p': return "Address";
    case 's': case 'S': return "String";
    default: return nullptr;
  }
}

// The token kind an item letter stands for, 0 for none.
int kindOf(char letter) {
  // Several letters share one kind: they differ in the trace name only and travel as the same
  // token. Letters of the long kind name 32-bit variables, those of the short kind 16-bit ones.
  switch (letter) {
    case 'l': case 'C': case 'F': case 'J': case 'T': return TOK_LONG;
    case 'i': case 'G': case 'N': case 'P': case 'R': return TOK_SHORT;
    case 'k': return TOK_KEYWORD;
    case 'c': return TOK_CHAR;
    case 'd': return TOK_DOUBLE;
    case 'v': return TOK_VLONG;
    case 'p': return TOK_ADDRESS;
    case 's': case 'S': return TOK_STRING;
    default: return 0;
  }
}

char printable(char c) { return std::isprint(static_cast<unsigned char>(c)) ? c : '.'; }

// The format's items in turn, over a private copy split with strtok_r.
class Items {
 public:
  explicit Items(const char* format) {
    std::snprintf(copy_, sizeof copy_, "%s", format);
    // Splitting at "%" drops empty pieces, and text before the first "%" counts as an item too:
    // "l%s" and "%l%s" both give l, then s.
    next_ = strtok_r(copy_, "%", &save_);
  }
  // The next item's letter, or 0 at the end.
  char next() {
    if (next_ == nullptr) return 0;
    // Only the first character of a piece counts, so "%long%s" reads as l and s. The next piece is
    // fetched at once, which keeps next_ one item ahead.
    char letter = next_[0];
    next_ = strtok_r(nullptr, "%", &save_);
    ++number_;
    return letter;
  }
  // Counts the letters handed out, so after a failure it is the 1-based number of the failing
  // item, and 0 when none was fetched.
  int number() const { return number_; }

 private:
  // save_ and next_ point into this array, so an Items object must not be copied.
  char copy_[kMaxFormat + 1];
  char* save_ = nullptr;
  char* next_ = nullptr;
  int number_ = 0;
};

bool formatTooLong(const char* format) {
  size_t n = std::strlen(format);
  if (n <= kMaxFormat) return false;
  msg_print(kMsgFormatTooLong, vh_mod_id, 0, static_cast<int>(n), static_cast<int>(kMaxFormat));
  return true;
}

void trace(const char* direction, char letter, const char* value) {
  char text[160];
  std::snprintf(text, sizeof text, "%s: %s(%s)", direction, traceName(letter), value);
  msg_print(kMsgItemTrace, vh_mod_id, 0, text);
}

void traceString(const char* direction, const char* bytes, int length) {
  char value[64];
  std::snprintf(value, sizeof value, "%d, %-.32s", length, bytes ? bytes : "NULL");
  trace(direction, 's', value);
}

// The value of an item as its trace shows it.
void traceValue(const char* direction, char letter, const void* address) {
  char value[64];
  switch (kindOf(letter)) {
    case TOK_LONG:
      std::snprintf(value, sizeof value, "%ld", static_cast<long>(*static_cast<const int32_t*>(address)));
      break;
    case TOK_SHORT: std::snprintf(value, sizeof value, "%d", *static_cast<const int16_t*>(address)); break;
    case TOK_KEYWORD: std::snprintf(value, sizeof value, "%u", *static_cast<const uint16_t*>(address)); break;
    case TOK_CHAR: std::snprintf(value, sizeof value, "%c", printable(*static_cast<const char*>(address))); break;
    case TOK_DOUBLE: std::snprintf(value, sizeof value, "%e", *static_cast<const double*>(address)); break;
    case TOK_VLONG: {
      const auto* v = static_cast<const vlong_vr*>(address);
      std::snprintf(value, sizeof value, "%lu, %lu", static_cast<unsigned long>(v->low),
                    static_cast<unsigned long>(v->high));
      break;
    }
    case TOK_ADDRESS: std::snprintf(value, sizeof value, "%p", *static_cast<void* const*>(address)); break;
    default: return;
  }
  trace(direction, letter, value);
}

// The bytes of the token at p; -1 for a string of negative length.
int tokenBytes(const char* p) {
  // A token is one kind byte and its payload: 2 bytes for a short, 4 for a long or an address, 8
  // for a double. A string has a 2-byte count before its text, so a count of 4 makes 7 bytes.
  switch (*p) {
    case TOK_KEYWORD: case TOK_SHORT: return 3;
    case TOK_LONG: case TOK_ADDRESS: return 5;
    case TOK_CHAR: return 2;
    case TOK_DOUBLE: case TOK_VLONG: return 9;
    case TOK_STRING: {
      short n;
      // The count may stand at an odd address, hence memcpy and not a short pointer.
      std::memcpy(&n, p + 1, 2);
      return n < 0 ? -1 : 3 + n;
    }
    default: return -1;
  }
}

// Appends the dump line of the token at p.
void dumpLine(char* text, size_t size, const char* p) {
  // The text must already be terminated. Each line is cut to the room left, so a dump that fills
  // the buffer loses its tail but stays a valid string.
  size_t used = std::strlen(text);
  char* out = text + used;
  size_t room = size - used;
  // Goes through unsigned char so that a byte such as 0xF0 prints as f0 and not sign-extended as
  // fffffff0.
  auto b = [p](int i) { return static_cast<unsigned>(static_cast<unsigned char>(p[i])); };
  switch (*p) {
    case TOK_KEYWORD: std::snprintf(out, room, "\tToken: Keyword(%.2x%.2x)\n", b(1), b(2)); break;
    case TOK_SHORT: std::snprintf(out, room, "\tToken: Short(%.2x%.2x)\n", b(1), b(2)); break;
    case TOK_LONG: std::snprintf(out, room, "\tToken: Long(%.2x%.2x%.2x%.2x)\n", b(1), b(2), b(3), b(4)); break;
    case TOK_ADDRESS:
      std::snprintf(out, room, "\tToken: Address(%.2x%.2x%.2x%.2x)\n", b(1), b(2), b(3), b(4));
      break;
    case TOK_DOUBLE: case TOK_VLONG:
      std::snprintf(out, room, "\tToken: %s(%.2x%.2x%.2x%.2x, %.2x%.2x%.2x%.2x)\n",
                    *p == TOK_DOUBLE ? "Double" : "Vlong", b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8));
      break;
    case TOK_CHAR: std::snprintf(out, room, "\tToken: Char(%c)\n", printable(p[1])); break;
    case TOK_STRING: {
      short n;
      std::memcpy(&n, p + 1, 2);
      // At most 32 bytes of the text, and never past its counted bytes.
      int shown = n < 32 ? n : 32;
      if (n == 0) {
        std::snprintf(out, room, "\tToken: String(%.2x%.2x, NULL)\n", b(1), b(2));
      } else {
        std::snprintf(out, room, "\tToken: String(%.2x%.2x, %-.*s)\n", b(1), b(2), shown, p + 3);
      }
      break;
    }
    default: break;
  }
}
}  // namespace

// Each item takes the address of a variable, not its value, and a string takes two arguments: the
// address of its char pointer and that of its short length, which may be null. Returns the bytes
// written, keyword included, or -1; tokens written before a failure stay in the buffer.
int msg_create_generic(char* start, char* end, int keyword, const char* format, ...) {
  if (formatTooLong(format)) return -1;
  Items items(format);
  char* cursor = start;
  int status = 0;
  // Names the item in the failure message when the leading keyword itself does not go in; the item
  // number is then 0.
  char letter = 'k';
  if (keyword != 0) status = TOK_putkeyword(&cursor, end, keyword);
  // The format does not describe the leading keyword, so the dump has to start behind it to keep
  // letters and tokens in step.
  char* body = cursor;
  va_list args;
  va_start(args, format);
  // status is tested first, so after a failure no further item is fetched and letter and number()
  // still name the failing one for the message.
  while (status == 0 && (letter = items.next()) != 0) {
    void* address = va_arg(args, void*);
    switch (kindOf(letter)) {
      case TOK_LONG: status = TOK_putlong(&cursor, end, *static_cast<int32_t*>(address)); break;
      case TOK_SHORT: status = TOK_putshort(&cursor, end, *static_cast<int16_t*>(address)); break;
      case TOK_KEYWORD: status = TOK_putkeyword(&cursor, end, *static_cast<uint16_t*>(address)); break;
      case TOK_CHAR: status = TOK_putchar(&cursor, end, *static_cast<char*>(address)); break;
      case TOK_DOUBLE: status = TOK_putdouble(&cursor, end, *static_cast<double*>(address)); break;
      case TOK_VLONG: status = TOK_putvlong(&cursor, end, address); break;
      case TOK_ADDRESS: {
        // The token has room for 32 bits, so just the low half of a 64-bit pointer travels:
        // 0x112345678 goes out as 0x12345678.
        auto low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*static_cast<void**>(address)));
        status = TOK_putaddress(&cursor, end, static_cast<int>(low));
        break;
      }
      case TOK_STRING: {
        const char* text = *static_cast<char**>(address);
        auto* lengthAddress = va_arg(args, short*);
        // A given length wins, even over a null text. Without one the NUL is counted, so "abc"
        // gets 4, and a null text gets 0.
        int length = lengthAddress ? *lengthAddress : text ? static_cast<int>(std::strlen(text)) + 1 : 0;
        status = TOK_putstring(&cursor, end, text, length);
        if (status == 0 && vhdebug >= 9) traceString("put", text, length);
        continue;
      }
      default:
        msg_print(kMsgUnknownItem, vh_mod_id, 0, items.number(), letter);
        status = -1;
        continue;
    }
    if (status == 0 && vhdebug >= 9) traceValue("put", letter, address);
  }
  va_end(args);
  if (status != 0) {
    msg_print(kMsgItemFailed, vh_mod_id, 0, "building", items.number(), letter, status);
    return -1;
  }
  // The dump belongs to level 8 exactly; from 9 on the items are traced one by one instead. Its
  // result is ignored, so a mismatch does not fail the build.
  if (vhdebug == 8) msg_tok_dump(body, format);
  return static_cast<int>(cursor - start);
}

// Reads one token per item, with no end position to stop at: the caller must hold a message at
// least as long as the format describes. There is no keyword argument as in msg_create_generic, so
// start must lie behind the keyword or the format begin with "k". Variables filled before a
// failure keep their new values.
int msg_parse_generic(char* start, int* consumed, int list, const char* format, ...) {
  if (formatTooLong(format)) return -1;
  if (vhdebug == 8) msg_tok_dump(start, format);
  Items items(format);
  char* cursor = start;
  int status = 0;
  char letter = 0;
  va_list args;
  va_start(args, format);
  while (status == 0 && (letter = items.next()) != 0) {
    void* address = va_arg(args, void*);
    switch (kindOf(letter)) {
      case TOK_LONG: status = TOK_getlong(&cursor, static_cast<int*>(address)); break;
      case TOK_SHORT: status = TOK_getshort(&cursor, static_cast<short*>(address)); break;
      case TOK_KEYWORD: status = TOK_getkeyword(&cursor, static_cast<short*>(address)); break;
      case TOK_CHAR: status = TOK_getchar(&cursor, static_cast<char*>(address)); break;
      case TOK_DOUBLE: status = TOK_getdouble(&cursor, static_cast<double*>(address)); break;
      case TOK_VLONG: status = TOK_getvlong(&cursor, address); break;
      case TOK_ADDRESS: {
        int low = 0;
        status = TOK_getaddress(&cursor, &low);
        // The whole variable takes the 32 bits, zero-extended.
        if (status == 0) {
          // Going through uint32_t prevents sign extension: 0x80000000 would otherwise become
          // 0xffffffff80000000 in a 64-bit pointer.
          auto zeroExtended = static_cast<uintptr_t>(static_cast<uint32_t>(low));
          *static_cast<void**>(address) = reinterpret_cast<void*>(zeroExtended);
        }
        break;
      }
      case TOK_STRING: {
        auto** text = static_cast<char**>(address);
        // Taken from the argument list even if the caller has no use for the length; a null must
        // be passed then, or the following items read the wrong arguments.
        auto* lengthAddress = va_arg(args, short*);
        char* bytes = nullptr;
        short length = 0;
        // Both conditions are needed for the allocating form: "S" with a list below 1 is read just
        // like "s".
        status = letter == 'S' && list >= 1 ? TOK_getstring_alloc(&cursor, &bytes, &length, list)
                                            : TOK_getstring(&cursor, &bytes, &length);
        if (status == 0) {
          *text = bytes;
          if (lengthAddress) *lengthAddress = length;
          if (vhdebug >= 9) traceString("get", bytes, length);
        }
        continue;
      }
      default:
        msg_print(kMsgUnknownItem, vh_mod_id, 0, items.number(), letter);
        status = -1;
        continue;
    }
    if (status == 0 && vhdebug >= 9) traceValue("get", letter, address);
  }
  va_end(args);
  if (status != 0) {
    msg_print(kMsgItemFailed, vh_mod_id, 0, "parsing", items.number(), letter, status);
    return -1;
  }
  // Set on success alone, so the caller must not use it after -1.
  if (consumed) *consumed = static_cast<int>(cursor - start);
  return 0;
}

// Walks the format and the tokens side by side. Each step is sized by the token actually found,
// not by the letter, and bytes left after the last item are not looked at.
int msg_tok_dump(char* start, const char* format) {
  std::unique_ptr<char[]> text(new (std::nothrow) char[kDumpSize]);
  if (!text) return -1;
  // Gives dumpLine a terminated string to append to; the array comes uninitialised from new.
  std::strcpy(text.get(), "\n");
  Items items(format);
  const char* p = start;
  int result = 0;
  char letter;
  while (result == 0 && (letter = items.next()) != 0) {
    int size = tokenBytes(p);
    // Without a size the next token cannot be found, so the walk ends here and this token gets no
    // dump line.
    if (size < 0 || *p == TOK_REPLTOK) {
      msg_print(kMsgNoDumpableKind, vh_mod_id, 0, static_cast<int>(static_cast<unsigned char>(*p)),
                static_cast<int>(p - start));
      result = -1;
      break;
    }
    // A mismatch does not leave the loop at once: the offending token still gets its line, and the
    // loop condition then stops the walk.
    if (kindOf(letter) != *p) {
      msg_print(kMsgItemMismatch, vh_mod_id, 0, letter, static_cast<int>(static_cast<unsigned char>(*p)));
      result = -1;
    }
    dumpLine(text.get(), kDumpSize, p);
    p += size;
  }
  // Reached after a failure as well, so the tokens up to the trouble are printed. The level is
  // tested again because the function can be called directly.
  if (vhdebug > 7) msg_print(kMsgDump, vh_mod_id, 0, text.get());
  return result;
}
