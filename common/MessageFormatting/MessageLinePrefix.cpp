// Message line prefixes and the return-message text.
#include "common/MessageFormatting/MessageLinePrefix.h"

#include <cstring>

#include "common/Generic/Utilities/BoundedFormat.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ResourceInterlude/MessageCatalogue.h"

void vhmsgpre(int productKey, char* buffer, int* length, int* issuerLength) {
  if (*length < 128) reportInternalError("vhmsgpre", 60);
  int n = 26;
  product_issuer_get(productKey, buffer, &n);
  // The 9 bytes are 8 characters and the NUL, and the returned length counts that NUL: a
  // 3-character issuer gives 12.
  std::memcpy(buffer + n, " : (%s) ", 9);
  *issuerLength = n;
  *length = n + 9;
}

void vhmsgpre_padded(int productKey, char* buffer, int* length) {
  if (*length < 128) reportInternalError("vhmsgpre", 84);
  int n = 26;
  product_issuer_get(productKey, buffer, &n);
  // The issuer is fetched only for its length. As many blanks, and three more in place of " : ",
  // put the mnemonic in the same column as on the first line.
  std::memset(buffer, ' ', n);
  std::memcpy(buffer + n, "   (%s) ", 9);
  *length = n + 9;
}

int vhmsgpre_print(const char* prefix, int prefixLength, const char* mnemonic, char* output,
                   int capacity) {
  if (capacity <= 0) return -1;
  // The prefix comes with a length, so it is copied to get a closing NUL before it serves as a
  // format.
  char format[129];
  int n = prefixLength > 128 ? 128 : (prefixLength > 0 ? prefixLength : 0);
  if (n > 0) std::memcpy(format, prefix, n);
  format[n] = '\0';
  return bounded_format(output, static_cast<size_t>(capacity), format, mnemonic);
}

int vhrtnmsg(int productKey, int number, const char* prefix, int prefixLength, char* output,
             int capacity, int* defined) {
  char text[kMessageTextCapacity];
  char mnemonic[kMessageTextCapacity];
  int textLength = kMessageTextCapacity;
  int mnemonicLength = 0;
  message_text_expand(productKey, number, text, &textLength, mnemonic, &mnemonicLength);
  *defined = (textLength > 0 && mnemonicLength > 0) ? 1 : 0;
  // *defined is set before this fallback, so an unknown number yields a text but still reports 0.
  if (textLength == 0) textLength = message_not_found_text(number, text);
  int width = 0;
  if (capacity > 0) output[0] = '\0';
  if (prefixLength > 0) {
    width = vhmsgpre_print(prefix, prefixLength, mnemonic, output, capacity);
    // A prefix that does not fit is an internal error, whereas a long text is merely cut.
    if (width < 0) reportInternalError("vhrtnmsg", 145);
  }
  // One byte is kept for the NUL: capacity 10 and width 4 leave 5, so an 8-character text is cut
  // to 5 and 9 is returned.
  int room = capacity - width - 1;
  int appended = textLength < room ? textLength : room;
  if (appended < 0) appended = 0;
  std::memcpy(output + width, text, appended);
  output[width + appended] = '\0';
  return width + appended;
}
