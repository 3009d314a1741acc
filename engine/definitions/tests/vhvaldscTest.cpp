// Value descriptor constructors: each worker's copy has its own input and buffers, and deleting
// it leaves the master's intact.
#include <cstring>
#include <functional>
#include <vector>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/vhregex.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhcredtf.h"
#include "engine/definitions/vhnewdesc.h"
#include "engine/definitions/vhvaldsc.h"
#include "engine/definitions/vhvallist.h"
#include "engine/execution/vhclonemap.h"
#include "engine/language/vhdte.h"
#include "engine/records/vhrfm1in.h"

namespace {

// The tests share one pattern: build a master descriptor, copy it through its own cloneProc, write
// into the copy, delete it through deleteProc and see that the master is unchanged. Copies are
// recorded in a clone map that outlives a single call, so two masters that share a value also
// share its copy.
class ValueDescriptors : public DefinitionsTest {
 protected:
  // The map is destroyed before the base fixture cleans up, so no entry from one test can be found
  // by the next.
  void TearDown() override {
    vhclonedmemorymap_destroy();
    DefinitionsTest::TearDown();
  }
};

// The table gives, for each constructor, the slot that holds the input and the slots that hold
// buffers the descriptor writes to. A new constructor with a working buffer needs its slot listed
// here, or a buffer shared between workers would go unnoticed.
TEST_F(ValueDescriptors, WorkersCopyInputAndBuffersAndReleaseOnlyTheirCopies) {
  struct Case {
    const char* what;
    std::function<ProcessingDescriptor*(ProcessingDescriptor*)> make;
    int inputSlot;
    // Empty for descriptors whose buffers aren't examined; for these only the input is compared.
    std::vector<int> bufferSlots;
  };
  const std::vector<Case> cases = {
      {"converted", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind1(in, 8, 1, 16, 0, 0, nullptr, nullptr, nullptr, 0, 0);
       }, 1, {2, 3}},
      {"routine", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind3(in, nullptr, 10, 1, 4, 0, nullptr);
       }, 0, {2, 3}},
      {"fitted", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind5(in, 12, 0, nullptr);
       }, 2, {0}},
      {"cut", [](ProcessingDescriptor* in) { return vh_new_value_descriptor_kind6(in, 3, nullptr); },
       1, {}},
      {"terminated", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind9(in, 6, nullptr);
       }, 1, {0}},
      {"substring", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind26(in, 2, 3, nullptr);
       }, 0, {}},
      {"edited from text", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind11(in, 7, 2, 12, 20, nullptr);
       }, 0, {4, 5}},
      {"numeric text", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind12(in, nullptr, 20, 9, 2, 1, nullptr);
       }, 0, {1, 5, 7}},
      {"text routine", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind13(in, nullptr, 7, nullptr, nullptr, PadText{});
       }, 1, {3}},
      {"scaled digits", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind16(in, 5, 9, nullptr);
       }, 0, {3}},
      {"held numeric text", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind14(in, 9, 2, 3);
       }, 1, {0}},
      {"occurrences", [](ProcessingDescriptor* in) {
         ProcessingDescriptor* d = vh_new_value_descriptor_kind22(in, nullptr);
         // The constructor is not what fills this slot in use, so the case sets it by hand to give
         // the copy a buffer to duplicate.
         d->slot[kOccurrencesSlotWork].pointer = vhgtmef(16);  // as a file object sets it
         return d;
       }, 0, {kOccurrencesSlotWork}},
      {"extraction", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind23(in, nullptr, 12, vhgtmef(8), nullptr);
       }, 0, {kRegexSlotWork, kRegexSlotExtraction}},
      {"two steps", [](ProcessingDescriptor* in) {
         // Any function address will do, because the test only copies and deletes the descriptor
         // and evaluates nothing.
         auto routine = reinterpret_cast<void*>(&std::memcmp);
         return vh_new_value_descriptor_kind20(in, routine, routine, 24, 8, 0, 1, 6, 2, nullptr);
       }, 10, {2, 5, 8}},
  };
  for (const Case& c : cases) {
    ProcessingDescriptor* input = vh_new_processing_descriptor(kDescRecordField);
    ProcessingDescriptor* master = c.make(input);
    // Checked first, because a wrong slot number in the table would make the comparisons below
    // meaningless.
    ASSERT_EQ(master->slot[c.inputSlot].descriptor, input) << c.what;
    // Only the first byte is marked, since the buffers of the different kinds have different
    // sizes.
    for (int s : c.bufferSlots) std::memset(master->slot[s].pointer, 'm', 1);
    // The second round shows that deleting the first copy left both the master and the clone map
    // fit for another copy.
    for (int worker = 0; worker < 2; ++worker) {
      ProcessingDescriptor* copy = master->cloneProc(master);
      EXPECT_NE(copy->slot[c.inputSlot].descriptor, input) << c.what;
      for (int s : c.bufferSlots) {
        EXPECT_NE(copy->slot[s].pointer, master->slot[s].pointer) << c.what;
        // If a buffer were shared, this would overwrite the master's mark and the last check would
        // find w instead of m.
        std::memset(copy->slot[s].pointer, 'w', 1);
      }
      copy->deleteProc(copy);
      // The input was copied along with the descriptor, so deleting the copy must release that too
      // and take it out of the map. A leftover entry would hand a deleted input to the next
      // worker.
      EXPECT_EQ(vhclonedmemorymap_get_clone(input), nullptr) << c.what;
      for (int s : c.bufferSlots)
        EXPECT_EQ(static_cast<char*>(master->slot[s].pointer)[0], 'm') << c.what;
    }
  }
}

TEST_F(ValueDescriptors, OnlyAnAlternateEditDescriptorIsWrapped) {
  // A lambda without captures converts to a plain function pointer, which lets the handler be
  // compared with it below.
  auto routine = [](ProcessingDescriptor*, int) { return 1; };
  for (const int32_t kind : {kDescDelimited, kDescEnclosed, kDescRecordField, kDescOccurrences}) {
    SCOPED_TRACE(kind);
    ProcessingDescriptor* edit = vh_new_processing_descriptor(kind);
    edit->dataType = 16;
    edit->length = 12;
    ProcessingDescriptor* wrapped = vh_wrap_alternate_edit_descriptor(edit, routine);
    // Of the four kinds tried, only kDescEnclosed counts as an alternate edit; the others come
    // back from the wrapper as the same pointer.
    EXPECT_EQ(vh_is_alternate_edit_descriptor(edit), kind == kDescEnclosed);
    if (kind != kDescEnclosed) {
      EXPECT_EQ(wrapped, edit);
      continue;
    }
    ASSERT_NE(wrapped, edit);
    // The wrapper is a new descriptor with the edit in slot 0, and it takes over type and length
    // so that it can be used in place of the edit. Its kind is not kDescEnclosed, so wrapping it
    // again would return it unchanged.
    EXPECT_EQ(wrapped->kind, kDescOccurrences);
    EXPECT_EQ(wrapped->slot[0].descriptor, edit);
    EXPECT_EQ(wrapped->recordErrorHandler, static_cast<RecordErrorHandler>(routine));
    EXPECT_EQ(wrapped->dataType, 16);
    EXPECT_EQ(wrapped->length, 12);
    EXPECT_FALSE(vh_is_alternate_edit_descriptor(wrapped));
  }
  // A null descriptor is accepted by both functions: it stays null and is not an alternate edit.
  EXPECT_EQ(vh_wrap_alternate_edit_descriptor(nullptr, routine), nullptr);
  EXPECT_FALSE(vh_is_alternate_edit_descriptor(nullptr));
}

// Slot 0 holds the scratch buffer, slot 1 its size and slot 2 the value attached later. The copy
// gets a buffer of the same size but not its bytes.
TEST_F(ValueDescriptors, ARecordObjectsCopyGetsAFreshScratchBufferOfTheMastersSize) {
  ProcessingDescriptor* master = vh_new_value_descriptor_kind8(nullptr, 5, nullptr);
  ProcessingDescriptor* value = vh_new_processing_descriptor(kDescRecordField);
  master->slot[2].descriptor = value;  // what the object's record attaches
  // The buffer made for the argument 5 has 8 bytes. The test must stop here if that changes, since
  // the next line writes 8 bytes.
  ASSERT_EQ(master->slot[1].word, 8);
  std::memset(master->slot[0].pointer, 'm', 8);
  ProcessingDescriptor* copy = master->cloneProc(master);
  EXPECT_NE(copy->slot[2].descriptor, value);
  ASSERT_NE(copy->slot[0].pointer, master->slot[0].pointer);
  EXPECT_EQ(vhmem_block_size(copy->slot[0].pointer), 8);
  EXPECT_EQ(static_cast<char*>(copy->slot[0].pointer)[0], 0) << "scratch bytes are not copied";
  // The evaluation may have replaced the copy's buffer by a larger one: the copy frees its own.
  vhfrmef(&copy->slot[0].pointer);
  copy->slot[0].pointer = vhgtmef(64);
  // Pointer and size belong together, so the size is changed with the buffer. deleteProc must free
  // the buffer found in the copy now, not the one it was cloned with.
  copy->slot[1].word = 64;
  copy->deleteProc(copy);
  EXPECT_EQ(vhclonedmemorymap_get_clone(master), nullptr);
  // The last of the 8 bytes is read, so the whole of the master's buffer is shown to have survived
  // the copy's deletion.
  EXPECT_EQ(static_cast<char*>(master->slot[0].pointer)[7], 'm');
}

// The context keeps the descriptors it has made, found by object and count. The same pair returns
// the same pointer, while count 2 for the same null object gives another descriptor.
TEST_F(ValueDescriptors, ARecordObjectsDescriptorIsMadeOncePerObjectAndCount) {
  ProcessingContext context{};
  // A side without an I/O object: nothing is attached to the descriptor.
  ProcessingDescriptor* first = vh_get_record_object_descriptor(&context, nullptr, 1);
  EXPECT_EQ(first->kind, kDescNumberText);
  EXPECT_EQ(vh_get_record_object_descriptor(&context, nullptr, 1), first);
  EXPECT_NE(vh_get_record_object_descriptor(&context, nullptr, 2), first);
}

// Matching writes to the match vector, so each copy needs its own, while the compiled pattern is
// only read and stays shared with the original.
TEST_F(ValueDescriptors, AnExtractionsCopyHasItsOwnExpressionReleasedWithIt) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  ObjectCollector collector;
  vhregex* expression = vhregex_new(&collector, &allocator);
  ASSERT_EQ(vhregex_compile("([0-9]+)", 8, expression), 1);
  ProcessingDescriptor* input = vh_new_processing_descriptor(kDescRecordField);
  ProcessingDescriptor* master = vh_new_value_descriptor_kind23(input, expression, 10, nullptr, nullptr);
  // Two values of one graph extract with the same expression: one copy of it per worker.
  ProcessingDescriptor* other = vh_new_value_descriptor_kind23(input, expression, 10, nullptr, nullptr);
  // Both masters are copied while the same clone map is in force, so the second copy finds the
  // expression and the input already copied by the first and uses them instead of making its own.
  ProcessingDescriptor* copy = master->cloneProc(master);
  ProcessingDescriptor* otherCopy = other->cloneProc(other);
  auto* copied = static_cast<vhregex*>(copy->slot[1].pointer);
  EXPECT_NE(copied, expression);
  EXPECT_EQ(otherCopy->slot[1].pointer, copied);
  EXPECT_EQ(otherCopy->slot[0].descriptor, copy->slot[0].descriptor);
  EXPECT_EQ(copied->compiled, expression->compiled);
  EXPECT_NE(copied->matchVector, expression->matchVector);
  // This releases the copied expression too. otherCopy still points to it, so it must not be used
  // from here on.
  copy->deleteProc(copy);
  EXPECT_FALSE(vhclonedmemorymap_is_clone(copied));
  // The original is freed by hand at the end; it must still be whole although the copy that shared
  // its compiled pattern is gone.
  vhregex_free(expression);
}

TEST_F(ValueDescriptors, DateMaskStepsRewriteTheValueAsTextAndTranslateWhenAsked) {
  // EXPECT rather than ASSERT, because the fatal form returns without a value and so can't be used
  // in a lambda that returns a pointer.
  auto mask = [](const char* text) {
    auto* record = static_cast<DateMaskRecord*>(vhgtmef(sizeof(DateMaskRecord)));
    EXPECT_EQ(vhparse_date_mask_text(record, text, static_cast<int32_t>(std::strlen(text))), 1);
    return record;
  };
  ProcessingDescriptor* input = vh_new_processing_descriptor(kDescRecordField);
  input->dataType = 15;
  // The mask describes how the input value is written; the second mask in each call is the form
  // wanted.
  const DateMaskRecord* stamp = mask("YEAR-MM0-DD0 HH0:MI0:SE0");
  // Without a length the text is as long as the mask writes.
  ProcessingDescriptor* plain =
      vh_new_date_mask_steps(input, stamp, mask("DD0.MM0.YEAR"), 0, 0, nullptr);
  EXPECT_EQ(plain->kind, kDescDateReformat);
  EXPECT_EQ(plain->slot[kDateSlotChild].descriptor, input);
  // The reformatted value is plain text, type 0, so it must not carry date format settings any
  // longer.
  EXPECT_EQ(plain->dataType, 0);
  EXPECT_EQ(plain->formatSettings, nullptr);
  // The length is that of the output, not of the mask: DD0.MM0.YEAR has 12 characters but writes 2
  // + 1 + 2 + 1 + 4 = 10.
  EXPECT_EQ(plain->length, 10);
  ProcessingDescriptor* translated =
      vh_new_date_mask_steps(input, stamp, mask("YEAR"), 6, 1, nullptr);
  // With translation asked for, a text routine is put on top and the date step becomes its input
  // in slot 1. The pointer is tested before its fields are read.
  ASSERT_EQ(translated->kind, kDescTextRoutine);
  EXPECT_EQ(translated->dataType, 0);
  ASSERT_NE(translated->slot[1].descriptor, nullptr);
  EXPECT_EQ(translated->slot[1].descriptor->kind, kDescDateReformat);
  // A given length wins over that of the mask: 6, although YEAR writes only 4 characters.
  EXPECT_EQ(translated->slot[1].descriptor->length, 6);
}

// Derived from the fixture above so that the clone map is destroyed after these tests as well.
class ValueLists : public ValueDescriptors {};

// The default takes part in the lengths like a given value. With a 3-byte default, the lengths
// none, 7, none give largest 7 and smallest 3. It also counts as fixed, whatever the flag of its
// source says: the third case has flags 0, 1, 0 and is still all fixed.
TEST_F(ValueLists, SourcesWithoutAValueShareOneDefaultAndTheListKeepsTheLengths) {
  struct Case {
    const char* what;
    std::vector<int32_t> lengths;  // -1: the source has no value
    std::vector<int32_t> fixed;
    int64_t largest;
    int64_t smallest;
    int32_t allFixed;
  };
  const std::vector<Case> cases = {
      {"all given and fixed", {4, 9, 6}, {1, 1, 1}, 9, 4, 1},
      {"one variable", {4, 9}, {1, 0}, 9, 4, 0},
      {"defaults are fixed", {-1, 7, -1}, {0, 1, 0}, 7, 3, 1},
      {"only defaults", {-1, -1}, {0, 0}, 3, 3, 1},
  };
  // Static, so the bytes outlive every list that is built from them.
  static char defaultBytes[] = "abc";
  for (const Case& c : cases) {
    std::vector<ProcessingDescriptor*> values;
    for (int32_t length : c.lengths) {
      ProcessingDescriptor* v = nullptr;
      if (length >= 0) {
        v = vh_new_processing_descriptor(kDescRecordField);
        v->length = length;
      }
      values.push_back(v);
    }
    const auto count = static_cast<int32_t>(values.size());
    ValueListDescriptor* list =
        vh_new_source_value_list(values.data(), c.fixed.data(), count, defaultBytes, 3);
    ASSERT_EQ(list->count, count) << c.what;
    EXPECT_EQ(list->largestLength, c.largest) << c.what;
    EXPECT_EQ(list->smallestLength, c.smallest) << c.what;
    EXPECT_EQ(list->allFixed, c.allFixed) << c.what;
    ProcessingDescriptor* shared = nullptr;
    for (int32_t i = 0; i < count; ++i) {
      if (values[i] != nullptr) {
        // A given value is taken over as the same pointer, not copied.
        EXPECT_EQ(list->values[i], values[i]) << c.what;
        continue;
      }
      EXPECT_EQ(list->values[i]->kind, kDescConstant) << c.what;
      // The first default found becomes the one that all later ones are compared with.
      if (shared == nullptr) shared = list->values[i];
      EXPECT_EQ(list->values[i], shared) << c.what << ": the default is made once";
    }
  }
}

// Several workers at once, each with its own clone set: a graph whose values are shared between
// two sources and a reformat whose steps share a value. Every worker's copy keeps the sharing
// inside itself, writes only its own buffers, and deleting it leaves every master block intact
// (the address sanitizer catches a master block freed by a worker's delete).
TEST_F(ValueLists, WorkersCopyTheSharedGraphOncePerSetAndDeleteOnlyTheirCopies) {
  // One value, fitted, is reachable by four ways: entries 0 and 2 of the list, step 0 and the
  // nested step. Each worker must end up with exactly one copy of it, reached by all four.
  ProcessingDescriptor* field = vh_new_processing_descriptor(kDescRecordField);
  ProcessingDescriptor* fitted = vh_new_value_descriptor_kind5(field, 6, 0, nullptr);
  std::memset(fitted->slot[0].pointer, 'm', 6);
  ProcessingDescriptor* values[] = {fitted, nullptr, fitted};
  const int32_t fixed[] = {1, 0, 1};
  static char defaultBytes[] = "zz";
  ValueListDescriptor* list = vh_new_source_value_list(values, fixed, 3, defaultBytes, 2);
  ReformatStep* steps = vhrfm1in_new_array(3);
  steps[0].kind = kStepComputed;
  steps[0].valueNode = fitted;
  steps[1].kind = kStepComputed;
  // The list made this default itself from the null entry, so it must be built before the steps.
  steps[1].valueNode = list->values[1];
  steps[2].kind = kStepSourceField;
  steps[2].nestedSteps = vhrfm1in_new_array(1);
  steps[2].nestedCount = 1;
  steps[2].nestedSteps[0].kind = kStepComputed;
  steps[2].nestedSteps[0].valueNode = fitted;
  ReformatArrayHolder* holder = vh_new_reformat_array_holder(3, steps);
  EXPECT_EQ(holder->mode, 1);

  struct Worker {
    unsigned set;
    ValueListDescriptor* list;
    ReformatArrayHolder* holder;
  };
  std::vector<Worker> workers;
  // The workers run one after another on this thread, but all three clone sets exist together, so
  // a mix-up between sets would show.
  for (int w = 0; w < 3; ++w) {
    Worker worker{vhclonedmemorymap_add_set(), nullptr, nullptr};
    vhclonedmemorymap_select_set(worker.set);
    // List and holder are copied under the same selected set. That is how the holder finds the
    // copy of fitted made for the list.
    worker.list = list->cloneProc(list);
    worker.holder = holder->cloneProc(holder);
    // Back to the originals before the next round, so that no later call works on this worker's
    // set by accident.
    vhclonedmemorymap_select_originals();
    workers.push_back(worker);
  }
  for (size_t w = 0; w < workers.size(); ++w) {
    const Worker& worker = workers[w];
    ProcessingDescriptor* own = worker.list->values[0];
    ASSERT_NE(own, fitted);
    EXPECT_EQ(worker.list->values[2], own) << "one copy of a value shared by two sources";
    EXPECT_NE(worker.list->values, list->values);
    EXPECT_EQ(worker.list->values[1], list->values[1]) << "a constant is read only: shared";
    EXPECT_NE(worker.holder->steps, steps);
    EXPECT_EQ(worker.holder->steps[0].valueNode, own) << "the reformat shares the list's copy";
    EXPECT_EQ(worker.holder->steps[1].valueNode, worker.list->values[1]);
    EXPECT_NE(worker.holder->steps[2].nestedSteps, steps[2].nestedSteps);
    EXPECT_EQ(worker.holder->steps[2].nestedSteps[0].valueNode, own);
    for (size_t other = 0; other < w; ++other)
      EXPECT_NE(workers[other].list->values[0], own) << "each worker has its own copy";
    // All 6 bytes are overwritten, so any sharing with the master would be seen in the check of
    // its last byte at the end.
    std::memset(own->slot[0].pointer, 'w', 6);
  }
  for (auto it = workers.rbegin(); it != workers.rend(); ++it) {
    // The worker's own set has to be selected before its copies are deleted, because lookups and
    // removals go to the selected set. The workers are deleted in the reverse order of their
    // creation.
    vhclonedmemorymap_select_set(it->set);
    it->holder->deleteProc(it->holder);
    it->list->deleteProc(it->list);
    // Checked after both deletions, since the copy of fitted is used by the holder as well as by
    // the list.
    EXPECT_EQ(vhclonedmemorymap_get_clone(fitted), nullptr);
    EXPECT_EQ(vhclonedmemorymap_get_clone(list), nullptr);
    EXPECT_EQ(vhclonedmemorymap_get_clone(steps), nullptr);
    vhclonedmemorymap_select_originals();
  }
  // The masters stay whole and deleting them (they are not copies) frees nothing.
  holder->deleteProc(holder);
  // Called with the originals selected. These are not copies, so the calls must leave the list,
  // the steps and the buffer readable for the checks that follow.
  list->deleteProc(list);
  EXPECT_EQ(static_cast<char*>(fitted->slot[0].pointer)[5], 'm');
  EXPECT_EQ(list->values[0], fitted);
  EXPECT_EQ(steps[2].nestedSteps[0].valueNode, fitted);
}

}  // namespace
