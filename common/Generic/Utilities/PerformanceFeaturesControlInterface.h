// Through this the compressing streams ask the engine whether, and how widely, to compress in
// parallel. The engine implements it.
#pragma once

class PerformanceFeaturesControlInterface {
 public:
  virtual ~PerformanceFeaturesControlInterface() = default;
  // True with the number of parallel activities in count when parallel compression is to be used.
  virtual bool getCompressionConcurrency(int& count) = 0;
};
