// Text files read as line lists; see vhfilelines.h.
#include "engine/language/vhfilelines.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/api/vhmem.h"
#include "engine/language/vhread.h"

namespace {

// Turns a local or remote text file into a linked list of NUL-terminated line nodes. Local files
// are read character by character straight into growing nodes, while remote files are first
// gathered in one buffer and then cut line by line. Both ways build nodes whose length counts the
// closing NUL and whose text is a block of its own. The main reader opens, reads and closes in
// that order, and frees a partial list when the read fails, so its caller gets a complete list or
// null.
constexpr int kFirstCapacity = 1027;
constexpr int kGrowth = 1026;
constexpr int32_t kRemoteFirst = 8192;
constexpr int32_t kRemotePiece = 4096;

TextLineBuffer* newLineNode(int32_t capacity) {
  auto* buffer = static_cast<TextLineBuffer*>(vhgtmef(sizeof(TextLineBuffer)));
  buffer->next = nullptr;
  buffer->capacity = capacity;
  buffer->text = static_cast<char*>(vhgtmef(capacity));
  buffer->text[0] = '\0';
  buffer->length = 1;
  return buffer;
}

void stripMark(TextLineBuffer* line) {
  // The length counts the NUL, so a line holding just the mark has length 4 and becomes an empty
  // line of length 1. The move below carries the NUL along.
  if (line == nullptr || line->length <= 3 || std::memcmp(line->text, "\xEF\xBB\xBF", 3) != 0) {
    return;
  }
  std::memmove(line->text, line->text + 3, static_cast<size_t>(line->length - 3));
  line->length -= 3;
}

// Lines of a local stream, each read up to its newline (left out) into a node that grows.
int readLocalLines(std::FILE* file, TextLineBuffer** first) {
  TextLineBuffer** link = first;
  for (;;) {
    int c = std::fgetc(file);
    // End of file is tested before a node is made, so a closing newline adds no empty line:
    // "a\nb\n" gives two nodes.
    if (c == EOF) break;
    TextLineBuffer* buffer = newLineNode(kFirstCapacity);
    int32_t used = 0;
    while (c != EOF && c != '\n') {
      // One byte stays reserved for the NUL: 1026 characters fit the first 1027 bytes, and the
      // next one grows the buffer to 2053.
      if (used + 1 >= buffer->capacity) {
        auto* grown = static_cast<char*>(vhgtmef(buffer->capacity + kGrowth));
        std::memcpy(grown, buffer->text, static_cast<size_t>(used));
        void* old = buffer->text;
        vhfrmef(&old);
        buffer->text = grown;
        buffer->capacity += kGrowth;
      }
      buffer->text[used++] = static_cast<char>(c);
      c = std::fgetc(file);
    }
    buffer->text[used] = '\0';
    buffer->length = used + 1;
    *link = buffer;
    link = &buffer->next;
    if (c == EOF) break;
  }
  // fgetc returns EOF for a read error too, so only ferror tells them apart. Lines read so far
  // stay in the list for the caller to free.
  if (std::ferror(file) != 0) return kTextFileReadError;
  if (*first == nullptr) *first = newLineNode(kFirstCapacity);  // an empty file: one empty line
  return kTextFileDone;
}

}  // namespace

void vhtextfile_free_lines(TextLineBuffer* buffer) {
  while (buffer != nullptr) {
    // The link must be read before its node is freed.
    TextLineBuffer* next = buffer->next;
    void* text = buffer->text;
    vhfrmef(&text);
    void* block = buffer;
    vhfrmef(&block);
    buffer = next;
  }
}

int vhtextfile_open(bool remote, const char* path, RemoteTextFile* object, void** local) {
  *local = nullptr;
  if (remote) {
    return object != nullptr && object->open(path) == kTextFileDone ? kTextFileDone
                                                                     : kTextFileOpenFailed;
  }
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return kTextFileOpenFailed;
  *local = file;
  return kTextFileDone;
}

void vhtextfile_close(bool remote, RemoteTextFile* object, void* local) {
  if (remote) {
    if (object != nullptr) object->close();
    return;
  }
  if (local != nullptr) std::fclose(static_cast<std::FILE*>(local));
}

int vhtextfile_read_all(RemoteTextFile* file, char** buffer, int32_t* length) {
  int32_t capacity = kRemoteFirst;
  char* held = static_cast<char*>(vhgtmef(capacity));
  int32_t used = 0;
  char piece[kRemotePiece];
  int status = kTextFileDone;
  for (;;) {
    int32_t got = 0;
    const int more = file->read(piece, kRemotePiece, &got);
    if (more < 0) {
      status = kTextFileReadError;
      break;
    }
    if (got > 0) {
      if (used + got > capacity) {
        // With 8192 bytes held and a piece of 4096, the need is 12288 and the new capacity 24576.
        const int32_t grown = 2 * (used + got);
        auto* bigger = static_cast<char*>(vhgtmef(grown));
        std::memcpy(bigger, held, static_cast<size_t>(used));
        void* old = held;
        vhfrmef(&old);
        held = bigger;
        capacity = grown;
      }
      std::memcpy(held + used, piece, static_cast<size_t>(got));
      used += got;
    }
    // A file read to its end is a whole file read: the list is done (42), as a local file's is.
    if (more == 0) break;
  }
  *buffer = held;
  *length = used;
  return status;
}

// For "ab\r\ncd" the newline is at 3, the node gets "ab" with length 3, and 4 is returned, the
// offset of "cd". A last line without a newline keeps a trailing carriage return.
int32_t vhtextfile_split_line(const char* text, int32_t length, TextLineBuffer** node) {
  const void* newline = std::memchr(text, '\n', static_cast<size_t>(length));
  const int32_t end = newline != nullptr
                          ? static_cast<int32_t>(static_cast<const char*>(newline) - text)
                          : length;
  int32_t line = end;
  if (newline != nullptr && line > 0 && text[line - 1] == '\r') --line;
  TextLineBuffer* made = newLineNode(line + 1);
  std::memcpy(made->text, text, static_cast<size_t>(line));
  made->text[line] = '\0';
  made->length = line + 1;
  *node = made;
  return newline != nullptr ? end + 1 : end;
}

int vhtextfile_read_remote_lines(RemoteTextFile* file, TextLineBuffer** first, int strip) {
  *first = nullptr;
  char* text = nullptr;
  int32_t length = 0;
  const int status = vhtextfile_read_all(file, &text, &length);
  if (status == kTextFileDone) {
    // The loop below would make no node for zero bytes, so the empty line is made here.
    if (length == 0) {
      *first = newLineNode(kFirstCapacity);
    } else {
      TextLineBuffer** link = first;
      for (int32_t at = 0; at < length;) {
        TextLineBuffer* node = nullptr;
        at += vhtextfile_split_line(text + at, length - at, &node);
        *link = node;
        link = &node->next;
      }
      if (strip == 1) stripMark(*first);
    }
  }
  // The buffer is handed over even after a read error, so it is freed on both outcomes.
  void* block = text;
  vhfrmef(&block);
  return status;
}

int vhtextfile_read_lines(const TextFileReference* file, int, int, TextLineBuffer** first,
                          int strip) {
  *first = nullptr;
  const std::string path(file->name, static_cast<size_t>(file->length > 0 ? file->length : 0));
  const bool remote = file->remote != nullptr;
  void* local = nullptr;
  int status = vhtextfile_open(remote, path.c_str(), file->remote, &local);
  if (status != kTextFileDone) return status;
  if (remote) {
    status = vhtextfile_read_remote_lines(file->remote, first, strip);
  } else {
    status = readLocalLines(static_cast<std::FILE*>(local), first);
    if (status == kTextFileDone && strip == 1) stripMark(*first);
  }
  // Closing comes before the status check, so a failed read releases the file too.
  vhtextfile_close(remote, file->remote, local);
  if (status != kTextFileDone) {
    vhtextfile_free_lines(*first);
    *first = nullptr;
  }
  return status;
}

int vhfile_read_lines(const NameRecord* name, int mode, TextLineBuffer** first, int checkMark) {
  int length = name->length < 0 ? 0 : name->length;
  if (length > 255) length = 255;
  const TextFileReference file{length, name->text, nullptr};
  const int status = vhtextfile_read_lines(&file, mode, 0, first, checkMark);
  // Only the open failure is translated, 184 to 12; 42 and 81 pass through.
  return status == kTextFileOpenFailed ? 12 : status;
}
