// Job-control messages as text lines; see TextMessageFormattingFunction.h.
#include "common/MessageFormatting/TextMessageFormattingFunction.h"

#include <cstring>
#include <vector>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ExceptionMessage.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageLinePrefix.h"
#include "common/MessageFormatting/Vhomadjb.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "common/Generic/Utilities/CountedText.h"

namespace {

constexpr int kPrefixCapacity = 128;
// Arguments of a message beyond the eighth are ignored.
constexpr int kMaxArguments = 8;

// Prints a prefix format (at most 128 bytes of it) with the mnemonic into work (513 bytes).
int printPrefix(const CountedText& prefix, const char* mnemonic, char* work, int line) {
  int written = vhmsgpre_print(prefix.data, prefix.length, mnemonic, work, kMessageTextCapacity);
  // line is only handed on to the error report, where it tells the two calls apart (74 for the
  // message prefix, 124 for the system-error line).
  if (written < 0) reportInternalError("TextMessageFormattingFunction", line);
  return written;
}

}  // namespace

// Appends to text and never clears it, so *textOffset counts from the start of the whole string,
// including what earlier calls left there.
void formatExceptionMessageText(int productKey, const ExceptionMessage& message, std::string& text,
                                const CountedText& prefix, const CountedText& continuation,
                                int* textOffset, int* textLength) {
  // The user value is the number of blank lines before the message; zero or a negative value adds
  // none.
  for (int i = message.getUserValue(); i > 0; --i) text.push_back('\n');

  char body[kMessageTextCapacity];
  char mnemonic[kMessageTextCapacity];
  int bodyLength = kMessageTextCapacity;
  int mnemonicLength = 0;
  // Must come before the prefix is printed, because it also supplies the mnemonic that goes into
  // the prefix.
  message_text_expand(productKey, message.getMessageNumber(), body, &bodyLength, mnemonic,
                      &mnemonicLength);

  DefaultGarbageCollectedMemoryAllocator allocator;
  int capacity = kMessageTextCapacity;
  // One work buffer serves the prefix, the message text and the continuation prefix in turn, so
  // each is appended to text before the next overwrites it.
  char* work = vhomadjb_allocate(&allocator, capacity);

  if (message.getUserFlag() && prefix.length > 0) {
    int n = printPrefix(prefix, mnemonic, work, 74);
    text.append(work, n);
  }

  std::vector<std::string> values;
  int count = message.getArgumentCount();
  if (count > kMaxArguments) count = kMaxArguments;
  // The strings are all stored before the loop below takes their data pointers. Growing the vector
  // moves its strings and could leave earlier pointers dangling, so the two loops can't be merged
  // as they stand.
  for (int i = 0; i < count; ++i) values.push_back(message.getArgument(i));
  TemplateArgument arguments[kMaxArguments];
  for (int i = 0; i < count; ++i) {
    arguments[i] = TemplateArgument{TemplateArgument::kText,
                                    static_cast<int32_t>(values[i].size()), values[i].data(), 0};
  }
  *textOffset = static_cast<int>(text.size());
  // Empties the buffer, which may still hold the prefix. The offset was taken after the prefix was
  // appended, so it points at the message text itself.
  work[0] = '\0';
  // work and capacity are passed by address, so later steps must use work as it stands after this
  // call. The length stored from the result leaves out the newline added below.
  int produced = vhomadjb_template(&allocator, &work, &capacity, 0, body, arguments, count);
  *textLength = produced;
  text.append(work, produced);
  text.push_back('\n');

  std::string systemError;
  if (message.getSystemErrorText(systemError)) {
    // This line gets the continuation prefix with an empty mnemonic, even when the message's
    // prefix flag is off.
    int n = printPrefix(continuation, "", work, 124);
    text.append(work, n);
    text.append(systemError);
    text.push_back('\n');
  }
}

// The following part starts behind the message's newline and includes its system-error line. With
// the text at offset 10 and 20 long, the newline is at 30 and the following part starts at 31; if
// the string ends there, the following length is 0.
void formatExceptionMessageChain(int productKey, const CountedText& prefix,
                                 const ExceptionMessage& message, std::string& text,
                                 int* textOffset, int* textLength, int* followingOffset,
                                 int* followingLength) {
  char padded[kPrefixCapacity];
  int paddedLength = kPrefixCapacity;
  vhmsgpre_padded(productKey, padded, &paddedLength);
  // Refers to the local array padded, so it is valid only until this function returns.
  CountedText continuation{paddedLength, padded};
  formatExceptionMessageText(productKey, message, text, prefix, continuation, textOffset,
                             textLength);
  int chained = message.getChainedMessageCount();
  for (int i = 0; i < chained; ++i) {
    // Separate variables, so the caller's offset and length keep describing the first message.
    int offset = 0;
    int length = 0;
    formatExceptionMessageText(productKey, *message.getChainedMessage(i), text, continuation,
                               continuation, &offset, &length);
  }
  *followingOffset = *textOffset + *textLength + 1;
  *followingLength = static_cast<int>(text.size()) - *followingOffset;
}

void formatExceptionMessageToBuffer(int productKey, const CountedText& prefix,
                                    const ExceptionMessage& message, char* buffer, int* length) {
  std::string text;
  int textOffset = 0;
  int textLength = 0;
  int followingOffset = 0;
  int followingLength = 0;
  formatExceptionMessageChain(productKey, prefix, message, text, &textOffset, &textLength,
                              &followingOffset, &followingLength);
  // Read before *length is overwritten with the result.
  int capacity = *length;
  int n = 0;
  if (capacity > 0) {
    // Longer text is cut without notice: 25 bytes with a capacity of 10 copy 9, put the NUL at
    // index 9 and return 9. A capacity of zero or less leaves the buffer untouched and returns 0.
    n = static_cast<int>(text.size()) < capacity - 1 ? static_cast<int>(text.size()) : capacity - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  *length = n;
}
