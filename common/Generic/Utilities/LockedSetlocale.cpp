// setlocale under one static mutex. The mutex is statically initialised, so the call is safe
// from the library's load-time initialisers onwards.
#include "common/Generic/Utilities/LockedSetlocale.h"

#include <clocale>
#include <pthread.h>

#include "common/Generic/Utilities/InternalError.h"

namespace {
pthread_mutex_t localeMutex = PTHREAD_MUTEX_INITIALIZER;
}

char* locked_setlocale(int category, const char* locale) {
  if (pthread_mutex_lock(&localeMutex) != 0) reportInternalError(__FILE__, __LINE__);
  char* result = setlocale(category, locale);
  if (pthread_mutex_unlock(&localeMutex) != 0) reportInternalError(__FILE__, __LINE__);
  return result;
}
