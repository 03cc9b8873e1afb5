#pragma once
// A reference to an object of some apartment that any thread may hold and
// call through: each call runs on the object's own thread, and the caller
// waits (serving its own apartment meanwhile). The object stays with its
// apartment while a proxy to it is held, and goes on that apartment's thread
// when the last one is dropped or when the apartment ends; after that, calls
// fail at once with kErrDisconnected.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/apartment/apartment.h"
#include "platform/com/error.h"
#include "platform/com/object.h"

namespace apt {

class Proxy {
 public:
  // A null reference: calls raise error 91.
  Proxy() = default;

  // A proxy for an object of the calling thread's apartment (error 5 on a
  // thread without one). A null object gives a null proxy.
  static Proxy Of(com::ObjectRef object);

  explicit operator bool() const { return link_ != nullptr; }
  // Both name the same object (or both are null).
  bool Is(const Proxy& other) const;

  // Runs f(object) on the object's thread and returns its result; T is the
  // type the object is used as (error 438 when it is not one). Failures
  // arrive as ComError.
  template <class T = com::Object, class F>
  std::invoke_result_t<F&, T&> Call(F&& f) const;

 private:
  struct Link {
    Link(std::shared_ptr<Apartment> h, const com::Object* o) : home(std::move(h)), identity(o) {}
    // Posts the release made with the link: dropping a proxy takes no memory.
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    std::shared_ptr<Apartment> home;
    const com::Object* identity;  // for comparison only, never followed
    uint64_t id = 0;              // the object in home's table; 0 when it never got in
    std::unique_ptr<Task> release;
  };

  template <class T>
  static T& Resolve(const Apartment& home, uint64_t id);

  std::shared_ptr<const Link> link_;
};

template <class T>
T& Proxy::Resolve(const Apartment& home, uint64_t id) {
  com::Object& object = home.Exported(id);
  if constexpr (std::is_same_v<T, com::Object>) {
    return object;
  } else {
    T* typed = dynamic_cast<T*>(&object);
    if (!typed) com::Raise(com::kErrNoSuchMember, object.TypeName());
    return *typed;
  }
}

template <class T, class F>
std::invoke_result_t<F&, T&> Proxy::Call(F&& f) const {
  if (!link_) com::Raise(com::kErrObjectNotSet);
  const std::shared_ptr<const Link> link = link_;
  return link->home->Call([&f, &link]() -> std::invoke_result_t<F&, T&> {
    return f(Resolve<T>(*link->home, link->id));
  });
}

}  // namespace apt
