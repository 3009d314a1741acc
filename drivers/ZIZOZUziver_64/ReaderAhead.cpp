// The reader parsing ahead on a thread of its own (ReaderAhead.h). Sixteen batches go round: the
// reading thread fills the next free one while the caller steps through the oldest published
// one; either side waits only when the other is a whole ring behind or ahead.
#include "drivers/ZIZOZUziver_64/ReaderAhead.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

namespace {

const char* C(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

constexpr char kXmlnsNamespace[] = "http://www.w3.org/2000/xmlns/";

bool same(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

}  // namespace

void ReaderAhead::Batch::clear() {
  items.clear();
  attributes.clear();
  names.clear();
  errors.clear();
  used = 0;
  last = false;
}

void ReaderAhead::Batch::append(const char* text, size_t length) {
  if (used + length > room) {
    const size_t grown = std::max(2 * room, used + length);
    std::unique_ptr<char[]> larger(new char[grown]);
    std::memcpy(larger.get(), bytes.get(), used);
    bytes = std::move(larger);
    room = grown;
  }
  std::memcpy(bytes.get() + used, text, length);
  used += length;
}

uint32_t ReaderAhead::Batch::keep(const char* text) {
  if (text == nullptr) return 0;
  const size_t at = used;
  append(text, std::strlen(text) + 1);
  return static_cast<uint32_t>(at + 1);
}

uint32_t ReaderAhead::Batch::keep(const char* first, const char* second) {
  const size_t at = used;
  append(first, std::strlen(first));
  append(second, std::strlen(second) + 1);
  return static_cast<uint32_t>(at + 1);
}

ReaderAhead::ReaderAhead(xmlTextReaderPtr reader, Deliver deliver, void* argument)
    : reader_(reader), deliver_(deliver), argument_(argument) {
  for (Batch& batch : batches_) {
    batch.items.reserve(kItemsPerBatch);
    batch.room = kBytesPerBatch + 4096;
    batch.bytes.reset(new char[batch.room]);
  }
}

ReaderAhead::~ReaderAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool ReaderAhead::onReadingThread() const {
  return std::this_thread::get_id() == readingThread_;
}

void ReaderAhead::keepError(const xmlError* error) {
  Batch* batch = filling_;
  batch->errors.push_back(Error{static_cast<uint32_t>(batch->items.size()),
                                batch->keep(error->message != nullptr ? error->message : ""),
                                static_cast<int>(error->level), error->line, error->code});
}

void ReaderAhead::produce() {
  readingThread_ = std::this_thread::get_id();
  for (uint64_t n = 0;; ++n) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (n - consumed_ >= kBatches && !stopping_) {
        producerWaits_ = true;
        changed_.wait(lock);
      }
      producerWaits_ = false;
      if (stopping_) return;
    }
    Batch* batch = &batches_[n % kBatches];
    batch->clear();
    filling_ = batch;
    openTags_.clear();
    int result = 1;
    while (result == 1 && batch->items.size() < kItemsPerBatch && batch->used < kBytesPerBatch) {
      // The line a few items on is asked for while the reader parses: the caller's processor
      // read it last. (Only an address: a prefetch past the end does nothing.)
      const uintptr_t next = reinterpret_cast<uintptr_t>(batch->items.data() + batch->items.size());
      __builtin_prefetch(reinterpret_cast<const void*>(next + kItemsAhead * sizeof(Item)), 1);
      result = xmlTextReaderRead(reader_);
      capture(batch, result);
    }
    batch->last = result != 1;
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      produced_ = n + 1;
      wake = consumerWaits_;
    }
    if (wake) changed_.notify_all();
    if (batch->last) return;
  }
}

// The item the reader is on after a read that answered result, as its operations answer. The
// node's own fields stand for the reader's answers where these are plainly them (an element's
// name without a prefix, a text's content).
void ReaderAhead::capture(Batch* batch, int result) {
  Item item;
  item.result = static_cast<int8_t>(result);
  item.type = static_cast<int8_t>(xmlTextReaderNodeType(reader_));
  item.line = xmlTextReaderGetParserLineNumber(reader_);
  const xmlNode* node = xmlTextReaderCurrentNode(reader_);
  if (node == nullptr) {
    // The end or a failure.
    item.empty = static_cast<int8_t>(xmlTextReaderIsEmptyElement(reader_));
    item.name = C(xmlTextReaderConstName(reader_));
    batch->items.push_back(item);
    return;
  }
  if (hasAttributes(item.type)) {
    const int depth = xmlTextReaderDepth(reader_);
    item.depth = static_cast<int16_t>(depth);
    // An end tag is never an empty-element tag.
    if (item.type == XML_READER_TYPE_ELEMENT) {
      item.empty = static_cast<int8_t>(xmlTextReaderIsEmptyElement(reader_));
    }
    const bool prefixed = node->ns != nullptr && node->ns->prefix != nullptr;
    item.name = prefixed ? C(xmlTextReaderConstName(reader_)) : C(node->name);
    if (node->ns != nullptr) {
      batch->names.push_back(Names{C(node->name), batch->keep(C(node->ns->href))});
      item.names = static_cast<uint32_t>(batch->names.size());
    }
    // An end tag's attributes are its start tag's, kept once when both are in the batch.
    const size_t level = static_cast<size_t>(depth);
    if (item.type == XML_READER_TYPE_END_ELEMENT && level < openTags_.size() &&
        openTags_[level].node == node) {
      item.valueOrAttributes = openTags_[level].first;
      item.attributeCount = openTags_[level].count;
    } else {
      captureAttributes(batch, &item, node);
      if (item.type == XML_READER_TYPE_ELEMENT && item.empty == 0) {
        if (openTags_.size() <= level) openTags_.resize(level + 1);
        openTags_[level] = OpenTag{node, item.valueOrAttributes, item.attributeCount};
      }
    }
  } else {
    // The names of texts, comments and whitespace are the same dictionary text every time, and
    // their own local names.
    const bool fixed = item.type < kFixedNames &&
                       item.type != XML_READER_TYPE_PROCESSING_INSTRUCTION &&
                       item.type != XML_READER_TYPE_DOCUMENT_TYPE &&
                       item.type != XML_READER_TYPE_ENTITY_REFERENCE;
    if (fixed && fixedNames_[item.type] != nullptr) {
      item.name = fixedNames_[item.type];
    } else {
      item.name = C(xmlTextReaderConstName(reader_));
      const char* local = C(xmlTextReaderConstLocalName(reader_));
      const char* uri = C(xmlTextReaderConstNamespaceUri(reader_));
      if (local != item.name || uri != nullptr) {
        batch->names.push_back(Names{local, batch->keep(uri)});
        item.names = static_cast<uint32_t>(batch->names.size());
      } else if (fixed) {
        fixedNames_[item.type] = item.name;
      }
    }
    const bool content = node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE ||
                         node->type == XML_PI_NODE || node->type == XML_COMMENT_NODE;
    item.valueOrAttributes = content ? batch->keep(C(node->content))
                                     : batch->keep(C(xmlTextReaderConstValue(reader_)));
  }
  batch->items.push_back(item);
}

// The element's namespace declarations and attributes, in the order the moves to them go.
void ReaderAhead::captureAttributes(Batch* batch, Item* item, const xmlNode* node) {
  item->valueOrAttributes = static_cast<uint32_t>(batch->attributes.size());
  if (node->type != XML_ELEMENT_NODE) return;
  for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next) {
    Attribute attribute;
    const char* prefix = C(ns->prefix);
    attribute.name = prefix != nullptr ? batch->keep("xmlns:", prefix) : batch->keep("xmlns");
    attribute.localName = prefix != nullptr ? batch->keep(prefix) : attribute.name;
    attribute.uri = batch->keep(kXmlnsNamespace);
    attribute.value = batch->keep(C(ns->href));
    attribute.declaration = true;
    batch->attributes.push_back(attribute);
  }
  for (xmlAttrPtr property = node->properties; property != nullptr; property = property->next) {
    Attribute attribute;
    const char* local = C(property->name);
    if (property->ns != nullptr && property->ns->prefix != nullptr) {
      const size_t at = batch->used;
      const char* prefix = C(property->ns->prefix);
      batch->append(prefix, std::strlen(prefix));
      batch->append(":", 1);
      attribute.localName = batch->keep(local);
      attribute.name = static_cast<uint32_t>(at + 1);
    } else {
      attribute.name = batch->keep(local);
      attribute.localName = attribute.name;
    }
    attribute.uri = property->ns != nullptr ? batch->keep(C(property->ns->href)) : 0;
    const xmlNode* text = property->children;
    if (text != nullptr && text->type == XML_TEXT_NODE && text->next == nullptr) {
      attribute.value = batch->keep(C(text->content));
    } else {
      // A value in several pieces (or none) is read whole, as the move to it reads it.
      xmlChar* whole = xmlNodeListGetString(node->doc, property->children, 1);
      attribute.value = batch->keep(whole != nullptr ? C(whole) : "");
      xmlFree(whole);
    }
    attribute.declaration = false;
    batch->attributes.push_back(attribute);
  }
  item->attributeCount =
      static_cast<uint32_t>(batch->attributes.size()) - item->valueOrAttributes;
}

bool ReaderAhead::nextBatch() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (current_ != nullptr) {
    ++consumed_;
    if (producerWaits_) changed_.notify_all();
  }
  while (produced_ <= consumed_) {
    consumerWaits_ = true;
    changed_.wait(lock);
  }
  consumerWaits_ = false;
  current_ = &batches_[consumed_ % kBatches];
  at_ = 0;
  errorsGiven_ = 0;
  return true;
}

void ReaderAhead::deliverErrors() {
  const std::vector<Error>& errors = current_->errors;
  while (errorsGiven_ < errors.size() && errors[errorsGiven_].item == at_) {
    const Error& error = errors[errorsGiven_++];
    const XMLReaderError copy{text(error.message), error.level, error.line, error.code};
    deliver_(argument_, &copy);
  }
}

int ReaderAhead::readNext() {
  if (!started_) {
    started_ = true;
    thread_ = std::thread(&ReaderAhead::produce, this);
  }
  if (ended_) return item().result;
  if (current_ != nullptr && at_ + 1 < current_->items.size()) {
    ++at_;
  } else {
    nextBatch();
  }
  deliverErrors();
  if (item().result != 1) ended_ = true;
  return item().result;
}

int ReaderAhead::skipSubtree() {
  // As xmlTextReaderNext: past the end tag of a start tag with content, else one read.
  if (current_ == nullptr || nodeType() != XML_READER_TYPE_ELEMENT || isEmptyElement() != 0) {
    return readNext();
  }
  const int depth = item().depth;
  for (;;) {
    const int result = readNext();
    if (result != 1) return result;
    if (nodeType() == XML_READER_TYPE_END_ELEMENT && item().depth == depth) break;
  }
  return readNext();
}

const char* ReaderAhead::attribute(const char* name) const {
  const Item& current = item();
  // A plain name is an attribute without a prefix; a prefixed one or "xmlns" is matched by its
  // qualified name, the namespace declarations included.
  const bool plain = std::strchr(name, ':') == nullptr && std::strcmp(name, "xmlns") != 0;
  for (uint32_t a = 0; a < current.attributeCount; ++a) {
    const Attribute& attribute = current_->attributes[current.valueOrAttributes + a];
    if (plain && attribute.declaration) continue;
    if (std::strcmp(text(attribute.name), name) == 0) return text(attribute.value);
  }
  return nullptr;
}

char* ReaderAhead::attributeNs(const char* localName, const char* namespaceUri) const {
  const Item& current = item();
  if (current.type != XML_READER_TYPE_ELEMENT && current.type != XML_READER_TYPE_END_ELEMENT) {
    return nullptr;
  }
  const bool declarations = same(namespaceUri, kXmlnsNamespace);
  for (uint32_t a = 0; a < current.attributeCount; ++a) {
    const Attribute& attribute = current_->attributes[current.valueOrAttributes + a];
    if (attribute.declaration != declarations) continue;
    if (std::strcmp(text(attribute.localName), localName) != 0) continue;
    if (!declarations && !same(text(attribute.uri), namespaceUri)) continue;
    return reinterpret_cast<char*>(xmlStrdup(X(text(attribute.value))));
  }
  return nullptr;
}
