// The execution environment of an invocation: the run's time stamp, its value-format conversion
// environment, XML environment and wildcard environment, made on first use and kept until the
// invocation ends; it refers to the invocation's Unicode services, century window and locale
// conventions.
#pragma once

class ICUUtility;
class TimeStamp;
class ValueFormatConversionEnvironment;
class WildcardExecutionEnvironment;
class XMLExecutionEnvironmentImp;
struct LocaleConventions;

class TLVExecutionEnvironment {
 public:
  TLVExecutionEnvironment();
  virtual ~TLVExecutionEnvironment();
  TLVExecutionEnvironment(const TLVExecutionEnvironment&) = delete;
  TLVExecutionEnvironment& operator=(const TLVExecutionEnvironment&) = delete;

  XMLExecutionEnvironmentImp* getXMLExecutionEnvironment() const { return xml_; }
  ValueFormatConversionEnvironment* getValueFormatConversionEnvironment() const {
    return conversion_;
  }
  const char* getCenturyWindow() const { return centuryWindow_; }
  const LocaleConventions* getLocaleConventions() const { return localeConventions_; }
  WildcardExecutionEnvironment* getWildcardExecutionEnvironment() const { return wildcard_; }
  const TimeStamp* getTimeStamp() const { return timeStamp_; }

 private:
  TimeStamp* timeStamp_;
  ICUUtility* unicodeUtility_;  // the invocation's, not owned
  const char* centuryWindow_;   // the invocation's, not owned
  const LocaleConventions* localeConventions_;  // process-wide, not owned
  ValueFormatConversionEnvironment* conversion_;
  XMLExecutionEnvironmentImp* xml_;
  WildcardExecutionEnvironment* wildcard_;
};

// The current invocation's environment, made on first use; none before the run context is set
// up.
TLVExecutionEnvironment* runcontext_get_execution_environment();
// Destroys the invocation's execution environment (the next use makes a new one); nothing when
// there is none. Used at the end of a task and when the run context is torn down.
void endExecutionEnvironment();
