// Line output of the engine's text streams; see vhlineout.h.
#include "engine/records/vhlineout.h"

#include <cstdio>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/records/EngineFile.h"

// Builds the text and its newline in the stream's own buffer, so that both go out in one fwrite,
// then flushes; the buffer stays with the stream for later lines.
void vhlog_write_line(StandardStreamFile* stream, const char* text, int32_t length) {
  if (length < 0) length = 0;
  const int64_t needed = static_cast<int64_t>(length) + 2;
  if (stream->buffer == nullptr || stream->bufferSize < needed) {
    // Rounded up to whole 1024s: a text of 1023 bytes needs 1025 and gets 2048.
    const int64_t size = (needed + 1023) / 1024 * 1024;
    void* old = stream->buffer;
    // Nothing is copied over, as each call rebuilds the whole line.
    if (old != nullptr) vhfrmef(&old);
    stream->buffer = static_cast<char*>(vhgtmef(size));
    stream->bufferSize = static_cast<int32_t>(size);
  }
  if (length > 0) std::memcpy(stream->buffer, text, static_cast<size_t>(length));
  stream->buffer[length] = '\n';
  stream->buffer[length + 1] = '\0';
  const size_t bytes = static_cast<size_t>(length) + 1;
  const bool written = stream->stream != nullptr &&
                       std::fwrite(stream->buffer, 1, bytes, stream->stream) == bytes;
  // A null file counts as a failed write, and the short circuit keeps it from fflush, which would
  // flush every open stream.
  if (!written || std::fflush(stream->stream) != 0)
    vhperr_raise(75, 1024, 1, kInsertText, stream->name, stream->nameLength);
}
