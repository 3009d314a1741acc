// The metadata of an XML layout; see RecordLayoutXMLGenerator.h.
#include "engine/files/RecordLayoutXMLGenerator.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/XMLDocument.h"
#include "engine/functions/SimpleWriter.h"

namespace {

// The context must be the SimpleWriter that writeAll passes, because the cast is unchecked. The
// full piece length is returned to the document.
int writePiece(void* context, const char* bytes, int length) {
  static_cast<SimpleWriter*>(context)->write(bytes, length);
  return length;
}

}  // namespace

RecordLayoutXMLGenerator::RecordLayoutXMLGenerator(SimpleWriter* writer, XMLDocument* document)
    : writer_(writer), document_(document) {
  if (writer == nullptr || document == nullptr) reportInternalError(__FILE__, __LINE__);
}

RecordLayoutXMLGenerator::~RecordLayoutXMLGenerator() {
  delete document_;
  delete writer_;
}

// The argument is not looked at: any call raises.
void RecordLayoutXMLGenerator::generate(const FieldDefinition*) {
  reportInternalError(__FILE__, __LINE__);
}

void RecordLayoutXMLGenerator::writeAll() {
  writer_->open();
  // Metadata goes out between open and close, with writer_ as the untyped context that writePiece
  // casts back.
  document_->writeMetadata(writer_, writePiece);
  writer_->close();
}
