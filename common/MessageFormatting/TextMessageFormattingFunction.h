// Job-control messages (ExceptionMessages) as text message lines: the message with its issuer
// prefix, its text with the arguments filled in, a system-error line, and the same for each of
// its chained messages under the continuation prefix. The text job log and the job-log XML's
// element texts are both made here.
#pragma once

#include <string>

class ExceptionMessage;
struct CountedText;

// Appends one message: its blank lines, the prefix printed with its mnemonic (when its prefix
// flag is set), its text and a newline, then a system-error line. *textOffset and *textLength
// tell where its text stands in the string.
void formatExceptionMessageText(int productKey, const ExceptionMessage& message, std::string& text,
                                const CountedText& prefix, const CountedText& continuation,
                                int* textOffset, int* textLength);

// Appends the message with prefix and each of its chained messages (not theirs) with the
// continuation prefix of the product. The following offset and length cover what comes after the
// message's own line.
void formatExceptionMessageChain(int productKey, const CountedText& prefix,
                                 const ExceptionMessage& message, std::string& text,
                                 int* textOffset, int* textLength, int* followingOffset,
                                 int* followingLength);

// Formats the chain and copies at most capacity - 1 bytes of it and a NUL into buffer; *length
// holds the capacity on entry and the bytes copied on return.
void formatExceptionMessageToBuffer(int productKey, const CountedText& prefix,
                                    const ExceptionMessage& message, char* buffer, int* length);
