// Source and target information; see vhsourcetargetinfo.h.
#include "engine/tasks/vhsourcetargetinfo.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhinclf.h"
#include "engine/records/vhinf.h"
#include "engine/records/vhopf.h"
#include "engine/sort/vhsrtsvc.h"

namespace {

constexpr int32_t kNamed = 0;
constexpr int32_t kFile = 1;
constexpr int32_t kDatabase = 2;
constexpr char kUnnamedSource[] = "Unnamed Infile";
constexpr char kUnnamedTarget[] = "Unnamed Outfile";
constexpr char kNoVersion[] = "**********";

SourceTargetInfo* newInfo() {
  auto* info = static_cast<SourceTargetInfo*>(vhgtmef(sizeof(SourceTargetInfo)));
  *info = SourceTargetInfo{kNamed, {0, nullptr}, 0, -1, nullptr};
  return info;
}

// A counted text of the general area holding a NUL-terminated copy of the bytes.
CountedText* infoNewText(const char* bytes, int32_t length) {
  auto* text = static_cast<CountedText*>(
      vhgtmef(static_cast<int64_t>(sizeof(CountedText)) + length + 1));
  text->length = length;
  text->data = reinterpret_cast<char*>(text + 1);
  if (length > 0) std::memcpy(text->data, bytes, static_cast<size_t>(length));
  text->data[length] = '\0';
  return text;
}

void setName(SourceTargetInfo* info, const char* bytes, int32_t length) {
  const CountedText* copy = infoNewText(bytes, length);
  info->name = *copy;
}

void fillFile(SourceTargetInfo* info, const char* name, int32_t nameLength, bool remote) {
  info->kind = kFile;
  setName(info, name, nameLength > 0 ? nameLength : 0);
  info->isRemote = remote ? 1 : 0;
  info->descriptor = -1;  // the statistics name files before the run opens them
}

bool hasDatabaseSpecification(const InputEntry* source) {
  if (source->sourceKind != 2 || source->sourcePart == nullptr) return false;
  const auto* spec = static_cast<const SourceSpecification*>(source->sourcePart);
  if (spec->specKind != 2 || spec->specPart == nullptr) return false;
  return static_cast<const OtherSourcePart*>(spec->specPart)->databaseSource != nullptr;
}

}  // namespace

SourceTargetInfo* vhsourcetargetinfo_new_empty() { return newInfo(); }

SourceTargetInfo* vhsourcetargetinfo_for_source(InputEntry* source) {
  SourceTargetInfo* info = newInfo();
  const FileSourcePart* file = source->sourceKind == 2 ? vhinf_get_file(source) : nullptr;
  if (file != nullptr && file->name != nullptr) {
    fillFile(info, file->name, file->nameLength, file->serverConnection != nullptr);
  } else if (hasDatabaseSpecification(source)) {
    vh_raise_not_built("not built: the names of database sources in the statistics");
  } else {
    setName(info, kUnnamedSource, static_cast<int32_t>(sizeof kUnnamedSource - 1));
  }
  return info;
}

SourceTargetInfo* vhsourcetargetinfo_for_target(OutputEntry* target) {
  SourceTargetInfo* info = newInfo();
  const TargetFilePart* file = vhopf_get_file(target);
  if (file != nullptr && file->name != nullptr) {
    fillFile(info, file->name, file->nameLength, file->serverConnection != nullptr);
  } else {
    setName(info, kUnnamedTarget, static_cast<int32_t>(sizeof kUnnamedTarget - 1));
  }
  return info;
}

SourceTargetInfo* vhsourcetargetinfo_copy(const SourceTargetInfo* info) {
  SourceTargetInfo* copy = newInfo();
  *copy = *info;
  setName(copy, info->name.data, info->name.length);
  if (info->extraText != nullptr) {
    copy->extraText = infoNewText(info->extraText->data, info->extraText->length);
  }
  return copy;
}

SourceTargetInfoNode* vhsourcetargetinfo_copy_list(const SourceTargetInfoNode* list) {
  SourceTargetInfoNode* first = nullptr;
  SourceTargetInfoNode** tail = &first;
  for (const SourceTargetInfoNode* node = list; node != nullptr; node = node->next) {
    auto* copy = static_cast<SourceTargetInfoNode*>(vhgtmef(sizeof(SourceTargetInfoNode)));
    copy->info = vhsourcetargetinfo_copy(node->info);
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return first;
}

SourceTargetInfoNode* vhsourcetargetinfo_list_from(SourceTargetInfo* const* infos, int32_t count) {
  SourceTargetInfoNode* first = nullptr;
  SourceTargetInfoNode** tail = &first;
  for (int32_t i = 0; i < count; ++i) {
    auto* node = static_cast<SourceTargetInfoNode*>(vhgtmef(sizeof(SourceTargetInfoNode)));
    node->info = infos[i];
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
  }
  return first;
}

const CountedText* vhGetSourceTargetName(const SourceTargetInfo* info, int wantFullPath) {
  if (info->kind < kNamed || info->kind > kDatabase) vhinterr("vhGetSourceTargetName", info->kind);
  if (info->kind == kFile && wantFullPath != 0 && info->isRemote == 0 && info->descriptor == -1 &&
      info->name.length > 0) {
    return vh_real_path(info->name.data, info->name.length);
  }
  return &info->name;
}

const CountedText* vhGetSourceTargetVersion(const SourceTargetInfo* info,
                                            const DateMaskElement* mask,
                                            MomentFormatter format) {
  if (info->kind == kNamed || info->kind == kDatabase) return nullptr;
  if (info->kind != kFile) vhinterr("vhGetSourceTargetVersion", info->kind);
  int64_t moment = -1;
  if (info->isRemote == 0) {
    struct stat status;
    if (info->descriptor >= 0) {
      if (fstat(info->descriptor, &status) == 0) moment = status.st_mtime;
    } else if (info->name.length > 0) {
      moment = vhfile_modification_time(info->name.data);
    }
  }
  char text[128];
  const int length =
      moment >= 0 ? format(static_cast<std::time_t>(moment), mask, text, static_cast<int>(sizeof text))
                  : 0;
  if (length <= 0) return infoNewText(kNoVersion, static_cast<int32_t>(sizeof kNoVersion - 1));
  return infoNewText(text, length);
}
