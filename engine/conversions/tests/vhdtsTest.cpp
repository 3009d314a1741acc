// Source specifications, caller buffers of inputs, record lengths and the small entry checks.
#include <cstring>
#include <string>

#include "engine/api/vhcallerspec.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/conversions/vhdts.h"
#include "engine/conversions/vhinpent.h"

namespace {

// Checks the source side of inputs and the entry checks made before a run. The helper makes an
// input with a specification of kind 2, to which the tests attach a caller buffer or a reader, of
// which an input may have only one. Other tests cover formats, record lengths, ignored options,
// indexed outputs and mixed records. A failure shows in one of two ways: a message with a returned
// value, read through messages(), or a raised code, caught by raisedBy.
class SourceSpecTest : public CheckMessagesTest {
 protected:
  InputEntry* bufferInput(int32_t number) {
    // The block is raw memory, so it is filled from an empty InputEntry before any member is set
    // or read.
    auto* entry = static_cast<InputEntry*>(vhgtmef(sizeof(InputEntry)));
    *entry = InputEntry{};
    entry->number = number;
    // The specification must be created first: it is what the kind and the part below are stored
    // in.
    SourceSpecification* spec = vhdts_init(entry, nullptr);
    auto* other = static_cast<OtherSourcePart*>(vhgtmef(sizeof(OtherSourcePart)));
    *other = OtherSourcePart{};
    spec->specKind = 2;
    spec->specPart = other;
    return entry;
  }
};

TEST_F(SourceSpecTest, ANewSpecificationHasNoFormatAndCopiesAreIndependent) {
  InputEntry entry{};
  SourceSpecification* spec = vhdts_init(&entry, nullptr);
  EXPECT_EQ(entry.sourceKind, 2);
  EXPECT_EQ(vhdts_get_format(&entry), 6u);
  EXPECT_EQ(spec->skipBlank, 2);
  vhdts_set_format(&entry, 2);
  InputEntry copy{};
  // The copy is taken while the format is 2. Setting the original to 1 afterwards must not reach
  // it, which would fail if both entries shared one specification.
  vhdts_copy(&copy, &entry);
  vhdts_set_format(&entry, 1);
  EXPECT_EQ(vhdts_get_format(&copy), 2u);
}

TEST_F(SourceSpecTest, CallerBuffersAndReadersExcludeEachOther) {
  // A raised value of 0 means the call is accepted. An address may be missing only together with
  // length 0.
  struct Case {
    const char* what;
    bool reader;            // a reader is given first
    const void* address;
    int32_t length;
    int raised;
  } cases[] = {
      {"negative length", false, "x", -1, 211},
      {"length without an address", false, nullptr, 10, 1010},
      {"empty buffer without an address", false, nullptr, 0, 0},
      {"buffer after a reader", true, "abc", 3, 1018},
      {"plain buffer", false, "abc", 3, 0},
  };
  for (const auto& c : cases) {
    // Each case gets a new entry, because a buffer or reader set once makes the input refuse the
    // other kind.
    InputEntry* entry = bufferInput(0);
    // The 8 is only a non-null value to store. No reader exists there, so nothing may follow the
    // pointer.
    if (c.reader) vhibf_set_reader(entry, reinterpret_cast<SourceReader*>(8));
    EXPECT_EQ(raisedBy([&] { vhibf_set_buffer(entry, c.address, c.length); }), c.raised)
        << c.what;
    if (c.raised == 0) {
      EXPECT_EQ(vhibf(entry)->kind, 1) << c.what;
      EXPECT_EQ(vhibf(entry)->buffer.length, c.length);
    }
  }
  InputEntry* entry = bufferInput(0);
  vhibf_set_buffer(entry, "abc", 3);
  // The rule holds in the other order too: a reader after a buffer raises the same 1018.
  EXPECT_EQ(raisedBy([&] { vhibf_set_reader(entry, reinterpret_cast<SourceReader*>(8)); }), 1018);
}

TEST_F(SourceSpecTest, AnInputWithoutBufferOrReaderNamesItsSourceNumber) {
  InputEntry* entry = bufferInput(2);
  // The entry was made with number 2 and has neither a buffer nor a reader yet. Once the buffer is
  // set, the same check passes.
  EXPECT_EQ(raisedBy([&] { vhibf_check(nullptr, entry); }), 2276);
  vhibf_set_buffer(entry, "abc", 3);
  EXPECT_EQ(raisedBy([&] { vhibf_check(nullptr, entry); }), 0);
  vhibf_init(entry);
  // Kind 0 means that neither is set, so the entry can be given a buffer or a reader again.
  EXPECT_EQ(vhibf(entry)->kind, 0);
}

TEST_F(SourceSpecTest, RecordLengthsAgainstTheFormatAndDefaults) {
  InputEntry* entry = bufferInput(0);
  vhdts_set_format(entry, 1);
  entry->maxRecordLength = 100;
  EXPECT_EQ(vh_input_max_record_length(entry, nullptr), 100);
  EXPECT_EQ(messages(), Messages{});
  entry->maxRecordLength = 70000;  // beyond any plain format's longest record
  vh_input_max_record_length(entry, nullptr);
  EXPECT_EQ(messages(), Messages{270});
  entry->maxRecordLength = 0;
  // A length of 0 means that none was given, and the result is then the default of 256.
  EXPECT_EQ(vh_input_max_record_length(entry, nullptr), 256);
}

TEST_F(SourceSpecTest, LengthOptionsOfIndexedFilesAreIgnored) {
  int32_t maxLength = 80, minLength = 10;
  // Both conditions are needed, the 2 and the final flag. With only one of them the call returns 0
  // and the lengths stay at 80 and 10; with both it clears them and issues 708.
  EXPECT_EQ(vh_ignore_length_options(&maxLength, &minLength, 0, 1), 0);
  EXPECT_EQ(maxLength, 80);
  EXPECT_EQ(vh_ignore_length_options(&maxLength, &minLength, 2, 0), 0);
  EXPECT_EQ(vh_ignore_length_options(&maxLength, &minLength, 2, 1), 1);
  EXPECT_EQ(maxLength, 0);
  EXPECT_EQ(minLength, 0);
  EXPECT_EQ(messages(), Messages{708});
}

TEST_F(SourceSpecTest, AnIndexedOutputMustExist) {
  TargetFilePart file{};
  file.organisation = 2;
  const std::string missing = dir_ + "/missing.idx";
  // The part only points to the characters, so the string must outlive it.
  file.name = missing.c_str();
  file.nameLength = static_cast<int32_t>(missing.size());
  TargetSpecification spec{};
  spec.specKind = 1;
  spec.specPart = &file;
  OutputEntry output{};
  output.targetKind = 2;
  output.targetSpecification = &spec;
  EXPECT_EQ(vh_check_output_must_exist(&output), 0);
  EXPECT_EQ(messages(), Messages{306});
  // The test directory stands in for an existing target: the check passes for a path that is
  // there, though it is no indexed file.
  file.name = dir_.c_str();
  file.nameLength = static_cast<int32_t>(dir_.size());
  EXPECT_EQ(vh_check_output_must_exist(&output), 1);
}

TEST_F(SourceSpecTest, MixedRecordOptionsOutsideASubroutine) {
  vhctx_set_run_mode(1, 2);
  EXPECT_EQ(vh_check_mixed_input(0, nullptr, 1, nullptr), 1);  // no mixed records: passes
  EXPECT_EQ(vh_check_mixed_input(3, nullptr, 1, nullptr), 0);
  EXPECT_EQ(messages(), Messages{267});
  EXPECT_EQ(vh_check_mixed_output(3, nullptr, 0, nullptr), 0);
  // The output check refuses silently, unlike the input check with its 267. That message is not
  // seen again because messages() hands over only what came since it was last read.
  EXPECT_EQ(messages(), Messages{});
  // The requiring form raises 77 instead of returning 0, so its caller does not go on.
  EXPECT_EQ(raisedBy([] { vh_require_mixed_input(3, nullptr); }), 77);
}

TEST_F(SourceSpecTest, ReadDescriptorsFollowTheInputs) {
  InputEntry* a = bufferInput(0);
  InputEntry* b = bufferInput(1);
  a->next = b;
  a->bufferIo = reinterpret_cast<void*>(16);
  InputReadDescriptorList list{};
  vh_input_read_descriptors(a, &list);
  // Ends the test on a wrong count, before descriptors that may not exist are read.
  ASSERT_EQ(list.count, 2);
  // The pointer value 16 is only carried over from the input's bufferIo. The second input has
  // none, so its descriptor holds null.
  EXPECT_EQ(list.descriptors[0].fileRecord, reinterpret_cast<void*>(16));
  EXPECT_EQ(list.descriptors[1].fileRecord, nullptr);
  EXPECT_EQ(list.descriptors[1].counters[0], 0.0);
}

}  // namespace
