#pragma once

#include <utility>

// Puts a variable back as it was when the scope ends, whatever way it ends. The second form
// also gives it a value for the scope.
template <class T>
class Restore
{
public:
    explicit Restore(T& value) : m_value(value), m_saved(value) {}
    Restore(T& value, T temporary) : m_value(value), m_saved(std::exchange(value, std::move(temporary))) {}
    ~Restore() { m_value = std::move(m_saved); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& m_value;
    T m_saved;
};
