// The base bodies of the byte I/O interface and the plain entry points of the file layer.
#include "engine/api/VarnholtObjectIO.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/files/VarnholtCompressedObjectIO.h"
#include "engine/files/VarnholtRemoteFile.h"
#include "engine/records/EngineFile.h"

// Operations a class does not support must never be asked for.
int VarnholtObjectIO::passRecordSet(VarnholtRecordSet*, void*, void*, void*, void*) {
  // This call must not come back: the function has to deliver an int and nothing after the call
  // supplies one. The same holds for the int and pointer bodies below.
  reportInternalError(__FILE__, __LINE__);
}

int VarnholtObjectIO::getBufferRegion(BufferRegion*) { reportInternalError(__FILE__, __LINE__); }

int VarnholtObjectIO::canUseBuffer(int*) { reportInternalError(__FILE__, __LINE__); }

void VarnholtObjectIO::commitBufferRegion(BufferRegion*, int) {
  reportInternalError(__FILE__, __LINE__);
}

int VarnholtObjectIO::reportBufferFull() { reportInternalError(__FILE__, __LINE__); }

const char* VarnholtObjectIO::describe(char*, int) { reportInternalError(__FILE__, __LINE__); }

void VarnholtObjectIO::takeTransferRequest(void*, int* keepsPositions) { *keepsPositions = 0; }

bool VarnholtObjectIO::hasRemoteErrorText() { return false; }

int VarnholtObjectIO::isRemote(void*, void*, void*) { return 0; }

void vhoio_setup_file_block(FileDefinition* definition, VarnholtObjectIO* object) {
  object->setupFileBlock(definition);
}

MessageRecord* vhoio_error_message(VarnholtObjectIO* object) { return object->reportError(); }

// Folds whatever nonzero answer the object gives into 1, as the other open, close and region calls
// here do. Read and write hand their status on unchanged, because 2 and 4 carry a meaning of their
// own there.
int vhoio_open_input(VarnholtObjectIO* object) { return object->openInput() != 0 ? 1 : 0; }

int vhoio_read(VarnholtObjectIO* object, void* destination, int wanted, int* received) {
  return object->read(destination, wanted, received);
}

int vhoio_open_output(VarnholtObjectIO* object) { return object->openOutput() != 0 ? 1 : 0; }

int vhoio_write(VarnholtObjectIO* object, const void* source, int count, int* written) {
  return object->write(source, count, written);
}

int vhoio_write_record_set(VarnholtObjectIO* object, VarnholtRecordSet* set) {
  return object->writeRecordSet(set);
}

int vhoio_pass_record_set(VarnholtObjectIO* object, VarnholtRecordSet* set, void* word1,
                          void* word2, void* word3, void* word4) {
  return object->passRecordSet(set, word1, word2, word3, word4);
}

// The two extra words are accepted but not passed on, since the object's close takes no arguments.
int vhoio_close(VarnholtObjectIO* object, void*, void*) { return object->close() != 0 ? 1 : 0; }

int vhoio_get_buffer_region(VarnholtObjectIO* object, BufferRegion* region) {
  return object->getBufferRegion(region) != 0 ? 1 : 0;
}

int vhoio_can_use_buffer(VarnholtObjectIO* object, int* notFull) {
  // The object writes into this local, preset to 0, so an object that leaves it alone yields 0 and
  // the caller's flag ends up as exactly 0 or 1. The answer itself is not folded.
  int flag = 0;
  int answer = object->canUseBuffer(&flag);
  *notFull = flag != 0 ? 1 : 0;
  return answer;
}

void vhoio_commit_buffer_region(VarnholtObjectIO* object, BufferRegion* region) {
  object->commitBufferRegion(region, 1);
}

int vhoio_report_buffer_full(VarnholtObjectIO* object) { return object->reportBufferFull(); }

void vhoio_take_transfer_request(VarnholtObjectIO* object, void* request, int* keepsPositions) {
  object->takeTransferRequest(request, keepsPositions);
}

bool vhoio_has_remote_error_text(VarnholtObjectIO* object) {
  return object != nullptr && object->hasRemoteErrorText();
}

int vhoio_is_remote(VarnholtObjectIO* object, void* word1, void* word2, void* word3) {
  return object != nullptr ? object->isRemote(word1, word2, word3) : 0;
}

void vhoio_delete(VarnholtObjectIO* object) { delete object; }

VarnholtObjectIO* vhoio_new_compressed(FileDefinition* definition, EngineFile* file) {
  const int kind = definition->compression;
  int32_t blockSize = 0;  // planned from the engine's output buffer size
  // Positions count from 1: a start of 0 or below becomes 1.0, while 4097 stays 4097.
  const double start = definition->startPosition > 0 ? definition->startPosition : 1.0;
  if (kind == 1) {
    return VarnholtGzipObjectIO::create(definition->compressionLevel, blockSize, file, start);
  }
  if (kind == 2) {
    return VarnholtBzip2ObjectIO::create(definition->compressionLevel, blockSize, file, start);
  }
  // Reached for each kind other than 1 and 2, so a definition without compression must not be sent
  // here.
  reportInternalError(__FILE__, __LINE__);
}

int64_t vhoio_compressed_memory(int direction, int kind, int level, int64_t size) {
  // The kind is tested before the direction, so a source must also name a valid kind although its
  // size calculation does not use it.
  if (kind != 1 && kind != 2) reportInternalError(__FILE__, __LINE__);
  // Direction 1 is input; whatever else is passed is reckoned as output.
  if (direction == 1) return VarnholtCompressedObjectIO::inputMemory(size);
  return VarnholtCompressedObjectIO::outputMemory(kind, level, size);
}

VarnholtObjectIO* vhoio_new_remote(FileDefinition* definition, void* reference, const char* path,
                                   int32_t length, int mode) {
  // The path needs no terminator because its length is given. That length must not be negative, or
  // the cast would turn it into a huge size.
  VarnholtRemoteFile* object =
      VarnholtRemoteFile::create(static_cast<ServerConnectionReference*>(reference),
                                 std::string(path, static_cast<size_t>(length)), mode);
  // This comes before the test below, so by then the definition may already point at the object.
  // That is why the failure branch clears the link: otherwise the file layer would go on using an
  // object that has no remote file behind it. The object is not deleted there, because the
  // collector still owns it.
  object->setupFileBlock(definition);
  if (!object->hasRemoteFile()) {
    definition->objectIo = nullptr;
    return nullptr;
  }
  return object;
}
