#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace shop {

// The failure side of a Result: a message for the console, never shown as data.
struct Failure {
    QString message;
};

// A value, or the reason there is none. Parsing, decoding and loading answer one of these
// instead of throwing, so a bad server value ends the action that needed it and nothing more.
template <class T> class Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_error(std::move(failure.message)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only on success.
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    const T* operator->() const { return &*m_value; }

    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    // Empty on success.
    const QString& error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};

} // namespace shop
