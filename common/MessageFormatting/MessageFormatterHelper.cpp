// Formatting of one message chain; see MessageFormatterHelper.h.
#include "common/MessageFormatting/MessageFormatterHelper.h"

#include <cstring>
#include <string>

#include "common/Generic/System/SystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageLinePrefix.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/MessageFormatting/Vhomadjb.h"
#include "common/ResourceInterlude/MessageCatalogue.h"

namespace {

// vhmsgpre and vhmsgpre_padded report an internal error for a buffer length below 128, so this
// must not shrink.
constexpr int kPrefixCapacity = 128;
// Conversions of one text that receive arguments; the catalogue's texts have at most eight.
constexpr int kMaxConversions = 32;
// The highest argument number a "%{n}" may name.
constexpr int kMaxArgumentNumber = 16;

// The first insert of these types splits a record: those before it feed the location lines and the
// text, while it and those after it go to appendTrailer.
bool isTrailer(int64_t type) {
  return type == kInsertSystemError || type == kInsertFileStatus || type == kInsertIsamError ||
         type == kInsertLine;
}

// Resolves "%{n}" placeholders: writes the text without the braces and their digits into
// resolved (at most 513 bytes) and the argument order into order (-1 - n marks an explicit
// number n, k >= 0 a plain conversion taking entry k). Returns the number of entries.
int resolvePlaceholders(const char* text, char* resolved, int* order, bool* block = nullptr) {
  int entries = 0;
  int n = 0;
  const char* p = text;
  // One byte stays free for the closing NUL, so a longer template is cut.
  while (*p != '\0' && n < kMessageTextCapacity - 1) {
    if (*p != '%') {
      resolved[n++] = *p++;
      continue;
    }
    // Both percent signs are kept because the result is itself still a template, expanded later by
    // vhomadjb_template. The pair takes no entry in order.
    if (p[1] == '%') {
      resolved[n++] = '%';
      if (n < kMessageTextCapacity - 1) resolved[n++] = '%';
      p += 2;
      continue;
    }
    // A conversion that starts a line of the template takes a block of lines (a record dump):
    // its line ends are the message's own.
    if (block != nullptr && entries < kMaxConversions) block[entries] = p > text && p[-1] == '\n';
    resolved[n++] = *p++;
    if (*p == '{') {
      const char* close = std::strchr(p, '}');
      if (close == nullptr) reportInternalError("MessageFormatterHelper", 684);
      int64_t number = 0;
      if (close == p + 1) reportInternalError("MessageFormatterHelper", 712);
      for (const char* d = p + 1; d < close; ++d) {
        // Testing the number before it is multiplied keeps it at 169 or less, so a long run of
        // digits cannot overflow.
        if (*d < '0' || *d > '9' || number > kMaxArgumentNumber) {
          reportInternalError("MessageFormatterHelper", 712);
        }
        number = number * 10 + (*d - '0');
      }
      if (number > kMaxArgumentNumber) reportInternalError("MessageFormatterHelper", 455);
      // The offset of one keeps argument 0 apart from a plain entry 0: "%{0}" stores -1 and "%{2}"
      // stores -3. The caller gets n back as -1 - order.
      if (entries < kMaxConversions) order[entries] = -1 - static_cast<int>(number);
      ++entries;
      p = close + 1;
    } else {
      // A plain conversion takes the argument at its own position, with numbered conversions
      // counted too: in "%{2}s %d" the second entry is 1, so it takes argument 1.
      if (entries < kMaxConversions) order[entries] = entries;
      ++entries;
    }
  }
  resolved[n] = '\0';
  // Entries past the limit were counted but not stored, so the count is cut to what the caller's
  // arrays hold.
  return entries < kMaxConversions ? entries : kMaxConversions;
}

}  // namespace

// The capacity is raised to at least 1, so that format can store its first NUL and the doubling in
// appendPrefix makes progress; doubling zero would loop without end.
MessageFormatterHelper::MessageFormatterHelper(GarbageCollectedMemoryAllocator* allocator,
                                               bool showLocation, const MessageRecord* chain,
                                               int initialCapacity, int productKey)
    : allocator_(allocator),
      showLocation_(showLocation),
      chain_(chain),
      productKey_(productKey),
      capacity_(initialCapacity > 0 ? initialCapacity : 1),
      mnemonicBuffer_(new char[kMessageTextCapacity]) {
  mnemonicBuffer_[0] = '\0';
}

// The output is not released here, since it belongs to whoever took it through output(). The
// mnemonic buffer goes, and with it the pointer that mnemonic() returns for a chain without an
// issuer.
MessageFormatterHelper::~MessageFormatterHelper() { delete[] mnemonicBuffer_; }

// Builds the output record by record. The accessors read offsets that are set here, so this must
// run before them. A null chain gives an empty string.
void MessageFormatterHelper::format() {
  output_ = vhomadjb_allocate(allocator_, capacity_);
  output_[0] = '\0';
  length_ = 0;
  char first[kPrefixCapacity];
  char continuation[kPrefixCapacity];
  int firstLength = 0;
  int continuationLength = 0;
  // The first record's issuer key decides for the whole chain. When it is 0 both prefix lengths
  // stay 0, and appendPrefix then adds nothing to any line.
  if (chain_ != nullptr && chain_->issuerKey != 0) {
    firstLength = kPrefixCapacity;
    vhmsgpre(chain_->issuerKey, first, &firstLength, &issuerLength_);
    continuationLength = kPrefixCapacity;
    vhmsgpre_padded(chain_->issuerKey, continuation, &continuationLength);
    firstHasIssuer_ = true;
  }
  bool isFirst = true;
  for (const MessageRecord* record = chain_; record != nullptr; record = record->next) {
    if (isFirst) {
      formatRecord(record, true, first, firstLength, continuation, continuationLength);
    } else {
      // Later records begin with the blank-padded prefix, so their mnemonics line up under the
      // first one and the issuer shows once.
      formatRecord(record, false, continuation, continuationLength, continuation,
                   continuationLength);
    }
    isFirst = false;
  }
  output_[length_] = '\0';
}

// Writes one record in output order: location lines, additional property, prefix, text, trailer
// lines. The offsets of the first record are noted between these steps, so moving a step changes
// what the accessors return.
void MessageFormatterHelper::formatRecord(const MessageRecord* record, bool first,
                                          const char* prefix, int prefixLength,
                                          const char* continuation, int continuationLength) {
  // The offset is taken before anything of this record is written, so its location lines also fall
  // outside the following lines that locationAndFollowing reports.
  if (record->number == 1888 && !recordSeen_) {
    recordSeen_ = true;
    recordOffset_ = length_;
    recordInsert_ = record->insertCount > 0 ? &record->inserts[0] : nullptr;
  }
  // Without a trailer insert this stays at the insert count and the trailer loop does not run.
  // After the first trailer, a text, integer or location insert would reach the default case of
  // appendTrailer and be reported as an internal error.
  int trailerStart = record->insertCount;
  for (int i = 0; i < record->insertCount; ++i) {
    const MessageInsert& insert = record->inserts[i];
    if (isTrailer(insert.type)) {
      trailerStart = i;
      break;
    }
    if (insert.type == kInsertLocation && showLocation_) appendLocation(insert.pointer);
  }
  // The first record starts at offset 0, so the current length is the length of its location
  // lines.
  if (first) locationLength_ = length_;

  const auto* property = static_cast<const AdditionalMessageProperty*>(record->additionalProperty);
  if (property != nullptr) {
    // A property without data still prints the " - " separator.
    int n = property->length > 0 && property->propertyData != nullptr ? property->length : 0;
    length_ = vhomadjb(allocator_, &output_, &capacity_, length_, "%.*s - ", n,
                       n > 0 ? property->propertyData : "");
  }

  char text[kMessageTextCapacity];
  int textLength = kMessageTextCapacity;
  int mnemonicLength = 0;
  // The first message's mnemonic stays in its buffer: later records of the chain use their own.
  char laterMnemonic[kMessageTextCapacity];
  char* mnemonic = first ? mnemonicBuffer_ : laterMnemonic;
  message_text_expand(productKey_, record->number, text, &textLength, mnemonic, &mnemonicLength);
  // The replacement text takes the same path as a catalogue text, so the line keeps its prefix and
  // trailers.
  if (textLength == 0) message_not_found_text(record->number, text);

  int before = length_;
  appendPrefix(prefix, prefixLength, mnemonic, 370);
  if (first) {
    textOffset_ = length_;
    // Offsets are stored instead of pointers because the output may move whenever it grows.
    issuerOffset_ = before;
    mnemonicLength_ = mnemonicLength;
    // The prefix ends in "(%s) ", so two characters, ") ", lie between mnemonic and text. With
    // prefix "AB : (X12) " the text starts at 11, and 11 - 3 - 2 gives 6, the position of "X".
    if (firstHasIssuer_) mnemonicOffset_ = textOffset_ - mnemonicLength_ - 2;
  }

  length_ = appendMessageText(allocator_, &output_, &capacity_, length_, text, record);
  length_ = vhomadjb(allocator_, &output_, &capacity_, length_, "\n");
  if (first) {
    followingOffset_ = length_;
    // The 1 taken off is the newline just written.
    textLength_ = followingOffset_ - textOffset_ - 1;
  }
  for (int i = trailerStart; i < record->insertCount; ++i) {
    appendTrailer(record->inserts[i], continuation, continuationLength);
  }
}

namespace {

// A text insert (a file name, a value) holding control characters is shown with them escaped
// ("\n", "\t", "\r", "\xHH"), so that a crafted name cannot start a message line of its own;
// only an insert that the template places at the start of a line (a block of lines) keeps them.
// Points the argument at an escaped copy and returns the copy, or null when none was needed.
char* escapeControls(GarbageCollectedMemoryAllocator* allocator, TemplateArgument* argument) {
  // Bytes are read as unsigned, so those from 0x80 up, as in UTF-8 names, do not compare below
  // 0x20 and pass unchanged.
  const auto* text = reinterpret_cast<const unsigned char*>(argument->pointer);
  const int length = text != nullptr && argument->length > 0 ? argument->length : 0;
  // Counts the growth first so that one exact allocation is enough. A tab followed by byte 0x01
  // adds 1 + 3, turning 2 bytes into the 6 of "\t\x01". Both loops must sort characters the same
  // way, or the copy overruns.
  int extra = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\n' || text[i] == '\t' || text[i] == '\r') {
      extra += 1;
    } else if (text[i] < 0x20 || text[i] == 0x7F) {
      extra += 3;
    }
  }
  if (extra == 0) return nullptr;
  char* copy = vhomadjb_allocate(allocator, static_cast<int64_t>(length) + extra);
  static const char kHex[] = "0123456789ABCDEF";
  int at = 0;
  for (int i = 0; i < length; ++i) {
    const unsigned char c = text[i];
    if (c == '\n' || c == '\t' || c == '\r') {
      copy[at++] = '\\';
      copy[at++] = c == '\n' ? 'n' : c == '\t' ? 't' : 'r';
    } else if (c < 0x20 || c == 0x7F) {
      copy[at++] = '\\';
      copy[at++] = 'x';
      // The high half of the byte comes first: 0x1F gives "1" and then "F".
      copy[at++] = kHex[c >> 4];
      copy[at++] = kHex[c & 0xF];
    } else {
      copy[at++] = static_cast<char>(c);
    }
  }
  argument->pointer = copy;
  // The copy has no closing NUL, so the argument's length must change together with its pointer.
  argument->length = at;
  return copy;
}

}  // namespace

// Matches inserts to conversions, then lets vhomadjb_template write the text. With inserts "a" and
// 5, the template "%{1}d of %{0}s" becomes "%d of %s" with order -2, -1, so the arguments are 5
// and "a".
int MessageFormatterHelper::appendMessageText(GarbageCollectedMemoryAllocator* allocator,
                                              char** buffer, int* capacity, int length,
                                              const char* text, const MessageRecord* record) {
  // The text and integer inserts, in order, are the arguments the conversions number.
  const MessageInsert* collected[kMaxInserts];
  int collectedCount = 0;
  for (int i = 0; i < record->insertCount; ++i) {
    const MessageInsert& insert = record->inserts[i];
    if (isTrailer(insert.type)) break;
    // Inserts of other types, such as a location, are skipped and take no argument number. Since
    // collected has kMaxInserts places, insertCount must not exceed that.
    if (insert.type == kInsertText || insert.type == kInsertInteger) {
      collected[collectedCount++] = &insert;
    }
  }
  char resolved[kMessageTextCapacity];
  int order[kMaxConversions];
  bool block[kMaxConversions] = {};
  int entries = resolvePlaceholders(text, resolved, order, block);
  TemplateArgument arguments[kMaxConversions];
  char* escaped[kMaxConversions] = {};
  for (int i = 0; i < entries; ++i) {
    bool numbered = order[i] < 0;
    int index = numbered ? -1 - order[i] : order[i];
    TemplateArgument& argument = arguments[i];
    argument = TemplateArgument{TemplateArgument::kAbsent, 0, nullptr, 0};
    if (index >= collectedCount) {
      // A number that names no insert prints as empty; a plain conversion past the inserts gets
      // zero values.
      if (numbered) argument.kind = TemplateArgument::kEmpty;
      continue;
    }
    const MessageInsert* insert = collected[index];
    if (insert->type == kInsertText) {
      argument.kind = TemplateArgument::kText;
      argument.length = insert->length;
      argument.pointer = static_cast<const char*>(insert->pointer);
      // The copy is remembered per entry, because two conversions may name the same insert and
      // each then gets its own copy.
      if (!block[i]) escaped[i] = escapeControls(allocator, &argument);
    } else {
      argument.kind = TemplateArgument::kInteger;
      argument.value = insert->value;
    }
  }
  const int result =
      vhomadjb_template(allocator, buffer, capacity, length, resolved, arguments, entries);
  // The arguments point into these copies, so they can be released only after the template has
  // been expanded.
  for (char* copy : escaped) {
    if (copy != nullptr) vhomadjb_release(allocator, copy);
  }
  return result;
}

// Prints the prefix at the end of the output, doubling the buffer until it fits. The line argument
// is the number reported with an internal error and tells the call sites apart.
void MessageFormatterHelper::appendPrefix(const char* prefix, int prefixLength,
                                          const char* mnemonic, int line) {
  if (prefixLength <= 0) return;
  for (;;) {
    int written = vhmsgpre_print(prefix, prefixLength, mnemonic, output_ + length_,
                                 capacity_ - length_);
    if (written >= 0) {
      length_ += written;
      return;
    }
    // Only -1 means too little room; growing the buffer would not cure another negative answer.
    if (written != -1) reportInternalError("MessageFormatterHelper", line);
    char* grown = vhomadjb_allocate(allocator_, static_cast<int64_t>(capacity_) * 2);
    // The old buffer is copied before its release, since it holds everything written so far.
    std::memcpy(grown, output_, static_cast<size_t>(capacity_));
    vhomadjb_release(allocator_, output_);
    output_ = grown;
    capacity_ *= 2;
  }
}

// Writes up to three lines for a place in the task text. Each catalogue text is fetched without a
// prefix and then serves as the format for the values; a null place writes nothing.
void MessageFormatterHelper::appendLocation(const void* pointer) {
  const auto* place = static_cast<const MessageLocation*>(pointer);
  if (place == nullptr) return;
  char text[kMessageTextCapacity + 1];
  int defined = 0;
  // A place without a positive line number skips the source line but still shows the text and
  // column lines.
  if (place->lineNumber > 0) {
    vhrtnmsg(productKey_, 420, nullptr, 0, text, sizeof(text), &defined);
    int n = place->sourceName != nullptr && place->sourceNameLength > 0 ? place->sourceNameLength
                                                                        : 0;
    length_ = vhomadjb(allocator_, &output_, &capacity_, length_, text,
                       static_cast<unsigned>(place->lineNumber), n, n > 0 ? place->sourceName : "");
    length_ = vhomadjb(allocator_, &output_, &capacity_, length_, "\n");
  }
  vhrtnmsg(productKey_, 421, nullptr, 0, text, sizeof(text), &defined);
  int n = place->lineText != nullptr && place->lineTextLength > 0 ? place->lineTextLength : 0;
  length_ = vhomadjb(allocator_, &output_, &capacity_, length_, text, n,
                     n > 0 ? place->lineText : "");
  length_ = vhomadjb(allocator_, &output_, &capacity_, length_, "\n");
  vhrtnmsg(productKey_, 422, nullptr, 0, text, sizeof(text), &defined);
  // Column 5 gives width 4, while columns 0 and 1 both give 0, so the width is not negative.
  int width = place->column > 1 ? place->column - 1 : 0;
  length_ = vhomadjb(allocator_, &output_, &capacity_, length_, text, width, "");
  length_ = vhomadjb(allocator_, &output_, &capacity_, length_, "\n");
}

// Writes one line for an insert from the trailer part of a record, starting with the continuation
// prefix if the chain has an issuer.
void MessageFormatterHelper::appendTrailer(const MessageInsert& insert, const char* continuation,
                                           int continuationLength) {
  char line[kPrefixCapacity + kMessageTextCapacity + 1];
  int defined = 0;
  switch (insert.type) {
    case kInsertSystemError: {
      appendPrefix(continuation, continuationLength, "", 518);
      std::string error = SystemObject::getErrorText(static_cast<int>(insert.value));
      // The error text is passed as an argument, not as the format, so a percent sign in it prints
      // as it is.
      length_ = vhomadjb(allocator_, &output_, &capacity_, length_, "%s\n", error.c_str());
      break;
    }
    case kInsertLine: {
      appendPrefix(continuation, continuationLength, "", 530);
      int n = insert.pointer != nullptr && insert.length > 0 ? insert.length : 0;
      length_ = vhomadjb(allocator_, &output_, &capacity_, length_, "%.*s\n", n,
                         n > 0 ? static_cast<const char*>(insert.pointer) : "");
      break;
    }
    case kInsertFileStatus: {
      // The prefix and the raw text are joined first, and the joined line is then the format for
      // the status values. The buffer has room for both at full length.
      int written = vhrtnmsg(productKey_, 697, continuation, continuationLength, line,
                             sizeof(line), &defined);
      if (written < 0) reportInternalError("MessageFormatterHelper", 546);
      // Only the low 16 bits count, and they print as two numbers: 0x2303 gives 35 and 3.
      auto status = static_cast<uint16_t>(insert.value);
      length_ = vhomadjb(allocator_, &output_, &capacity_, length_, line, status >> 8,
                         static_cast<unsigned>(status & 0xFF));
      length_ = vhomadjb(allocator_, &output_, &capacity_, length_, "\n");
      break;
    }
    case kInsertIsamError: {
      int written = vhrtnmsg(productKey_, 698, continuation, continuationLength, line,
                             sizeof(line), &defined);
      if (written < 0) reportInternalError("MessageFormatterHelper", 559);
      length_ = vhomadjb(allocator_, &output_, &capacity_, length_, line,
                         static_cast<int>(insert.value));
      length_ = vhomadjb(allocator_, &output_, &capacity_, length_, "\n");
      break;
    }
    // A pointer insert prints nothing but may stand among the trailers without being an error.
    case kInsertPointer:
      break;
    default:
      reportInternalError("MessageFormatterHelper", 567);
  }
}

// The pointer leads into the output and has no NUL at its end; the length marks it. Without an
// issuer the length is 0.
const char* MessageFormatterHelper::issuer(int* length) const {
  *length = issuerLength_;
  return output_ + issuerOffset_;
}

const char* MessageFormatterHelper::mnemonic(int* length) const {
  *length = mnemonicLength_;
  // Without an issuer no prefix was printed, so the mnemonic is not in the output and comes from
  // the helper's own buffer.
  return firstHasIssuer_ ? output_ + mnemonicOffset_ : mnemonicBuffer_;
}

char* MessageFormatterHelper::output(int* capacity) const {
  *capacity = capacity_;
  return output_;
}

const char* MessageFormatterHelper::text(int* length) const {
  *length = textLength_;
  return output_ + textOffset_;
}

void MessageFormatterHelper::locationAndFollowing(const char** location, int* locationLength,
                                                  const char** following,
                                                  int* followingLength) const {
  *location = output_ + locationOffset_;
  *locationLength = locationLength_;
  *following = output_ + followingOffset_;
  // A RECORD message that is itself the first message has an offset before followingOffset_; the
  // following lines then run to the end instead of getting a negative length.
  int end = recordSeen_ && recordOffset_ >= followingOffset_ ? recordOffset_ : length_;
  *followingLength = end - followingOffset_;
}

// The bytes come straight from the record's insert, not from the output, so they are unescaped and
// need the message chain to be still alive.
const char* MessageFormatterHelper::recordBytes(int* length) const {
  // Only a text insert has bytes to return; for another type the union may hold a number instead
  // of a pointer.
  if (!recordSeen_ || recordInsert_ == nullptr || recordInsert_->type != kInsertText) {
    *length = 0;
    return nullptr;
  }
  *length = recordInsert_->length;
  return static_cast<const char*>(recordInsert_->pointer);
}
