// What one engine run gives the database layer: its date and time, the reporter of timed
// events, the activity scheduler, the execution controller of its stage graph, the Unicode
// services and the trace logger. The run set-up fills one environment per invocation (and one
// per planned stage graph); drivers, connections and statements keep a pointer to it. It is
// filled before any stage thread starts and only read afterwards.
#pragma once

class HalvornEngineExecutionController;
class ICUUtility;
class IntegratedActivityScheduler;
class TimeStamp;
class TimeTraceReporter;
class TraceLogger;

class HalvornEngineExecutionEnvironment {
 public:
  virtual ~HalvornEngineExecutionEnvironment() = default;
  // Keeps a clone of the time stamp, deleting the one kept before.
  virtual void setCurrentDateTime(const TimeStamp& timeStamp) = 0;
  // The kept time stamp; none throws 1326.
  virtual const TimeStamp* getCurrentDateTime() const = 0;
  virtual bool hasCurrentDateTime() const = 0;
  // Takes ownership; the reporter kept before is deleted unless it is the same object.
  virtual void setTimeTraceReporter(TimeTraceReporter* reporter) = 0;
  // The reporter; none throws 1326.
  virtual TimeTraceReporter* getTimeTraceReporter() const = 0;
  // Takes ownership of the scheduler.
  virtual void setIntegratedActivityScheduler(IntegratedActivityScheduler* scheduler) = 0;
  // The scheduler; none throws 1326.
  virtual IntegratedActivityScheduler* getIntegratedActivityScheduler() const = 0;
  virtual void setExecutionController(HalvornEngineExecutionController* controller) = 0;
  // The controller of the run's stage graph (none outside a planned run); the activities' abort
  // requests go to it.
  virtual HalvornEngineExecutionController* getExecutionController() const = 0;
  virtual void setICUUtility(ICUUtility* utility) = 0;
  virtual ICUUtility* getICUUtility() const = 0;
  virtual void setTraceLogger(TraceLogger* logger) = 0;
  // The trace logger handed over (none when there is none).
  virtual TraceLogger* getTraceLogger() const = 0;
  // Whether a scheduler was handed over: reads outside a planned run have none and work
  // without activities.
  virtual bool hasIntegratedActivityScheduler() const = 0;
};

class HalvornEngineExecutionEnvironmentAdapter : public HalvornEngineExecutionEnvironment {
 public:
  // Makes a time-trace reporter of its own.
  HalvornEngineExecutionEnvironmentAdapter();
  HalvornEngineExecutionEnvironmentAdapter(const HalvornEngineExecutionEnvironmentAdapter&) =
      delete;
  HalvornEngineExecutionEnvironmentAdapter& operator=(
      const HalvornEngineExecutionEnvironmentAdapter&) = delete;
  // Deletes the scheduler, then the reporter, then the time stamp.
  ~HalvornEngineExecutionEnvironmentAdapter() override;

  void setCurrentDateTime(const TimeStamp& timeStamp) override;
  const TimeStamp* getCurrentDateTime() const override;
  bool hasCurrentDateTime() const override { return m_timeStampPtr != nullptr; }
  void setTimeTraceReporter(TimeTraceReporter* reporter) override;
  TimeTraceReporter* getTimeTraceReporter() const override;
  void setIntegratedActivityScheduler(IntegratedActivityScheduler* scheduler) override {
    m_integratedActivitySchedulerPtr = scheduler;
  }
  IntegratedActivityScheduler* getIntegratedActivityScheduler() const override;
  bool hasIntegratedActivityScheduler() const override {
    return m_integratedActivitySchedulerPtr != nullptr;
  }
  void setExecutionController(HalvornEngineExecutionController* controller) override {
    controller_ = controller;
  }
  HalvornEngineExecutionController* getExecutionController() const override {
    return controller_;
  }
  void setICUUtility(ICUUtility* utility) override { icuUtility_ = utility; }
  ICUUtility* getICUUtility() const override { return icuUtility_; }
  void setTraceLogger(TraceLogger* logger) override { traceLogger_ = logger; }
  TraceLogger* getTraceLogger() const override { return traceLogger_; }

 private:
  TimeStamp* m_timeStampPtr = nullptr;                                  // owned
  TimeTraceReporter* m_timeTraceReporterPtr;                            // owned
  IntegratedActivityScheduler* m_integratedActivitySchedulerPtr = nullptr;  // owned
  HalvornEngineExecutionController* controller_ = nullptr;             // not owned
  ICUUtility* icuUtility_ = nullptr;                                    // not owned
  TraceLogger* traceLogger_ = nullptr;                                  // not owned
};
