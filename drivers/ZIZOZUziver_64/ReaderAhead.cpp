// The reader parsing ahead on a thread of its own (ReaderAhead.h). Sixteen batches go round: the
// reading thread fills the next free one while the caller steps through the oldest published
// one; either side waits only when the other is a whole ring behind or ahead, and is woken once
// half the ring is ready for it (or the reading ended): a side that waits is mostly the faster
// one, and waking it for every batch cost the other a system call and the processors a signal
// between them each time.
#include "drivers/ZIZOZUziver_64/ReaderAhead.h"

#include <libxml/dict.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

const char* C(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

constexpr char kXmlnsNamespace[] = "http://www.w3.org/2000/xmlns/";

bool same(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// The short text of a node sits where its attribute and namespace lists would.
static_assert(offsetof(xmlNode, nsDef) == offsetof(xmlNode, properties) + sizeof(void*),
              "a short text fills the node's two list places");

}  // namespace

void ReaderAhead::Batch::clear() {
  count = 0;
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
  static_assert(kShortText == 16, "two words of a short text");
  for (Batch& batch : batches_) {
    batch.items.reset(new Item[kItemsPerBatch]);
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
  batch->errors.push_back(Error{batch->count,
                                batch->keep(error->message != nullptr ? error->message : ""),
                                static_cast<int>(error->level), error->line, error->code});
}

void ReaderAhead::produce() {
  readingThread_ = std::this_thread::get_id();
  openTags_.reserve(64);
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
    batch->last = fill(batch) != 1;
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      produced_ = n + 1;
      wake = consumerWaits_ && (produced_ - consumed_ >= kWakeAfter || batch->last);
    }
    if (wake) changed_.notify_all();
    if (batch->last) return;
  }
}

int ReaderAhead::fill(Batch* batch) {
  // The reader in a register: the calls into libxml2 could change the object's own fields.
  xmlTextReaderPtr reader = reader_;
  Item* items = batch->items.get();
  int result = 1;
  uint32_t count = 0;
  while (result == 1 && count < kItemsPerBatch && batch->used < kBytesPerBatch) {
    // The line a few items on is asked for while the reader parses: the caller's processor
    // read it last. (Only an address: a prefetch past the end does nothing.)
    const uintptr_t next = reinterpret_cast<uintptr_t>(items + count);
    __builtin_prefetch(reinterpret_cast<const void*>(next + kItemsAhead * sizeof(Item)), 1);
    batch->count = count;  // the item whose reading raises errors
    result = xmlTextReaderRead(reader);
    capture(reader, batch, items + count, result);
    ++count;
  }
  batch->count = count;
  return result;
}

// The item the reader is on after a read that answered result, as its operations answer. The
// node's own fields stand for the reader's answers where these are plainly them (an element's
// name without a prefix, a text's content). Every field is written: the item's place is reused.
inline void ReaderAhead::capture(xmlTextReaderPtr reader, Batch* batch, Item* item, int result) {
  const int type = xmlTextReaderNodeType(reader);
  item->result = static_cast<int8_t>(result);
  item->type = static_cast<int8_t>(type);
  item->line = xmlTextReaderGetParserLineNumber(reader);
  item->names = 0;
  item->depth = 0;
  item->empty = 0;
  item->attributeCount = 0;
  item->valueOrAttributes = 0;
  const xmlNode* node = xmlTextReaderCurrentNode(reader);
  if (node == nullptr) {
    // The end or a failure.
    item->empty = static_cast<int8_t>(xmlTextReaderIsEmptyElement(reader));
    item->name = C(xmlTextReaderConstName(reader));
    return;
  }
  if (hasAttributes(type)) {
    captureTag(reader, batch, item, node);
    return;
  }
  // The names of texts, comments and whitespace are the same dictionary text every time, and
  // their own local names; other types never have one kept.
  const char* fixed = static_cast<unsigned>(type) < kFixedNames ? fixedNames_[type] : nullptr;
  if (fixed != nullptr) {
    item->name = fixed;
  } else {
    item->name = C(xmlTextReaderConstName(reader));
    const char* local = C(xmlTextReaderConstLocalName(reader));
    const char* uri = C(xmlTextReaderConstNamespaceUri(reader));
    if (local != item->name || uri != nullptr) {
      batch->names.push_back(Names{local, batch->keep(uri)});
      item->names = static_cast<uint32_t>(batch->names.size());
    } else if (type >= 0 && type < kFixedNames && type != XML_READER_TYPE_PROCESSING_INSTRUCTION &&
               type != XML_READER_TYPE_DOCUMENT_TYPE && type != XML_READER_TYPE_ENTITY_REFERENCE) {
      fixedNames_[type] = item->name;
    }
  }
  switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
      item->valueOrAttributes = batch->keepContent(node);
      break;
    default:
      item->valueOrAttributes = batch->keep(C(xmlTextReaderConstValue(reader)));
      break;
  }
}

// A start or end tag: its depth, emptiness, names and attributes.
inline void ReaderAhead::captureTag(xmlTextReaderPtr reader, Batch* batch, Item* item,
                                    const xmlNode* node) {
  const int depth = xmlTextReaderDepth(reader);
  item->depth = static_cast<int16_t>(depth);
  // An end tag is never an empty-element tag.
  const bool start = item->type == XML_READER_TYPE_ELEMENT;
  if (start) item->empty = static_cast<int8_t>(xmlTextReaderIsEmptyElement(reader));
  const xmlNs* ns = node->ns;
  if (ns == nullptr) {
    item->name = C(node->name);
  } else {
    item->name = ns->prefix != nullptr ? C(xmlTextReaderConstName(reader)) : C(node->name);
    batch->names.push_back(Names{C(node->name), batch->keep(C(ns->href))});
    item->names = static_cast<uint32_t>(batch->names.size());
  }
  // An end tag's attributes are its start tag's, kept once when both are in the batch.
  const size_t level = static_cast<size_t>(depth);
  if (!start && level < openTags_.size() && openTags_[level].node == node) {
    item->valueOrAttributes = openTags_[level].first;
    item->attributeCount = openTags_[level].count;
    return;
  }
  item->valueOrAttributes = static_cast<uint32_t>(batch->attributes.size());
  if (node->type == XML_ELEMENT_NODE && (node->properties != nullptr || node->nsDef != nullptr)) {
    captureAttributes(batch, item, node);
  }
  if (start && item->empty == 0) {
    if (openTags_.size() <= level) openTags_.resize(level + 1);
    openTags_[level] = OpenTag{node, item->valueOrAttributes, item->attributeCount};
  }
}

const char* ReaderAhead::dictionaryName(const xmlNode* node, const xmlChar* name) {
  if (name == dictionaryName_) return C(name);
  const xmlDoc* document = node->doc;
  if (document == nullptr || document->dict == nullptr || xmlDictOwns(document->dict, name) != 1) {
    return nullptr;
  }
  dictionaryName_ = name;
  return C(name);
}

// The element's namespace declarations and attributes, in the order the moves to them go.
void ReaderAhead::captureAttributes(Batch* batch, Item* item, const xmlNode* node) {
  for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next) {
    Attribute attribute{};
    const char* prefix = C(ns->prefix);
    attribute.nameAt = prefix != nullptr ? batch->keep("xmlns:", prefix) : batch->keep("xmlns");
    attribute.localNameAt = prefix != nullptr ? batch->keep(prefix) : attribute.nameAt;
    attribute.uri = batch->keep(kXmlnsNamespace);
    attribute.value = batch->keep(C(ns->href));
    attribute.declaration = true;
    batch->attributes.push_back(attribute);
  }
  for (xmlAttrPtr property = node->properties; property != nullptr; property = property->next) {
    Attribute attribute{};
    // The reader names attributes from its dictionary; a name of elsewhere is copied.
    attribute.localName = dictionaryName(node, property->name);
    if (attribute.localName == nullptr) attribute.localNameAt = batch->keep(C(property->name));
    if (property->ns != nullptr && property->ns->prefix != nullptr) {
      const size_t at = batch->used;
      const char* prefix = C(property->ns->prefix);
      const char* local = C(property->name);
      batch->append(prefix, std::strlen(prefix));
      batch->append(":", 1);
      batch->append(local, std::strlen(local) + 1);
      attribute.nameAt = static_cast<uint32_t>(at + 1);
    } else {
      attribute.name = attribute.localName;
      attribute.nameAt = attribute.localNameAt;
    }
    attribute.uri = property->ns != nullptr ? batch->keep(C(property->ns->href)) : 0;
    const xmlNode* text = property->children;
    if (text != nullptr && text->type == XML_TEXT_NODE && text->next == nullptr) {
      attribute.value = batch->keepContent(text);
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
    if (producerWaits_ && kBatches - (produced_ - consumed_) >= kWakeAfter) changed_.notify_all();
  }
  while (produced_ <= consumed_) {
    consumerWaits_ = true;
    changed_.wait(lock);
  }
  consumerWaits_ = false;
  current_ = &batches_[consumed_ % kBatches];
  at_ = 0;
  count_ = current_->count;
  errorsGiven_ = 0;
  errorAt_ = current_->errors.empty() ? UINT32_MAX : current_->errors.front().item;
  return true;
}

void ReaderAhead::deliverErrors() {
  const std::vector<Error>& errors = current_->errors;
  while (errorsGiven_ < errors.size() && errors[errorsGiven_].item == at_) {
    const Error& error = errors[errorsGiven_++];
    const XMLReaderError copy{text(error.message), error.level, error.line, error.code};
    deliver_(argument_, &copy);
  }
  errorAt_ = errorsGiven_ < errors.size() ? errors[errorsGiven_].item : UINT32_MAX;
}

int ReaderAhead::readNextBatch() {
  if (!started_) {
    started_ = true;
    thread_ = std::thread(&ReaderAhead::produce, this);
  }
  if (ended_) return item().result;
  nextBatch();
  if (at_ == errorAt_) deliverErrors();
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
    if (std::strcmp(nameOf(attribute), name) == 0) return text(attribute.value);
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
    if (std::strcmp(localNameOf(attribute), localName) != 0) continue;
    if (!declarations && !same(text(attribute.uri), namespaceUri)) continue;
    return reinterpret_cast<char*>(xmlStrdup(X(text(attribute.value))));
  }
  return nullptr;
}
