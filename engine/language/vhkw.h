// Keyword table and keyword lookup of the task-definition language.
//
// Every accepted spelling of every keyword maps to the keyword's token number: statement keywords
// ("/INFILE") have 266-361, option keywords ("DELIMITED") 362-709. A keyword is accepted from its
// shortest unambiguous prefix up to its full spelling, in any case; a statement keyword written in
// full also without its slash where no option keyword has that spelling. The table is constant once
// built; lookups allocate nothing and take no lock. The bucket search is shared with the other
// keyword tables of the language, which pass their own table and buckets.
#pragma once

#include <cstdint>

// Token numbers of the task language that the lexer yields besides the keywords.
constexpr int kTokenEnd = 258;               // end of the task text
constexpr int kTokenStatementKeyword = 259;  // the keyword's own number is in the value
constexpr int kTokenNumber = 260;
constexpr int kTokenString = 261;            // quoted strings, X"..." and O"..." literals
constexpr int kTokenWord = 262;
constexpr int kTokenBitString = 265;         // B"..." literals
constexpr int kTokenRegularExpression = 266; // only where a grammar asked for one
constexpr int kFirstStatementKeyword = 266;
constexpr int kLastStatementKeyword = 361;
constexpr int kFirstOptionKeyword = 362;
constexpr int kLastOptionKeyword = 709;

// Keyword tokens the lexer also yields for operator characters and that commands name.
constexpr int kKeywordRun = 340;  // "/RUN"
constexpr int kKeywordEq = 458;
constexpr int kKeywordNe = 548;
constexpr int kKeywordGt = 487;
constexpr int kKeywordGe = 484;
constexpr int kKeywordLt = 519;
constexpr int kKeywordLe = 513;

constexpr int kKeywordBucketCount = 211;
constexpr int kKeywordSignificant = 32;  // significant characters of every keyword table
constexpr int kKeywordNoSkip = -1;
constexpr int kKeywordWorkArea = 32768;  // a longer word is looked up by its first 32768 bytes

// One accepted spelling (upper case, not NUL-terminated) and its token number.
struct KeywordEntry {
  int16_t length;
  const char* spelling;
  int16_t token;
};

// The entries of one hash value: first index in the table and count.
struct KeywordBucket {
  uint16_t first;
  uint16_t count;
};

// The token number of the keyword that the word (any case) spells, or -1.
int vhkw_lookup(int length, const char* text);

// Searches an upper-case text in a table grouped by bucket; -1 when no entry matches. A text whose
// first character is the skip character is hashed without it.
int vhkw_bucket_search(int length, const char* text, const KeywordEntry* table,
                       const KeywordBucket* buckets, int significant, int skip);

// Groups count entries by the hash of their spelling (a leading skip character not hashed) into
// table, in bucket order, and fills the 211 buckets that cover it, as the bucket search expects.
void vhkw_group_by_bucket(const KeywordEntry* entries, int count, int significant, int skip,
                          KeywordEntry* table, KeywordBucket* buckets);

// The full keyword of a token (its longest spelling); null and 0 when the token has none.
void vhkw_spelling(int token, const char** spelling, int* length);

// As vhkw_spelling, over any table of count entries; the first longest spelling wins a tie.
void vhkw_longest_spelling(const KeywordEntry* table, int count, int token, const char** spelling,
                           int* length);

// The statement keyword table with its entry count and buckets.
void vhkw_statement_table(const KeywordEntry** table, int* count, const KeywordBucket** buckets);
