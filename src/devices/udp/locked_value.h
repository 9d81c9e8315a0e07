/*
 * Holds one value behind a mutex. Assigning and get each take the lock, and get returns a copy, so
 * a reader sees either the old value or the new one. A QMutex cannot be copied, hence the deleted
 * copy constructor.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>

// A value one thread sets while another reads it.
template <typename T>
class LockedValue
{
public:
    LockedValue() = default;
    explicit LockedValue(T value) : m_value(std::move(value)) {}
    LockedValue(const LockedValue &) = delete;

    LockedValue &operator=(T value)
    {
        const QMutexLocker locker(&m_lock);
        m_value = std::move(value);
        return *this;
    }
    T get() const
    {
        const QMutexLocker locker(&m_lock);
        return m_value;
    }
    operator T() const { return get(); }

private:
    mutable QMutex m_lock;
    T m_value{};
};
