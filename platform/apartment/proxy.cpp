#include "platform/apartment/proxy.h"

namespace apt {

Proxy::Link::~Link() {
  if (release) home->Post(std::move(release));
}

Proxy Proxy::Of(com::ObjectRef object) {
  Apartment* home = Apartment::Current();
  if (!home) com::Raise(com::kErrInvalidArgument, "Apartment", "Objects of a thread without an apartment cannot be shared.");
  Proxy proxy;
  if (!object) return proxy;
  // Made before the object is held: nothing to undo when memory runs out.
  auto link = std::make_shared<Link>(home->shared_from_this(), object.get());
  Apartment::Holding held = home->Export(std::move(object));
  link->id = held.id;
  link->release = std::move(held.release);
  proxy.link_ = std::move(link);
  return proxy;
}

bool Proxy::Is(const Proxy& other) const {
  if (!link_ || !other.link_) return !link_ && !other.link_;
  return link_->identity == other.link_->identity && link_->home == other.link_->home;
}

}  // namespace apt
