// The IfEqualsAny function; see VHIfEqualsAnyFunctionNode.h.
#include "engine/functions/VHIfEqualsAnyFunctionNode.h"

#include <clocale>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/execution/RunContext.h"

namespace {

// Tells whether a text is a member of a fixed set by turning the set's values and each text into
// byte keys under one rule and comparing the keys byte for byte. The rule depends on the
// comparison encoding, so that must be chosen before makeValueRecord builds the keys. The keys
// then sit in one collector-owned object that copies of the node share by pointer, while each copy
// builds the current text's key in a string of its own. That string is allocated by the copy
// constructor, so evaluate has to run on a copy.
constexpr std::size_t kShortListLimit = 7;

// Encodings 0 to 6 count as Unicode here; 7 does not and is handled apart by the callers.
bool isUnicodeEncoding(std::int32_t encoding) { return encoding >= 0 && encoding <= 6; }

// True when LC_COLLATE names a locale that orders otherwise than by bytes.
bool collatingLocale() {
  // A null second argument queries the locale without changing it.
  const char* locale = std::setlocale(LC_COLLATE, nullptr);
  return locale != nullptr && *locale != '\0' && std::strcmp(locale, "C") != 0 &&
         std::strcmp(locale, "POSIX") != 0;
}

}  // namespace

// strxfrm stops at a NUL byte, so a text holding NULs is transformed piece by piece. For the bytes
// a, NUL, b the key is key(a), NUL, key(b).
std::size_t collateWithLocale(const char* text, std::size_t length, std::string* key) {
  key->clear();
  std::string piece;
  std::size_t start = 0;
  for (;;) {
    const char* nul = static_cast<const char*>(std::memchr(text + start, '\0', length - start));
    const std::size_t end = nul != nullptr ? static_cast<std::size_t>(nul - text) : length;
    piece.assign(text + start, end - start);
    std::size_t at = key->size();
    // The first guess at the room needed is four bytes per character plus 16, so a 10-byte piece
    // gets 56 bytes.
    key->resize(at + piece.size() * 4 + 16);
    std::size_t n = std::strxfrm(&(*key)[at], piece.c_str(), key->size() - at);
    // A result that does not fit leaves the buffer's contents unspecified, so the transform is
    // repeated with exactly n bytes and room for the terminator.
    if (n >= key->size() - at) {
      key->resize(at + n + 1);
      n = std::strxfrm(&(*key)[at], piece.c_str(), n + 1);
    }
    // Cuts off the unused guess and strxfrm's terminator, so that the next piece or the joining
    // NUL follows directly.
    key->resize(at + n);
    // A text that ends in a NUL runs once more with an empty piece, so its key keeps the trailing
    // NUL and differs from that of the text without it.
    if (nul == nullptr) break;
    key->push_back('\0');
    start = end + 1;
  }
  return key->size();
}

// Bytes that share a weight become equal keys. The cast to unsigned char keeps the table index
// within 0 to 255.
std::size_t collateWithSequence(const char* text, std::size_t length,
                                const unsigned char* table, std::string* key) {
  key->resize(length);
  for (std::size_t i = 0; i < length; ++i) {
    (*key)[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
  }
  return length;
}

VHIfEqualsAnyFunctionNode::VHIfEqualsAnyFunctionNode(const VHIfEqualsAnyFunctionNode& source)
    : VHAdvancedComparisonFunctionNode(source),
      collate_(source.collate_),
      table_(source.table_),
      keys_(source.keys_),
      key_(new std::string()) {}

// keys_ is left alone because the collector owns it.
VHIfEqualsAnyFunctionNode::~VHIfEqualsAnyFunctionNode() { delete key_; }

VHFunctionNode* VHIfEqualsAnyFunctionNode::clone() const {
  return new VHIfEqualsAnyFunctionNode(*this);
}

void VHIfEqualsAnyFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                std::int32_t* variable, void** format) {
  *type = 8;
  *length = 4;
  *variable = 0;
  *format = nullptr;
}

bool VHIfEqualsAnyFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 4;
  return true;
}

void VHIfEqualsAnyFunctionNode::chooseComparisonEncoding(const TextPosition* at) {
  // The order of the tests matters: a Unicode encoding on either side wins over encoding 7 on the
  // other.
  if (isUnicodeEncoding(firstEncoding_) || isUnicodeEncoding(listEncoding_)) {
    comparisonEncoding_ = 0;
  } else if (firstEncoding_ == 7 || listEncoding_ == 7) {
    comparisonEncoding_ = 7;
  } else {
    VHAdvancedComparisonFunctionNode::chooseComparisonEncoding(at);
  }
}

ProcessingDescriptor* VHIfEqualsAnyFunctionNode::makeValueRecord() {
  // A later call, or a copy that already carries the keys, keeps the rule and the keys chosen the
  // first time.
  if (keys_ == nullptr) {
    // The keys of the values, once for every copy.
    collate_ = comparisonEncoding_ == 7 && collatingLocale() ? 1 : 0;
    if (comparisonEncoding_ != 7 && !isUnicodeEncoding(firstEncoding_) &&
        !isUnicodeEncoding(listEncoding_) && runtimeArguments.count() > 0 &&
        runtimeArguments[0] != nullptr) {
      // The collating sequence the text's field names: a locale sequence collates by the
      // locale, a translating one by its table; other sequences leave the bytes as they are.
      const auto* sequence = static_cast<const ContextCollation*>(runtimeArguments[0]->collation);
      // A locale sequence that brings weights of its own is not taken here and goes on to the
      // table test.
      if (sequence != nullptr && sequence->localeFlag != 0 && sequence->weights == nullptr) {
        collate_ = 1;
      } else if (sequence != nullptr && sequence->tableBased != 0 && sequence->table != nullptr &&
                 sequence->width == 1) {
        collate_ = 2;
        // The table is borrowed from the sequence, which must outlive this node and its copies.
        table_ = sequence->table;
      }
    }
    keys_ = new IfEqualsAnyKeys();
    ObjectCollector* collector = runcontext_get_object_collector();
    if (collector == nullptr) reportInternalError("VHIfEqualsAnyFunctionNode", 1);
    collector->add(keys_);
    const std::vector<std::string>& all = values();
    // The container is picked by the number of values with duplicates counted, so eight equal
    // values go to valueSet as one entry. Only one of the two containers is ever filled, which
    // evaluate relies on.
    for (const std::string& value : all) {
      std::string key = value;
      if (collate_ == 1) collateWithLocale(value.data(), value.size(), &key);
      if (collate_ == 2) collateWithSequence(value.data(), value.size(), table_, &key);
      if (all.size() <= kShortListLimit) keys_->shortList.push_back(key);
      else keys_->valueSet.insert(key);
    }
  }
  return VHAdvancedComparisonFunctionNode::makeValueRecord();
}

int VHIfEqualsAnyFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                        const unsigned char** value, std::int32_t* bitOffset,
                                        std::int32_t* length, ValueResultFormat* format,
                                        std::int32_t* status) {
  vhfunction_count_evaluation();
  const unsigned char* text = nullptr;
  std::int32_t size = 0;
  std::int32_t argumentStatus = 0;
  const int result = readArgument(1, record, state, &text, &size, format, &argumentStatus);
  std::int32_t answer = 0;
  // A null or failed argument skips the lookup and leaves the answer 0; the function's own status
  // is still 0.
  if (argumentStatus == 0 && keys_ != nullptr) {
    const auto* bytes = reinterpret_cast<const char*>(text);
    const std::size_t n = size > 0 ? static_cast<std::size_t>(size) : 0;
    if (collate_ == 1) {
      collateWithLocale(bytes, n, key_);
    } else if (collate_ == 2) {
      collateWithSequence(bytes, n, table_, key_);
    } else {
      key_->assign(bytes != nullptr ? bytes : "", n);
    }
    // An empty valueSet means a short list or no values at all; with no values the loop finds
    // nothing and the answer stays 0.
    if (keys_->valueSet.empty()) {
      for (const std::string& key : keys_->shortList) {
        if (key == *key_) {
          answer = 1;
          break;
        }
      }
    } else {
      answer = keys_->valueSet.count(*key_) != 0 ? 1 : 0;
    }
  }
  // The result lies in the node's scratch area, so the next evaluation of the same node overwrites
  // it.
  std::memcpy(scratch, &answer, sizeof answer);
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  *length = 4;
  *status = 0;
  return result;
}
