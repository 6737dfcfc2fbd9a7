/*
 * Splits one constructor string into component pattern texts with a state machine over leniently
 * made tokens. `state_` names the component being read, and `component_start_` is the token where
 * it began. On a delimiter, `change_state` stores the text from that token to the current one,
 * fills defaults for components jumped over, and moves past the delimiter. When the state is only
 * known later, `rewind` returns to the component's start so the same tokens are read again under
 * the new state. Delimiters inside "{…}" groups are ignored, and the scheme text is compiled to
 * learn whether it can match a special scheme.
 */
#include "platform/url/pattern_constructor.h"

#include <optional>
#include <vector>

#include "platform/url/canonicalize.h"
#include "platform/url/pattern_component.h"
#include "platform/url/pattern_tokenizer.h"

namespace platform::url {
namespace {

enum class State : std::uint8_t {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done,
};

// Init, authority and done read no component of their own.
std::optional<UrlComponent> component_of(State state) {
  switch (state) {
    case State::protocol:
      return UrlComponent::protocol;
    case State::username:
      return UrlComponent::username;
    case State::password:
      return UrlComponent::password;
    case State::hostname:
      return UrlComponent::hostname;
    case State::port:
      return UrlComponent::port;
    case State::pathname:
      return UrlComponent::pathname;
    case State::search:
      return UrlComponent::search;
    case State::hash:
      return UrlComponent::hash;
    default:
      return std::nullopt;
  }
}

class ConstructorParser {
 public:
  ConstructorParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  Result<PatternInit> run();

 private:
  // Past the end of the tokens, the last token is returned.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }
  // Only plain, escaped and invalid characters count as delimiters, so a ":" that starts a name is
  // not one.
  bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_character ||
           token.type == TokenType::invalid_character;
  }
  bool is_char(std::string_view value) const { return is_non_special_pattern_char(index_, value); }
  // A "?" that follows a name, regexp, group close or "*" is read as a modifier. In "/:id?", the
  // "?" does not start a query.
  bool is_search_prefix() const {
    if (is_char("?")) return true;
    if (tokens_[index_].value != "?") return false;
    if (index_ == 0) return true;
    const TokenType previous = safe_token(index_ - 1).type;
    return !(previous == TokenType::name || previous == TokenType::regexp ||
             previous == TokenType::close || previous == TokenType::asterisk);
  }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(index_ + 1, "/") &&
           is_non_special_pattern_char(index_ + 2, "/");
  }
  // With `increment_` at 0, the loop does not advance past `component_start_`, so that token is
  // read again.
  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }
  std::string make_component_string() const {
    const std::size_t start = safe_token(component_start_).index;
    // The byte span runs from the start token to the current token; a span that does not run
    // forward gives "".
    const std::size_t end = tokens_[index_].index;
    return std::string(input_.substr(start, end > start ? end - start : 0));
  }
  void change_state(State next, std::size_t skip);
  bool compute_special_scheme_flag();

  std::string_view input_;
  std::vector<Token> tokens_;
  PatternInit result_;
  // `component_start_` and `index_` are token indexes, and `increment_` is added to `index_` after
  // each iteration.
  std::size_t component_start_ = 0;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  int group_depth_ = 0;
  int ipv6_bracket_depth_ = 0;
  bool protocol_is_special_ = false;
  State state_ = State::init;
  std::optional<Error> error_;
};

void ConstructorParser::change_state(State next, std::size_t skip) {
  using C = UrlComponent;
  // Leaving a component state stores that component's text.
  if (auto component = component_of(state_)) result_[*component] = make_component_string();
  const auto state_in = [&](std::initializer_list<State> states) {
    for (State s : states) {
      if (state_ == s) return true;
    }
    return false;
  };
  if (state_ != State::init && next != State::done) {
    if (state_in({State::protocol, State::authority, State::username, State::password}) &&
        (next == State::port || next == State::pathname || next == State::search ||
         next == State::hash) &&
        !result_[C::hostname]) {
      result_[C::hostname] = "";
    }
    if (state_in({State::protocol, State::authority, State::username, State::password,
                  State::hostname, State::port}) &&
        (next == State::search || next == State::hash) && !result_[C::pathname]) {
      result_[C::pathname] = protocol_is_special_ ? "/" : "";
    }
    if (state_in({State::protocol, State::authority, State::username, State::password,
                  State::hostname, State::port, State::pathname}) &&
        next == State::hash && !result_[C::search]) {
      result_[C::search] = "";
    }
  }
  state_ = next;
  // `skip` steps over delimiter tokens, so the new component starts after them; `increment_` at 0
  // keeps the loop from moving again.
  index_ += skip;
  component_start_ = index_;
  increment_ = 0;
}

bool ConstructorParser::compute_special_scheme_flag() {
  // The scheme text is compiled with the protocol canonicaliser. It is special when it matches any
  // of the six schemes, so "http*" or "*" counts.
  auto protocol = PatternComponent::compile(make_component_string(), canonicalize_protocol,
                                            default_pattern_options());
  if (!protocol) {
    error_ = protocol.error();
    return false;
  }
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol->matches(scheme)) {
      protocol_is_special_ = true;
      break;
    }
  }
  return true;
}

Result<PatternInit> ConstructorParser::run() {
  while (index_ < tokens_.size()) {
    increment_ = 1;
    if (tokens_[index_].type == TokenType::end) {
      // Reaching the end in init means no scheme ":" was found. The whole input is read again from
      // its start as a hash, a search or a pathname, depending on its first token.
      if (state_ == State::init) {
        rewind();
        if (is_char("#")) {
          change_state(State::hash, 1);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else {
          change_state(State::pathname, 0);
        }
        index_ += increment_;
        continue;
      }
      if (state_ == State::authority) {
        // An authority that reaches the end without "/", "?" or "#" is read again as a hostname.
        rewind_and_set_state(State::hostname);
        index_ += increment_;
        continue;
      }
      // Any other state stores its final component and stops.
      change_state(State::done, 0);
      break;
    }
    // Inside a group only depth is counted, until the matching close.
    if (tokens_[index_].type == TokenType::open) {
      ++group_depth_;
      index_ += increment_;
      continue;
    }
    if (group_depth_ > 0) {
      if (tokens_[index_].type == TokenType::close) {
        --group_depth_;
      } else {
        index_ += increment_;
        continue;
      }
    }
    switch (state_) {
      case State::init:
        // A ":" shows that the text before it was a scheme. The parser rewinds, and the protocol
        // state meets the same ":" again.
        if (is_char(":")) rewind_and_set_state(State::protocol);
        break;
      case State::protocol:
        if (is_char(":")) {
          if (!compute_special_scheme_flag()) return *error_;
          State next = State::pathname;
          std::size_t skip = 1;
          // "://" skips three tokens into the authority. A special scheme goes to the authority
          // even without slashes. Any other scheme goes straight to the pathname, as in
          // "mailto:x".
          if (next_is_authority_slashes()) {
            next = State::authority;
            skip = 3;
          } else if (protocol_is_special_) {
            next = State::authority;
          }
          change_state(next, skip);
        }
        break;
      case State::authority:
        // An "@" means userinfo comes first, so the authority is read again as a username. A "/",
        // "?" or "#" means it is all host.
        if (is_char("@")) {
          rewind_and_set_state(State::username);
        } else if (is_char("/") || is_search_prefix() || is_char("#")) {
          rewind_and_set_state(State::hostname);
        }
        break;
      case State::username:
        if (is_char(":")) {
          change_state(State::password, 1);
        } else if (is_char("@")) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_char("@")) change_state(State::hostname, 1);
        break;
      case State::hostname:
        if (is_char("[")) {
          // Bracket depth keeps a ":" inside an IPv6 literal from starting the port.
          ++ipv6_bracket_depth_;
        } else if (is_char("]")) {
          --ipv6_bracket_depth_;
        } else if (is_char(":") && ipv6_bracket_depth_ == 0) {
          change_state(State::port, 1);
        } else if (is_char("/")) {
          // A skip of 0 leaves the "/" as the first character of the pathname.
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_char("#")) {
          change_state(State::hash, 1);
        }
        break;
      case State::port:
        if (is_char("/")) {
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_char("#")) {
          change_state(State::hash, 1);
        }
        break;
      case State::pathname:
        if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_char("#")) {
          change_state(State::hash, 1);
        }
        break;
      case State::search:
        if (is_char("#")) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
    index_ += increment_;
  }
  // A hostname given without a port fixes the port to "", the scheme's default.
  if (result_[UrlComponent::hostname] && !result_[UrlComponent::port]) {
    result_[UrlComponent::port] = "";
  }
  return std::move(result_);
}

}  // namespace

Result<PatternInit> parse_constructor_string(std::string_view input) {
  auto tokens = tokenize(input, TokenizePolicy::lenient);
  if (!tokens) return tokens.error();
  return ConstructorParser(input, std::move(*tokens)).run();
}

}  // namespace platform::url
