// A marker base kept for the compressed streams' family; it holds nothing.
#pragma once

class CompressionIOStreamHelper {
 public:
  virtual ~CompressionIOStreamHelper() = default;
};
