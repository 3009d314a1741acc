// Records handed over by an input routine of the calling program; see vhiuir.h.
#include "engine/records/vhiuir.h"

#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"

namespace {

constexpr int kMsgBadInputAnswer = 298;  // USINP
constexpr int kAllInputEnded = 171;      // SUEOI
constexpr int kAnswerRecord = 0;
constexpr int kAnswerEnd = 3;

}  // namespace

void vhiuial(int32_t count, void* context, int32_t kind, CallerInputRoutine routine,
             CallerInputTable** table) {
  if (kind == 2) {
    if (count <= 0) reportInternalError("modules/vhiuial", 71);
  } else if (kind == 3) {
    count = 1;
  } else {
    reportInternalError("modules/vhiuial", 81);
  }
  auto* made = static_cast<CallerInputTable*>(vhgtmef(sizeof(CallerInputTable)));
  std::memset(made, 0, sizeof *made);
  made->sourceCount = count;
  made->routine = routine;
  made->context = context;
  made->sourceNames = static_cast<CountedText*>(vhgtmef(sizeof(CountedText) * count));
  for (int32_t i = 0; i < count; ++i) {
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", i + 1);
    auto* text = static_cast<char*>(vhgtmef(n + 1));
    std::memcpy(text, digits, static_cast<size_t>(n) + 1);
    made->sourceNames[i].length = n;
    made->sourceNames[i].data = text;
  }
  made->nameCount = count;
  *table = made;
}

int vhiuir(CallerInputTable* table, int32_t sourceIndex, int handle, char* buffer,
           int32_t maxLength, CallerRecordSink sink, void* sinkArgument) {
  if (sourceIndex < 0 || sourceIndex >= table->nameCount) {
    reportInternalError("modules/vhiuir", 221);
  }
  for (;;) {
    int number = sourceIndex + 1;
    int length = maxLength;
    int callerHandle = handle;
    const int answer = table->routine(&number, buffer, &length, &callerHandle);
    // The routine may have worked on another invocation of this thread meanwhile.
    if (vhinvocation_current() != handle) {
      int again = handle;
      if (vhinvocation_attach(&again) != 42) vhinterr("VHIUIR", 1);
    }
    if (answer == kAnswerEnd) return kAllInputEnded;
    if (answer != kAnswerRecord) {
      const int32_t given = answer;
      vhperr_raise(kMsgBadInputAnswer, 1024, 1, kInsertInteger, &given, 4);
    }
    // A length outside the buffer cannot be a record of it: the run ends with the record
    // length message rather than reading beyond the caller's bytes.
    if (length < 0 || length > maxLength) {
      vhperr_raise(270, 1024, 0);
    }
    if (sink(sinkArgument, buffer, length, sourceIndex) == 0) return 42;
  }
}
