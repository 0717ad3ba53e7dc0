#pragma once

#include <climits>
#include <cstdint>
#include <new>
#include <type_traits>

#include "kovra_api/Allocator.h"

namespace kovra_api {

// The library's growable array. Elements live in storage from Allocator::allocate and are
// relocated as raw bytes when the storage grows or an element is removed. Lists cross the
// library's interface in such arrays; whoever appends to an array does so through its own
// virtual operations. When the allocator refuses a block the array keeps what it held: an Append
// that needed the block answers the count it had, and the caller tells the failure by it. A count
// past INT_MAX is refused alike; growing leaves room for at most INT_MAX elements. The element
// accessors (operator[], GetAt, SetAt) do not check their index: the caller does.
template <class T>
class Array {
 public:
  Array() : storage_(nullptr), count_(0), capacity_(0) {}
  explicit Array(int capacity);  // no capacity when the block is refused
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  // Virtual operations, in this order.
  virtual ~Array();
  virtual int Append(int n, const T* items);  // returns the new count
  virtual int Append(const T& item);          // returns the new count
  virtual const T& operator[](int index) const;
  virtual T& operator[](int index);
  virtual const T& GetAt(int index) const;
  virtual void SetAt(int index, const T& item);  // copy-constructs in place; no index check

  // Growing past the capacity takes a new block; refused, nothing changes. Shrinking destroys the
  // elements past the new count.
  void Resize(int count, int grow);
  void RemoveAt(int index);
  void Clear();  // zeroes the used elements (no destructor runs) and sets the count to 0

  int GetCount() const { return count_; }
  int GetCapacity() const { return capacity_; }
  T* GetStorage() const { return storage_; }

 private:
  bool Overlaps(const T* items, int n) const;

  T* storage_;
  int count_;
  int capacity_;
};

template <class T>
Array<T>::Array(int capacity) : storage_(nullptr), count_(0), capacity_(0) {
  if (capacity > 0) {
    storage_ = static_cast<T*>(Allocator::allocate(capacity * sizeof(T)));
    Allocator::set(storage_, 0, capacity * sizeof(T));
    if (storage_ != nullptr) capacity_ = capacity;
  }
}

template <class T>
Array<T>::~Array() {
  if (!std::is_trivially_destructible<T>::value) {
    for (int i = 0; i < count_; ++i) storage_[i].~T();
  }
  Allocator::set(storage_, 0, count_ * sizeof(T));
  count_ = 0;
  if (storage_ != nullptr) Allocator::deallocate(storage_);
}

template <class T>
bool Array<T>::Overlaps(const T* items, int n) const {
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(storage_);
  const std::uintptr_t end = begin + capacity_ * sizeof(T);
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(items);
  return storage_ != nullptr && first < end && first + n * sizeof(T) > begin;
}

template <class T>
int Array<T>::Append(int n, const T* items) {
  if (n < 1 || items == nullptr) return count_;
  if (Overlaps(items, n)) {
    // The items are elements of this array, which growing would release: append copies.
    Array<T> copies(n);
    copies.Append(n, items);
    return Append(n, copies.storage_);
  }
  const int old = count_;
  if (n > INT_MAX - old) return count_;  // the count would pass what an int holds
  Resize(old + n, 1);
  if (count_ != old + n) return count_;
  const int first = n < 3 ? n : 3;
  for (int k = 0; k < first; ++k) SetAt(old + k, items[k]);
  if (n > 3) {
    // Plain data placed as exact byte copies lets the rest go as one block; any other element
    // type is placed one by one, so that each element gets its own copy.
    if (std::is_trivially_copyable<T>::value &&
        Allocator::compare(storage_ + old, items, 3 * sizeof(T)) == 0) {
      Allocator::copy(storage_ + old + 3, items + 3, (n - 3) * sizeof(T));
    } else {
      for (int k = 3; k < n; ++k) SetAt(old + k, items[k]);
    }
  }
  return count_;
}

template <class T>
int Array<T>::Append(const T& item) {
  if (Overlaps(&item, 1)) {
    const T copy(item);  // growing would release the element the item refers to
    return Append(copy);
  }
  const int old = count_;
  if (old == INT_MAX) return count_;
  Resize(old + 1, 1);
  if (count_ != old + 1) return count_;
  SetAt(old, item);
  return count_;
}

template <class T>
const T& Array<T>::operator[](int index) const {
  return storage_[index];
}

template <class T>
T& Array<T>::operator[](int index) {
  return storage_[index];
}

template <class T>
const T& Array<T>::GetAt(int index) const {
  return (*this)[index];
}

template <class T>
void Array<T>::SetAt(int index, const T& item) {
  ::new (static_cast<void*>(storage_ + index)) T(item);
}

template <class T>
void Array<T>::Resize(int count, int grow) {
  if (count < 0 || count == count_) return;
  if (count <= capacity_) {
    // What is cut off is destroyed and cleared, as RemoveAt leaves a slot; plain data is left.
    if (!std::is_trivially_destructible<T>::value && count < count_) {
      for (int i = count; i < count_; ++i) storage_[i].~T();
      Allocator::set(storage_ + count, 0, (count_ - count) * sizeof(T));
    }
    count_ = count;
    return;
  }
  // Room for as many again, as far as an int counts.
  const int capacity = (count == 1 || grow == 0) ? count
                       : count > INT_MAX / 2     ? INT_MAX
                                                 : 2 * count;
  T* storage = static_cast<T*>(Allocator::allocate(capacity * sizeof(T)));
  if (storage == nullptr) return;
  Allocator::set(storage, 0, capacity * sizeof(T));
  T* old = storage_;
  if (old != nullptr) {
    Allocator::copy(storage, old, count_ * sizeof(T));
    Allocator::set(old, 0, count_ * sizeof(T));
  }
  storage_ = storage;
  capacity_ = capacity;
  count_ = count;
  if (old != nullptr) Allocator::deallocate(old);
}

template <class T>
void Array<T>::RemoveAt(int index) {
  if (index < 0 || index >= count_) return;
  storage_[index].~T();
  Allocator::move(storage_ + index, storage_ + index + 1, (count_ - index - 1) * sizeof(T));
  Allocator::set(storage_ + count_ - 1, 0, sizeof(T));
  --count_;
}

template <class T>
void Array<T>::Clear() {
  Allocator::set(storage_, 0, count_ * sizeof(T));
  count_ = 0;
}

}  // namespace kovra_api
