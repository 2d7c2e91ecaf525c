#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quorvel {

// Result holds either a value or a plain-English error text. Errors are values at
// every boundary of the host: commands answer the page with the text as it stands.
template <typename T>
class Result {
 public:
  Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)

  static Result failure(std::string message) { return Result(Error{std::move(message)}); }

  bool ok() const { return m_data.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Precondition: ok().
  T& value() & { return std::get<0>(m_data); }
  const T& value() const& { return std::get<0>(m_data); }
  T&& value() && { return std::get<0>(std::move(m_data)); }

  // Precondition: !ok().
  const std::string& error() const { return std::get<1>(m_data).message; }

 private:
  struct Error {
    std::string message;
  };
  explicit Result(Error e) : m_data(std::in_place_index<1>, std::move(e)) {}
  std::variant<T, Error> m_data;
};

// Status is a Result without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Status(Unit{}); }

}  // namespace quorvel
