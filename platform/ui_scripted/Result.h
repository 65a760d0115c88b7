#pragma once
// The outcome of a driver or script step: true, or false with the reason.
#include <string>

namespace plat::scripted {

class [[nodiscard]] Result {
public:
    Result() = default;
    static Result Fail(std::string error) {
        Result r;
        r.m_ok = false;
        r.m_error = std::move(error);
        return r;
    }
    explicit operator bool() const { return m_ok; }
    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }

private:
    bool m_ok = true;
    std::string m_error;
};

}  // namespace plat::scripted
