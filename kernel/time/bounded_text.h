// Bounded text output: the number layout and the formatter core write
// through it into a caller's buffer of a fixed capacity.
#pragma once
#include <cstddef>

namespace kx {

// Keeps at most cap - 1 characters and always terminates (cap 0: nothing is
// written). Characters beyond the bound are dropped.
class BoundedText {
 public:
  BoundedText(wchar_t* buffer, size_t cap) : buf_(buffer), cap_(cap) {
    if (cap_) buf_[0] = 0;
  }
  void Put(wchar_t c) {
    if (n_ + 1 < cap_) {
      buf_[n_++] = c;
      buf_[n_] = 0;
    }
  }
  void Append(const wchar_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) Put(text[i]);
  }
  // A zero-terminated text (null: nothing).
  void Append(const wchar_t* text) {
    for (; text && *text; ++text) Put(*text);
  }
  size_t size() const { return n_; }
  // Room left for text, terminator included (0 when full).
  size_t room() const { return cap_ > n_ ? cap_ - n_ : 0; }
  wchar_t* tail() { return buf_ + n_; }
  void Grow(size_t written) { n_ += written; }  // after writing into tail() within room()

 private:
  wchar_t* buf_;
  size_t cap_;
  size_t n_ = 0;
};

}  // namespace kx
