// Records of a tag sort read back by their tags; see vhrrctg.h.
#include "engine/sort/vhrrctg.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfrchk.h"

namespace {

// Turns a record's byte position into a tag and, later, a tag back into the record's bytes.
// vhrrctg decodes what vh_write_tag stored, sets the input file's next position and reads straight
// into the caller's buffer. A short read then either raises an error or goes through the input's
// repair, depending on how far the sort had read.
constexpr int32_t kReadKind = 1;
constexpr int kMsgUnexpectedEnd = 1407;  // UNEXPECTED_EOF

}  // namespace

void vh_write_tag(unsigned char* tag, int32_t tagLength, int32_t length, uint64_t byteOffset,
                  int32_t input) {
  // Byte offset 1300 gives unit 1300 / 512 + 1 = 3 and offset 276.
  const uint64_t unit = byteOffset / 512 + 1;
  const auto offset = static_cast<uint16_t>(byteOffset % 512);
  // The length goes in front of the tag, so the caller must own the two bytes before it; a length
  // above 65535 does not fit.
  tag[-2] = static_cast<unsigned char>(length >> 8);
  tag[-1] = static_cast<unsigned char>(length);
  tag[0] = static_cast<unsigned char>(unit >> 24);
  tag[1] = static_cast<unsigned char>(unit >> 16);
  tag[2] = static_cast<unsigned char>(unit >> 8);
  tag[3] = static_cast<unsigned char>(unit);
  tag[4] = static_cast<unsigned char>(offset >> 8);
  tag[5] = static_cast<unsigned char>(offset);
  if (tagLength > kTagLength) tag[6] = static_cast<unsigned char>(input);
}

void vhrrctg(const unsigned char* tag, int32_t tagLength, TagInput* inputs, int32_t inputCount,
             char* destination, int32_t* length) {
  const int32_t n = (tag[-2] << 8) | tag[-1];
  const uint64_t unit = (static_cast<uint64_t>(tag[0]) << 24) | (tag[1] << 16) | (tag[2] << 8) |
                        tag[3];
  const uint32_t offset = (tag[4] << 8) | tag[5];
  const int32_t input = tagLength > kTagLength ? tag[6] : 0;
  // Units count from 1, so a zero unit cannot come from a written tag.
  if (input >= inputCount || unit == 0) reportInternalError("VHRRCTG", 2);
  EngineFile* file = inputs[input].file;
  // File positions count from 1 too: unit 3 with offset 276 gives 1301.
  file->nextPosition = static_cast<double>((unit - 1) * 512 + offset) + 1.0;
  FileRequest* request = nullptr;
  vhfrchk_new_reader(file, 0, static_cast<uint64_t>(n), destination, kReadKind, &request);
  uint64_t done = 0;
  double units = 0;
  vhfrchk(&request, &done, &units);
  *length = n;
  if (done >= static_cast<uint64_t>(n)) return;
  const uint64_t start = (unit - 1) * 512 + offset;
  // Take a record at 1300 of which 40 bytes arrive. If the sort had read up to 2000, bytes have
  // vanished and 1407 is raised; if it had read up to 1340, the record itself was incomplete and
  // is repaired.
  if (start + done < inputs[input].readEnd) {
    // The input is shorter than when the sort read it: what was there is lost, not repaired.
    vhperr_raise(kMsgUnexpectedEnd, 1024, 1, kInsertText, file->path, file->pathLength);
  }
  // The file ends inside the record: its organisation completes it.
  char* block = nullptr;
  int64_t repaired = 0;
  VHREPAIR(inputs[input].info, destination, static_cast<int64_t>(done), &block, &repaired);
  if (block == nullptr) reportInternalError("VHRRCTG", 1);
  // Cut to the tag's length so that the copy stays within the destination; a shorter repair
  // shortens *length.
  const int64_t keep = repaired < n ? repaired : n;
  std::memcpy(destination, block, static_cast<size_t>(keep));
  void* freed = block;
  vhfrmef(&freed);
  *length = static_cast<int32_t>(keep);
}
