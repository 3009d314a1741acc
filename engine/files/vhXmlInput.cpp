// Extraction layouts of XML sources; see vhXmlInput.h.
#include "engine/files/vhXmlInput.h"

#include <cstring>

#include "engine/api/vhmem.h"

XmlExtractElement* vhxmlinput_new_element(const char* name, int32_t length,
                                          const TextPosition& location) {
  auto* element = static_cast<XmlExtractElement*>(vhgtmps(sizeof(XmlExtractElement)));
  if (length > 0) {
    auto* copy = static_cast<char*>(vhgtmps(length));
    std::memcpy(copy, name, static_cast<size_t>(length));
    element->name = CountedText{length, copy};
  }
  element->nameLocation = location;
  element->dataType = 2;
  return element;
}
