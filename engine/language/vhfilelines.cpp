// Reading a text file line by line; see vhfilelines.h.
#include "engine/language/vhfilelines.h"

#include <cstdio>
#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/language/vhread.h"

namespace {

constexpr int kFirstCapacity = 1027;
constexpr int kGrowth = 1026;

void freeBuffers(TextLineBuffer* buffer) {
  while (buffer != nullptr) {
    TextLineBuffer* next = buffer->next;
    void* text = buffer->text;
    vhfrmef(&text);
    void* block = buffer;
    vhfrmef(&block);
    buffer = next;
  }
}

}  // namespace

int vhfile_read_lines(const NameRecord* name, int mode, TextLineBuffer** first, int checkMark) {
  *first = nullptr;
  char path[sizeof(name->text)];
  int length = name->length < 0 ? 0 : name->length;
  if (length > 255) length = 255;
  std::memcpy(path, name->text, length);
  path[length] = '\0';
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return 12;
  TextLineBuffer** link = first;
  int status = 42;
  bool firstLine = true;
  for (;;) {
    int c = std::fgetc(file);
    if (c == EOF) break;
    auto* buffer = static_cast<TextLineBuffer*>(vhgtmef(sizeof(TextLineBuffer)));
    buffer->next = nullptr;
    buffer->capacity = kFirstCapacity;
    buffer->text = static_cast<char*>(vhgtmef(buffer->capacity));
    int used = 0;
    while (c != EOF && c != '\n') {
      if (used + 1 >= buffer->capacity) {
        auto* grown = static_cast<char*>(vhgtmef(buffer->capacity + kGrowth));
        std::memcpy(grown, buffer->text, used);
        void* old = buffer->text;
        vhfrmef(&old);
        buffer->text = grown;
        buffer->capacity += kGrowth;
      }
      buffer->text[used++] = static_cast<char>(c);
      c = std::fgetc(file);
    }
    if (firstLine && checkMark == 1 && used >= 3 && std::memcmp(buffer->text, "\xEF\xBB\xBF", 3) == 0) {
      std::memmove(buffer->text, buffer->text + 3, used - 3);
      used -= 3;
    }
    firstLine = false;
    buffer->text[used] = '\0';
    buffer->length = used + 1;
    *link = buffer;
    link = &buffer->next;
    if (c == EOF) break;
  }
  if (std::ferror(file) != 0) status = 81;
  std::fclose(file);
  if (status != 42) {
    freeBuffers(*first);
    *first = nullptr;
  }
  return status;
}
