// A pull reader that parses on a thread of its own: the thread moves the xmlTextReader through
// the whole document and writes down every item it meets (node type, depth, names, text,
// attributes, the errors raised while reading it, the parser's line) in batches; the caller's
// thread steps through the items of published batches as it would step the reader. Only the
// reading thread touches the xmlTextReader once reading has begun, so every text the caller is
// given is either a name of the reader's dictionary (kept while the reader is open) or a copy in
// a batch (kept until the caller moves past the item). Batches are reused: once their arrays
// have grown to the document's items, reading makes no allocation of its own.
//
// The reading thread does little beside the reader's own work for each item: a few of the
// reader's getters, the item written in place, names of the dictionary kept as they are, and a
// short text (the reader keeps one of under 16 bytes in its node) copied as one 16-byte block.
//
// Errors reach the caller's callback on the caller's thread, when it reads the item during whose
// reading they were raised, as the reader itself would have called it.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/XML/XMLAPIWrapper.h"

class ReaderAhead {
 public:
  // Errors of the items go to deliver(argument, error) on the caller's thread.
  using Deliver = void (*)(void* argument, const XMLReaderError* error);
  ReaderAhead(xmlTextReaderPtr reader, Deliver deliver, void* argument);
  ReaderAhead(const ReaderAhead&) = delete;
  ReaderAhead& operator=(const ReaderAhead&) = delete;
  // Stops the reading thread and waits for it; the reader stays the owner's.
  ~ReaderAhead();

  // Whether the calling thread is the reading thread.
  bool onReadingThread() const;
  // Keeps an error raised while the reading thread reads (called from the reader's handler on
  // that thread).
  void keepError(const xmlError* error);

  // The caller's side, as the reader's own operations answer for the current item.
  int readNext() {
    // Within a published batch: the next item, with the errors raised while it was read.
    if (at_ + 1 < count_) {
      ++at_;
      if (at_ == errorAt_) deliverErrors();
      const int result = current_->items[at_].result;
      if (result != 1) ended_ = true;
      return result;
    }
    return readNextBatch();
  }
  int skipSubtree();
  int nodeType() const { return item().type; }
  const char* name() const { return item().name; }
  const char* localName() const {
    const Item& current = item();
    return current.names == 0 ? current.name : current_->names[current.names - 1].localName;
  }
  const char* namespaceUri() const {
    const Item& current = item();
    return current.names == 0 ? nullptr : text(current_->names[current.names - 1].uri);
  }
  const char* value() const {
    const Item& current = item();
    return hasAttributes(current.type) ? nullptr : text(current.valueOrAttributes);
  }
  int lineNumber() const { return item().line; }
  int isEmptyElement() const { return item().empty; }
  // The attribute of the qualified name as the driver's getAttribute finds it, or null.
  const char* attribute(const char* name) const;
  // A copy (xmlFree) of the attribute of the local name in the namespace, or null.
  char* attributeNs(const char* localName, const char* namespaceUri) const;

 private:
  // Texts of a batch are offsets into its bytes plus one; 0 stands for none. An item fills half
  // a cache line: the reading thread writes lines the caller's processor has read, and each
  // line it writes costs it a move of the line between the processors.
  struct Item {
    const char* name = nullptr;  // the reader's dictionary
    uint32_t valueOrAttributes = 0;  // an element's first attribute, another item's text
    uint32_t attributeCount = 0;
    int32_t line = 0;
    uint32_t names = 0;  // its Names plus one; 0: the local name is the name, no namespace
    int16_t depth = 0;
    int8_t result = 0;  // what the reader's read answered
    int8_t type = 0;
    int8_t empty = 0;
  };
  // The local name and namespace of an item that has a prefix or a namespace.
  struct Names {
    const char* localName;  // the reader's dictionary
    uint32_t uri;
  };
  // An attribute's names are the reader's dictionary's where it has them (an attribute's local
  // name; its qualified name without a prefix), else texts of the batch.
  struct Attribute {
    const char* name;  // qualified: "prefix:local", "xmlns" or "xmlns:prefix"; null: at nameAt
    const char* localName;  // null: at localNameAt
    uint32_t nameAt;
    uint32_t localNameAt;
    uint32_t uri;
    uint32_t value;
    bool declaration;  // a namespace declaration
  };
  struct Error {
    uint32_t item;  // the batch's item during whose reading it came
    uint32_t message;
    int level;
    int line;
    int code;
  };
  struct Batch {
    std::unique_ptr<Item[]> items;  // kItemsPerBatch of them
    uint32_t count = 0;  // items written (while filling: the one being read)
    std::vector<Attribute> attributes;
    std::vector<Names> names;
    std::vector<Error> errors;
    std::unique_ptr<char[]> bytes;  // the texts, one after another
    size_t used = 0;
    size_t room = 0;
    bool last = false;  // holds the item that ended the reading
    void clear();
    void append(const char* text, size_t length);
    uint32_t keep(const char* text);
    uint32_t keep(const char* first, const char* second);
    // The text of a node (the content of a text or CDATA node, a comment, an instruction).
    uint32_t keepContent(const xmlNode* node) {
      const char* text = reinterpret_cast<const char*>(node->content);
      if (text != reinterpret_cast<const char*>(&node->properties)) return keep(text);
      return keepShort(text);
    }
    // A text of under kShortText bytes held in the kShortText bytes at its address: the block
    // is copied whole where it fits, and the text ends at its first zero byte.
    uint32_t keepShort(const char* text) {
      if (used + kShortText > room) return keep(text);
      char* out = bytes.get() + used;
      std::memcpy(out, text, kShortText);
      uint64_t words[2];
      std::memcpy(words, out, sizeof words);
      const size_t low = firstZero(words[0]);
      const size_t length = low < 8 ? low : 8 + firstZero(words[1]);
      const size_t at = used;
      used += length + 1;
      return static_cast<uint32_t>(at + 1);
    }
  };
  // The place of the first zero byte of the eight (little-endian) bytes, 8 without one. The
  // lowest byte the expression marks is always a zero byte (a borrow marks only bytes above one).
  static size_t firstZero(uint64_t word) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte is the lowest");
    const uint64_t marks = (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
    return marks == 0 ? 8 : static_cast<size_t>(__builtin_ctzll(marks)) / 8;
  }
  static constexpr int kBatches = 16;  // enough that a caller's pause seldom stops the reading
  static constexpr int kWakeAfter = kBatches / 2;  // batches ready before a waiting side is woken
  static constexpr size_t kItemsPerBatch = 2048;
  static constexpr size_t kBytesPerBatch = 128 * 1024;
  static constexpr int kFixedNames = 18;  // node types below it
  static constexpr size_t kItemsAhead = 8;  // items asked for ahead
  // The reader keeps a text node's content of under 16 bytes in the node itself, in the place of
  // its (unused) attribute and namespace lists.
  static constexpr size_t kShortText = 2 * sizeof(void*);

  static bool hasAttributes(int type) {
    return type == XML_READER_TYPE_ELEMENT || type == XML_READER_TYPE_END_ELEMENT;
  }
  // The reading thread.
  void produce();
  // Reads items into the batch until it is full or the reading ends; answers the last read.
  int fill(Batch* batch);
  void capture(xmlTextReaderPtr reader, Batch* batch, Item* item, int result);
  void captureTag(xmlTextReaderPtr reader, Batch* batch, Item* item, const xmlNode* node);
  void captureAttributes(Batch* batch, Item* item, const xmlNode* node);
  // A name of the node's document's dictionary, or null.
  const char* dictionaryName(const xmlNode* node, const xmlChar* name);
  // The caller's side.
  const Item& item() const { return current_ != nullptr ? current_->items[at_] : none_; }
  const char* text(uint32_t offset) const {
    return offset == 0 ? nullptr : current_->bytes.get() + offset - 1;
  }
  const char* nameOf(const Attribute& attribute) const {
    return attribute.name != nullptr ? attribute.name : text(attribute.nameAt);
  }
  const char* localNameOf(const Attribute& attribute) const {
    return attribute.localName != nullptr ? attribute.localName : text(attribute.localNameAt);
  }
  int readNextBatch();
  bool nextBatch();
  void deliverErrors();

  xmlTextReaderPtr reader_;
  Deliver deliver_;
  void* argument_;
  Batch batches_[kBatches];
  // Shared: batches produced and consumed so far, counted from the start; the stop request.
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t produced_ = 0;
  uint64_t consumed_ = 0;
  bool stopping_ = false;
  bool producerWaits_ = false;
  bool consumerWaits_ = false;
  // The reading thread's: its id (set by itself; the caller asks only before it starts or after
  // it ended), the batch being filled.
  std::thread::id readingThread_;
  // The start tags open in the batch being filled, by depth: their attributes serve their end
  // tags.
  struct OpenTag {
    const xmlNode* node;
    uint32_t first;
    uint32_t count;
  };
  std::vector<OpenTag> openTags_;
  Batch* filling_ = nullptr;
  const char* fixedNames_[kFixedNames] = {};  // by node type, once met
  const xmlChar* dictionaryName_ = nullptr;  // the last attribute name found in the dictionary
  // The caller's: the batch and item it is on (count_ items; 0 before the first batch), started
  // or not, the errors given and the item of the next one.
  Batch* current_ = nullptr;
  uint32_t at_ = 0;
  uint32_t count_ = 0;
  uint32_t errorAt_ = 0;
  size_t errorsGiven_ = 0;  // errors of the current batch given to the callback
  bool started_ = false;
  bool ended_ = false;
  Item none_;
  std::thread thread_;
};
