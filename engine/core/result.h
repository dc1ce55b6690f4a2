// Result<T>: a value or an error message, for fallible work inside the engine.
// Callers test it with a plain `if (!result)` and read `result.error()`.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace engine {

struct Error {
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    explicit operator bool() const { return std::holds_alternative<T>(data_); }
    bool ok() const { return std::holds_alternative<T>(data_); }

    T& value() & {
        assert(ok() && "Result::value() on an error: test the result with `if (result)` first");
        return std::get<T>(data_);
    }
    const T& value() const& {
        assert(ok() && "Result::value() on an error: test the result with `if (result)` first");
        return std::get<T>(data_);
    }
    T&& value() && { return std::move(std::get<T>(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    // The value, or `fallback` on an error.
    T value_or(T fallback) const& { return ok() ? std::get<T>(data_) : std::move(fallback); }

    const std::string& error() const {
        assert(!ok() && "Result::error() on a value");
        return std::get<Error>(data_).message;
    }

private:
    std::variant<T, Error> data_;
};

// For operations that produce nothing but may fail.
struct Ok {};
using Status = Result<Ok>;

}  // namespace engine
