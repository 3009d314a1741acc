// The message catalogue, the product table and the resource strings: constant data compiled into
// the library, served by plain lookup functions that neither allocate nor lock.
//
// Every message the engine issues is a number 0-3172. The catalogue gives each defined number an
// upper-case mnemonic and a text template with "%.*s"-style conversions and the placeholder
// "@{ProductTitle}", which expansion replaces by the title of a product row. Message numbers
// double as the engine's status codes: 42 ("successful operation") is success.
#pragma once

// Number of catalogue slots (message numbers 0-3172).
constexpr int kMessageSlotCount = 3173;
// Size of every text or mnemonic buffer handed to the catalogue: 512 characters and a NUL.
constexpr int kMessageTextCapacity = 513;
// The product key under which the engine issues all its own messages.
constexpr int kEngineProductKey = 13;
// The status code of success, the number of the message "successful operation".
constexpr int kSuccessStatus = 42;
// The placeholder in message texts that expansion replaces by the product title.
constexpr char kProductTitlePlaceholder[] = "@{ProductTitle}";
// Resource strings are addressed by ids in this closed range.
constexpr int kFirstResourceId = 10000;
constexpr int kLastResourceId = 10163;

// The mnemonic of a message number, or null for an undefined slot or a number outside 0-3172.
const char* message_mnemonic_get(int number);

// Copies the raw template of a message (placeholder not replaced) with its NUL into buffer, which
// holds at least 513 bytes; *length receives the characters copied (0 for an undefined slot).
void message_text_get(int number, char* buffer, int* length);

// Copies the raw template of a message, NUL-terminated, into a 513-byte buffer; -1 (and any
// undefined number) gives the empty text.
void message_text_copy_raw(int number, char* buffer);

// Copies the mnemonic and the text of a message with every "@{ProductTitle}" replaced by the title
// of productKey. *textLength holds the text buffer's capacity on entry (at most 513 is used) and
// the text length on return; both results are NUL-terminated. An undefined number gives empty
// results with lengths 0. The mnemonic buffer holds at least 513 bytes.
void message_text_expand(int productKey, int number, char* text, int* textLength, char* mnemonic,
                         int* mnemonicLength);

// The first message number whose mnemonic equals the text (letters a-z compared as upper case),
// or -1 when none does.
int message_number_by_mnemonic(const char* text, int length);

// Writes "error <number> detected; message not found" with its NUL into buffer (at least 513
// bytes); returns the characters written.
int message_not_found_text(int number, char* buffer);

// The key of the product row whose name equals the given name in upper case (the last matching
// row wins); 0 when none matches or the name is longer than 40 characters. Keys 11 and 12 are
// reported as 5.
int product_key_by_name(int length, const char* name);

// Copies the title (or the issuer) of the product row with the given key, row 0 when no row has
// it, up to its NUL and at most *length bytes; not NUL-terminated. *length receives the bytes
// copied.
void product_title_get(int productKey, char* buffer, int* length);
void product_issuer_get(int productKey, char* buffer, int* length);

// Copies resource string id (10000-10163, one of the defined ids) with its NUL into buffer (at
// least 513 bytes); *length receives its characters. Any other id is a broken invariant.
void resource_text_get(int id, char* buffer, int* length);

// Resource string id read as a signed decimal integer; trailing text is ignored.
int resource_text_get_number(int id);
