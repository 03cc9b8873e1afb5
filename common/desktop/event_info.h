#pragma once
// What the late-bound event collection hands its handler for one event: the
// event's name and its arguments.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/connection_point.h"
#include "platform/com/object.h"

namespace korm {

// The arguments of one event, numbered from 1 in declared order. A
// by-reference argument reads through to the firing object's storage until
// the handler assigns the element.
class clsParameters : public com::Object {
 public:
  clsParameters() = default;
  explicit clsParameters(const std::vector<com::EventArgument>& args);

  std::string TypeName() const override { return "clsParameters"; }

  // Get; error 9 outside 1..Count.
  com::Variant Item(int32_t Index) const;
  // Let: stores a value.
  void Item(int32_t Index, com::Variant value);
  // Set: stores an object reference.
  void ItemRef(int32_t Index, com::ObjectRef value);
  int32_t Count() const { return static_cast<int32_t>(elements_.size()); }

  // Copies what the references read now into the elements, so a list the
  // handler kept never reads storage the firing object has let go of.
  void DetachReferences();

 private:
  struct Element {
    com::Variant value;
    const com::Variant* ref = nullptr;
  };
  Element& At(int32_t Index);
  const Element& At(int32_t Index) const;

  std::vector<Element> elements_;
};

class clsEventInfo : public com::Object {
 public:
  clsEventInfo(std::string name, std::shared_ptr<clsParameters> parameters)
      : name_(std::move(name)), parameters_(std::move(parameters)) {}

  std::string TypeName() const override { return "clsEventInfo"; }

  const std::string& Name() const { return name_; }
  const std::shared_ptr<clsParameters>& Parameters() const { return parameters_; }

 private:
  std::string name_;
  std::shared_ptr<clsParameters> parameters_;
};

}  // namespace korm
