// A notifier that drops every message, for components that must run without reporting.
#pragma once

#include "common/Generic/Utilities/ExceptionNotifier.h"

class SilentExceptionNotifier : public ExceptionNotifier {
 public:
  void notify(BasicExceptionMessage*) override {}
  void notifyException(BasicExceptionMessage*, bool) override {}
};
