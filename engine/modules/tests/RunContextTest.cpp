// The run context of an invocation: made on its first call with every member, torn down at its
// end; the job-log format follows TLVJobLogFormat.
#include "engine/modules/RunContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/api/tests/CallHarness.h"
#include "engine/modules/vhActivityScheduler.h"

namespace {

// Checks that the run context belongs to one invocation and how the job-log format is read.
// Pointers to the context's members are collected inside mapped calls and compared outside them. A
// call with a zero handle starts a new invocation, and passing the stored handle again returns to
// it, which is how sharing and separation are told apart.
TEST(RunContext, TheFirstCallMakesEveryMemberForItsOwnInvocation) {
  struct Members {
    void* collectors[3];
    void* allocators[3];
    void* formatter;
    void* scheduler;
  };
  // Must run inside a call, since the getters answer for the calling thread's invocation.
  auto members = [](Members* m) {
    m->collectors[0] = runcontext_get_first_object_collector();
    m->collectors[1] = runcontext_get_object_collector();
    m->collectors[2] = runcontext_get_metadata_object_collector();
    m->allocators[0] = runcontext_get_definition_memory_allocator();
    m->allocators[1] = runcontext_get_memory_allocator();
    m->allocators[2] = runcontext_get_page_aligned_allocator();
    m->formatter = runcontext_get_message_formatter();
    m->scheduler = vhactivityscheduler_get();
  };
  int first = 0, second = 0;
  Members a{}, b{};
  callMapped([&](StateRecord*) { members(&a); }, StatePair{0, 7}, &first);
  callMapped([&](StateRecord*) { members(&b); }, StatePair{0, 7}, &second);
  for (void* p : {a.collectors[0], a.collectors[1], a.collectors[2], a.allocators[0],
                  a.allocators[1], a.allocators[2], a.formatter, a.scheduler})
    EXPECT_NE(p, nullptr);
  // Both invocations are still alive here, so equal addresses would mean a shared member and not
  // reused memory.
  EXPECT_NE(a.collectors[1], b.collectors[1]);
  EXPECT_NE(a.scheduler, b.scheduler);
  Members again{};
  // The handle filled by the first call leads back to that invocation.
  callMapped([&](StateRecord*) { members(&again); }, StatePair{0, 7}, &first);
  EXPECT_EQ(again.collectors[1], a.collectors[1]) << "the same invocation keeps its members";
  endAllInvocations();
}

TEST(RunContext, JobLogFormatIsXmlOnlyForExactlyOne) {
  struct Case {
    const char* value;
    int xml;
  } cases[] = {{"1", 1}, {"0", 0}, {"11", 0}, {"", 0}, {nullptr, 0}};
  // "11" shows that a leading 1 is not enough; the null case removes the variable.
  for (const Case& c : cases) {
    if (c.value != nullptr) setenv("TLVJobLogFormat", c.value, 1); else unsetenv("TLVJobLogFormat");
    EXPECT_EQ(vhjoblog_is_xml(), c.xml) << (c.value != nullptr ? c.value : "unset");
  }
  // A run under the job-log setting still formats its messages (as text until the XML job log
  // exists).
  setenv("TLVJobLogFormat", "1", 1);
  int handle = 0;
  bool formatter = false;
  callMapped([&](StateRecord*) { formatter = runcontext_get_message_formatter() != nullptr; },
             StatePair{0, 7}, &handle);
  // The environment belongs to the whole process, so the setting is removed before other tests
  // run.
  unsetenv("TLVJobLogFormat");
  endAllInvocations();
  EXPECT_TRUE(formatter);
}

}  // namespace
