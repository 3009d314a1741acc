// Growing-buffer appends and template printing; see Vhomadjb.h.
#include "common/MessageFormatting/Vhomadjb.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/BoundedFormat.h"
#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {

constexpr int kWorkSize = 32768;

// Formats into a work area: the stack first, then heap areas of doubling size while the text
// does not fit. *heap receives the heap area in use (null when the stack one sufficed).
int formatIntoWork(GarbageCollectedMemoryAllocator* allocator, char* stack, char** heap,
                   const char* format, va_list arguments) {
  *heap = nullptr;
  va_list attempt;
  // An attempt uses up its argument list, so each one formats from a fresh copy and the caller's
  // list stays unread for the next.
  va_copy(attempt, arguments);
  int result = bounded_vformat(stack, kWorkSize, format, attempt);
  va_end(attempt);
  // size counts characters without the NUL: the stack area holds 32767, the first heap area 65534
  // in a block of 65535 bytes.
  int64_t size = kWorkSize - 1;
  // A result of -1 is taken as "did not fit" and retried; the check after the loop turns the other
  // negative results into an internal error.
  while (result == -1) {
    size *= 2;
    if (size > INT_MAX - 1) reportInternalError("Vhomadjb", 103);
    char* bigger = vhomadjb_allocate(allocator, size + 1);
    va_copy(attempt, arguments);
    result = bounded_vformat(bigger, static_cast<size_t>(size + 1), format, attempt);
    va_end(attempt);
    // On the first round *heap is still null, which vhomadjb_release ignores; later rounds free
    // the area that proved too small.
    vhomadjb_release(allocator, *heap);
    *heap = bigger;
  }
  if (result < 0) reportInternalError("Vhomadjb", 103);
  return result;
}

// The text is formatted completely in the work area before the buffer is touched. An argument may
// therefore point into *buffer itself, although that block can be released below.
int vhomadjb_v(GarbageCollectedMemoryAllocator* allocator, char** buffer, int* capacity, int length,
               const char* format, va_list arguments) {
  char stack[kWorkSize];
  char* heap = nullptr;
  int result = formatIntoWork(allocator, stack, &heap, format, arguments);
  // The sum is taken in 64 bits because length plus result could pass the int range; the 1 is for
  // the NUL.
  int64_t needed = static_cast<int64_t>(length) + result + 1;
  if (*capacity < needed) {
    // Growth works by doubling, so a capacity of 0 would loop forever and a null buffer has
    // nothing to copy from.
    if (*buffer == nullptr || *capacity <= 0) reportInternalError("MemoryOperation", 298);
    // With capacity 100, length 90 and 30 new characters, needed is 121 and the buffer grows to
    // 200.
    int64_t grown = *capacity;
    while (grown < needed) grown *= 2;
    if (grown > INT_MAX) reportInternalError("MemoryOperation", 298);
    char* moved = vhomadjb_allocate(allocator, grown);
    // The whole old capacity is copied, not just length bytes, so *capacity must be the true size
    // of the block.
    std::memcpy(moved, *buffer, static_cast<size_t>(*capacity));
    vhomadjb_release(allocator, *buffer);
    *buffer = moved;
    *capacity = static_cast<int>(grown);
  }
  // The copy starts on the old NUL at length and brings its own NUL along. The returned length
  // leaves the NUL out, so it can be passed straight to the next append.
  std::memcpy(*buffer + length, heap != nullptr ? heap : stack, static_cast<size_t>(result) + 1);
  vhomadjb_release(allocator, heap);
  return length + result;
}

// One conversion of a template: its text (for the private formatter), the number of "*" it
// takes and its conversion character.
struct Conversion {
  char spec[48];
  int stars;
  char kind;
};

// Reads the conversion after the '%' at *p; false when the text ends inside it.
bool readConversion(const char*& p, Conversion* conversion) {
  int n = 0;
  conversion->spec[n++] = '%';
  conversion->stars = 0;
  // strchr also finds the terminating NUL of its set, so the end of the text has to be tested
  // first.
  while (*p != '\0' && std::strchr("-+ #0123456789.*hlLqjzt", *p) != nullptr) {
    if (*p == '*') ++conversion->stars;
    // Stops at 46 characters, which keeps the last two places for the conversion character and the
    // NUL. Characters beyond that are read past but not kept.
    if (n < static_cast<int>(sizeof(conversion->spec)) - 2) conversion->spec[n++] = *p;
    ++p;
  }
  if (*p == '\0') return false;
  conversion->kind = *p;
  conversion->spec[n++] = *p++;
  conversion->spec[n] = '\0';
  return true;
}

bool isIntegerConversion(char kind) { return std::strchr("diouxXc", kind) != nullptr; }

// Prints one conversion with its argument.
int printConversion(GarbageCollectedMemoryAllocator* allocator, char** buffer, int* capacity,
                    int length, const Conversion& c, const TemplateArgument& argument) {
  if (argument.kind == TemplateArgument::kEmpty) return length;
  // The values the argument offers, in the order a flat argument list would hold them.
  int64_t integers[2] = {0, 0};
  const char* text = "";
  int textLength = 0;
  if (argument.kind == TemplateArgument::kText) {
    // A null pointer or a length of zero or less becomes an empty text, so the pointer is not read
    // in those cases.
    textLength = argument.length > 0 && argument.pointer != nullptr ? argument.length : 0;
    text = textLength > 0 ? argument.pointer : "";
    integers[0] = textLength;
  } else if (argument.kind == TemplateArgument::kInteger) {
    integers[0] = argument.value;
  }
  int star[2] = {0, 0};
  // The argument's single integer goes to the first "*"; a second one gets 0.
  for (int i = 0; i < c.stars && i < 2; ++i) star[i] = static_cast<int>(i == 0 ? integers[0] : 0);
  if (c.kind == 's') {
    // The text never passes its own length, whatever the conversion asks for.
    if (c.stars == 0) return vhomadjb(allocator, buffer, capacity, length, "%.*s", textLength, text);
    // In "%.*s" the star is the precision, which is the text's own length anyway.
    if (c.stars == 1 && std::strstr(c.spec, ".*") != nullptr) {
      return vhomadjb(allocator, buffer, capacity, length, "%.*s", textLength, text);
    }
    // Here the first star is a width: an integer argument of 5 with "%*s" asks for width 5 and an
    // empty text.
    int width = c.stars >= 1 ? star[0] : 0;
    return vhomadjb(allocator, buffer, capacity, length, "%*.*s", width, textLength, text);
  }
  // A star has already used up the integer, so the converted value itself is then 0.
  int64_t value = c.stars == 0 ? integers[0] : 0;
  if (argument.kind == TemplateArgument::kText && c.stars == 0) value = textLength;
  if (isIntegerConversion(c.kind)) {
    // The variadic argument must have the type the conversion text announces, hence long for these
    // modifiers and int otherwise.
    bool wide = std::strchr(c.spec, 'l') != nullptr || std::strchr(c.spec, 'j') != nullptr ||
                std::strchr(c.spec, 'z') != nullptr || std::strchr(c.spec, 'q') != nullptr;
    switch (c.stars) {
      case 0:
        return wide ? vhomadjb(allocator, buffer, capacity, length, c.spec, static_cast<long>(value))
                    : vhomadjb(allocator, buffer, capacity, length, c.spec, static_cast<int>(value));
      case 1:
        return wide ? vhomadjb(allocator, buffer, capacity, length, c.spec, star[0], 0L)
                    : vhomadjb(allocator, buffer, capacity, length, c.spec, star[0], 0);
      default:
        return wide ? vhomadjb(allocator, buffer, capacity, length, c.spec, star[0], star[1], 0L)
                    : vhomadjb(allocator, buffer, capacity, length, c.spec, star[0], star[1], 0);
    }
  }
  if (std::strchr("eEfgG", c.kind) != nullptr && c.stars == 0) {
    return vhomadjb(allocator, buffer, capacity, length, c.spec, static_cast<double>(value));
  }
  // "%p", "%n" and starred floating conversions print nothing; any other character is not a
  // conversion at all, which the private formatter refuses (a broken catalogue text).
  if (std::strchr("eEfgGpn", c.kind) != nullptr) return length;
  return vhomadjb(allocator, buffer, capacity, length, c.spec);
}

}  // namespace

char* vhomadjb_allocate(GarbageCollectedMemoryAllocator* allocator, int64_t size) {
  // The upper bound keeps the narrowing to int32_t below exact.
  if (size <= 0 || size > INT_MAX) reportInternalError("MemoryOperation", 298);
  void* block = allocator != nullptr ? allocator->allocateMemory(static_cast<int32_t>(size))
                                     : std::malloc(static_cast<size_t>(size));
  if (block == nullptr) reportInternalError("DefaultGarbageCollectedMemoryAllocator", 60);
  return static_cast<char*>(block);
}

// Must be given the same allocator as the allocation, since null selects free and anything else
// releaseMemory.
void vhomadjb_release(GarbageCollectedMemoryAllocator* allocator, char* block) {
  if (block == nullptr) return;
  if (allocator != nullptr) {
    // releaseMemory takes the address of a pointer; a local one is passed, so the caller's own
    // pointer stays as it was.
    void* pointer = block;
    allocator->releaseMemory(&pointer);
  } else {
    std::free(block);
  }
}

int vhomadjb(GarbageCollectedMemoryAllocator* allocator, char** buffer, int* capacity, int length,
             const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = vhomadjb_v(allocator, buffer, capacity, length, format, arguments);
  va_end(arguments);
  return result;
}

int vhomadjb_template(GarbageCollectedMemoryAllocator* allocator, char** buffer, int* capacity,
                      int length, const char* text, const TemplateArgument* arguments, int count) {
  static const TemplateArgument kAbsent{TemplateArgument::kAbsent, 0, nullptr, 0};
  // Counts conversions only. In "%d%% of %s" the "%%" takes no argument, so "%d" gets argument 0
  // and "%s" argument 1.
  int next = 0;
  const char* p = text;
  while (*p != '\0') {
    const char* run = p;
    while (*p != '\0' && *p != '%') ++p;
    if (p > run) {
      // The run is passed as data with its length, because it is not NUL-terminated where it stops
      // at a '%'.
      length = vhomadjb(allocator, buffer, capacity, length, "%.*s", static_cast<int>(p - run), run);
    }
    if (*p == '\0') break;
    ++p;
    if (*p == '%') {
      length = vhomadjb(allocator, buffer, capacity, length, "%%");
      ++p;
      continue;
    }
    Conversion conversion;
    // A text that ends inside a conversion loses that unfinished piece; what was appended before
    // it stays.
    if (!readConversion(p, &conversion)) break;
    const TemplateArgument& argument = next < count ? arguments[next] : kAbsent;
    ++next;
    length = printConversion(allocator, buffer, capacity, length, conversion, argument);
  }
  return length;
}
