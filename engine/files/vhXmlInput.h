// The extraction layouts of XML sources (/XMLEXTRACT): a named tree of elements, each leaf with
// an optional alias, a data type, nullability and normalisation, each inner element grouping
// further elements. Records come from the invocation's permanent area; siblings are linked in a
// ring, `elements` and `children` point at the first.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/DefinitionRecords.h"

struct XmlExtractElement {
  CountedText name;          // a copy of the name
  TextPosition nameLocation;
  CountedText alias;         // none when not given
  TextPosition aliasLocation;
  int32_t dataType;          // key: 2 character (default), 5 EN, 17 AN, 3 datetime
  void* dateFormat;          // the date-format node of a datetime element
  XmlExtractElement* children;
  int32_t normalize;         // 1 with NORMALIZE
  int32_t nullability;       // 2 for NOTNULLABLE, else 0
  XmlExtractElement* sibling;
  void* layoutField;         // the XMLDocumentField the element maps to, once reconciled
};

struct XmlExtractSpec {
  CountedText name;
  TextPosition location;
  XmlExtractElement* elements;
  XmlExtractSpec* next;
};

// A new element named by a copy of the text, with the default type.
XmlExtractElement* vhxmlinput_new_element(const char* name, int32_t length,
                                          const TextPosition& location);
