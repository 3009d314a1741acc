// What conversions may need of the run: its time stamp and its Unicode-services utility.
#pragma once

class TimeStamp;
class ICUUtility;

class ValueFormatConversionEnvironment {
 public:
  virtual ~ValueFormatConversionEnvironment() {}
  // Keeps a clone of the time stamp, replacing the one held; the caller keeps its own.
  virtual void setTimeStamp(const TimeStamp& timeStamp) = 0;
  virtual bool hasTimeStamp() const = 0;
  // The held time stamp (not a copy) or null.
  virtual const TimeStamp* getTimeStamp() const = 0;
  // Refers to the utility, which must outlive the environment and its converters.
  virtual void setICUUtility(ICUUtility* utility) = 0;
  virtual ICUUtility* getICUUtility() const = 0;
};

class ValueFormatConversionEnvironmentImp : public ValueFormatConversionEnvironment {
 public:
  ValueFormatConversionEnvironmentImp() = default;
  ~ValueFormatConversionEnvironmentImp() override;
  ValueFormatConversionEnvironmentImp(const ValueFormatConversionEnvironmentImp&) = delete;
  ValueFormatConversionEnvironmentImp& operator=(const ValueFormatConversionEnvironmentImp&) =
      delete;

  void setTimeStamp(const TimeStamp& timeStamp) override;
  bool hasTimeStamp() const override { return timeStamp_ != nullptr; }
  const TimeStamp* getTimeStamp() const override { return timeStamp_; }
  void setICUUtility(ICUUtility* utility) override { utility_ = utility; }
  ICUUtility* getICUUtility() const override { return utility_; }

 private:
  TimeStamp* timeStamp_ = nullptr;  // owned
  ICUUtility* utility_ = nullptr;   // not owned
};

// A new environment with neither time stamp nor utility, owned by the caller.
ValueFormatConversionEnvironment* newValueFormatConversionEnvironment();
