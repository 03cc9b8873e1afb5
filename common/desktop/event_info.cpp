#include "common/desktop/event_info.h"

#include "platform/com/error.h"

namespace korm {

clsParameters::clsParameters(const std::vector<com::EventArgument>& args) {
  elements_.reserve(args.size());
  for (const auto& a : args) elements_.push_back(a.IsByRef() ? Element{{}, a.ref} : Element{a.value, nullptr});
}

clsParameters::Element& clsParameters::At(int32_t Index) {
  if (Index < 1 || Index > Count()) com::Raise(com::kErrSubscriptOutOfRange, "clsParameters");
  return elements_[static_cast<std::size_t>(Index - 1)];
}

const clsParameters::Element& clsParameters::At(int32_t Index) const {
  return const_cast<clsParameters*>(this)->At(Index);
}

com::Variant clsParameters::Item(int32_t Index) const {
  const Element& e = At(Index);
  return e.ref ? *e.ref : e.value;
}

void clsParameters::Item(int32_t Index, com::Variant value) {
  Element& e = At(Index);
  e.value = std::move(value);
  e.ref = nullptr;
}

void clsParameters::ItemRef(int32_t Index, com::ObjectRef value) { Item(Index, com::Variant(std::move(value))); }

void clsParameters::DetachReferences() {
  for (auto& e : elements_) {
    if (e.ref) e.value = *e.ref;
    e.ref = nullptr;
  }
}

}  // namespace korm
