// Qualified field names with subscripts; see vhqualname.h.
#include "engine/language/vhqualname.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhscanio.h"

namespace {

constexpr int kInvalidSubscript = 467;  // INSUB
constexpr int32_t kLargestSubscript = 2147483647;

// Gives the one-argument form SubscriptSkipRoutine asks for; the scanner's routine can also take a
// count and a flag.
int skipBlanksAndComments(TaskTextReader* reader) { return vhscan_skip_space(reader); }

// A counted text of the general area holding the bytes.
void setCounted(CountedText* out, const std::string& text) {
  // The length leaves out the closing NUL, while the block has one byte more to hold it.
  out->length = static_cast<int32_t>(text.size());
  out->data = static_cast<char*>(vhgtmef(static_cast<int64_t>(text.size()) + 1));
  std::memcpy(out->data, text.data(), text.size());
  out->data[text.size()] = '\0';
}

}  // namespace

int vh_read_subscripts(TaskTextReader* reader, SubscriptNode** list, TokenLocation* nameLocation,
                       SubscriptSkipRoutine skip) {
  *list = nullptr;
  if (skip == nullptr) skip = skipBlanksAndComments;
  // Before the "[" an open comment is left to the next token, which reports it.
  int read = 0;
  int c = vhscan_skip_space(reader, &read, false);
  if (c != '[') {
    vhscan_ungetc(reader, c);
    // The character in c has already gone back, so the count starts at 1: with read = 3, two more
    // steps put the reader where it stood before the blanks.
    for (int i = 1; i < read; ++i) vhread_ungetc(reader);
    return 1;
  }
  // Points at the link to fill next, so nodes are appended in text order without walking the list.
  SubscriptNode** tail = list;
  // Once false it stays false, but the loop reads on so that the reader ends up behind the "]".
  bool valid = true;
  bool any = false;
  for (;;) {
    c = skip(reader);
    if (c == kScanEnd) {
      valid = false;
      break;
    }
    // A digit is required after "[" and after each separator, so "[]" and "[2,]" both fail here.
    if (!vhscan_is_digit(c)) {
      valid = false;
      if (c == ']') break;
      continue;  // read on to the "]"
    }
    int64_t value = 0;
    bool fits = true;
    while (vhscan_is_digit(c)) {
      // Tested before multiplying: with value 214748364 a digit 7 still fits and gives 2147483647,
      // while 8 lowers the limit to 214748363 and fails. The remaining digits are still consumed.
      if (value > (kLargestSubscript - (c - '0')) / 10) fits = false;
      if (fits) value = value * 10 + (c - '0');
      c = vhscan_getc(reader);
    }
    vhscan_ungetc(reader, c);
    if (!fits || value < 1) {
      valid = false;
    } else if (valid) {
      auto* node = static_cast<SubscriptNode*>(vhgtmps(sizeof(SubscriptNode)));
      node->value = static_cast<int32_t>(value);
      node->next = nullptr;
      *tail = node;
      tail = &node->next;
      any = true;
    }
    c = skip(reader);
    if (c == ']' || c == kScanEnd) {
      if (c == kScanEnd) valid = false;
      break;
    }
    // In "[2 3]" the 3 is taken here as a wrong separator, which makes the list invalid.
    if (c != ',') valid = false;
  }
  if (valid && any) return 1;
  *list = nullptr;
  if (nameLocation != nullptr) vhscan_mark_end(reader, nameLocation);
  vhperr(kInvalidSubscript, 32, nameLocation, 0);
  return 0;
}

void vh_append_subscript(int32_t value, std::string& text) {
  text += '[';
  text += std::to_string(value);
  text += ']';
}

void vh_append_subscript_bytes(int32_t value, CountedText* text) {
  std::string joined(text->data != nullptr ? text->data : "",
                     static_cast<size_t>(text->data != nullptr ? text->length : 0));
  vh_append_subscript(value, joined);
  // Kept because setCounted overwrites the pointer; the old block is freed only after its bytes
  // were copied.
  void* old = text->data;
  setCounted(text, joined);
  vhfrmef(&old);
}

void vh_qualified_name_text(const QualifiedNameText& name, const SubscriptNode* subscripts,
                            CountedText* out) {
  std::string text(name.first.data, static_cast<size_t>(name.first.length));
  for (int32_t i = 0; i < name.furtherCount; ++i) {
    text += '.';
    text.append(name.further[i].data, static_cast<size_t>(name.further[i].length));
  }
  if (subscripts != nullptr) {
    text += '[';
    for (const SubscriptNode* s = subscripts; s != nullptr; s = s->next) {
      text += std::to_string(s->value);
      text += ',';
    }
    // Overwrites the comma after the last subscript: "[2,3," becomes "[2,3]".
    text.back() = ']';
  }
  setCounted(out, text);
}

// Parts A and B with subscripts 2 and -1 give "A[2].B". out is cleared first, so it must not be
// one of the parts.
void vh_join_name_parts(const std::vector<std::string>& parts,
                        const std::vector<int32_t>* subscripts, std::string& out) {
  out.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '.';
    out += parts[i];
    if (subscripts != nullptr && subscripts->at(i) != -1)
      vh_append_subscript(subscripts->at(i), out);
  }
}

// Parts A, B and C with subscripts 2, -1 and 3 give "A.B.C[2,3]".
void vh_join_name_with_subscripts(const std::vector<std::string>& parts,
                                  const std::vector<int32_t>* subscripts, std::string& out) {
  out.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '.';
    out += parts[i];
  }
  if (subscripts == nullptr) return;
  // A part without a subscript (-1) adds nothing to the list.
  bool first = true;
  for (int32_t subscript : *subscripts) {
    if (subscript == -1) continue;
    out += first ? '[' : ',';
    out += std::to_string(subscript);
    first = false;
  }
  // If first is still true, no "[" was written and none may be closed.
  if (!first) out += ']';
}

void vh_append_texts(const CountedText* texts, int32_t count, std::vector<std::string>& out) {
  for (int32_t i = 0; i < count; ++i) {
    // Built from the stored length, so a NUL inside a text does not cut it short.
    out.emplace_back(texts[i].data, static_cast<size_t>(texts[i].length));
  }
}
