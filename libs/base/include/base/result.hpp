#pragma once
// Failures are values: every fallible function returns Result<T>, and TRY passes a failure up.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace base {

// The back end's one error type. Each kind shows as a fixed English prefix and the inner message;
// `Message` is a text that a command returns as it stands, without a prefix.
enum class ErrorKind { Io, Json, Request, Zip, AsyncZip, Utf8, Join, Walkdir, Custom, Message };

class Error {
 public:
  Error(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  static Error io(std::string message) { return {ErrorKind::Io, std::move(message)}; }
  static Error json(std::string message) { return {ErrorKind::Json, std::move(message)}; }
  static Error request(std::string message) { return {ErrorKind::Request, std::move(message)}; }
  static Error zip(std::string message) { return {ErrorKind::Zip, std::move(message)}; }
  static Error utf8(std::string message) { return {ErrorKind::Utf8, std::move(message)}; }
  static Error join(std::string message) { return {ErrorKind::Join, std::move(message)}; }
  static Error walkdir(std::string message) { return {ErrorKind::Walkdir, std::move(message)}; }
  static Error custom(std::string message) { return {ErrorKind::Custom, std::move(message)}; }
  static Error message(std::string message) { return {ErrorKind::Message, std::move(message)}; }

  ErrorKind kind() const { return kind_; }
  const std::string& inner() const { return message_; }

  // The text the pages receive: "IO error: …", "Custom: …", or a plain message unchanged.
  std::string display() const { return prefix() + message_; }

 private:
  const char* prefix() const {
    switch (kind_) {
      case ErrorKind::Io:
        return "IO error: ";
      case ErrorKind::Json:
        return "JSON error: ";
      case ErrorKind::Request:
        return "Request error: ";
      case ErrorKind::Zip:
        return "Zip error: ";
      case ErrorKind::AsyncZip:
        return "Async zip error: ";
      case ErrorKind::Utf8:
        return "UTF-8 error: ";
      case ErrorKind::Join:
        return "Join error: ";
      case ErrorKind::Walkdir:
        return "Walkdir error: ";
      case ErrorKind::Custom:
        return "Custom: ";
      case ErrorKind::Message:
        break;
    }
    return "";
  }

  ErrorKind kind_;
  std::string message_;
};

template <typename T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

}  // namespace base

// TRY(expression): the value of a successful Result, or return its error from the enclosing function.
#define TRY(...)                                                                \
  __extension__({                                                               \
    auto&& try_result_ = (__VA_ARGS__);                                         \
    if (!try_result_) return ::std::unexpected(std::move(try_result_).error()); \
    std::move(try_result_).value();                                             \
  })

// TRY_VOID for Results that carry no value, where the statement expression has nothing to yield.
#define TRY_VOID(...)                                                           \
  do {                                                                          \
    auto&& try_result_ = (__VA_ARGS__);                                         \
    if (!try_result_) return ::std::unexpected(std::move(try_result_).error()); \
  } while (false)
