#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>

// A block of memory new to the process, as a tone or a picture gets when it is first decoded:
// from `Memory` (the program's sound or picture memory, when `own` is set), or from a plain
// anonymous mapping, faulted in page by page as it is written.
template <class Memory> class FreshBlock {
public:
    FreshBlock(std::size_t bytes, bool own)
        : bytes_(bytes)
        , own_(own)
    {
        if (own_) {
            data_ = Memory::Map(bytes_);
            return;
        }
        data_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data_ == MAP_FAILED)
            throw std::bad_alloc();
    }

    ~FreshBlock()
    {
        if (own_)
            Memory::Unmap(data_, bytes_);
        else
            munmap(data_, bytes_);
    }

    FreshBlock(const FreshBlock&) = delete;
    FreshBlock& operator=(const FreshBlock&) = delete;

    void* Data() const { return data_; }

private:
    std::size_t bytes_;
    bool own_;
    void* data_ = nullptr;
};
