// Receiver of the code base's user errors; decides what happens to them.
#pragma once

class BasicExceptionMessage;

class ExceptionNotifier {
 public:
  virtual ~ExceptionNotifier() = default;
  // Reports the message. The notifier neither owns nor keeps it: callers delete it afterwards.
  virtual void notify(BasicExceptionMessage* message) = 0;
  // Reports the message; the engine's notifiers stop the process when flag is false.
  virtual void notifyException(BasicExceptionMessage* message, bool flag) = 0;
};
