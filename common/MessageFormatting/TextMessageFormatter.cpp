// Text message formatter: message lines with their inserts filled in.
#include "common/MessageFormatting/TextMessageFormatter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/MessageFormatting/MessageLinePrefix.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/vhperr.h"

namespace {

// Fills "%.*s", "%d", "%u", "%s", "%c" and "%%" of a template from the record's text and integer
// inserts in order; a conversion without an insert prints nothing.
void appendWithInserts(std::string& out, const char* text, const MessageRecord* record) {
  int next = 0;
  auto nextInsert = [&]() -> const MessageInsert* {
    while (next < record->insertCount) {
      const MessageInsert* insert = &record->inserts[next++];
      if (insert->type == kInsertText || insert->type == kInsertInteger) return insert;
    }
    return nullptr;
  };
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    ++p;
    while (*p == '.' || *p == '*' || (*p >= '0' && *p <= '9')) ++p;
    if (*p == '\0') break;
    if (*p == '%') {
      out.push_back('%');
      continue;
    }
    const MessageInsert* insert = nextInsert();
    if (insert == nullptr) continue;
    if (insert->type == kInsertText) {
      if (insert->pointer != nullptr && insert->length > 0) {
        out.append(static_cast<const char*>(insert->pointer), insert->length);
      }
    } else {
      out.append(std::to_string(insert->value));
    }
  }
}

}  // namespace

void TextMessageFormatter::formatMessage(GarbageCollectedMemoryAllocator*, const MessageRecord* chain,
                                         char** text) {
  std::string out;
  bool first = true;
  for (const MessageRecord* record = chain; record != nullptr; record = record->next) {
    char prefix[128];
    int prefixLength = sizeof(prefix);
    int issuerLength = 0;
    if (first) {
      vhmsgpre(productKey, prefix, &prefixLength, &issuerLength);
    } else {
      vhmsgpre_padded(productKey, prefix, &prefixLength);
    }
    char line[kMessageTextCapacity + 160];
    int defined = 0;
    vhrtnmsg(productKey, record->number, prefix, prefixLength, line, sizeof(line), &defined);
    appendWithInserts(out, line, record);
    out.push_back('\n');
    first = false;
  }
  char* result = static_cast<char*>(std::malloc(out.size() + 1));
  if (result == nullptr) {
    *text = nullptr;
    return;
  }
  std::memcpy(result, out.c_str(), out.size() + 1);
  *text = result;
}
