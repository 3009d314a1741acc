// Subscript lists read from the task text and qualified names turned back into text.
#include "engine/language/vhqualname.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhscanio.h"

namespace TALVANE_UNITY_ID {

// Reads bracketed subscript lists from task text and turns names with such lists back into text.
// The read helper does both in one pass: it loads a text, reads a list, prints that list behind
// the name "A" and fetches the character that follows, so one table row checks value, message and
// reading position together. The final test calls the text functions directly, without a reader.
class QualifiedNames : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhperr_set_message_mode(1);
    vhctx_set_run_mode(4, 2);  // outside the call interface: errors are reported, not raised
  }

  // Reads a subscript list from text; the result, the list printed after the name "A", the
  // message issued (42 for none) and the character after the list.
  struct Read {
    // 1 also when no list is there, as for "  .B"; in the table 0 goes together with message 467.
    int result;
    std::string printed;
    int message;
    int next;
  };
  Read read(const std::string& text) {
    reader_ = TaskTextReader{};
    TaskTextSource* sources = nullptr;
    vhread_program_text(&reader_, &sources, text.data(), static_cast<int>(text.size()));
    vhscan_init();
    // Clears the number left by an earlier case, so that 42 below really means no message from
    // this read.
    vhrc_reset();
    SubscriptNode* list = nullptr;
    TokenLocation where{};
    Read r{};
    r.result = vh_read_subscripts(&reader_, &list, &where, nullptr);
    r.message = vhrc_message_number();
    // One part of length 1, with no further parts, so anything printed behind "A" comes from the
    // list.
    QualifiedNameText name{{1, const_cast<char*>("A")}, nullptr, 0};
    CountedText out{};
    vh_qualified_name_text(name, list, &out);
    r.printed.assign(out.data, static_cast<size_t>(out.length));
    // Fetched last, because it takes a character from the reader.
    r.next = vhscan_getc(&reader_);
    return r;
  }

  TaskTextReader reader_{};
};

TEST_F(QualifiedNames, SubscriptListsAreReadInTextOrder) {
  struct Case {
    std::string text;
    int result;
    std::string printed;
    int message;
    // An int, so that kScanEnd can stand beside ordinary characters. A refused list is still
    // consumed: after "[0] x" the next character is the blank behind the bracket.
    int next;
  } cases[] = {
      {"[1,2]", 1, "A[1,2]", 42, kScanEnd},
      {"[ 1 /*x*/ , 2 ]", 1, "A[1,2]", 42, kScanEnd},
      {"  \n [7]x", 1, "A[7]", 42, 'x'},
      {"[2147483647]", 1, "A[2147483647]", 42, kScanEnd},
      {"  .B", 1, "A", 42, ' '},  // nothing read: the blanks stay for the next token
      {"[0] x", 0, "A", 467, ' '},
      {"[2147483648]", 0, "A", 467, kScanEnd},
      {"[]", 0, "A", 467, kScanEnd},
      {"[1;2] z", 0, "A", 467, ' '},  // read on to the "]"
      {"[1,2", 0, "A", 467, kScanEnd},
      {"[1, /* open", 0, "A", 467, kScanEnd},
  };
  for (const Case& c : cases) {
    const Read r = read(c.text);
    EXPECT_EQ(r.result, c.result) << c.text;
    EXPECT_EQ(r.printed, c.printed) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    EXPECT_EQ(r.next, c.next) << c.text;
  }
}

TEST_F(QualifiedNames, AnOpenCommentInAListIsReported) {
  vhmsgctl_set_disposition(1);  // print every message to the message log
  // Capturing has to begin before the read. The log is checked because two messages are expected,
  // while the helper returns a single number.
  testing::internal::CaptureStderr();
  read("[1 /* open");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("UNTCM"), std::string::npos) << log;
  EXPECT_NE(log.find("INSUB"), std::string::npos) << log;
}

TEST_F(QualifiedNames, NamesAreJoinedWithTheirSubscripts) {
  CountedText further[] = {{1, const_cast<char*>("B")}};
  // Built from the end, since a node needs the address of its successor; the list reads 1, then
  // 12.
  SubscriptNode twelve{12, nullptr};
  SubscriptNode one{1, &twelve};
  CountedText out{};
  vh_qualified_name_text(QualifiedNameText{{1, const_cast<char*>("A")}, further, 1}, &one, &out);
  EXPECT_EQ(std::string(out.data, static_cast<size_t>(out.length)), "A.B[1,12]");
  // Adds a bracket pair of its own to the finished text and does not extend the list already
  // printed.
  vh_append_subscript_bytes(3, &out);
  EXPECT_EQ(std::string(out.data, static_cast<size_t>(out.length)), "A.B[1,12][3]");

  const std::vector<std::string> parts = {"A", "B"};
  // A subscript of -1 prints nothing, so only the 3 appears.
  const std::vector<int32_t> subscripts = {-1, 3};
  // The old content must vanish: the join functions replace their target, whereas vh_append_texts
  // below adds to it.
  std::string joined = "old";
  vh_join_name_parts(parts, &subscripts, joined);
  EXPECT_EQ(joined, "A.B[3]");
  vh_join_name_with_subscripts(parts, &subscripts, joined);
  EXPECT_EQ(joined, "A.B[3]");
  const std::vector<int32_t> both = {2, 3};
  vh_join_name_with_subscripts(parts, &both, joined);
  EXPECT_EQ(joined, "A.B[2,3]");
  vh_join_name_with_subscripts(parts, nullptr, joined);
  EXPECT_EQ(joined, "A.B");
  // Two parts need two subscripts here; a shorter vector throws.
  const std::vector<int32_t> tooShort = {1};
  EXPECT_THROW(vh_join_name_parts(parts, &tooShort, joined), std::out_of_range);

  std::vector<std::string> texts = {"x"};
  vh_append_texts(further, 1, texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"x", "B"}));
}

}  // namespace TALVANE_UNITY_ID
