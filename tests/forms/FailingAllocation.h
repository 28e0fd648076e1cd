#pragma once

// Makes one allocation through operator new fail with std::bad_alloc while it lives: the
// `countdown`-th from its creation, counting from 0. Allocations outside it go through.
class FailingAllocation {
public:
    explicit FailingAllocation(long countdown);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the chosen allocation was reached and failed.
    bool Failed() const;
};
