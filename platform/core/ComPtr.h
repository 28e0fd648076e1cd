#pragma once

#include <utility>

// An owning pointer to a COM interface: Release on every path out of a scope, as the
// interface's own reference counting wants. Receive() hands its address to a call that
// gives out a new reference (CoCreateInstance, QueryInterface, Activate).
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& o) noexcept
        : p_(std::exchange(o.p_, nullptr))
    {
    }
    ComPtr& operator=(ComPtr&& o) noexcept
    {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset()
    {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }
    // For a call that writes a new reference; whatever was held is let go first.
    T** Receive()
    {
        reset();
        return &p_;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

private:
    T* p_ = nullptr;
};
