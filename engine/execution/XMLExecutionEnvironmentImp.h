// The XML execution environment of an invocation: what the XML sources and targets share for
// one run (the outside XML reader's use is counted here once the XML reader is loaded).
#pragma once

class TLVExecutionEnvironment;

class XMLExecutionEnvironmentImp {
 public:
  explicit XMLExecutionEnvironmentImp(TLVExecutionEnvironment* environment)
      : environment_(environment) {}
  virtual ~XMLExecutionEnvironmentImp() = default;
  XMLExecutionEnvironmentImp(const XMLExecutionEnvironmentImp&) = delete;
  XMLExecutionEnvironmentImp& operator=(const XMLExecutionEnvironmentImp&) = delete;

  // The run's environment the XML environment was made over.
  TLVExecutionEnvironment* getExecutionEnvironment() const { return environment_; }

 private:
  TLVExecutionEnvironment* environment_;
};
