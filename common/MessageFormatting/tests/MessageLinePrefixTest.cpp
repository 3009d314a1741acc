// Message line prefixes and the return-message text.
#include "common/MessageFormatting/MessageLinePrefix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/Generic/Utilities/BoundedFormat.h"
#include "common/MessageFormatting/MessageFormatter.h"

namespace {

// Checks the line prefixes, the raw message text joined to them, and how both treat the given
// buffer sizes. The prefix functions deliver a format string with an open place for the mnemonic,
// so the tests print it through this helper before comparing columns. The return-message tests
// pass the unprinted prefix on and expect the message's own placeholders to stay unfilled.
std::string printed(const char* format, const char* mnemonic) {
  char out[256];
  EXPECT_GE(bounded_format(out, sizeof out, format, mnemonic), 0);
  return out;
}

TEST(MessageLinePrefix, ContinuationLinesPutTheirParenthesisUnderTheFirstLines) {
  struct Case {
    int productKey;
    const char* issuer;
  };
  const Case cases[] = {{13, "Talvane"}, {4, "Talvane Filter"}, {7, "Scheduler"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.issuer);
    char first[128];
    // The length goes in as the buffer's capacity and comes back as the prefix's length, so it has
    // to be set anew before each call.
    int firstLength = sizeof first;
    int issuerLength = 0;
    vhmsgpre(c.productKey, first, &firstLength, &issuerLength);
    char padded[128];
    int paddedLength = sizeof padded;
    vhmsgpre_padded(c.productKey, padded, &paddedLength);
    int n = static_cast<int>(std::strlen(c.issuer));
    EXPECT_EQ(issuerLength, n);
    // The nine are the eight characters of " : (%s) " and the terminating NUL, which makes 16 for
    // "Talvane". The padded form has the same length because blanks replace the issuer and the
    // colon.
    EXPECT_EQ(firstLength, n + 9);
    EXPECT_EQ(paddedLength, n + 9);
    std::string line = printed(first, "SEQER");
    std::string continuation = printed(padded, "SEQER");
    EXPECT_EQ(line, std::string(c.issuer) + " : (SEQER) ");
    EXPECT_EQ(continuation, std::string(n + 3, ' ') + "(SEQER) ");
    EXPECT_EQ(line.find('('), continuation.find('('));
  }
}

TEST(MessageLinePrefixDeathTest, ASmallPrefixBufferIsABrokenInvariant) {
  char buffer[128];
  // One byte less than the 128 used elsewhere ends the process, although the prefix itself needs
  // only 16. The stated capacity is what counts, not the room the text would take.
  int length = 127;
  int issuer = 0;
  EXPECT_DEATH(vhmsgpre(13, buffer, &length, &issuer), "60 in vhmsgpre");
  length = 127;
  EXPECT_DEATH(vhmsgpre_padded(13, buffer, &length), "84 in vhmsgpre");
}

TEST(ReturnMessageText, JoinsPrefixMnemonicAndTheRawTemplate) {
  char prefix[128];
  int prefixLength = sizeof prefix;
  int issuerLength = 0;
  vhmsgpre(13, prefix, &prefixLength, &issuerLength);
  const std::string full = "Talvane : (LOGCLFL) unable to close log file \"%.*s\"";
  struct Case {
    const char* name;
    int number;
    bool withPrefix;
    int capacity;
    std::string text;
    int defined;
  };
  // The capacity includes the NUL, so 22 leaves 21 characters: the 20 of the printed prefix and
  // the "u" of "unable". An undefined number still produces a text, with an empty mnemonic, and
  // only the defined flag tells it apart.
  const Case cases[] = {
      {"with prefix", 2167, true, 1024, full, 1},
      {"without prefix", 2167, false, 1024, "unable to close log file \"%.*s\"", 1},
      {"cut just past the prefix", 2167, true, 22, full.substr(0, 21), 1},
      {"undefined number", 3172, true, 1024, "Talvane : () error 3172 detected; message not found", 0},
      {"title replaced", 0, false, 1024, "Talvane has aborted", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char out[1024];
    // The -1 is neither expected value, so a call that leaves the flag unset fails the check.
    int defined = -1;
    int n = vhrtnmsg(13, c.number, c.withPrefix ? prefix : nullptr, c.withPrefix ? prefixLength : 0,
                     out, c.capacity, &defined);
    EXPECT_EQ(std::string(out), c.text);
    EXPECT_EQ(n, static_cast<int>(c.text.size()));
    EXPECT_EQ(defined, c.defined);
  }
}

TEST(ReturnMessageText, TheCallersTextEndsWithANewlineOnlyWhenTwoBytesAreLeft) {
  const std::string text = "unable to close log file \"%.*s\"";
  const int length = static_cast<int>(text.size());
  struct Case {
    int capacity;
    std::string expected;
  };
  // The text has 31 characters. At capacity 33 one byte is spare after text and NUL, and no
  // newline is added although it would just fit; at 34 two are spare and it is. The returned
  // length counts the newline but not the NUL.
  const Case cases[] = {{length + 2, text}, {length + 3, text + "\n"}};
  for (const auto& c : cases) {
    char out[128];
    int n = message_formatter_get_message_text(13, nullptr, 0, 2167, out, c.capacity);
    EXPECT_EQ(std::string(out), c.expected) << c.capacity;
    EXPECT_EQ(n, static_cast<int>(c.expected.size()));
  }
}

}  // namespace
