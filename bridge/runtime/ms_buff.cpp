// Print buffers (see ms_buff.h).
#include "bridge/runtime/ms_buff.h"

#include <cstdlib>
#include <cstring>

#include "bridge/runtime/qrnmsg.h"

namespace {
constexpr int kArea = 512;

// n must not exceed kArea. The line is copied because it has no closing zero of its own inside the
// buffer.
void emit(const ms_buff* b, const char* line, size_t n) {
  char text[kArea + 1];
  std::memcpy(text, line, n);
  text[n] = 0;
  msg_print(b->info->msgnum, b->info->module, b->info->value, text);
}
}  // namespace

ms_buff_msgprint_info* ms_buff_xinfo_msgprint_new(int level, int msgnum, const char* module, int value) {
  auto* info = static_cast<ms_buff_msgprint_info*>(std::malloc(sizeof(ms_buff_msgprint_info)));
  if (info == nullptr) return nullptr;
  info->module = ::strdup(module ? module : "GEN");
  if (info->module == nullptr) {
    std::free(info);
    return nullptr;
  }
  info->level = level;
  info->msgnum = msgnum ? msgnum : 2936;
  info->value = value;
  return info;
}

void ms_buff_xinfo_msgprint_delete(ms_buff_msgprint_info* info) {
  if (info == nullptr) return;
  std::free(info->module);
  std::free(info);
}

ms_buff* ms_buff_new_msgprint(int level, int msgnum, const char* module, int value) {
  // Zeroed memory lets ms_buff_delete clean up a half-built buffer, since the pointers not yet set
  // are null.
  auto* b = static_cast<ms_buff*>(std::calloc(1, sizeof(ms_buff)));
  if (b == nullptr) return nullptr;
  b->start = static_cast<char*>(std::malloc(kArea + 1));
  b->info = ms_buff_xinfo_msgprint_new(level, msgnum, module, value);
  if (b->start == nullptr || b->info == nullptr) {
    ms_buff_delete(b);
    return nullptr;
  }
  b->end = b->start + kArea;
  b->position = b->start;
  b->kind = 2;
  return b;
}

void ms_buff_delete(ms_buff* buffer) {
  if (buffer == nullptr) return;
  std::free(buffer->start);
  ms_buff_xinfo_msgprint_delete(buffer->info);
  std::free(buffer);
}

int ms_buff_sputn(ms_buff* buffer, const char* bytes, int n) {
  // Long input is taken in pieces: 600 bytes into an empty buffer are copied as 512 and then 88.
  // Each full area is drained at once, so there is room for at least one byte on every pass and
  // the loop advances.
  while (n > 0) {
    int room = static_cast<int>(buffer->end - buffer->position);
    int take = n < room ? n : room;
    std::memcpy(buffer->position, bytes, static_cast<size_t>(take));
    buffer->position += take;
    bytes += take;
    n -= take;
    if (buffer->position == buffer->end) ms_buff_x_overflow(buffer);
  }
  return 0;
}

// Storing before testing relies on position being below end on entry, which both append calls
// restore before they return.
int ms_buff_sputc(ms_buff* buffer, char c) {
  *buffer->position++ = c;
  if (buffer->position == buffer->end) ms_buff_x_overflow(buffer);
  return 0;
}

int ms_buff_x_overflow(ms_buff* buffer) {
  // The level is tested when the area is drained, not when text is added, so the value of vhdebug
  // at that moment decides for everything collected.
  if (vhdebug < buffer->info->level) {
    buffer->position = buffer->start;
    return 0;
  }
  char* line = buffer->start;
  // With "a\nb\ncd" in the area this emits "a" and "b", then moves "cd" to the start, where later
  // text continues it.
  for (char* p = buffer->start; p < buffer->position; ++p)
    if (*p == '\n') {
      emit(buffer, line, static_cast<size_t>(p - line));
      line = p + 1;
    }
  if (line == buffer->start) return ms_buff_overflow(buffer);  // no newline in the whole area
  size_t rest = static_cast<size_t>(buffer->position - line);
  // The source and target may overlap, which memmove allows and memcpy does not.
  std::memmove(buffer->start, line, rest);
  buffer->position = buffer->start + rest;
  return 0;
}

int ms_buff_overflow(ms_buff* buffer) {
  if (vhdebug < buffer->info->level) {
    buffer->position = buffer->start;
    return 0;
  }
  char* line = buffer->start;
  for (char* p = buffer->start; p < buffer->position; ++p)
    if (*p == '\n') {
      emit(buffer, line, static_cast<size_t>(p - line));
      line = p + 1;
    }
  // What follows the last newline goes out even when it is empty, so text ending in a newline is
  // followed by one empty line.
  emit(buffer, line, static_cast<size_t>(buffer->position - line));
  buffer->position = buffer->start;
  return 0;
}
