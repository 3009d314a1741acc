// The declaration of an attribute of an element: optional or required, fixed or not, with its
// default and fixed value texts. Its parent is its element.
#pragma once

#include <string>

#include "common/XML/DTDNode.h"

class ElementAttribute : public DTDNode {
 public:
  ElementAttribute(const std::string& name, bool optional, bool fixed,
                   const std::string& defaultValue, const std::string& fixedValue,
                   bool selected);
  // The DTDNode part and the attribute fields; internal error for a source without a type.
  ElementAttribute(const ElementAttribute& other);
  ElementAttribute& operator=(const ElementAttribute&) = delete;
  ~ElementAttribute() override = default;

  void accept(XMLMetadataNodeVisitor& visitor) override;

  bool isOptional() const { return optional_; }
  bool isFixed() const { return fixed_; }
  const std::string& getDefaultValue() const { return defaultValue_; }
  const std::string& getFixedValue() const { return fixedValue_; }
  // Target check: a list-typed attribute gets notice 2645; it always passes.
  bool checkWritable(ExceptionNotifier* notifier) const;

 protected:
  [[noreturn]] void fail(int line) const override;

 private:
  bool optional_;
  bool fixed_;
  std::string defaultValue_;
  std::string fixedValue_;
};
