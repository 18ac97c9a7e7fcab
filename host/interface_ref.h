// SPDX-License-Identifier: MIT
// Owning pointer to one reference of a plug-in interface: releases it on
// destruction, so a failing test does not leak the object.
#pragma once

#include <utility>

namespace testhost {

template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p)
        : p_(p)
    {
    }  // adopts one reference
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept
        : p_(std::exchange(o.p_, nullptr))
    {
    }
    Ref& operator=(Ref&& o) noexcept
    {
        reset(std::exchange(o.p_, nullptr));
        return *this;
    }
    ~Ref() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives up ownership without releasing.
    T* detach() { return std::exchange(p_, nullptr); }
    // Releases the held reference (if any) and adopts p.
    void reset(T* p = nullptr)
    {
        if (p_)
            p_->vtbl->release(p_);
        p_ = p;
    }
    // Address to pass as an out-pointer; releases what was held first.
    void** out()
    {
        reset();
        return reinterpret_cast<void**>(&p_);
    }

private:
    T* p_ = nullptr;
};

}  // namespace testhost
