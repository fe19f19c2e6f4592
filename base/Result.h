// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cassert>
#include <utility>
#include <variant>

// A value or the reason it could not be had. Reasons are for developers and
// tests ("ICC: header: size 900 exceeds the file's 512 bytes"); users see
// localised alerts chosen from statuses instead.
struct Failure {
    QString reason;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : mState(std::move(value)) {}
    Result(Failure failure) : mState(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(mState); }
    explicit operator bool() const { return ok(); }

    const T& value() const&
    {
        assert(ok());
        return std::get<T>(mState);
    }
    T& value() &
    {
        assert(ok());
        return std::get<T>(mState);
    }
    T&& value() &&
    {
        assert(ok());
        return std::get<T>(std::move(mState));
    }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const QString& reason() const
    {
        assert(!ok());
        return std::get<Failure>(mState).reason;
    }

private:
    std::variant<T, Failure> mState;
};
