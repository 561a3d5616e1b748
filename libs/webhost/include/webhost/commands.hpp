#pragma once
// The command table. A row gives a name, a kind and the argument keys; reading the arguments, their
// error texts and turning a stray exception into a rejection happen here alone.
//
//   commands.sync("rename_instance", rename_instance, "id", "newName");
//
// A body takes its arguments in key order (an `App&` parameter is supplied, not read) and returns a
// value, a Result or nothing.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/record.hpp"
#include "base/result.hpp"
#include "base/tasks.hpp"
#include "webhost/app.hpp"

namespace webhost {

// Answers one page call exactly once. An answer keeps the order of its keys: a record's members
// reach the page in their declared order.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(const base::OrderedJson& value) = 0;
  virtual void reject(const Json& value) = 0;
};

struct Call {
  std::string command;
  Json args = Json::object();
  std::string window = "main";
  std::shared_ptr<Reply> reply;
};

enum class CommandKind { sync, async };

namespace detail {

template <typename T>
struct is_result : std::false_type {};
template <typename T>
struct is_result<std::expected<T, base::Error>> : std::true_type {
  using value_type = T;
};

template <typename T>
struct is_std_optional : std::false_type {};
template <typename T>
struct is_std_optional<std::optional<T>> : std::true_type {};

template <typename F>
struct signature : signature<decltype(&F::operator())> {};
template <typename R, typename... A>
struct signature<R (*)(A...)> {
  using result = R;
  using arguments = std::tuple<A...>;
};
template <typename R, typename... A>
struct signature<R(A...)> : signature<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct signature<R (C::*)(A...) const> : signature<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct signature<R (C::*)(A...)> : signature<R (*)(A...)> {};

template <typename T>
constexpr bool is_app = std::is_same_v<std::remove_cvref_t<T>, App>;

template <typename Tuple>
struct key_count;
template <typename... A>
struct key_count<std::tuple<A...>> : std::integral_constant<std::size_t, ((is_app<A> ? 0 : 1) + ... + 0)> {};

template <typename T>
base::Result<T> read_argument(const Json& args, std::string_view command, std::string_view key) {
  const auto invalid = [&](std::string_view text) {
    return base::Error::message(fmt::format("invalid args `{}` for command `{}`: {}", key, command, text));
  };
  const auto found = args.find(std::string(key));
  if (found == args.end()) {
    if constexpr (is_std_optional<T>::value) return T{};
    return base::fail(invalid(fmt::format("command {} missing required key {}", command, key)));
  }
  auto value = base::JsonCodec<T>::read(*found, {});
  if (!value) return base::fail(invalid(value.error().inner()));
  return std::move(*value);
}

template <typename T>
base::OrderedJson to_answer(const T& value) {
  return base::to_ordered_value(value);
}

// The record a body answers with, through a Result, an optional or a list.
template <typename T>
struct answered_record {
  using type = T;
};
template <typename T>
struct answered_record<std::expected<T, base::Error>> : answered_record<T> {};
template <typename T>
struct answered_record<std::optional<T>> : answered_record<T> {};
template <typename T>
struct answered_record<std::vector<T>> : answered_record<T> {};

}  // namespace detail

class CommandTable {
 public:
  using Handler = std::function<void(Call&, App&)>;

  template <typename F, typename... Keys>
  void sync(std::string name, F body, Keys... keys) {
    add(std::move(name), CommandKind::sync, std::move(body), std::array<std::string_view, sizeof...(Keys)>{keys...});
  }

  template <typename F, typename... Keys>
  void async(std::string name, F body, Keys... keys) {
    add(std::move(name), CommandKind::async, std::move(body), std::array<std::string_view, sizeof...(Keys)>{keys...});
  }

  // False for a name that is not in the table, which is then answered by the host.
  bool dispatch(Call call, App& app) const;

  std::optional<CommandKind> kind(std::string_view name) const;
  std::vector<std::string> names() const;

  // For a command that answers with a record (or an optional or a list of one): the record's members
  // as it declares them, and the keys of its answer as they leave for the page.
  struct RecordAnswer {
    std::vector<std::string> declared;
    std::vector<std::string> sent;
  };
  std::optional<RecordAnswer> record_answer(std::string_view name) const;

 private:
  struct Row {
    CommandKind kind;
    Handler handler;
    std::optional<RecordAnswer> record_answer;
  };

  template <typename R>
  static std::optional<RecordAnswer> record_answer_of() {
    if constexpr (base::Record<R>) {
      RecordAnswer out;
      base::detail::for_each_field<R>([&](const auto& f) { out.declared.emplace_back(f.key); });
      const auto answer = detail::to_answer(R{});
      for (auto member = answer.begin(); member != answer.end(); ++member) out.sent.push_back(member.key());
      return out;
    } else {
      return std::nullopt;
    }
  }

  template <typename F, std::size_t N>
  void add(std::string name, CommandKind kind, F body, std::array<std::string_view, N> keys) {
    using Signature = detail::signature<std::remove_cvref_t<F>>;
    using Arguments = typename Signature::arguments;
    static_assert(detail::key_count<Arguments>::value == N, "one key for every argument a command reads");
    const std::string command = name;
    using Answer = typename detail::answered_record<std::remove_cvref_t<typename Signature::result>>::type;
    rows_.emplace(std::move(name), Row{kind,
                                       [command, body = std::move(body), keys](Call& call, App& app) {
                                         run<Signature>(command, body, keys, call, app);
                                       },
                                       record_answer_of<Answer>()});
  }

  template <typename Signature, typename F, std::size_t N>
  static void run(const std::string& command, const F& body, const std::array<std::string_view, N>& keys, Call& call,
                  App& app) {
    using Arguments = typename Signature::arguments;
    std::optional<base::Error> failure;
    std::size_t next_key = 0;
    // Arguments are read in order; the first that fails rejects the call and the body never runs.
    auto read_one = [&]<typename A>(std::type_identity<A>) -> std::optional<std::remove_cvref_t<A>> {
      using T = std::remove_cvref_t<A>;
      if (failure) return std::nullopt;
      auto value = detail::read_argument<T>(call.args, command, keys[next_key++]);
      if (!value) {
        failure = std::move(value).error();
        return std::nullopt;
      }
      return std::move(*value);
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      std::tuple<std::optional<std::conditional_t<detail::is_app<std::tuple_element_t<I, Arguments>>, int,
                                                  std::remove_cvref_t<std::tuple_element_t<I, Arguments>>>>...>
          values;
      (
          [&] {
            using A = std::tuple_element_t<I, Arguments>;
            if constexpr (!detail::is_app<A>) std::get<I>(values) = read_one(std::type_identity<A>{});
          }(),
          ...);
      if (failure) {
        call.reply->reject(failure->display());
        return;
      }
      auto argument = [&]<std::size_t J>() -> decltype(auto) {
        using A = std::tuple_element_t<J, Arguments>;
        if constexpr (detail::is_app<A>)
          return (app);
        else
          return std::move(*std::get<J>(values));
      };
      answer(call, [&] { return body(argument.template operator()<I>()...); });
    }
    (std::make_index_sequence<std::tuple_size_v<Arguments>>{});
  }

  template <typename Invoke>
  static void answer(Call& call, Invoke&& invoke) {
    try {
      using R = decltype(invoke());
      if constexpr (std::is_void_v<R>) {
        invoke();
        call.reply->resolve(nullptr);
      } else if constexpr (detail::is_result<R>::value) {
        auto result = invoke();
        if (!result) {
          call.reply->reject(result.error().display());
        } else if constexpr (std::is_void_v<typename detail::is_result<R>::value_type>) {
          call.reply->resolve(nullptr);
        } else {
          call.reply->resolve(detail::to_answer(std::move(*result)));
        }
      } else {
        call.reply->resolve(detail::to_answer(invoke()));
      }
    } catch (const std::bad_alloc&) {
      // The allocator's own words ("std::bad_alloc") are nothing to show a player.
      call.reply->reject(base::Error::join("out of memory").display());
    } catch (const std::exception& error) {
      call.reply->reject(base::Error::join(error.what()).display());
    } catch (...) {
      call.reply->reject(base::Error::join("task panicked").display());
    }
  }

  std::map<std::string, Row, std::less<>> rows_;
};

// Commands of the host itself, answered before the table is asked. Returns false when the name is not
// one of them.
using HostCommands = std::function<bool(Call&, App&)>;

// The dialog plugin's commands, which every host answers alike:
// - `open`: `options` asks for a folder (`directory`) or a file, with a `title`; it answers the chosen
//   path, as a list of one when `multiple` is set, or null when the dialog was closed;
// - `message`: shows `message` (and `title`) with one button, and answers null once it is closed;
// - `confirm`: asks `message` with OK and Cancel, and answers whether OK was chosen.
// Each waits for the user, so it runs on a task of its own. Returns false for any other command.
bool answer_dialog_command(Call& call, App& app);
inline constexpr std::array<std::string_view, 3> dialog_commands = {"plugin:dialog|open", "plugin:dialog|message",
                                                                    "plugin:dialog|confirm"};

}  // namespace webhost
