/*
 * Compiles one component's pattern text: makes it valid UTF-8, parses it into parts through the
 * canonicalising callback, and builds from those parts the normalised pattern string, the group
 * names and numbers, and a regular-expression source. Plain forms keep only `literal_` and a kind
 * and skip the expression. `matches` and `exec` both switch on that kind, and `exec` also returns
 * the named group values.
 */
#include "platform/url/pattern_component.h"

#include "platform/url/pattern_tokenizer.h"

namespace platform::url {

Result<PatternComponent> PatternComponent::compile(std::string_view text, EncodingCallback encode,
                                                   const PatternOptions& options) {
  const std::string input = to_valid_utf8(text);
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return parts.error();
  PatternComponent component;
  component.ignore_case_ = options.ignore_case;
  component.pattern_string_ = generate_pattern_string(*parts, options);
  for (const Part& part : *parts) {
    if (part.type == PartType::regexp) component.has_regexp_groups_ = true;
    // A group that is optional on its own is left out, not empty, when it would match nothing:
    // ECMAScript rejects an empty iteration of a quantified atom.
    if (part.type != PartType::fixed_text) {
      // There is one entry for each non-fixed-text part. `exec` reads it at the same index as
      // `names_`.
      component.optional_alone_.push_back(part.modifier == PartModifier::optional &&
                                          part.prefix.empty() && part.suffix.empty());
    }
  }
  auto generated = generate_regexp(*parts, options);
  if (!generated) return generated.error();
  component.names_ = std::move(generated->names);
  component.group_numbers_ = std::move(generated->group_numbers);

  // Fixed text, optionally followed by one plain "*", needs no regular expression.
  bool simple = !options.ignore_case;
  std::string literal;
  bool wildcard = false;
  for (std::size_t i = 0; simple && i < parts->size(); ++i) {
    const Part& part = (*parts)[i];
    if (part.type == PartType::fixed_text && part.modifier == PartModifier::none) {
      literal += part.value;
    } else if (part.type == PartType::full_wildcard && part.modifier == PartModifier::none &&
               part.suffix.empty() && i + 1 == parts->size()) {
      literal += part.prefix;
      wildcard = true;
    } else {
      simple = false;
    }
  }
  if (simple) {
    component.literal_ = std::move(literal);
    // No "*" gives exact; a "*" with nothing before it gives any; otherwise the form is a prefix
    // then anything.
    component.kind_ = !wildcard                    ? Kind::exact
                      : component.literal_.empty() ? Kind::any
                                                   : Kind::prefix_then_any;
    return component;
  }
  auto regexp = PatternRegexp::compile(generated->source, options.ignore_case);
  if (!regexp) return regexp.error();
  component.regexp_ = std::move(*regexp);
  component.kind_ = Kind::regexp;
  return component;
}

bool PatternComponent::matches(std::string_view input) const {
  switch (kind_) {
    case Kind::any:
      return true;
    case Kind::exact:
      return input == literal_;
    case Kind::prefix_then_any:
      return input.starts_with(literal_);
    case Kind::regexp:
      return regexp_->matches(input);
  }
  // Reached only if `kind_` held none of the four values.
  return false;
}

std::optional<PatternGroups> PatternComponent::exec(std::string_view input) const {
  PatternGroups groups;
  switch (kind_) {
    case Kind::any:
    case Kind::prefix_then_any:
      // Here the one group is the "*", and its value is the text after `literal_`. For any,
      // `literal_` is empty, so every input matches.
      if (!input.starts_with(literal_)) return std::nullopt;
      groups.emplace_back(names_.at(0), std::string(input.substr(literal_.size())));
      return groups;
    case Kind::exact:
      if (input != literal_) return std::nullopt;
      return groups;
    case Kind::regexp:
      break;
  }
  std::vector<std::optional<std::string_view>> values;
  // `values` holds the captures in order, so the 1-based group number n is read from index n-1.
  if (!regexp_->matches(input, &values)) return std::nullopt;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const auto number = static_cast<std::size_t>(group_numbers_[i]);
    std::optional<std::string> value;
    // A group gets a value only when its number is in range and it took part. An empty capture of
    // a group that is optional on its own counts as absent.
    if (number <= values.size() && values[number - 1] &&
        !(values[number - 1]->empty() && optional_alone_[i])) {
      value = std::string(*values[number - 1]);
    }
    groups.emplace_back(names_[i], std::move(value));
  }
  return groups;
}

}  // namespace platform::url
