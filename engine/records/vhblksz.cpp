// Block unit and buffer alignment of the invocation, and the direct-I/O plan of a run.
#include "engine/records/vhblksz.h"

#include <unistd.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhfinst.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfopath.h"
#include "engine/sort/vhrunblk.h"

namespace {

constexpr int32_t kDefaultUnit = 512;
constexpr int32_t kDefaultLargestTransfer = 4194304;
constexpr int32_t kSmallestDirectInput = 4096;
constexpr int64_t kSmallestDirectRun = 10485760;

int32_t pageSize() {
  // sysconf answers -1 on failure, which falls back to 4096.
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<int32_t>(size) : 4096;
}

FileDefinition* inputDefinition(const InputEntry* entry) {
  // The kinds say what the untyped pointers refer to, so they must be tested before the casts. A
  // null answer means the entry has no engine file to plan for.
  if (entry == nullptr || entry->sourceKind != 2 || entry->sourcePart == nullptr) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  if (spec->specKind != 1 || spec->specPart == nullptr) return nullptr;
  return static_cast<FileDefinition*>(static_cast<FileSourcePart*>(spec->specPart)->engineFile);
}

FileDefinition* outputDefinition(const OutputEntry* entry) {
  if (entry == nullptr || entry->targetKind != 2 || entry->targetSpecification == nullptr) {
    return nullptr;
  }
  const TargetSpecification* spec = entry->targetSpecification;
  if (spec->specKind != 1 || spec->specPart == nullptr) return nullptr;
  return static_cast<FileDefinition*>(static_cast<TargetFilePart*>(spec->specPart)->engineFile);
}

template <class Visit>
void forEachInput(RunInputDescription* inputs, Visit visit) {
  // The files member is read only when the input kind says it is in use. Entries without a
  // definition are left out, so a visitor gets no null pointer.
  if (inputs == nullptr || inputs->inputKind != kRunInputFiles) return;
  for (PerSourceRecord* source = inputs->files.files; source != nullptr; source = source->next) {
    if (FileDefinition* definition = inputDefinition(source->entry)) visit(definition);
  }
}

template <class Visit>
void forEachOutput(RunOutputDescription* outputs, Visit visit) {
  if (outputs == nullptr || outputs->outputKind != kRunOutputFiles) return;
  for (PerTargetRecord* target = outputs->outputSet.outputs; target != nullptr;
       target = target->next) {
    if (FileDefinition* definition = outputDefinition(target->entry)) visit(definition);
  }
}

// Keeps the stricter demand of each pair: the larger unit and alignment, the smaller transfer.
// Units of 512 and 4096 merge to 4096.
void merge(DirectIoPlan* into, const DirectIoPlan& other) {
  if (other.blockUnit > into->blockUnit) into->blockUnit = other.blockUnit;
  if (other.alignment > into->alignment) into->alignment = other.alignment;
  if (other.largestTransfer < into->largestTransfer) into->largestTransfer = other.largestTransfer;
}

}  // namespace

void vhdirect_plan_inputs(RunInputDescription* inputs, DirectIoPlan* plan) {
  forEachInput(inputs, [&](FileDefinition* definition) {
    // Without a path or readable bytes the mark keeps its old value and the plan is unchanged.
    if (definition->path == nullptr || definition->readableSize <= 0) return;
    if (definition->readableSize >= kSmallestDirectInput) {
      definition->directWanted = 1;
      // One large enough input raises the unit for the whole plan; smaller inputs lose their own
      // mark but do not lower it again.
      plan->blockUnit = pageSize();
      plan->alignment = pageSize();
    } else {
      definition->directWanted = 0;
    }
  });
}

void vhdirect_plan_outputs(RunOutputDescription* outputs, DirectIoPlan* plan) {
  forEachOutput(outputs, [&](FileDefinition* definition) {
    // An output without a directory path makes no demand, and its mark is left as it was.
    if (definition->parentDirectory == nullptr || definition->parentDirectory->path == nullptr) {
      return;
    }
    definition->directWanted = 1;
    plan->blockUnit = pageSize();
    plan->alignment = pageSize();
  });
}

void vhdirect_plan_sortwork(SortworkDirectorySet* directories, DirectIoPlan* plan) {
  // Every sortwork directory wants direct I/O; the directories keep no mark of their own here.
  if (directories == nullptr) return;
  // The set's existence is enough; its contents are not looked at.
  plan->blockUnit = pageSize();
  plan->alignment = pageSize();
}

void vhdirect_clear(RunInputDescription* inputs, RunOutputDescription* outputs,
                    SortworkDirectorySet*) {
  forEachInput(inputs, [](FileDefinition* definition) { definition->directWanted = 0; });
  forEachOutput(outputs, [](FileDefinition* definition) { definition->directWanted = 0; });
}

void vh_init_block_sizes(RunInputDescription* inputs, RunOutputDescription* outputs,
                         SortworkDirectorySet* directories, int64_t expectedSize) {
  InvocationContext* ctx = vhctx();
  // A nonzero unit means the choice has been made. That includes a 512 set by
  // vhblock_unit_default, so calling that first rules out direct I/O until vhblock_unit_free.
  if (ctx->ioBlockSize != 0) return;
  ctx->ioBlockSize = kDefaultUnit;
  ctx->bufferAlignment = kDefaultUnit;
  DirectIoPlan plan{kDefaultUnit, kDefaultLargestTransfer, kDefaultUnit};
  vhdirect_plan_inputs(inputs, &plan);
  // Each group starts from a fresh default plan, so the merge compares its demands alone.
  DirectIoPlan second{kDefaultUnit, kDefaultLargestTransfer, kDefaultUnit};
  vhdirect_plan_outputs(outputs, &second);
  merge(&plan, second);
  second = DirectIoPlan{kDefaultUnit, kDefaultLargestTransfer, kDefaultUnit};
  vhdirect_plan_sortwork(directories, &second);
  merge(&plan, second);
  const bool sizeAllows = expectedSize == 0 || expectedSize >= kSmallestDirectRun;
  // The kernel is asked last, and only when some file wants direct I/O and the size allows it. A
  // size of 10485759 is refused, while 0 passes as unknown.
  if (plan.blockUnit != kDefaultUnit && sizeAllows && vh_direct_io_kernel_ok() != 0) {
    ctx->ioBlockSize = plan.blockUnit;
    ctx->bufferAlignment = plan.alignment;
  } else {
    // Planning has already marked files, so the marks must go when the unit stays at 512;
    // otherwise files would still ask for direct I/O.
    vhdirect_clear(inputs, outputs, directories);
  }
}

void vhblock_unit_default() {
  InvocationContext* ctx = vhctx();
  // The two values are filled separately, so one already chosen is kept.
  if (ctx->ioBlockSize == 0) ctx->ioBlockSize = kDefaultUnit;
  if (ctx->bufferAlignment == 0) ctx->bufferAlignment = kDefaultUnit;
}

void vhblock_unit_free() {
  InvocationContext* ctx = vhctx();
  // Zero means undecided, so a later vh_init_block_sizes plans again.
  ctx->ioBlockSize = 0;
  ctx->bufferAlignment = 0;
}

int32_t vh_block_size() {
  const int32_t size = vhctx()->ioBlockSize;
  // The default is answered but not stored, so asking early does not block the later choice.
  return size != 0 ? size : kDefaultUnit;
}

int32_t vh_buffer_alignment() {
  const int32_t alignment = vhctx()->bufferAlignment;
  return alignment != 0 ? alignment : kDefaultUnit;
}
