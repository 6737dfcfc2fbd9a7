/*
 * Parses one component's pattern text into a list of parts, and turns a finished part list back
 * into a regular expression or a normalised pattern string. PatternParser walks the strict token
 * list once. It gathers literal text in pending_ and flushes it, encoded through the component's
 * callback, as a fixed-text part before each group part is added. That keeps the parts in source
 * order. generate_regexp tracks capture-group numbers so that groups nested inside a custom regexp
 * shift the numbers of later parts. The two escape helpers keep text literal in pattern syntax and
 * in regexp syntax.
 */
#include "platform/url/pattern_parser.h"

#include <optional>

#include "platform/url/pattern_regexp.h"
#include "platform/url/pattern_tokenizer.h"

namespace platform::url {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Holds references to the token list and options, which must outlive run(); parse_pattern_string
// keeps both alive for the whole call.
class PatternParser {
 public:
  PatternParser(const std::vector<Token>& tokens, const PatternOptions& options,
                EncodingCallback encode)
      : tokens_(tokens),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  Result<std::vector<Part>> run();

 private:
  // Advances only on a match, so failed probes can be chained without backtracking.
  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* try_consume_modifier() {
    const Token* token = try_consume(TokenType::other_modifier);
    return token ? token : try_consume(TokenType::asterisk);
  }
  // An asterisk counts as a wildcard only when no name precedes it, so in ":id*" the "*" is left
  // to be read as a modifier.
  const Token* try_consume_regexp_or_wildcard(const Token* name) {
    const Token* token = try_consume(TokenType::regexp);
    if (!name && !token) token = try_consume(TokenType::asterisk);
    return token;
  }
  // Joins consecutive plain and escaped characters, stopping at the first token of any other type;
  // it may return "".
  std::string consume_text() {
    std::string result;
    for (;;) {
      const Token* token = try_consume(TokenType::character);
      if (!token) token = try_consume(TokenType::escaped_character);
      if (!token) return result;
      result += token->value;
    }
  }
  // Encodes all pending text as one fixed-text part, so "abc" becomes one part rather than three.
  bool add_pending_fixed_value() {
    if (pending_.empty()) return true;
    auto encoded = encode_(pending_);
    pending_.clear();
    if (!encoded) return fail(encoded.error().text);
    parts_.push_back(
        Part{PartType::fixed_text, PartModifier::none, std::move(*encoded), {}, {}, {}});
    return true;
  }
  bool add_part(std::string prefix, const Token* name, const Token* regexp_or_wildcard,
                std::string suffix, const Token* modifier_token);
  // Keeps only the first message; callers stop the loop as soon as false is returned.
  bool fail(std::string text) {
    if (!error_) error_ = std::move(text);
    return false;
  }

  const std::vector<Token>& tokens_;
  const PatternOptions& options_;
  EncodingCallback encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  // Literal text read but not yet emitted as a part.
  std::string pending_;
  std::size_t index_ = 0;
  // Unnamed groups are named "0", "1", … in the order they are added.
  int next_numeric_name_ = 0;
  std::optional<std::string> error_;
};

bool PatternParser::add_part(std::string prefix, const Token* name, const Token* regexp_or_wildcard,
                             std::string suffix, const Token* modifier_token) {
  PartModifier modifier = PartModifier::none;
  if (modifier_token) {
    if (modifier_token->value == "?") {
      modifier = PartModifier::optional;
    } else if (modifier_token->value == "*") {
      modifier = PartModifier::zero_or_more;
    } else {
      modifier = PartModifier::one_or_more;
    }
  }
  // "{abc}" with no name, regexp or modifier just merges its text into the pending literal.
  if (!name && !regexp_or_wildcard && modifier == PartModifier::none) {
    pending_ += prefix;
    return true;
  }
  if (!add_pending_fixed_value()) return false;
  // "{abc}?" becomes a fixed-text part carrying the modifier; "{}?" adds nothing.
  if (!name && !regexp_or_wildcard) {
    if (prefix.empty()) return true;
    auto encoded = encode_(prefix);
    if (!encoded) return fail(encoded.error().text);
    parts_.push_back(Part{PartType::fixed_text, modifier, std::move(*encoded), {}, {}, {}});
    return true;
  }
  std::string regexp_value;
  // A bare name such as ":id" matches one segment, up to the next delimiter.
  if (!regexp_or_wildcard) {
    regexp_value = segment_wildcard_;
  } else if (regexp_or_wildcard->type == TokenType::asterisk) {
    regexp_value = FULL_WILDCARD_REGEXP;
  } else {
    regexp_value = regexp_or_wildcard->value;
  }
  PartType type = PartType::regexp;
  // A regexp written out equal to either wildcard is stored as that wildcard type with an empty
  // value, so both spellings normalise alike.
  if (regexp_value == segment_wildcard_) {
    type = PartType::segment_wildcard;
    regexp_value.clear();
  } else if (regexp_value == FULL_WILDCARD_REGEXP) {
    type = PartType::full_wildcard;
    regexp_value.clear();
  }
  std::string part_name;
  if (name) {
    part_name = name->value;
  } else {
    part_name = std::to_string(next_numeric_name_++);
  }
  // The duplicate check covers numbered names too, so a custom name such as "0" can clash with an
  // unnamed group.
  for (const Part& part : parts_) {
    if (part.name == part_name) return fail("duplicate group name \"" + part_name + "\"");
  }
  auto encoded_prefix = encode_(prefix);
  if (!encoded_prefix) return fail(encoded_prefix.error().text);
  auto encoded_suffix = encode_(suffix);
  if (!encoded_suffix) return fail(encoded_suffix.error().text);
  parts_.push_back(Part{type, modifier, std::move(regexp_value), std::move(part_name),
                        std::move(*encoded_prefix), std::move(*encoded_suffix)});
  return true;
}

// Each loop pass handles one construct: a group with an optional prefix character, a literal
// character, a braced group, or the end token.
Result<std::vector<Part>> PatternParser::run() {
  while (index_ < tokens_.size()) {
    const Token* char_token = try_consume(TokenType::character);
    const Token* name_token = try_consume(TokenType::name);
    const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
    if (name_token || regexp_or_wildcard) {
      std::string prefix;
      if (char_token) prefix = char_token->value;
      // Only a character equal to options.prefix becomes the part's prefix. With pathname options,
      // "/:id" gives prefix "/"; with hostname options, "a:id" leaves "a" as literal text.
      if (!prefix.empty() && prefix != options_.prefix) {
        pending_ += prefix;
        prefix.clear();
      }
      // Earlier literal text must become its own part before the group is added, to keep source
      // order.
      if (!add_pending_fixed_value()) break;
      const Token* modifier = try_consume_modifier();
      if (!add_part(std::move(prefix), name_token, regexp_or_wildcard, {}, modifier)) break;
      continue;
    }
    const Token* fixed = char_token ? char_token : try_consume(TokenType::escaped_character);
    if (fixed) {
      pending_ += fixed->value;
      continue;
    }
    if (try_consume(TokenType::open)) {
      std::string prefix = consume_text();
      const Token* name = try_consume(TokenType::name);
      const Token* regexp = try_consume_regexp_or_wildcard(name);
      std::string suffix = consume_text();
      if (!try_consume(TokenType::close)) {
        fail("a group opened with \"{\" is not closed");
        break;
      }
      const Token* modifier = try_consume_modifier();
      if (!add_part(std::move(prefix), name, regexp, std::move(suffix), modifier)) break;
      continue;
    }
    // Pending text is flushed before the end token is expected, so trailing literals are kept.
    if (!add_pending_fixed_value()) break;
    if (!try_consume(TokenType::end)) {
      fail("unexpected \"" + std::string(tokens_[index_].value) + "\" in pattern");
      break;
    }
  }
  if (error_) return Error{*error_, ErrorKind::invalid_input};
  return std::move(parts_);
}

// Characters escape_pattern_string marks with "\" so a pattern parse reads them literally.
bool is_pattern_syntax(char c) {
  switch (c) {
    case '+':
    case '*':
    case '?':
    case ':':
    case '{':
    case '}':
    case '(':
    case ')':
    case '\\':
      return true;
    default:
      return false;
  }
}

// Characters escape_regexp_string marks with "\" so they match literally; "/" is included.
bool is_regexp_syntax(char c) {
  switch (c) {
    case '.':
    case '+':
    case '*':
    case '?':
    case '^':
    case '$':
    case '{':
    case '}':
    case '(':
    case ')':
    case '[':
    case ']':
    case '|':
    case '/':
    case '\\':
      return true;
    default:
      return false;
  }
}

}  // namespace

PatternOptions default_pattern_options() { return PatternOptions{}; }
// Hostnames split on "." with no implicit prefix; pathnames split on "/" and take "/" as the group
// prefix.
PatternOptions hostname_pattern_options() { return PatternOptions{".", "", false}; }
PatternOptions pathname_pattern_options() { return PatternOptions{"/", "/", false}; }

Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                               const PatternOptions& options,
                                               EncodingCallback encode) {
  auto tokens = tokenize(input, TokenizePolicy::strict);
  if (!tokens) return tokens.error();
  return PatternParser(*tokens, options, encode).run();
}

// Matches one or more non-delimiter characters, lazily: for pathname options it gives "[^\/]+?".
std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::string_view modifier_text(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::optional:
      return "?";
    case PartModifier::zero_or_more:
      return "*";
    case PartModifier::one_or_more:
      return "+";
    case PartModifier::none:
      break;
  }
  return "";
}

// Each non-fixed part gets the next group number, and inner groups of a custom regexp push later
// numbers up. For example, a part with regexp "(a)(b)" gets group 1 while its inner groups take 2
// and 3, so the following part gets group 4.
Result<GeneratedRegexp> generate_regexp(const std::vector<Part>& parts,
                                        const PatternOptions& options) {
  GeneratedRegexp result;
  std::string& out = result.source;
  int group = 0;
  for (const Part& part : parts) {
    const std::string_view modifier = modifier_text(part.modifier);
    if (part.type == PartType::fixed_text) {
      // Fixed text with a modifier is wrapped in a non-capturing group so the modifier applies to
      // the whole text.
      if (part.modifier == PartModifier::none) {
        out += escape_regexp_string(part.value);
      } else {
        out += "(?:" + escape_regexp_string(part.value) + ")";
        out += modifier;
      }
      continue;
    }
    std::string regexp = part.value;
    int inner_groups = 0;
    if (part.type == PartType::segment_wildcard) {
      regexp = segment_wildcard_regexp(options);
    } else if (part.type == PartType::full_wildcard) {
      regexp = FULL_WILDCARD_REGEXP;
    } else {
      auto count = count_capture_groups(regexp);
      if (!count) return count.error();
      inner_groups = *count;
    }
    result.names.push_back(part.name);
    result.group_numbers.push_back(++group);
    // A part matched at most once needs only one copy of its regexp.
    const bool single =
        part.modifier == PartModifier::none || part.modifier == PartModifier::optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        out += "(" + regexp + ")";
        out += modifier;
      } else {
        // The outer group captures all repetitions together, e.g. "((?:[^\/]+?)+)".
        out += "((?:" + regexp + ")";
        out += modifier;
        out += ")";
      }
      group += inner_groups;
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      // For "/:id?" this gives "(?:\/([^\/]+?))?", so the prefix is optional along with the value.
      out += "(?:" + prefix + "(" + regexp + ")" + suffix + ")";
      out += modifier;
      group += inner_groups;
      continue;
    }
    // Repeated parts put the regexp in twice so the prefix and suffix sit between repetitions:
    // "/:id+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))". The inner groups are therefore
    // counted twice below.
    out += "(?:" + prefix + "((?:" + regexp + ")(?:" + suffix + prefix + "(?:" + regexp + "))*)" +
           suffix + ")";
    // A zero-or-more part is a one-or-more match made optional as a whole.
    if (part.modifier == PartModifier::zero_or_more) out += "?";
    group += 2 * inner_groups;
  }
  return result;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    const std::string_view modifier = modifier_text(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_pattern_string(part.value);
      } else {
        result += "{" + escape_pattern_string(part.value) + "}";
        result += modifier;
      }
      continue;
    }
    // Numbered groups have digit-leading names and are written without a ":name".
    const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name[0]);
    // Braces are needed when a suffix exists or the prefix is not the implicit one, since plain
    // syntax cannot express either.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // A ":foo" followed by text that could continue the name, or by an unnamed regexp group, would
    // re-parse differently. Text "bar" after ":foo" would read as ":foobar", so braces give
    // "{:foo}bar".
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == PartModifier::none && next && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        needs_grouping = !next->value.empty() &&
                         is_valid_name_code_point(code_point_at(next->value, 0).value, false);
      } else {
        needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
      }
    }
    // Text ending in the prefix right before a prefix-less group must be braced. Otherwise "/"
    // then ":id" would re-parse as ":id" with prefix "/"; bracing gives "/{:id}".
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::fixed_text && !previous->value.empty() &&
        !options.prefix.empty() && previous->value.ends_with(options.prefix)) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::full_wildcard) {
      // "*" alone is used only when it cannot be read as the previous part's modifier. After an
      // unmodified group it becomes "(.*)", so ":id" then a wildcard gives ":id(.*)", not ":id*".
      if (!custom_name &&
          (!previous || previous->type == PartType::fixed_text ||
           previous->modifier != PartModifier::none || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(";
        result += FULL_WILDCARD_REGEXP;
        result += ")";
      }
    }
    // A "\" keeps a suffix starting with a name character from extending the name, as in
    // "{:id\x}".
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(code_point_at(part.suffix, 0).value, false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier;
  }
  return result;
}

std::string escape_pattern_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (is_pattern_syntax(c)) out += '\\';
    out += c;
  }
  return out;
}

std::string escape_regexp_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (is_regexp_syntax(c)) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace platform::url
