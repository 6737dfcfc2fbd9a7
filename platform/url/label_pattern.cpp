/*
 * Compiles a label glob into a list of steps and matches by moving a set of reachable byte offsets
 * through those steps, one step at a time. Runs of ordinary characters become single literal
 * steps. A pattern with no "*", "?" or "[" keeps `plain_` set and is matched by one string
 * compare. Sets and "?" read whole UTF-8 code points through `code_point_at`, and "*" only stops
 * where a code point starts, so matches never split a multi-byte character.
 */
#include "platform/url/label_pattern.h"

#include "platform/url/pattern_tokenizer.h"

namespace platform {
namespace {

using Kind = LabelPattern::StepKind;

// "/" and "\" both separate components, in the pattern and in the label.
bool is_separator(char c) { return c == '/' || c == '\\'; }
// True at the end of the label or at any byte that is not a UTF-8 continuation byte (10xxxxxx).
bool is_boundary(std::string_view label, std::size_t at) {
  return at >= label.size() || (static_cast<unsigned char>(label[at]) & 0xC0) != 0x80;
}

}  // namespace

Result<LabelPattern> LabelPattern::compile(std::string_view text) {
  LabelPattern pattern;
  pattern.source_ = std::string(text);
  std::string literal;
  // Moves the characters gathered so far into one literal step. Nothing is pushed when none are
  // waiting.
  const auto flush = [&] {
    if (literal.empty()) return;
    pattern.steps_.push_back(Step{Kind::literal, std::move(literal), false, {}});
    literal.clear();
  };
  // Every non-literal step clears `plain_`, so `matches` uses the step simulation.
  const auto push = [&](Kind kind) {
    flush();
    pattern.steps_.push_back(Step{kind, {}, false, {}});
    pattern.plain_ = false;
  };
  const auto fail = [&](std::string why) {
    return Error{"label pattern \"" + std::string(text) + "\": " + why, ErrorKind::invalid_input};
  };
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == '*') {
      std::size_t run = 0;
      while (i + run < n && text[i + run] == '*') ++run;
      if (run >= 3) return fail("three or more \"*\" in a row");
      if (run == 1) {
        push(Kind::any_run);
        ++i;
        continue;
      }
      // A "**" must have the pattern's start or a separator before it, and its end or a separator
      // after it.
      const bool starts_component = i == 0 || is_separator(text[i - 1]);
      const bool ends_component = i + 2 == n || is_separator(text[i + 2]);
      if (!starts_component || !ends_component) return fail("\"**\" is not a whole component");
      if (i == 0 && i + 2 == n) {
        push(Kind::any_run);
        i += 2;
      } else if (literal.empty() || !is_separator(literal.back())) {
        // At the start, or right after a tree step that took the separator before it.
        if (i + 2 == n) {
          push(Kind::any_run);
          i += 2;
        } else {
          push(Kind::leading_tree);
          i += 3;
        }
      } else {
        literal.pop_back();
        if (i + 2 == n) {
          push(Kind::trailing_tree);
          i += 2;
        } else {
          push(Kind::middle_tree);
          i += 3;
        }
      }
      continue;
    }
    if (c == '?') {
      push(Kind::any_one);
      ++i;
      continue;
    }
    if (c == '[') {
      Step set{Kind::set, {}, false, {}};
      std::size_t j = i + 1;
      // A "!" right after "[" negates the set. Through the `first` flag, a "]" in the first place
      // is a member and does not close the set.
      if (j < n && text[j] == '!') {
        set.negated = true;
        ++j;
      }
      bool first = true;
      while (j < n && (text[j] != ']' || first)) {
        first = false;
        const CodePoint low = code_point_at(text, j);
        j += low.length;
        char32_t high = low.value;
        // A "-" followed by anything but "]" makes a range, so in "[a-]" the "-" is a member of
        // its own.
        if (j + 1 < n && text[j] == '-' && text[j + 1] != ']') {
          const CodePoint last = code_point_at(text, j + 1);
          high = last.value;
          j += 1 + last.length;
          if (high < low.value) return fail("reversed range in a set");
        }
        set.ranges.push_back(Range{low.value, high});
      }
      if (j >= n) return fail("unclosed \"[\"");
      flush();
      pattern.steps_.push_back(std::move(set));
      pattern.plain_ = false;
      i = j + 1;
      continue;
    }
    // Every other character, "\" included, is literal text.
    literal += c;
    ++i;
  }
  flush();
  return pattern;
}

bool LabelPattern::matches(std::string_view label) const {
  if (plain_) return label == source_;
  const std::size_t n = label.size();
  // reachable[p]: the steps so far can end exactly at byte p of the label.
  std::vector<char> reachable(n + 1, 0);
  std::vector<char> next(n + 1, 0);
  reachable[0] = 1;
  for (const Step& step : steps_) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (std::size_t p = 0; p <= n; ++p) {
      if (!reachable[p]) continue;
      switch (step.kind) {
        case Kind::literal:
          // A literal advances by its byte length when the label continues with exactly that text.
          if (label.substr(p).starts_with(step.text)) next[p + step.text.size()] = 1;
          break;
        case Kind::any_one:
        case Kind::set: {
          // "?" and sets need one more code point and advance by its byte length; `in != negated`
          // flips the test for "[!…]".
          if (p == n) break;
          const CodePoint cp = code_point_at(label, p);
          bool ok = true;
          if (step.kind == Kind::set) {
            bool in = false;
            for (const Range& r : step.ranges)
              in = in || (cp.value >= r.first && cp.value <= r.last);
            ok = in != step.negated;
          }
          if (ok) next[p + cp.length] = 1;
          break;
        }
        case Kind::any_run:
          // "*" reaches every code-point boundary from p to the end, p itself included, so an
          // empty run is allowed.
          for (std::size_t q = p; q <= n; ++q) {
            if (is_boundary(label, q)) next[q] = 1;
          }
          break;
        case Kind::leading_tree:
        case Kind::middle_tree: {
          std::size_t from = p;
          if (step.kind == Kind::middle_tree) {
            if (p == n || !is_separator(label[p])) break;
            from = p + 1;
          }
          next[from] = 1;
          for (std::size_t q = from; q < n; ++q) {
            if (is_separator(label[q])) next[q + 1] = 1;
          }
          break;
        }
        case Kind::trailing_tree:
          // A trailing tree needs a separator at p and then takes the rest of the label.
          if (p < n && is_separator(label[p])) next[n] = 1;
          break;
      }
    }
    reachable.swap(next);
    for (char r : reachable) any = any || r;
    // Stops early once no offset is reachable, since later steps cannot recover.
    if (!any) return false;
  }
  // A match must end exactly at the end of the label.
  return reachable[n] != 0;
}

}  // namespace platform
