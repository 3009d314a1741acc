// Turns one chain of MessageRecords into the lines a person reads: per record the issuer and
// mnemonic prefix, the text with its inserts, the task-text location lines of a location insert,
// and one line per trailer insert (system error, file-handler status, indexed-file status, text).
// It remembers where the first message's issuer, mnemonic, text and following lines lie in the
// output, so that the job-log formatter can take them apart. One helper per chain; the output
// comes from the given allocator and belongs to whoever takes it.
#pragma once

#include <cstdint>

class GarbageCollectedMemoryAllocator;
struct MessageInsert;
struct MessageRecord;

class MessageFormatterHelper {
 public:
  // A null allocator takes the output from the C heap.
  MessageFormatterHelper(GarbageCollectedMemoryAllocator* allocator, bool showLocation,
                         const MessageRecord* chain, int initialCapacity, int productKey);
  virtual ~MessageFormatterHelper();
  MessageFormatterHelper(const MessageFormatterHelper&) = delete;
  MessageFormatterHelper& operator=(const MessageFormatterHelper&) = delete;

  // Builds the output (NUL-terminated).
  void format();

  // The first message's issuer in the output.
  const char* issuer(int* length) const;
  // The first message's mnemonic.
  const char* mnemonic(int* length) const;
  // The whole output and its capacity.
  char* output(int* capacity) const;
  // The first message's text, without its newline.
  const char* text(int* length) const;
  // The location lines before the first message, and the lines after its own line (up to a
  // RECORD message when one was met, else to the end).
  void locationAndFollowing(const char** location, int* locationLength, const char** following,
                            int* followingLength) const;
  // The bytes of the RECORD message's first insert, or null.
  const char* recordBytes(int* length) const;

  // Appends a message text with the record's text and integer inserts at length, growing the
  // buffer; returns the new length. "%{n}" takes argument n (counted over the text and integer
  // inserts from 0; one naming no insert prints as empty, one above 16 is a broken invariant),
  // any other conversion the next argument in turn; "%%" prints "%".
  static int appendMessageText(GarbageCollectedMemoryAllocator* allocator, char** buffer,
                               int* capacity, int length, const char* text,
                               const MessageRecord* record);

 private:
  void formatRecord(const MessageRecord* record, bool first, const char* prefix,
                    int prefixLength, const char* continuation, int continuationLength);
  void appendLocation(const void* location);
  void appendPrefix(const char* prefix, int prefixLength, const char* mnemonic, int line);
  void appendTrailer(const MessageInsert& insert, const char* continuation,
                     int continuationLength);

  GarbageCollectedMemoryAllocator* allocator_;  // not owned; null: the C heap
  bool showLocation_;
  const MessageRecord* chain_;  // not owned
  int productKey_;

  // Where the parts of the first message lie in the output.
  int issuerOffset_ = 0;
  int issuerLength_ = 0;
  int mnemonicOffset_ = 0;
  int mnemonicLength_ = 0;
  bool firstHasIssuer_ = false;
  int locationOffset_ = 0;
  int locationLength_ = 0;
  int textOffset_ = 0;
  int textLength_ = 0;
  int followingOffset_ = 0;

  // The first RECORD message met in the chain.
  int recordOffset_ = 0;
  bool recordSeen_ = false;
  const MessageInsert* recordInsert_ = nullptr;

  // The output, taken from the allocator in format().
  char* output_ = nullptr;
  int capacity_ = 0;
  int length_ = 0;

  char* mnemonicBuffer_;  // 513 bytes, owned
};
