#pragma once
// A value or a failure, for operations that can fail in ways the user is told about. Every failure
// is one Error: the Japanese text the user reads, and what failed, for callers that act on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace quild {

// What failed. Callers that treat failures differently ask this, never the text.
enum class ErrorKind : std::uint8_t {
    Failed,           // told by its message alone
    Parse,            // a text that is not JSON; line and column point at the place
    MissingTemplate,  // a document of a template the catalogue does not hold; templateId names it
    Invalid,          // a value the product cannot take: a structure that cannot be walked, a
                      // choice a dialog does not allow
    Io,               // the file system or the platform refused; the message carries its reason
    OutOfMemory,
};

struct Error {
    std::string message;  // shown as it stands
    ErrorKind kind = ErrorKind::Failed;
    std::size_t line = 0;    // Parse: 1-based
    std::size_t column = 0;  // Parse: 1-based, in characters
    std::string templateId = {};  // MissingTemplate

    static Error parse(std::string message, std::size_t line, std::size_t column) {
        return {std::move(message), ErrorKind::Parse, line, column, {}};
    }
    static Error missingTemplate(std::string templateId, std::string message) {
        return {std::move(message), ErrorKind::MissingTemplate, 0, 0, std::move(templateId)};
    }
    static Error invalid(std::string message) { return {std::move(message), ErrorKind::Invalid}; }
    static Error io(std::string message) { return {std::move(message), ErrorKind::Io}; }
    static Error outOfMemory(std::string message) { return {std::move(message), ErrorKind::OutOfMemory}; }
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

}  // namespace quild
