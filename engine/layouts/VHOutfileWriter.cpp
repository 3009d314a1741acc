// The buffered text writer of engine output files; see VHOutfileWriter.h.
#include "engine/layouts/VHOutfileWriter.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/conversions/vhengsvc.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfreq.h"

// A capacity of zero or less becomes 1, so append finds room for at least one byte on each pass
// and its loop ends.
VHOutfileWriter::VHOutfileWriter(FileDefinition* definition, int64_t capacity)
    : definition_(definition),
      buffer_(static_cast<char*>(vhgtmef(capacity > 0 ? capacity : 1))),
      capacity_(capacity > 0 ? capacity : 1) {}

VHOutfileWriter::~VHOutfileWriter() {
  // Only the buffer is released here; gathered bytes reach the file through close, which must run
  // first.
  void* buffer = buffer_;
  vhfrmef(&buffer);
}

void VHOutfileWriter::open() { vhoutfile_open(definition_, &file_); }

void VHOutfileWriter::close() {
  if (file_ == nullptr) return;
  if (position_ > 0) vhoutfile_write(file_, buffer_, position_);
  position_ = 0;
  EngineFile* file = file_;
  // Cleared before the file is closed, so that a repeated close returns early even if this one
  // raises.
  file_ = nullptr;
  vhfile_close(file);
}

// These bytes reach the file ahead of any lines still waiting in the buffer.
void VHOutfileWriter::write(const char* bytes, int32_t length) {
  if (length > 0) vhoutfile_write(file_, bytes, length);
}

void VHOutfileWriter::writeLine(const std::string& text) {
  append(text.data(), static_cast<int64_t>(text.size()));
  append("\n", 1);
}

void VHOutfileWriter::append(const char* bytes, int64_t length) {
  // A buffer that the bytes fill exactly is written at once, so that the position never rests
  // at the capacity.
  while (length >= capacity_ - position_) {
    // With capacity 8, position 5 and 12 bytes, 3 fill the buffer, the next 8 go out as a second
    // full one, and 1 stays at position 1.
    const int64_t room = capacity_ - position_;
    std::memcpy(buffer_ + position_, bytes, static_cast<size_t>(room));
    vhoutfile_write(file_, buffer_, capacity_);
    position_ = 0;
    bytes += room;
    length -= room;
    if (length == 0) return;
  }
  std::memcpy(buffer_ + position_, bytes, static_cast<size_t>(length));
  position_ += length;
}

void vhoutfile_open(FileDefinition* definition, EngineFile** file) {
  definition->access = kAccessWrite;
  if (definition->exists[0] == 0) {
    *file = static_cast<EngineFile*>(vhopen_engine_file(definition));
  } else {
    // A regular file that is not appended to is replaced: what it held before goes.
    struct stat status {};
    // Devices, pipes and append mode 2 skip the truncation.
    if (definition->appendMode != 2 && definition->path != nullptr &&
        ::stat(definition->path, &status) == 0 && S_ISREG(status.st_mode)) {
      vhfile_truncate(definition->path, definition->objectIo, 0, 1);
    }
    *file = static_cast<EngineFile*>(vhfile_open(definition));
  }
}

void vhoutfile_write(EngineFile* file, const char* bytes, int64_t length) {
  FileRequest* request = vhfile_start_write(file, 0, static_cast<uint64_t>(length),
                                            const_cast<char*>(bytes), 0);
  // The write must be finished on return, because append refills the same buffer straight away.
  vhfwrtp(request);
}
