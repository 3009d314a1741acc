// Keyword lookup: spellings, the abbreviation rule, the bucket layout and the reverse lookup.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/Generic/Utilities/StringUtilityFunctions.h"
#include "engine/language/vhkw.h"

namespace {

int lookup(const std::string& word) { return vhkw_lookup(static_cast<int>(word.size()), word.data()); }

std::string spellingOf(int token) {
  const char* spelling = nullptr;
  int length = -1;
  vhkw_spelling(token, &spelling, &length);
  return spelling == nullptr ? std::string() : std::string(spelling, length);
}

struct Keyword {
  int token;
  std::string spelling;
};

std::vector<Keyword> allKeywords() {
  std::vector<Keyword> keywords;
  for (int token = kFirstStatementKeyword; token <= kLastOptionKeyword; ++token) {
    std::string s = spellingOf(token);
    if (!s.empty()) keywords.push_back({token, s});
  }
  return keywords;
}

TEST(KeywordLookup, SpellingsGiveTheirTokens) {
  struct Case {
    const char* word;
    int token;
  };
  const Case cases[] = {
      {"infile", 309},    {"/Inf", 309},        {"/INFILE", 309},    {"/infile", 309},
      {"/IN", -1},        {"/INFILES", -1},     {"inf", -1},        {"/INB", 307},
      {"IN", -1},         {"copy", 277},        {"INS", 500},        {"/INS", 311},
      {"VAR", 694},       {"VARI", 694},        {"variable", 694},   {"VARN", 645},
      {"VARNHOLT", 645},  {"VARNHOLTX", -1},    {"VA", -1},          {"SERVERCONNECTION", 628},
      {"SERVERCONNECTIONS", 629}, {"SERVERCONNECTIO", -1}, {"/SERVERCONNECTIO", 347}, {"DELET", 436}, {"file", 300}, {"fields", 473}, {"DELETE", 436}, {"/DELETE", 286},
      {"/DEL", -1},       {"/DELE", 286},       {"/DELI", 287},      {"/F", 297},
      {"/FI", 298},       {"/FIE", 299},        {"/FIELDS", 299},    {"/FIL", 300},
      {"/DISPLAY", 290},  {"/DISPLA", -1},      {"/DISPLAYT", 291},  {"utf-16b", 687},
      {"UTF-16", 686},    {"UTF", -1},          {"K", 504},          {"KILOBYTES", 504},
      {"/K", 314},        {"X", 706},           {"/X", 361},         {"Z", 709},
      {"EQ", kKeywordEq}, {"ne", kKeywordNe},   {"GT", kKeywordGt},  {"GE", kKeywordGe},
      {"LT", kKeywordLt}, {"le", kKeywordLe},   {"/RUN", kKeywordRun}, {"/RUNT", 360},
      {"/", -1},          {"", -1},             {"CP3", 413},        {"CP", -1},
      {"/A", 266},        {"/AGGREGATE", 266},  {"/AGGREGATES", -1}, {"ALIGNED", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup(c.word), c.token) << c.word;
}

// The accepted spellings follow the abbreviation rule, computed here from the full keywords alone:
// a keyword is accepted from its shortest prefix that no other keyword of its class shares.
TEST(KeywordLookup, EveryKeywordAcceptsExactlyItsUnambiguousPrefixes) {
  std::vector<Keyword> keywords = allKeywords();
  for (const Keyword& k : keywords) {
    bool statement = k.spelling[0] == '/';
    size_t shortest = k.spelling.size();
    for (size_t n = statement ? 2 : 1; n <= k.spelling.size(); ++n) {
      std::string prefix = k.spelling.substr(0, n);
      bool shared = false;
      for (const Keyword& other : keywords) {
        if (other.token != k.token && other.spelling.compare(0, n, prefix) == 0) shared = true;
      }
      if (!shared) {
        shortest = n;
        break;
      }
    }
    if (k.spelling == "VARIABLE") shortest = 3;  // the one exception to the rule
    for (size_t n = shortest; n <= k.spelling.size(); ++n) {
      EXPECT_EQ(lookup(k.spelling.substr(0, n)), k.token) << k.spelling.substr(0, n);
    }
    // One character less is no abbreviation of this keyword (it may be another full keyword, a
    // full statement keyword without its slash, or VARIABLE's exceptional "VAR").
    std::string shorter = k.spelling.substr(0, shortest - 1);
    if (shortest > (statement ? 2u : 1u) && shorter != "VAR") {
      int token = lookup(shorter);
      if (token != -1) {
        std::string full = spellingOf(token);
        EXPECT_TRUE(full == shorter || full == "/" + shorter) << shorter << " gives " << full;
      }
    }
  }
}

TEST(KeywordLookup, TokenRangesAndGaps) {
  const std::set<int> gaps = {373, 388, 421, 443, 503, 551, 612, 660};
  int count = 0;
  for (int token = kFirstStatementKeyword; token <= kLastOptionKeyword; ++token) {
    std::string s = spellingOf(token);
    if (gaps.count(token) != 0) {
      EXPECT_TRUE(s.empty()) << token;
      continue;
    }
    ASSERT_FALSE(s.empty()) << token;
    ++count;
    EXPECT_EQ(s[0] == '/', token <= kLastStatementKeyword) << s;
    EXPECT_EQ(lookup(s), token) << s;
  }
  EXPECT_EQ(count, 436);
  EXPECT_TRUE(spellingOf(kFirstStatementKeyword - 1).empty());
  EXPECT_TRUE(spellingOf(kLastOptionKeyword + 1).empty());
}

TEST(KeywordLookup, ReverseLookupGivesTheFullKeyword) {
  const char* spelling = "unchanged";
  int length = -1;
  vhkw_spelling(645, &spelling, &length);
  ASSERT_EQ(length, 8);
  EXPECT_EQ(std::string(spelling, length), "VARNHOLT");
  vhkw_spelling(373, &spelling, &length);
  EXPECT_EQ(spelling, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(spellingOf(kKeywordRun), "/RUN");
}

TEST(KeywordLookup, BucketsCoverTheTableAndHoldTheirOwnHashes) {
  const KeywordEntry* table = nullptr;
  const KeywordBucket* buckets = nullptr;
  int count = 0;
  vhkw_statement_table(&table, &count, &buckets);
  int expected = 0;
  std::set<std::string> seen;
  for (int b = 0; b < kKeywordBucketCount; ++b) {
    ASSERT_EQ(buckets[b].first, expected) << b;
    for (int i = buckets[b].first; i < buckets[b].first + buckets[b].count; ++i) {
      std::string s(table[i].spelling, table[i].length);
      int skip = s[0] == '/' ? 1 : 0;
      EXPECT_EQ(hash_pjw(32, s.data() + skip, s.size() - skip), b) << s;
      EXPECT_TRUE(seen.insert(s).second) << "spelled twice: " << s;
    }
    expected += buckets[b].count;
  }
  EXPECT_EQ(expected, count);
}

TEST(KeywordLookup, OverlongWordsMatchNothing) {
  std::string word(40000, 'A');
  EXPECT_EQ(lookup(word), -1);
  std::string prefixed = "/INFILE" + std::string(40000, ' ');
  EXPECT_EQ(lookup(prefixed), -1);
}

// The bucket search compares at most the significant characters when both sides reach them.
TEST(KeywordBucketSearch, SignificantCharactersAndSkip) {
  const char* spelling = "ABCDEF";
  // Every bucket holds the one entry, so that the hash does not decide the outcome.
  KeywordBucket buckets[kKeywordBucketCount];
  for (KeywordBucket& b : buckets) b = KeywordBucket{0, 1};
  KeywordEntry table[] = {{6, spelling, 500}};
  struct Case {
    const char* text;
    int skip;
    int token;
  };
  const Case cases[] = {
      {"ABCDEF", kKeywordNoSkip, 500},
      {"ABCXYZ", kKeywordNoSkip, 500},  // both at least 3 long, first 3 equal
      {"ABCD", kKeywordNoSkip, 500},
      {"ABC", kKeywordNoSkip, 500},
      {"AB", kKeywordNoSkip, -1},  // shorter than the significant count and of another length
      {"ABD", kKeywordNoSkip, -1},
      {"", kKeywordNoSkip, -1},
  };
  for (const Case& c : cases) {
    int length = static_cast<int>(std::string(c.text).size());
    EXPECT_EQ(vhkw_bucket_search(length, c.text, table, buckets, 3, c.skip), c.token) << c.text;
  }
  // A skip character is left out of the hash but still compared.
  EXPECT_EQ(vhkw_bucket_search(7, "/ABCDEF", table, buckets, 3, '/'), -1);
}

}  // namespace
