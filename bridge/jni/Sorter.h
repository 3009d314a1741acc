// The sorter's natives: Sorter.initIDs caches the result fields, Sorter.vhsort runs one task text
// through the engine and hands back its status, error, statistics and version.
#pragma once

#include <jni.h>

#include "bridge/runtime/tessexport.h"

// Sets the Sorter's errnum and errmsg (errmsg only when the Java string can be made).
TESS_EXPORT void setSortError(JNIEnv* env, jobject sorter, int errorNumber, char* message);
// Fills the Sorter's sstats with the twelve counters of the invocation and the engine's version.
TESS_EXPORT void setSortStats(JNIEnv* env, jobject sorter, unsigned int handle);

extern "C" {
TESS_EXPORT void JNICALL Java_org_talvane_osv_util_Sorter_initIDs(JNIEnv* env, jclass cls);
TESS_EXPORT jint JNICALL Java_org_talvane_osv_util_Sorter_vhsort(JNIEnv* env, jobject self, jstring task);
}
