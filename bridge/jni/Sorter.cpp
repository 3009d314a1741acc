// The sorter: one task text through the engine per call.
//
// The engine's last error is one per process, so the bridge holds one lock from varn_setup until
// it has read the error number and message: two sorts from two Java threads run one after the
// other, and each reads its own error. A run that ends with warnings (status 100) still holds its
// invocation, so for 100, and for any status that left a handle set, the statistics are read and
// the invocation is ended; the method answers the engine's status.
#include "bridge/jni/Sorter.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "bridge/jni/tessjniwrapper.h"
#include "talvane/varn.h"
#include "talvane/varn_statistics.h"

namespace {

constexpr int kWarnings = 100;

jfieldID FID_Sorter_errnum, FID_Sorter_errmsg, FID_Sorter_sstats, FID_SortStats_version;

struct Counter {
  const char* field;
  short statistic;
  jfieldID id;
};
// The counters in the order they are read, with their statistic numbers.
Counter counters[] = {
    {"inRec", 1, nullptr},    {"procRec", 9, nullptr},  {"outRec", 5, nullptr},    {"inData", 2, nullptr},
    {"procData", 10, nullptr}, {"outData", 6, nullptr}, {"inLRL", 4, nullptr},     {"procLRL", 11, nullptr},
    {"outLRL", 8, nullptr},   {"inDeleted", 3, nullptr}, {"outDeleted", 7, nullptr}, {"workspace", 12, nullptr},
};

std::mutex engineErrorLock;

}  // namespace

void setSortError(JNIEnv* env, jobject sorter, int errorNumber, char* message) {
  env->SetIntField(sorter, FID_Sorter_errnum, errorNumber);
  jstring text = env->NewStringUTF(message ? message : "");
  if (text != nullptr) {
    env->SetObjectField(sorter, FID_Sorter_errmsg, text);
    env->DeleteLocalRef(text);
  } else {
    env->ExceptionClear();  // the field keeps its value
  }
}

void setSortStats(JNIEnv* env, jobject sorter, unsigned int handle) {
  jobject stats = env->GetObjectField(sorter, FID_Sorter_sstats);
  if (stats == nullptr) return;
  char version[16] = {0};
  int size = sizeof version;
  varn_get_library_version(version, &size);
  jstring text = env->NewStringUTF(version);
  if (text != nullptr) {
    env->SetObjectField(stats, FID_SortStats_version, text);
    env->DeleteLocalRef(text);
  } else {
    env->ExceptionClear();
  }
  int invocation = static_cast<int>(handle);
  for (Counter& c : counters) {
    short number = c.statistic;
    unsigned int value = 0;
    varn_statistic(&number, &value, nullptr, &invocation);
    env->SetIntField(stats, c.id, static_cast<jint>(value));
  }
  env->DeleteLocalRef(stats);
}

extern "C" {

JNIEXPORT void JNICALL Java_org_talvane_osv_util_Sorter_initIDs(JNIEnv* env, jclass cls) {
  FID_Sorter_errnum = env->GetFieldID(cls, "errnum", "I");
  if (!FID_Sorter_errnum) return;
  FID_Sorter_errmsg = env->GetFieldID(cls, "errmsg", "Ljava/lang/String;");
  if (!FID_Sorter_errmsg) return;
  FID_Sorter_sstats = env->GetFieldID(cls, "sstats", "L" TESS_PKG "util/SortStats;");
  if (!FID_Sorter_sstats) return;
  jclass stats = env->FindClass(tessjni::kSortStats);
  if (!stats) return;
  for (Counter& c : counters) {
    c.id = env->GetFieldID(stats, c.field, "I");
    if (!c.id) return;
  }
  FID_SortStats_version = env->GetFieldID(stats, "version", "Ljava/lang/String;");
  env->DeleteLocalRef(stats);
}

JNIEXPORT jint JNICALL Java_org_talvane_osv_util_Sorter_vhsort(JNIEnv* env, jobject self, jstring task) {
  int length = 0;
  char* text = tessjni::copyString(env, task, &length);
  if (text == nullptr && task != nullptr) return -1;
  if (text == nullptr) {  // a null task is the empty text
    text = static_cast<char*>(std::calloc(1, 1));
    if (text == nullptr) return -1;
  }
  int handle = 0;
  int status;
  int errorNumber;
  char message[1024];
  {
    // The engine keeps one last error for the process and every call sets or clears it, the
    // statistics and the end of a run too: another thread's run must not come between this
    // run's calls.
    std::lock_guard<std::mutex> hold(engineErrorLock);
    status = varn_setup(text, &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &handle);
    errorNumber = varn_get_error_number();
    int size = sizeof message;
    message[0] = 0;
    varn_get_error_message(message, &size);
    if (status == 0 || status == kWarnings) setSortStats(env, self, static_cast<unsigned int>(handle));
    if (handle != 0) varn_end(&handle);
  }
  setSortError(env, self, errorNumber, message);
  std::free(text);
  return status;
}

}  // extern "C"
