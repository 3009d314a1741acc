// Whether a run's inputs can be taken as they are, and the per-input descriptors built from the
// task's and the inputs' record-level values and the output selections.
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "engine/definitions/tests/RecordConditionFixture.h"
#include "engine/definitions/vhoutdsc.h"
#include "engine/definitions/vhprocinf.h"
#include "engine/fields/RecordInstance.h"
#include "engine/conversions/vhcondsel.h"
#include "engine/sort/vhinpdsc.h"

namespace {

// The baseline for which vhisbfn answers 0: the three lengths agree and no switch or optional part
// is set. Tests change one property at a time, so a different answer can be traced to it.
InputRecordInformation plainFile() {
  InputRecordInformation input{};
  input.inputType = 1;
  input.recordForm = 0;
  input.firstLength = 80;
  input.secondLength = 80;
  input.comparedLength = 80;
  return input;
}

TEST(InputsAsTheyAre, EachReasonForTheRecordRoutineIsFoundInAnyInput) {
  // Used for its address alone, as a non-null record prefix or trailer.
  int prefix = 0;
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture; the address of prefix reaches them
    // as the second argument.
    void (*change)(InputRecordInformation&, void*);
    int expected;
  };
  const std::vector<Case> cases = {
      {"plain files", [](InputRecordInformation&, void*) {}, 0},
      {"own switch", [](InputRecordInformation& i, void*) { i.ownSwitch = 1; }, 1},
      {"first output's switch", [](InputRecordInformation& i, void*) { i.firstOutputSwitch = 1; }, 1},
      {"organisation 9", [](InputRecordInformation& i, void*) { i.organisation = 9; }, 1},
      {"organisation 11", [](InputRecordInformation& i, void*) { i.organisation = 11; }, 1},
      {"organisation 13", [](InputRecordInformation& i, void*) { i.organisation = 13; }, 1},
      {"organisation 10", [](InputRecordInformation& i, void*) { i.organisation = 10; }, 0},
      {"caller records", [](InputRecordInformation& i, void*) { i.inputType = 4; }, 1},
      {"stream records", [](InputRecordInformation& i, void*) { i.recordForm = 2; }, 1},
      {"form 1 with equal lengths", [](InputRecordInformation& i, void*) { i.recordForm = 1; }, 0},
      {"form 1 with two lengths",
       [](InputRecordInformation& i, void*) {
         i.recordForm = 1;
         i.firstLength = 10;
       },
       1},
      {"a record prefix", [](InputRecordInformation& i, void* p) { i.optionalParts[0] = p; }, 1},
      {"a record trailer", [](InputRecordInformation& i, void* p) { i.optionalParts[1] = p; }, 1},
      {"a shorter compared length",
       [](InputRecordInformation& i, void*) { i.comparedLength = 40; }, 1},
      // A named source is passed over whatever it holds.
      {"a named source with a switch",
       [](InputRecordInformation& i, void*) {
         // The switch and the record form would each give 1 in a plain file; together they show
         // that type 2 is passed over before these values are looked at.
         i.inputType = 2;
         i.ownSwitch = 1;
         i.recordForm = 2;
       },
       0},
  };
  for (const Case& c : cases) {
    // Changes the first input and then the second, so a scan that stopped early or looked at one
    // input alone would be noticed.
    for (int changed = 0; changed < 2; ++changed) {
      InputRecordInformation inputs[2] = {plainFile(), plainFile()};
      c.change(inputs[changed], &prefix);
      EXPECT_EQ(vhisbfn(inputs, 2), c.expected) << c.name << " in input " << changed;
    }
  }
}

TEST(InputsAsTheyAre, LengthsAreComparedAcrossTheInputs) {
  // Each input holds one length, but together the shortest first length is not the longest
  // second one.
  InputRecordInformation inputs[2] = {plainFile(), plainFile()};
  // Taken together, the shortest first length is 80 and the longest second length is 90, so the
  // answer is 1 although 80/80 and 90/90 each agree within their input. Form 1 in one of the two
  // is enough to bring the lengths into play.
  inputs[0].recordForm = 1;
  inputs[1].firstLength = inputs[1].secondLength = 90;
  EXPECT_EQ(vhisbfn(inputs, 2), 1);
  // The compared length of the first input is below the second's.
  InputRecordInformation other[2] = {plainFile(), plainFile()};
  other[1].comparedLength = 81;
  EXPECT_EQ(vhisbfn(other, 2), 1);
  // With a count of 1 the second input, whose 81 made the difference, must not be read.
  EXPECT_EQ(vhisbfn(other, 1), 0);
}

TEST(InputsAsTheyAreDeathTest, AnUnknownInputTypeIsAnInternalError) {
  // Types 1, 2 and 4 are accepted in the tests above. The call with type 3 has to end the process,
  // which happens in a child process whose error output must name the routine.
  InputRecordInformation input = plainFile();
  input.inputType = 3;
  EXPECT_DEATH(vhisbfn(&input, 1), "VHISBFN");
}

class InputDescriptorsTest : public RecordConditionTest {
 protected:
  void SetUp() override {
    ValueSetupTest::SetUp();
    // Matches the six-character record texts that the tests pass to selected.
    useRecords(6);
    field_ = field(1, 1);
    task_info_.context = context_;
  }
  // A condition that holds for records starting with the given character; the field covers one
  // byte.
  ConditionNode* firstByteIs(const char* constant) { return compare(field_, 1, text(constant)); }
  // A descriptor without record-level values has no first block, which gives null here. Otherwise
  // the block is read as RecordLevelValues without a check, so use this on descriptors from the
  // builder.
  static const RecordLevelValues* valuesOf(const ChainedDescriptor* d) {
    return d->first == nullptr ? nullptr
                               : static_cast<const RecordLevelValues*>(d->first->plainBlock);
  }
  // Runs the builder inside a call, so that a raised error shows up as a nonzero result. The
  // pointer stays null in that case, which is why callers assert it before using the descriptors.
  ChainedDescriptor** build(int32_t count) {
    ChainedDescriptor** result = nullptr;
    EXPECT_EQ(inCall([&] {
                result = vh_build_input_descriptors(&task_info_, count, &descriptorCount_,
                                                    &firstSwitch_, &secondSwitch_, &any_);
              }),
              0);
    return result;
  }

  FieldDefinition* field_ = nullptr;
  InputDescriptorTask task_info_{};
  // Starts at -1, a value the tests never expect, so a result that the builder fails to write is
  // noticed.
  int32_t descriptorCount_ = -1, firstSwitch_ = -1, secondSwitch_ = -1, any_ = -1;
};

TEST_F(InputDescriptorsTest, WithoutValuesOrSelectionsEveryInputSharesOneEmptyDescriptor) {
  InputRecordInformation inputs[2] = {plainFile(), plainFile()};
  task_info_.inputs = inputs;
  ChainedDescriptor** d = build(2);
  ASSERT_NE(d, nullptr);
  // Compares addresses: the inputs share one descriptor, and the count of 1 below is of distinct
  // descriptors, not of inputs.
  EXPECT_EQ(d[0], d[1]);
  EXPECT_EQ(d[0]->first, nullptr);
  EXPECT_EQ(d[0]->binding, nullptr);
  EXPECT_EQ(descriptorCount_, 1);
  EXPECT_EQ(any_, 0);
  EXPECT_EQ(firstSwitch_, 0);
  EXPECT_EQ(secondSwitch_, 0);
}

TEST_F(InputDescriptorsTest, InputsWithValuesOfTheirOwnGetTheirOwnDescriptorOverOneChain) {
  // Input 0 has no values of its own, 1 and 2 bring theirs, and 3 brings some that must be ignored
  // because of its type.
  InputRecordInformation inputs[4] = {plainFile(), plainFile(), plainFile(), plainFile()};
  inputs[1].hasValues = 1;
  inputs[1].recordForm = 2;  // stream records: the last two values do not apply
  const int32_t own[4] = {11, 12, 13, 14};
  std::memcpy(inputs[1].values, own, sizeof(own));
  inputs[2].hasValues = 1;
  std::memcpy(inputs[2].values, own, sizeof(own));
  inputs[3].inputType = 4;  // caller records keep the task's values
  inputs[3].hasValues = 1;
  task_info_.inputs = inputs;
  task_info_.values[0] = 5;
  task_info_.levelSwitch = 1;
  // Made before the first request, which points to it. Each of the two requests sets a different
  // switch, so finding both set afterwards shows that the whole output list was read.
  OutputDescriptorRequest second{firstByteIs("b"), nullptr, 0, 0, 1, nullptr};
  OutputDescriptorRequest first{firstByteIs("a"), nullptr, 0, 1, 0, &second};
  task_info_.outputs = &first;

  ChainedDescriptor** d = build(4);
  ASSERT_NE(d, nullptr);
  // Inputs 0 and 3 share the descriptor with the task's values, while 1 and 2 have one each,
  // making three.
  EXPECT_EQ(descriptorCount_, 3);
  EXPECT_EQ(any_, 1);
  EXPECT_EQ(firstSwitch_, 1);
  EXPECT_EQ(secondSwitch_, 1);
  EXPECT_EQ(d[0], d[3]);
  ASSERT_NE(valuesOf(d[0]), nullptr);
  EXPECT_EQ(valuesOf(d[0])->values[0], 5);
  EXPECT_EQ(valuesOf(d[0])->levelSwitch, 1);
  // The stream input keeps 11 and 12 and has zeros for the rest; the 13 and 14 it was given are
  // dropped.
  const int32_t streamValues[4] = {11, 12, 0, 0};
  EXPECT_EQ(std::memcmp(valuesOf(d[1])->values, streamValues, sizeof(streamValues)), 0);
  EXPECT_EQ(std::memcmp(valuesOf(d[2])->values, own, sizeof(own)), 0);
  // One chain serves every input, in the task's output order.
  EXPECT_EQ(d[1]->binding, d[0]->binding);
  EXPECT_EQ(d[2]->binding, d[0]->binding);
  // The answer is the position of the output whose condition holds: 0 for the request at the head
  // of the list, 1 for the next and -1 when none holds.
  EXPECT_EQ(selected(d[0]->binding, "a....."), 0);
  EXPECT_EQ(selected(d[0]->binding, "b....."), 1);
  EXPECT_EQ(selected(d[0]->binding, "c....."), -1);
}

TEST_F(InputDescriptorsTest, ASelectionAloneIsADescriptorWithoutValues) {
  InputRecordInformation input = plainFile();
  task_info_.inputs = &input;
  OutputDescriptorRequest only{firstByteIs("x"), nullptr, 0, 0, 0, nullptr};
  task_info_.outputs = &only;
  ChainedDescriptor** d = build(1);
  ASSERT_NE(d, nullptr);
  // No values means no first block, yet the descriptor is not empty: its binding carries the
  // selection, and any_ is 1 where the empty case gave 0.
  EXPECT_EQ(d[0]->first, nullptr);
  EXPECT_EQ(any_, 1);
  EXPECT_EQ(descriptorCount_, 1);
  EXPECT_EQ(selected(d[0]->binding, "x....."), 0);
  EXPECT_EQ(selected(d[0]->binding, "y....."), -1);
}

}  // namespace
