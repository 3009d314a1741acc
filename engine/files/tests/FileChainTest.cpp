// Runs of sources and targets: counts, last entries, record-length ranges of one source by its
// format and of a run, narrowed by a source's record descriptor, and the first target of a type.
#include "engine/files/FileChain.h"

#include <gtest/gtest.h>

#include <climits>

#include "common/FieldHandling/UserRecordDescriptor.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhdefalloc.h"

namespace {

// A descriptor that only knows its lengths.
class LengthsOnly : public UserRecordDescriptorImp {
 public:
  // The longest length comes first and the shortest second, so LengthsOnly(90, 10) stands for
  // records of 10 to 90.
  LengthsOnly(uint32_t maximum, uint32_t minimum) : maximum_(maximum), minimum_(minimum) {}
  uint32_t getMaximumLength() const override { return maximum_; }
  uint32_t getMinimumLength() const override { return minimum_; }
  // Returning false leaves the output argument unwritten, so code given this descriptor has only
  // the two limits to go by.
  bool getRecordLength(const unsigned char*, uint32_t*) const override { return false; }
  // The caller owns the new object; the implicit copy constructor carries both limits over.
  Cloneable* clone() const override { return new LengthsOnly(*this); }

 private:
  uint32_t maximum_;
  uint32_t minimum_;
};

// Each call makes a new entry, so a test can link several into a chain through next. The tests
// call this only inside a callMapped body and do not release the entries themselves.
InputEntry* fileSource(uint32_t format, int32_t maximum, int32_t minimum) {
  InputEntry* entry = nullptr;
  vh_new_file_input(&entry, nullptr);
  // The format sits in the specification behind sourcePart, while both lengths sit on the entry
  // itself. The cast holds only because the entry was made as a file source.
  static_cast<SourceSpecification*>(entry->sourcePart)->recordFormat = format;
  entry->maxRecordLength = maximum;
  entry->minRecordLength = minimum;
  return entry;
}

TEST(RecordLengthRanges, EachSourceByItsFormatAndARunCoversThemAll) {
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        // Fixed format and format 7 ignore the given minimum and use the maximum for both ends: 40
        // and 10 give 40 to 40. Formats 9 and 11 take 4 off the maximum and leave the minimum
        // alone: 104 and 8 give 100 to 8, 504 and 0 give 500 to 0. Stream and variable formats
        // pass both values through.
        struct Case {
          uint32_t format;
          int32_t maximum, minimum;
          int32_t wantMaximum, wantMinimum;
        } cases[] = {
            {kFormatFixed, 80, 0, 80, 80},
            {7, 40, 10, 40, 40},
            {kFormatStream, 200, 1, 200, 1},
            {9, 104, 8, 100, 8},
            {11, 504, 0, 500, 0},
            {kFormatVariable, 300, 20, 300, 20},
        };
        for (const Case& c : cases) {
          // No case expects -1, so an output that was left unwritten fails the check.
          int32_t high = -1, low = -1;
          infile_get_record_length_range(fileSource(c.format, c.maximum, c.minimum), &high, &low);
          EXPECT_EQ(high, c.wantMaximum) << c.format;
          EXPECT_EQ(low, c.wantMinimum) << c.format;
        }

        InputEntry* a = fileSource(kFormatFixed, 80, 0);
        InputEntry* b = fileSource(kFormatStream, 120, 5);
        InputEntry* c = fileSource(kFormatStream, 500, 2);
        a->next = b;
        b->next = c;
        int32_t high = 0, low = 0;
        // The range spans the widest reach of the run: a gives 80 to 80 and b gives 5 to 120,
        // hence 120 and 5. Walking on to c would turn these into 500 and 2.
        filechain_get_common_record_length_range(a, b, &high, &low);
        EXPECT_EQ(high, 120);
        EXPECT_EQ(low, 5) << "the last entry of the run ends it";
        // A descriptor narrows its source's own range before the run's range is taken.
        LengthsOnly narrow(90, 10);
        b->databaseLayout = static_cast<RecordDescriptor*>(&narrow);
        // b now counts as 10 to 90, but c with 2 to 500 sets both ends of the longer run, so the
        // narrowing only shows when b is measured alone below.
        filechain_get_common_record_length_range(a, c, &high, &low);
        EXPECT_EQ(high, 500);
        EXPECT_EQ(low, 2);
        filechain_get_common_record_length_range(b, b, &high, &low);
        EXPECT_EQ(high, 90);
        EXPECT_EQ(low, 10);
        // Without a last entry the run is empty, and the results are the neutral values of a
        // maximum and a minimum. The low end then exceeds the high end, so neither may be used as
        // a real length.
        filechain_get_common_record_length_range(a, nullptr, &high, &low);
        EXPECT_EQ(high, 0);
        EXPECT_EQ(low, INT_MAX);
        // The descriptor lives on this lambda's stack, so the entry must let go of it before the
        // lambda returns.
        b->databaseLayout = nullptr;
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
}

TEST(SourceAndTargetRuns, CountsLastEntriesLengthsAndTypes) {
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        InputEntry* a = fileSource(kFormatFixed, 80, 0);
        InputEntry* b = fileSource(kFormatStream, 80, 80);
        InputEntry* c = fileSource(kFormatStream, 80, 1);
        a->next = b;
        b->next = c;
        // Both ends are counted, so a run whose first and last entry are the same has length 1,
        // and a null last entry gives 0.
        EXPECT_EQ(filechain_count(a, c), 3);
        EXPECT_EQ(filechain_count(a, b), 2);
        EXPECT_EQ(filechain_count(b, b), 1);
        EXPECT_EQ(filechain_count(a, nullptr), 0);
        EXPECT_EQ(filechain_last(a), c);
        EXPECT_EQ(filechain_last(c), c);
        EXPECT_EQ(filechain_last(nullptr), nullptr);
        // A fixed source's shortest record is its longest, whatever its minimum says.
        EXPECT_EQ(infile_same_record_lengths(a, b), 1);
        // Both sources have 80 as their longest record, but c may go down to 1 while a is 80
        // throughout, so equal maximums are not enough.
        EXPECT_EQ(infile_same_record_lengths(a, c), 0);
        LengthsOnly descriptor(80, 1);
        c->databaseLayout = static_cast<RecordDescriptor*>(&descriptor);
        // Only c carries a descriptor, so the count is 1 when the run reaches c and 0 when it ends
        // at b.
        EXPECT_EQ(filechain_count_with_descriptor(a, c), 1);
        EXPECT_EQ(filechain_count_with_descriptor(a, b), 0);
        EXPECT_EQ(filechain_count_with_descriptor(a, nullptr), 0);
        c->databaseLayout = nullptr;

        OutputEntry* caller = nullptr;
        OutputEntry* file = nullptr;
        vh_new_file_output(&file, nullptr);
        vh_new_file_output(&caller, nullptr);
        caller->targetKind = 1;  // records the caller fetches: output type 4
        OutputEntry* second = nullptr;
        vh_new_file_output(&second, nullptr);
        caller->next = file;
        file->next = second;
        OutputList list{caller, second, 0};
        EXPECT_EQ(outputchain_count(caller, second), 3);
        EXPECT_EQ(outputchain_count(file, file), 1);
        EXPECT_EQ(outputchain_count(caller, nullptr), 0);
        // The targets file and second are made alike, so this also shows that the first match in
        // chain order wins.
        EXPECT_EQ(outputchain_find_type(&list, 1), file);
        EXPECT_EQ(outputchain_find_type(&list, 4), caller);
        EXPECT_EQ(outputchain_find_type(&list, 8), nullptr);
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
}

// The first source of a type in a run stops at the run's last entry; delimiters are alike when
// every source of the run has the first one's separator, whatever follows the run.
TEST(SourceAndTargetRuns, FirstSourceOfATypeAndDelimitersOfARun) {
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        InputEntry* caller = nullptr;
        vh_new_caller_input(&caller);
        InputEntry* a = fileSource(kFormatStream, 80, 0);
        InputEntry* b = fileSource(kFormatStream, 80, 0);
        InputEntry* c = fileSource(kFormatStream, 80, 0);
        caller->next = a;
        a->next = b;
        b->next = c;
        // The search passes the caller's source, which has another type, and stops at the first of
        // three file sources.
        EXPECT_EQ(filechain_find_type(caller, c, 1, 1), a);
        EXPECT_EQ(filechain_find_type(caller, c, 4, 1), caller);
        EXPECT_EQ(filechain_find_type(caller, caller, 1, 0), nullptr);  // a is past the run
        EXPECT_EQ(filechain_find_type(caller, nullptr, 4, 0), nullptr);
        EXPECT_EQ(filechain_find_type(a, c, 8, 1), nullptr);

        SeparatorText comma{1, ",", 1, 8};
        SeparatorText semicolon{1, ";", 1, 8};
        for (InputEntry* e : {a, b, c}) {
          e->fieldSeparator = &comma;
          e->separatorMode = 1;
        }
        c->fieldSeparator = &semicolon;
        // c holds a semicolon but lies behind the run's last entry b, so it must not affect the
        // answer.
        EXPECT_EQ(filechain_same_delimiters(a, b), 1);
        EXPECT_EQ(b->next, c);  // the chain is whole again
        EXPECT_EQ(filechain_same_delimiters(a, c), 0);
        EXPECT_EQ(filechain_same_delimiters(c, c), 1);
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
}

}  // namespace
