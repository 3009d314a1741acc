// XML Schema writer and the metadata writer.
#include "common/XML/XMLSchemaWriter.h"

#include <cstring>
#include <memory>

#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/Element.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/XMLDTDWriter.h"
#include "common/XML/XMLType.h"
#include "common/XML/XMLWriter.h"

namespace {
// Turns an element tree into XML Schema text by a depth-first walk in which visitElement and
// visitElementChildren call each other through accept. An element with element content writes its
// opening tags, lets its group write the sequence and then closes the tags in reverse order. The
// shared state is the indentation level: a method saves it on entry, raises it for nested lines
// and sets it back before its closing tag. writeMetadata sets up the text writer, runs the walk
// and calls finish, without which buffered text would be missing.
constexpr const char* kXMLSchemaWriterModule = "Corvanel/XML/implementation/XMLSchemaWriter";
constexpr const char* kMetadataModule = "Corvanel/XML/implementation/XmlMetadataWriter";
constexpr const char* kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr int kBufferSize = 4096;
}  // namespace

void XMLSchemaWriter::write(const char* text) {
  writer_->write(text, static_cast<int>(std::strlen(text)));
}

void XMLSchemaWriter::indent() {
  for (int32_t i = 0; i < level_; ++i) writer_->write(" ", 1);
}

// attributes holds name, value pairs.
void XMLSchemaWriter::startTag(const char* name, const char* const* attributes, int count) {
  write("<");
  write(name);
  for (int i = 0; i < count; ++i) {
    write(" ");
    write(attributes[2 * i]);
    write("=\"");
    const char* value = attributes[2 * i + 1];
    // Only attribute values are escaped. Tag and attribute names go out as they are, so callers
    // must pass valid XML names.
    writer_->writeEscaped(value, static_cast<int>(std::strlen(value)));
    write("\"");
  }
  write(">");
}

void XMLSchemaWriter::endTag(const char* name) {
  write("</");
  write(name);
  write(">");
}

void XMLSchemaWriter::finish() { writer_->flush(); }

void XMLSchemaWriter::visitElement(Element& element) {
  const std::string& name = element.getName();
  switch (element.getContentKind()) {
    case kContentText: {
      if (element.getType() == nullptr) reportInternalError(kXMLSchemaWriterModule, 140);
      // Kept in a named string because the attribute array below stores its c_str pointer until
      // startTag has run.
      const std::string type = "xsd:" + element.getType()->getSchemaTypeName();
      const char* attributes[] = {"name", name.c_str(), "type", type.c_str(), "nillable", "true"};
      indent();
      // The count is in pairs, not strings: 2 stops before the nillable pair, 3 includes it.
      startTag("xsd:element", attributes, element.isNillable() ? 3 : 2);
      endTag("xsd:element");
      lineEnd();
      break;
    }
    case kContentElements: {
      const bool root = element.isRoot();
      if (root) {
        writer_->writeDeclaration();
        const char* attributes[] = {"xmlns:xsd", kSchemaNamespace};
        startTag("xsd:schema", attributes, 1);
        lineEnd();
        // Moves the root element one blank inside xsd:schema. With a start level of 0, the element
        // tag gets 1 blank, the complexType 2 and the sequence 3; the closing tags then use 2 and
        // 1.
        ++level_;
      }
      const int32_t level = level_;
      const char* attributes[] = {"name", name.c_str()};
      indent();
      // Raised only after indent has used the old level, so this line keeps its own depth and the
      // next one is nested.
      level_ = level + 1;
      startTag("xsd:element", attributes, 1);
      lineEnd();
      indent();
      level_ = level + 2;
      startTag("xsd:complexType", nullptr, 0);
      lineEnd();
      if (element.getChildren() == nullptr) reportInternalError(kXMLSchemaWriterModule, 170);
      element.getChildren()->accept(*this);
      level_ = level + 1;
      indent();
      endTag("xsd:complexType");
      lineEnd();
      level_ = level;
      indent();
      endTag("xsd:element");
      lineEnd();
      if (root) {
        // Needs no indent call, as xsd:schema stands at the left margin whatever level_ still
        // holds.
        endTag("xsd:schema");
        lineEnd();
      }
      break;
    }
    default:
      reportInternalError(kXMLSchemaWriterModule, 150);
  }
}

void XMLSchemaWriter::writeSequence(ElementChildren& group, bool repeated) {
  const int32_t level = level_;
  indent();
  level_ = level + 1;
  const char* attributes[] = {"minOccurs", "0", "maxOccurs", "unbounded"};
  // repeated passes both occurrence pairs; otherwise the count 0 leaves the tag bare, which in XML
  // Schema means exactly once.
  startTag("xsd:sequence", attributes, repeated ? 2 : 0);
  lineEnd();
  if (group.getKind() == kGroupSequence) {
    for (ElementChildren* member : *group.getMembers()) member->accept(*this);
  } else {
    // Reached for a single particle, which has an element instead of a member list.
    group.getElement()->accept(*this);
  }
  level_ = level;
  indent();
  endTag("xsd:sequence");
  lineEnd();
}

void XMLSchemaWriter::visitElementChildren(ElementChildren& group) {
  switch (group.getKind()) {
    case kGroupParticle:
      // The whole content of an element: wrapped in a sequence of its own.
      if (dynamic_cast<Element*>(group.getParent()) != nullptr) {
        writeSequence(group, false);
      } else {
        // Here the particle lies inside another group, whose sequence tag already surrounds the
        // element, so no further wrapper is written.
        group.getElement()->accept(*this);
      }
      break;
    case kGroupSequence:
      // A sequence states its own repetition, which is why the zero-or-more case below can hand
      // over to it without writing a tag.
      writeSequence(group, group.isInZeroOrMoreGroup());
      break;
    case kGroupZeroOrMore: {
      ElementChildren* inner = group.getInner();
      if (inner->getKind() == kGroupParticle) {
        const int32_t level = level_;
        indent();
        level_ = level + 1;
        const char* attributes[] = {"minOccurs", "0", "maxOccurs", "unbounded"};
        startTag("xsd:sequence", attributes, 2);
        lineEnd();
        // Goes straight to the element, because this case has already written the sequence that
        // carries the occurrence bounds.
        inner->getElement()->accept(*this);
        level_ = level;
        indent();
        endTag("xsd:sequence");
        lineEnd();
      } else if (inner->getKind() == kGroupSequence) {
        // Adds no wrapper: one here would nest two repeated sequences, since writeSequence already
        // puts the bounds on the inner one.
        inner->accept(*this);
      } else {
        reportInternalError(kXMLSchemaWriterModule, 253);
      }
      break;
    }
    default:
      reportInternalError(kXMLSchemaWriterModule, 261);
  }
}

void XMLSchemaWriter::visitElementAttribute(ElementAttribute&) {
  // visitElement does not descend into attributes, so arriving here means the tree was walked in
  // some other way.
  reportInternalError(kXMLSchemaWriterModule, 277);
}

void XmlMetadataWriter::writeMetadata(void* outputContext,
                                      int (*writeCallback)(void*, const char*, int),
                                      XMLExecutionEnvironment* environment,
                                      XMLAPIWrapper* wrapper, DTDNode* root,
                                      int32_t metadataKind, int32_t encodingId) {
  if (metadataKind == 1) {
    XMLDTDWriter dtd(encodingId, wrapper, outputContext, writeCallback, root);
    root->accept(dtd);
    return;
  }
  if (metadataKind != 2) reportInternalError(kMetadataModule, 112);
  XMLWriter writer(writeCallback, outputContext);
  writer.open(encodingId, environment, wrapper, 0);
  std::unique_ptr<char[]> buffer(new char[kBufferSize]);
  writer.setBuffer(buffer.get(), kBufferSize);
  try {
    XMLSchemaWriter schema(&writer);
    root->accept(schema);
    // Stays inside the try block because flushing the remaining text calls the callback and can
    // fail like any earlier write.
    schema.finish();
  } catch (const XMLException&) {
    // The metadata file stays incomplete; the failing write was the callback's to report.
  }
}
