// The recognition steps of the extractor that come with the document encodings and the
// metadata recognition; until then a source that needs them stops.
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/XML/Extractor.h"

void Extractor::readFirstNode() { notbuilt_stop("not built: XML document recognition"); }
void Extractor::decideEncoding() { notbuilt_stop("not built: XML document encodings"); }
void Extractor::noteRepeatedChildren() { notbuilt_stop("not built: XML document recognition"); }
void Extractor::skipToFirstItem() { notbuilt_stop("not built: XML document recognition"); }
void* Extractor::openValueConverter() { notbuilt_stop("not built: XML document encodings"); }
int Extractor::detectEncoding(const unsigned char*, int) {
  notbuilt_stop("not built: XML document encodings");
}
bool Extractor::checkSourceEncoding(int, ExceptionNotifier*) {
  notbuilt_stop("not built: XML document encodings");
}
int Extractor::getRecordEncoding() const { notbuilt_stop("not built: XML document encodings"); }
std::vector<XMLDocumentLayout*> Extractor::getLayouts(ExceptionNotifier*) {
  notbuilt_stop("not built: XML layouts from metadata");
}
const std::string& Extractor::getSchemaDocumentName() const {
  notbuilt_stop("not built: XML document recognition");
}
