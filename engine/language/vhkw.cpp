// Keyword table and keyword lookup; see vhkw.h.
//
// The table is built by the compiler from the keyword list and the abbreviation rule: every prefix
// from the shortest accepted spelling up to the full keyword is one entry. Entries are grouped by
// the hash of their spelling (without the leading "/"), so that a lookup compares only the entries
// of one bucket. Built at the first lookup instead, its 2,300 entries and their working copy were
// about 110 KiB of fresh memory written by every run, a sixth of a small job's page faults.
#include "engine/language/vhkw.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "common/Generic/Utilities/StringUtilityFunctions.h"

namespace {

struct KeywordDefinition {
  int16_t token;
  const char* keyword;
  int16_t shortest;  // length of the shortest accepted spelling
};

constexpr KeywordDefinition kKeywords[] = {
#include "engine/language/vhkwlist.inc"
};

constexpr int spellingCount() {
  int count = 0;
  for (const KeywordDefinition& k : kKeywords) {
    count += static_cast<int>(std::string_view(k.keyword).size()) - k.shortest + 1;
  }
  return count;
}

constexpr int kEntryCount = spellingCount();

struct StatementTable {
  KeywordEntry entries[kEntryCount];
  KeywordBucket buckets[kKeywordBucketCount];
};

// Places the entries in the table grouped by the hash of their spelling (without a leading skip
// character), in their order within each bucket, and fills the buckets.
constexpr void groupByBucket(const KeywordEntry* entries, int count, int significant, int skip,
                             KeywordEntry* table, KeywordBucket* buckets) {
  auto bucketOf = [&](const KeywordEntry& entry) {
    int pos = (skip != kKeywordNoSkip && entry.length > 0 &&
               static_cast<unsigned char>(entry.spelling[0]) == skip)
                  ? 1
                  : 0;
    return static_cast<int>(hash_pjw(significant, entry.spelling + pos, entry.length - pos));
  };
  int counts[kKeywordBucketCount] = {};
  for (int i = 0; i < count; ++i) ++counts[bucketOf(entries[i])];
  int next[kKeywordBucketCount] = {};
  int start = 0;
  for (int b = 0; b < kKeywordBucketCount; ++b) {
    buckets[b] = KeywordBucket{static_cast<uint16_t>(start), static_cast<uint16_t>(counts[b])};
    next[b] = start;
    start += counts[b];
  }
  for (int i = 0; i < count; ++i) table[next[bucketOf(entries[i])]++] = entries[i];
}

// Every spelling of every keyword, grouped by bucket.
constexpr StatementTable buildTable() {
  KeywordEntry spellings[kEntryCount] = {};
  int n = 0;
  for (const KeywordDefinition& k : kKeywords) {
    int full = static_cast<int>(std::string_view(k.keyword).size());
    for (int length = k.shortest; length <= full; ++length) {
      spellings[n++] = KeywordEntry{static_cast<int16_t>(length), k.keyword, k.token};
    }
  }
  StatementTable table{};
  groupByBucket(spellings, kEntryCount, kKeywordSignificant, '/', table.entries, table.buckets);
  return table;
}

constexpr StatementTable kStatementTable = buildTable();

const StatementTable& statementTable() { return kStatementTable; }

}  // namespace

int vhkw_bucket_search(int length, const char* text, const KeywordEntry* table,
                       const KeywordBucket* buckets, int significant, int skip) {
  if (length <= 0) return -1;
  int pos = (skip != kKeywordNoSkip && static_cast<unsigned char>(text[0]) == skip) ? 1 : 0;
  const KeywordBucket& bucket = buckets[hash_pjw(significant, text + pos, length - pos)];
  int whole = significant + pos;
  for (int i = bucket.first; i < bucket.first + bucket.count; ++i) {
    const KeywordEntry& entry = table[i];
    bool comparable = (length >= whole && entry.length >= whole) || length == entry.length;
    if (!comparable) continue;
    int n = length < entry.length ? length : entry.length;
    if (n > whole) n = whole;
    if (std::memcmp(text, entry.spelling, n) == 0) return entry.token;
  }
  return -1;
}

void vhkw_group_by_bucket(const KeywordEntry* entries, int count, int significant, int skip,
                          KeywordEntry* table, KeywordBucket* buckets) {
  groupByBucket(entries, count, significant, skip, table, buckets);
}

int vhkw_lookup(int length, const char* text) {
  char work[kKeywordWorkArea];
  int n = length < kKeywordWorkArea ? length : kKeywordWorkArea;
  for (int i = 0; i < n; ++i) work[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  const StatementTable& t = statementTable();
  int token = vhkw_bucket_search(n, work, t.entries, t.buckets, kKeywordSignificant, '/');
  if (token != -1 || n == 0 || work[0] == '/' || n == kKeywordWorkArea) return token;
  // A statement keyword written in full may leave out its slash ("infile" is "/INFILE") when the
  // word spells no option keyword; its abbreviations keep the slash. The one- and two-letter
  // statements "/F" and "/FI" always keep it, so that "f" and "fi" stay names ("/FIELDS f 1 4").
  if (n < 3) return -1;
  std::memmove(work + 1, work, n);
  work[0] = '/';
  token = vhkw_bucket_search(n + 1, work, t.entries, t.buckets, kKeywordSignificant, '/');
  if (token == -1) return -1;
  const char* full = nullptr;
  int fullLength = 0;
  vhkw_spelling(token, &full, &fullLength);
  return fullLength == n + 1 ? token : -1;
}

void vhkw_longest_spelling(const KeywordEntry* table, int count, int token, const char** spelling,
                           int* length) {
  *spelling = nullptr;
  *length = 0;
  for (int i = 0; i < count; ++i) {
    if (table[i].token == token && table[i].length > *length) {
      *spelling = table[i].spelling;
      *length = table[i].length;
    }
  }
}

void vhkw_spelling(int token, const char** spelling, int* length) {
  vhkw_longest_spelling(statementTable().entries, kEntryCount, token, spelling, length);
}

void vhkw_statement_table(const KeywordEntry** table, int* count, const KeywordBucket** buckets) {
  const StatementTable& t = statementTable();
  *table = t.entries;
  *count = kEntryCount;
  *buckets = t.buckets;
}
