#pragma once

#include <memory>

namespace egress {

// A weak reference to an engine object (a scene object or a component). It reads as
// empty once the object is gone, so a reference kept past its object's scene is never
// a dangling pointer.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) { Reset(object); }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) { Reset(other.Get()); }

  T* Get() const { return ptr_.expired() ? nullptr : raw_; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  // True for a reference that once held an object which is now gone.
  bool Expired() const { return raw_ != nullptr && ptr_.expired(); }

  void Reset(T* object = nullptr) {
    raw_ = object;
    if (object == nullptr) {
      ptr_.reset();
      return;
    }
    auto owner = object->weak_from_this().lock();
    ptr_ = owner ? std::weak_ptr<void>(owner) : std::weak_ptr<void>();
    if (!owner) raw_ = nullptr;  // not owned by the engine (yet): nothing to refer to
  }

 private:
  std::weak_ptr<void> ptr_;
  T* raw_ = nullptr;
};

}  // namespace egress
