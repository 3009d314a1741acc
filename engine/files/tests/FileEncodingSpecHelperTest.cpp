// File encodings and byte-order marks: what a mark at the start of a source says, which
// encodings go together, and the mark a target is written with.
#include "engine/files/FileEncodingSpecHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/TaskDefinition.h"

namespace {

TEST(ByteOrderMarks, DetectionByTheFirstBytes) {
  // The UTF-32LE mark begins with the UTF-16LE mark FF FE, so the longer one has to be recognised
  // first: FF FE 00 00 is UTF-32LE, FF FE 41 00 is UTF-16LE. Length matters too: FE FF counts with
  // four bytes present but not with three, whereas FF FE alone is enough. Where no mark is found
  // the answer is kEncodingDefaultAscii.
  struct Case {
    std::vector<unsigned char> bytes;
    int encoding;
  } cases[] = {
      {{0xFF, 0xFE, 0x00, 0x00}, kEncodingUtf32LE},
      {{0xFF, 0xFE, 0x41, 0x00}, kEncodingUtf16LE},
      {{0x00, 0x00, 0xFE, 0xFF}, kEncodingUtf32BE},
      {{0xEF, 0xBB, 0xBF, 0x41}, kEncodingUtf8},
      {{0xEF, 0xBB, 0xBF}, kEncodingUtf8},
      {{0xFE, 0xFF, 0x41}, kEncodingDefaultAscii},
      {{0xFE, 0xFF, 0x00, 0x41}, kEncodingUtf16BE},
      {{0xFF, 0xFE}, kEncodingUtf16LE},
      {{0xEF, 0xBB}, kEncodingDefaultAscii},
      {{}, kEncodingDefaultAscii},
      {{'a', 'b', 'c', 'd'}, kEncodingDefaultAscii},
  };
  for (const Case& c : cases) {
    // For the empty case data() may be null and the length is 0, so the function must look at the
    // length before it reads a byte.
    EXPECT_EQ(vhfileencodingspec_detect_bom(c.bytes.data(), static_cast<int>(c.bytes.size())),
              c.encoding)
        << c.bytes.size();
  }
}

TEST(ByteOrderMarks, CompatibilityAndByteOrder) {
  // A form without a byte order goes with either order of the same width, but two different fixed
  // orders exclude each other, as do UTF-16 and UTF-32. The order of the arguments does not matter
  // for UTF-16 with one of its fixed forms. kEncodingDefaultAscii is not treated as
  // kEncodingAscii.
  struct Case {
    int a, b, compatible;
  } cases[] = {
      {kEncodingUtf8, kEncodingAscii, 1},    {kEncodingLocal, kEncodingUtf8, 1},
      {kEncodingUtf16, kEncodingUtf16LE, 1}, {kEncodingUtf16BE, kEncodingUtf16, 1},
      {kEncodingUtf16BE, kEncodingUtf16LE, 0}, {kEncodingUtf32, kEncodingUtf32BE, 1},
      {kEncodingUtf32LE, kEncodingUtf32BE, 0}, {kEncodingEbcdic, kEncodingUtf8, 0},
      {kEncodingDefaultAscii, kEncodingAscii, 0}, {kEncodingCp500Global, kEncodingCp500Global, 1},
      {kEncodingUtf16, kEncodingUtf32, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vhfileencodingspec_are_compatible(c.a, c.b), c.compatible) << c.a << " " << c.b;
  // The first argument is the encoding to settle, the second what the mark said. An open UTF-16 or
  // UTF-32 takes the mark's order if it belongs to the same family and otherwise becomes
  // big-endian; an encoding without an open byte order comes back unchanged.
  EXPECT_EQ(vhfileencodingspec_settle_byte_order(kEncodingUtf16, kEncodingUtf16LE), kEncodingUtf16LE);
  EXPECT_EQ(vhfileencodingspec_settle_byte_order(kEncodingUtf16, kEncodingDefaultAscii), kEncodingUtf16BE);
  EXPECT_EQ(vhfileencodingspec_settle_byte_order(kEncodingUtf32, kEncodingUtf8), kEncodingUtf32BE);
  EXPECT_EQ(vhfileencodingspec_settle_byte_order(kEncodingAscii, kEncodingUtf16LE), kEncodingAscii);
}

// Gives tests that expect messages a call with its own log and a scratch data file. inCall may run
// many times in one test, and each run returns only the message numbers of its own body.
class EncodingSettling : public ::testing::Test {
 protected:
  // Removing a file that was never written just fails without effect, so tests that use only one
  // of the two paths need no special handling.
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
    std::remove(file_.c_str());
  }

  // Runs body in a call with its messages going to a log; the message numbers.
  std::vector<int> inCall(const std::function<void()>& body) {
    // A log from an earlier case must be gone first, or its message numbers could be taken for
    // those of this call.
    std::remove(log_.c_str());
    int handle = 0;
    callMapped(
        [&](StateRecord*) {
          vhctx_set_run_mode(4, 2);
          // The log has to be open before body runs, since the returned numbers are read from it
          // alone.
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          body();
          // The log is closed before it is read back below. A fatal assertion inside body only
          // leaves body itself, so this line is still reached.
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    return messageNumbersInLog(log_);
  }

  // The process id keeps test programs running at the same time from sharing files.
  std::string log_ = "/tmp/tlv_enc_" + std::to_string(getpid()) + ".log";
  std::string file_ = "/tmp/tlv_enc_" + std::to_string(getpid()) + ".dat";
};

TEST_F(EncodingSettling, ATargetAskingForAMarkGetsItsEncodingsBytes) {
  // The mark's length and first byte follow from the target encoding. EBCDIC has no byte-order
  // mark, so the request yields message 2622 and a length of 0.
  struct Case {
    int encoding;
    int bomLength;
    unsigned char first;
    std::vector<int> messages;
  } cases[] = {
      {kEncodingUtf8, 3, 0xEF, {}},
      {kEncodingUtf16LE, 2, 0xFF, {}},
      {kEncodingUtf32BE, 4, 0x00, {}},
      {kEncodingEbcdic, 0, 0, {2622}},
  };
  for (const Case& c : cases) {
    // The parts are built anew and zeroed for each case, so a mark of an earlier case cannot be
    // mistaken for this one's.
    TargetFilePart file{};
    file.name = "out.dat";
    // The length is kept apart from the text and must be changed along with the name.
    file.nameLength = 7;
    file.encoding = c.encoding;
    file.byteOrderMark = 1;
    TargetSpecification spec{};
    spec.specKind = 1;
    spec.specPart = &file;
    OutputEntry entry{};
    entry.targetSpecification = &spec;
    int reformat = 0;
    entry.reformat = &reformat;  // the records are reformatted: no source check
    TaskDefinition task{};
    task.outputList.head = &entry;
    EXPECT_EQ(inCall([&] { vhfileencoding_resolve_output(&task, &entry); }), c.messages)
        << c.encoding;
    EXPECT_EQ(file.bomLength, c.bomLength) << c.encoding;
    // A first byte of 0x00 is real for UTF-32BE but only a filler in the EBCDIC row, so the length
    // decides whether there is a byte to check.
    if (c.bomLength > 0) {
      EXPECT_EQ(file.bomBytes[0], c.first) << c.encoding;
    }
  }
}

TEST_F(EncodingSettling, ASourceWithAMarkSettlesItsGivenEncoding) {
  // A mark fixes the open byte order of UTF-16; without one the source becomes big-endian and
  // message 2544 is given. A UTF-8 mark does not replace an encoding the task named: ASCII stays
  // with message 2532, EBCDIC with 2533. Only kEncodingDefaultAscii takes over the mark's
  // encoding, and does so silently.
  struct Case {
    std::vector<unsigned char> bytes;
    int given;
    int settled;
    std::vector<int> messages;
  } cases[] = {
      {{0xFF, 0xFE, 0x41, 0x00}, kEncodingUtf16, kEncodingUtf16LE, {}},
      {{'a', 'b', 'c', 'd'}, kEncodingUtf16, kEncodingUtf16BE, {2544}},
      {{0xEF, 0xBB, 0xBF, 'a'}, kEncodingAscii, kEncodingAscii, {2532}},
      {{0xEF, 0xBB, 0xBF, 'a'}, kEncodingEbcdic, kEncodingEbcdic, {2533}},
      {{0xEF, 0xBB, 0xBF, 'a'}, kEncodingDefaultAscii, kEncodingUtf8, {}},
  };
  for (const Case& c : cases) {
    // Binary mode keeps the bytes exactly as listed, which matters for marks and zero bytes.
    FILE* f = std::fopen(file_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    // Closing flushes the bytes to disk, so the file is complete before the code under test opens
    // it.
    std::fclose(f);
    FileSourcePart file{};
    // The part only points at the fixture's string, so file_ must stay unchanged while the entry
    // is in use.
    file.name = file_.c_str();
    file.nameLength = static_cast<int32_t>(file_.size());
    file.encoding = c.given;
    file.byteOrderMark = 1;
    file.detectedEncoding = kEncodingDefaultAscii;
    SourceSpecification spec{};
    spec.recordFormat = 6;
    spec.specKind = 1;
    spec.specPart = &file;
    // The entry leads to the specification and that to the file part; all three are locals of the
    // same pass of the loop and so live equally long.
    InputEntry entry{};
    entry.sourceKind = 2;
    entry.sourcePart = &spec;
    EXPECT_EQ(inCall([&] { vhfileencoding_resolve_input(&entry, 0); }), c.messages) << c.given;
    EXPECT_EQ(file.encoding, c.settled) << c.given;
  }
}

TEST(EncodingConversion, TextsOfTheTaskGoIntoAFilesEncoding) {
  // The byte E9 counts as one character under kEncodingAscii and becomes C3 A9 in UTF-8. UTF-16
  // without a byte order is written big-endian: the euro sign U+20AC gives 20 AC, against AC 20
  // for UTF-16LE. Equal encodings pass the bytes through unchecked, so FF FE survives UTF-8 to
  // UTF-8, while the malformed FF fails as soon as a real conversion is needed. The euro sign
  // fails towards ASCII because it has no place there.
  struct Case {
    std::string bytes;
    int from, to;
    // Expected texts with zero bytes are built with an explicit length, since a plain literal
    // would end at the first zero.
    std::string converted;  // "!" when the conversion must fail
  } cases[] = {
      {"\xE9;", kEncodingAscii, kEncodingUtf8, "\xC3\xA9;"},
      {"A\xE2\x82\xAC", kEncodingUtf8, kEncodingUtf16LE, std::string("A\0\xAC\x20", 4)},
      {"A\xE2\x82\xAC", kEncodingUtf8, kEncodingUtf16, std::string("\0A\x20\xAC", 4)},
      {"A", kEncodingAscii, kEncodingUtf32LE, std::string("A\0\0\0", 4)},
      {"A1,", kEncodingAscii, kEncodingCp500Global, "\xC1\xF1\x6B"},
      {"\xC1\x6B", kEncodingCp37Usa, kEncodingUtf16BE, std::string("\0A\0,", 4)},
      {"\xC1", kEncodingCp37Usa, kEncodingCp273Germany, "\xC1"},
      {"\xFF\xFE", kEncodingUtf8, kEncodingUtf8, "\xFF\xFE"},
      {"\xFF", kEncodingUtf8, kEncodingAscii, "!"},
      {"\xE2\x82\xAC", kEncodingUtf8, kEncodingAscii, "!"},
  };
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        for (const Case& c : cases) {
          int length = 0;
          const unsigned char* out = vhfileencodingspec_convert(
              reinterpret_cast<const unsigned char*>(c.bytes.data()),
              static_cast<int>(c.bytes.size()), c.from, c.to, &length);
          if (c.converted == "!") {
            // Failure shows in two ways, a null result and a length of -1, so a length of 0 is not
            // the sign of an error.
            EXPECT_EQ(out, nullptr) << c.from << "->" << c.to;
            EXPECT_EQ(length, -1);
          } else {
            // This check is fatal because the next one reads through the pointer. It leaves only
            // the lambda, so the invocations are still ended below.
            ASSERT_NE(out, nullptr) << c.from << "->" << c.to;
            // The result is compared by its returned length, as UTF-16 and UTF-32 texts contain
            // zero bytes.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(length)),
                      c.converted)
                << c.from << "->" << c.to;
          }
        }
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
}

TEST(EncodingConversion, EnclosingPairsBecomeATableOnlyInOneByteForms) {
  TextListNode round{};
  round.text = "(";
  round.secondText = ")";
  round.length = 1;
  // With no secondText the character closes itself, which is why closingOf['"'] is expected to be
  // '"' again.
  TextListNode quote{};
  quote.text = "\"";
  quote.length = 1;
  round.next = &quote;
  // This node stays out of the list of round, so the one-byte table checks are not affected by a
  // character that needs two bytes in UTF-8.
  TextListNode accent{};
  accent.text = "\xE9";
  accent.length = 1;
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        const EncodedCharacterPairs* ascii = vhfileencodingspec_encode_character_pairs(&round, kEncodingAscii);
        // Form 0 is a table indexed by the opening character's byte, which works only while each
        // character takes one byte. Form 1 keeps the pairs in a linked list instead.
        EXPECT_EQ(ascii->form, 0);
        EXPECT_EQ(ascii->width, 1);
        EXPECT_EQ(ascii->present['('], 1);
        EXPECT_EQ(ascii->closingOf['('], ')');
        EXPECT_EQ(ascii->closingOf['"'], '"');
        // Only opening characters are marked as present; a closing one appears just as the value
        // stored under its opening one.
        EXPECT_EQ(ascii->present[')'], 0);
        const EncodedCharacterPairs* ebcdic =
            vhfileencodingspec_encode_character_pairs(&round, kEncodingCp500Global);
        EXPECT_EQ(ebcdic->form, 0);
        EXPECT_EQ(ebcdic->closingOf[0x4D], 0x5D);  // "(" and ")" of code page 500
        const EncodedCharacterPairs* wide =
            vhfileencodingspec_encode_character_pairs(&round, kEncodingUtf16LE);
        // The form is checked fatally because list is read below.
        ASSERT_EQ(wide->form, 1);
        EXPECT_EQ(wide->width, 2);
        ASSERT_NE(wide->list, nullptr);
        // The closing text is raw bytes, here 29 00, so it is compared with an explicit length of
        // 2.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(wide->list->closing), 2), std::string(")\0", 2));
        // A character that takes two bytes in UTF-8 needs the list form.
        const EncodedCharacterPairs* utf8 = vhfileencodingspec_encode_character_pairs(&accent, kEncodingUtf8);
        EXPECT_EQ(utf8->form, 1);
        EXPECT_EQ(utf8->list->openingLength, 2);
        // The second set is encoded by a separate call, so equality has to hold for the same pairs
        // in the same encoding.
        EXPECT_EQ(vhfileencodingspec_character_pairs_equal(
                      ascii, vhfileencodingspec_encode_character_pairs(&round, kEncodingAscii)),
                  1);
        EXPECT_EQ(vhfileencodingspec_character_pairs_equal(
                      wide, vhfileencodingspec_encode_character_pairs(&round, kEncodingUtf16LE)),
                  1);
        // Both are one-byte tables, yet "(" sits at 28 in one and at 4D in the other, so equal
        // form is not enough.
        EXPECT_EQ(vhfileencodingspec_character_pairs_equal(ascii, ebcdic), 0);
        // Same characters and same width, but the bytes are swapped: 28 00 against 00 28.
        EXPECT_EQ(vhfileencodingspec_character_pairs_equal(
                      wide, vhfileencodingspec_encode_character_pairs(&round, kEncodingUtf16BE)),
                  0);
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
}

TEST(ByteOrderMarks, MarksTakenOverAndDropped) {
  const unsigned char text[] = {0xEF, 0xBB, 0xBF, 'a'};
  const unsigned char* p = text;
  int length = 4;
  // Pointer and length move together: the three mark bytes go, leaving a length of 1 and the
  // pointer on 'a'.
  vhfileencodingspec_drop_utf8_bom(&p, &length);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(*p, 'a');
  p = text;
  // The buffer still starts with a full mark, so this shows that the given length counts and not
  // what lies behind it.
  length = 2;  // too short to hold the mark
  vhfileencodingspec_drop_utf8_bom(&p, &length);
  EXPECT_EQ(length, 2);
  TargetFilePart from{};
  from.bomBytes[0] = 0xFF;
  from.bomBytes[1] = 0xFE;
  from.bomLength = 2;
  TargetFilePart partition{};
  // The destination comes first; both the length and the bytes have to arrive, or the partition
  // would start with a different mark.
  vhfileencodingspec_copy_bom(&partition, &from);
  EXPECT_EQ(partition.bomLength, 2);
  EXPECT_EQ(partition.bomBytes[1], 0xFE);
}

// A file source of the given encoding and state, with its own file part.
struct EncodedSource {
  // The entry points to spec and spec to file within the same object, so an EncodedSource must not
  // be copied or moved: the copy's pointers would still lead into the old object.
  FileSourcePart file{};
  SourceSpecification spec{};
  InputEntry entry{};
  // The name is not copied, so the text passed in must outlive the object.
  EncodedSource(const char* name, int encoding, int state) {
    file.name = name;
    file.nameLength = static_cast<int32_t>(std::string(name).size());
    file.encoding = encoding;
    // The tests pass 1 with an encoding the task gave and 0 with kEncodingDefaultAscii; state 2
    // also stands for an encoding the task did not give.
    file.encodingGiven = state;
    file.detectedEncoding = kEncodingDefaultAscii;
    spec.recordFormat = 6;
    spec.specKind = 1;
    spec.specPart = &file;
    entry.sourceKind = 2;
    entry.sourcePart = &spec;
  }
};

TEST(SourceChains, TheFirstFileOrCallerSourceDecides) {
  EncodedSource xml("x.xml", kEncodingUtf8, 1);
  int xmlSource = 0;
  // A non-null pointer here is what sets this source apart, and it is passed over when the chain's
  // encoding is looked for.
  xml.file.xmlSource = &xmlSource;
  EncodedSource utf16("u.dat", kEncodingUtf16LE, 1);
  EncodedSource unknown("n.dat", kEncodingDefaultAscii, 0);
  CallerSourcePart callerPart{};
  // A caller source has no specification or file part; its encoding comes from callerFormat.
  callerPart.callerFormat = kEncodingEbcdic;
  InputEntry caller{};
  caller.sourceKind = 1;
  caller.sourcePart = &callerPart;
  // The XML source is skipped, so the UTF-16LE file behind it decides; alone it leaves ASCII, not
  // specified. A file that names no encoding is not skipped: it ends the search with ASCII and 0
  // although a UTF-16LE file follows. A caller source decides like a file does.
  struct Case {
    std::vector<InputEntry*> chain;
    int encoding, specified;
  } cases[] = {
      {{&xml.entry, &utf16.entry}, kEncodingUtf16LE, 1},
      {{&xml.entry}, kEncodingAscii, 0},
      {{&unknown.entry, &utf16.entry}, kEncodingAscii, 0},
      {{&caller, &utf16.entry}, kEncodingEbcdic, 1},
  };
  for (const Case& c : cases) {
    // The cases share the same entries, so each pass rewrites the links and ends the chain with
    // null, or a link of the case before would remain.
    for (size_t i = 0; i < c.chain.size(); ++i)
      c.chain[i]->next = i + 1 < c.chain.size() ? c.chain[i + 1] : nullptr;
    int encoding = -1, specified = -1;
    vhfileencodingspec_get_chain_encoding(c.chain.front(), c.chain.back(), &encoding, &specified,
                                          nullptr);
    EXPECT_EQ(encoding, c.encoding);
    EXPECT_EQ(specified, c.specified);
  }
}

TEST_F(EncodingSettling, CompletingTheSourcesChecksThemAndDescribesUnicodeOnes) {
  EncodedSource be("be.dat", kEncodingUtf16BE, 1);
  EncodedSource le("le.dat", kEncodingUtf16LE, 1);
  EncodedSource utf8("u8.dat", kEncodingUtf8, 1);
  EncodedSource ascii("a.dat", kEncodingAscii, 1);
  TaskDefinition task{};
  task.inputList.head = &be.entry;
  be.entry.next = &le.entry;
  task.inputList.tail = &le.entry;
  // Two sources with opposite byte orders cannot be read as one input, which gives message 2546.
  EXPECT_EQ(inCall([&] { vhfileencodingspec_complete_sources(&task); }), std::vector<int>{2546});
  // A wide Unicode source completes without a record descriptor: its records are cut by the
  // input procedures in its encoding.
  task.inputList.head = task.inputList.tail = &le.entry;
  le.entry.next = nullptr;
  EXPECT_EQ(inCall([&] { vhfileencodingspec_complete_sources(&task); }), std::vector<int>{});
  EXPECT_EQ(le.entry.databaseLayout, nullptr);
  task.inputList.head = &utf8.entry;
  utf8.entry.next = &ascii.entry;
  task.inputList.tail = &ascii.entry;
  // UTF-8 and ASCII differ but are compatible, so mixing them gives no message.
  EXPECT_EQ(inCall([&] { vhfileencodingspec_complete_sources(&task); }), std::vector<int>{});
}

TEST_F(EncodingSettling, ALinkedTaskReportsItsSourcesEncodingWithoutRunning) {
  // The encoding follows the mark, but specified follows the task: a UTF-8 mark under
  // kEncodingDefaultAscii gives UTF-8 with 0. Without a mark, UTF-16 becomes big-endian with no
  // message, unlike when the source is resolved for a run. A readable source with neither mark nor
  // given encoding counts as UTF-8, an unreadable one as ASCII with message 2822.
  struct Case {
    // The literals are split after the mark because a following 'a' would be read as another digit
    // of the hex escape.
    std::string bytes;  // the source's first bytes
    int given;
    int readable;
    int encoding, specified;
    std::vector<int> messages;
  } cases[] = {
      {std::string("\xFF\xFE" "a\0", 4), kEncodingUtf16, 1, kEncodingUtf16LE, 1, {}},
      {"\xEF\xBB\xBF" "a", kEncodingDefaultAscii, 1, kEncodingUtf8, 0, {}},
      {"abcd", kEncodingUtf16, 1, kEncodingUtf16BE, 1, {}},
      {"abcd", kEncodingDefaultAscii, 1, kEncodingUtf8, 0, {}},
      {"abcd", kEncodingDefaultAscii, 0, kEncodingAscii, 0, {2822}},
  };
  for (const Case& c : cases) {
    FILE* f = std::fopen(file_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    // The state is derived from the encoding: kEncodingDefaultAscii means that the task named
    // none, so it gets 0.
    EncodedSource source(file_.c_str(), c.given, c.given == kEncodingDefaultAscii ? 0 : 1);
    source.file.byteOrderMark = 1;
    TaskDefinition task{};
    task.inputList.head = task.inputList.tail = &source.entry;
    int encoding = -1, specified = -1;
    EXPECT_EQ(inCall([&] {
                vhfileencodingspec_linked_task_encoding(&task, c.readable, &encoding, &specified,
                                                        nullptr);
              }),
              c.messages)
        << c.bytes;
    EXPECT_EQ(encoding, c.encoding) << c.bytes;
    EXPECT_EQ(specified, c.specified) << c.bytes;
  }
}

}  // namespace

namespace {

// The field's encoding id and descriptor after the sources' encoding was given to it, and the
// messages that gave.
struct OverriddenField {
  int encoding;
  // Not owned here; the test reads through it only while the call that produced it is still open.
  const FieldEncodingDescriptor* descriptor;
  std::vector<int> messages;
};

}  // namespace

TEST_F(EncodingSettling, TheSourcesEncodingOverridesTheirCharacterFields) {
  // The expected byte-order flag depends on the machine, so it is worked out against the host's
  // own order.
  const bool littleEndianHost = CharacterEncodingHelper::isNativeByteOrder(kEncodingUtf16LE);
  // An override needs a character field and an encoding given by the task, state 1. A field naming
  // none takes a UTF-16 file's encoding silently but ignores an ASCII or UTF-8 one. A field with a
  // conflicting encoding is overridden with message 2714 if it is delimited and keeps its own at a
  // fixed place. An open form of the same width is settled silently even at a fixed place: UTF-32
  // becomes UTF-32LE.
  struct Case {
    const char* what;
    int file, state, own, dataType;
    int encoding;     // the field's encoding afterwards
    // The rows expect 13 for UTF-8, 14 for UTF-16 and 15 for UTF-32; 0 means that no descriptor
    // may be attached at all.
    int charset;      // its descriptor's charset code, 0 none
    std::vector<int> messages;
    // Rows that leave this out describe a field at a fixed place, so a row about a delimited field
    // must end with 2.
    int subKind = 1;  // 1 at a fixed place, 2 delimited
  } cases[] = {
      {"a field naming none takes the file's", kEncodingUtf16LE, 1, kEncodingDefaultAscii, 0,
       kEncodingUtf16LE, 14, {}},
      {"an unsettled file encoding takes its default byte order", kEncodingUtf16, 1,
       kEncodingDefaultAscii, 0, kEncodingUtf16BE, 14, {}},
      {"another byte order is overridden with a warning", kEncodingUtf16LE, 1, kEncodingUtf16BE,
       0, kEncodingUtf16LE, 14, {2714}, 2},
      {"a field at a fixed place keeps an encoding of its own", kEncodingUtf16LE, 1,
       kEncodingUtf16BE, 0, kEncodingUtf16BE, 0, {}},
      {"a compatible unsettled form is overridden silently", kEncodingUtf32LE, 1, kEncodingUtf32,
       0, kEncodingUtf32LE, 15, {}},
      {"an encoding the task did not give overrides none", kEncodingUtf16LE, 2, kEncodingUtf16BE,
       0, kEncodingUtf16BE, 0, {}, 2},
      {"an EBCDIC file over an ASCII field", kEncodingCp37Usa, 1, kEncodingAscii, 0,
       kEncodingCp37Usa, CharacterEncodingHelper::getCharsetCode(kEncodingCp37Usa), {2714}, 2},
      {"an ASCII file leaves a field naming none", kEncodingAscii, 1, kEncodingDefaultAscii, 0,
       kEncodingDefaultAscii, 0, {}},
      {"a field of the file's encoding stays", kEncodingUtf8, 1, kEncodingUtf8, 0, kEncodingUtf8,
       0, {}},
      {"a number is no character field", kEncodingUtf16LE, 1, kEncodingDefaultAscii, 1,
       kEncodingDefaultAscii, 0, {}},
      {"a UTF-8 file leaves a field naming none its bytes", kEncodingUtf8, 1,
       kEncodingDefaultAscii, 0, kEncodingDefaultAscii, 0, {}},
      {"a UTF-8 file leaves a field naming ASCII", kEncodingUtf8, 1, kEncodingAscii, 0,
       kEncodingAscii, 0, {}},
      {"a UTF-8 file overrides a field naming UTF-16LE", kEncodingUtf8, 1, kEncodingUtf16LE, 0,
       kEncodingUtf8, 13, {2714}, 2},
  };
  for (const Case& c : cases) {
    EncodedSource source("in.dat", c.file, c.state);
    TaskDefinition task{};
    task.inputList.head = task.inputList.tail = &source.entry;
    PositionPart part{};
    part.subKind = c.subKind;
    const bool delimited = c.subKind == 2;
    // The two kinds of field keep their encoding and settings in different members. These
    // references pick the right ones once, so the checks below serve both kinds and see every
    // later change.
    int32_t& encoding = delimited ? part.delimited.encoding : part.positional.encoding;
    void*& format = delimited ? part.delimited.formatSettings : part.positional.formatSettings;
    (delimited ? part.delimited.dataType : part.positional.dataType) = c.dataType;
    encoding = c.own;
    FieldDefinition field{};
    field.kind = 2;
    // The record wants a non-const pointer; the literal itself must not be written to.
    field.name = CountedText{1, const_cast<char*>("K")};
    field.layout.positionPart = &part;
    OverriddenField got{};
    // The log covers both calls in the body, so a second warning would show up as 2714 twice and
    // fail the comparison at the end.
    got.messages = inCall([&] {
      vhfileencodingspec_override_field_encoding(&field, &task);
      // The result is copied before the second call; encoding is a reference, so a change made by
      // that call shows against this copy.
      got.encoding = encoding;
      got.descriptor = static_cast<const FieldEncodingDescriptor*>(format);
      // A second check of the field changes nothing more.
      vhfileencodingspec_override_field_encoding(&field, &task);
      EXPECT_EQ(encoding, got.encoding) << c.what;
      if (c.charset != 0) {
        ASSERT_NE(got.descriptor, nullptr) << c.what;
        EXPECT_EQ(got.descriptor->code, c.charset) << c.what;
        if (c.charset == 14 || c.charset == 15) {
          const bool little = c.encoding == kEncodingUtf16LE || c.encoding == kEncodingUtf32LE;
          // The flag is true when the text's byte order is the host's: on a little-endian machine
          // UTF-16LE gives true and UTF-16BE false.
          EXPECT_EQ(got.descriptor->characterByteOrder, little == littleEndianHost) << c.what;
        }
      } else {
        // The part starts zeroed, so a descriptor here could only come from an override that
        // should not have happened.
        EXPECT_EQ(got.descriptor, nullptr) << c.what;
      }
    });
    EXPECT_EQ(got.encoding, c.encoding) << c.what;
    EXPECT_EQ(got.messages, c.messages) << c.what;
  }
}
