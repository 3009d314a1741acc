// What the XML classes reach of the run they belong to: the XML driver's wrapper object, the
// value-format conversion environment, the century window and the locale conventions. The
// engine implements it once per invocation (XMLExecutionEnvironmentImp).
#pragma once

class ExceptionNotifier;
class ValueFormatConversionEnvironment;
class XMLAPIWrapper;
struct LocaleConventions;

class XMLExecutionEnvironment {
 public:
  virtual ~XMLExecutionEnvironment() = default;
  // The XML driver's wrapper, loaded on first use; null when it cannot be loaded, after a
  // message to the notifier.
  virtual XMLAPIWrapper* getXMLAPIWrapper(ExceptionNotifier* notifier) = 0;
  virtual ValueFormatConversionEnvironment* getValueFormatConversionEnvironment() = 0;
  // The run's century-window text.
  virtual const char* getCenturyWindow() = 0;
  virtual const LocaleConventions* getLocaleConventions() = 0;
};
