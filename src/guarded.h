#pragma once
#include <mutex>
#include <utility>

namespace quorvane {

// A value together with the mutex that guards it. The value is reachable only
// through a scoped lock, which makes "copy out, release, then do the slow
// work" the natural way to use it.
template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    class Lock {
    public:
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }

    private:
        friend class Guarded;
        Lock(std::mutex& m, T& v) : lock_(m), value_(&v) {}
        std::unique_lock<std::mutex> lock_;
        T* value_;
    };

    [[nodiscard]] Lock lock() { return Lock(mutex_, value_); }

    // Copies the value out under the lock.
    [[nodiscard]] T copy() {
        std::lock_guard guard(mutex_);
        return value_;
    }

    // Replaces the value under the lock; the old value is destroyed after release.
    void replace(T value) {
        {
            std::lock_guard guard(mutex_);
            std::swap(value_, value);
        }
    }

private:
    std::mutex mutex_;
    T value_{};
};

}  // namespace quorvane
