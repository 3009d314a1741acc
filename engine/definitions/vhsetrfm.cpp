// The record-format setter; see vhsetrfm.h.
#include "engine/definitions/vhsetrfm.h"

#include <cstddef>
#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhdefalloc.h"

namespace {

// The words both description records begin with.
struct DescriptionHead {
  uint32_t recordFormat;
  ByteText* recordTerminator;
};
// The setter writes through DescriptionHead into either record type, so the terminator must lie at
// one offset in all three; a field put before it in one record stops the build here.
static_assert(offsetof(SourceSpecification, recordTerminator) ==
              offsetof(DescriptionHead, recordTerminator));
static_assert(offsetof(TargetSpecification, recordTerminator) ==
              offsetof(DescriptionHead, recordTerminator));

}  // namespace

void vh_set_record_format(uint32_t code, int32_t terminatorLength, const char* terminatorBytes,
                          void* description, ByteText** terminatorOut) {
  auto* head = static_cast<DescriptionHead*>(description);
  head->recordFormat = code;
  if (code != kFormatStreamTerminated) return;
  ByteText* terminator = nullptr;
  vh_new_byte_text(&terminator);
  const int32_t length = terminatorLength > 0 ? terminatorLength : 0;
  // A length of zero or less is stored as 0 but still gets a one-byte block, so bytes points at
  // memory of its own; terminatorBytes is not read in that case and may be null.
  auto* bytes = static_cast<char*>(vhgtmps(length > 0 ? length : 1));
  if (length > 0) std::memcpy(bytes, terminatorBytes, static_cast<size_t>(length));
  terminator->bytes = bytes;
  terminator->length = length;
  head->recordTerminator = terminator;
  if (terminatorOut != nullptr) *terminatorOut = terminator;
}
