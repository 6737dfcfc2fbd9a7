/*
 * Translates the ECMAScript regular expressions written in URL patterns into ICU syntax, then
 * compiles and runs them. Translator first scans the source once to number capture groups and
 * record their names. It then rewinds and translates recursively, going from disjunction to term
 * to quantifier, with escapes and character classes below them. All output is appended to out_,
 * and the first error is kept and ends the walk. count_capture_groups and translate_regexp each
 * run a fresh Translator. PatternRegexp owns the compiled ICU pattern and deep-copies it on copy.
 * It matches the whole input under a time limit that grows with input length, returning captures
 * as views into the input.
 */
#include "platform/url/pattern_regexp.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/url/pattern_tokenizer.h"

namespace platform::url {
namespace {

// ECMAScript's \s and \w, and its "." (anything but a line terminator), as ICU sets.
constexpr std::string_view WHITE_SPACE =
    "\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}\\x{FEFF}";
// ASCII-only, as ECMAScript's \w is, and shared by \w, \W, \b and \B.
constexpr std::string_view WORD = "A-Za-z0-9_";
// Used for ".", so it excludes exactly these four terminators whatever ICU's own "." would do.
constexpr std::string_view ANY_BUT_LINE_TERMINATOR = "[^\\x{A}\\x{D}\\x{2028}\\x{2029}]";
// ICU's work budget per match, in its own units of about ten thousand steps: enough for any
// sane expression over the input, while a runaway backtracking one gives up as "no match" early.
constexpr int32_t MATCH_TIME_LIMIT = 10;
// One extra time-limit unit per this many input bytes: a 25000-byte input gets 10 + 25 = 35 units.
constexpr std::size_t INPUT_BYTES_PER_EXTRA_UNIT = 1000;
constexpr unsigned long long MAX_REPEAT_COUNT = 16777215;

// Writes any code point in ICU's \x{...} form, e.g. U+2D as "\x{2D}", so a literal never reads as
// ICU syntax.
std::string hex_escape(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
  return buffer;
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_ascii_alnum(char32_t c) {
  return is_ascii_digit(c) || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
int hex_value(char32_t c) {
  if (is_ascii_digit(c)) return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}
// Characters that ECMAScript allows as identity escapes outside Unicode property syntax.
bool is_syntax_character(char32_t c) {
  return c < 0x80 &&
         std::string_view("^$\\.*+?()[]{}|/").find(static_cast<char>(c)) != std::string_view::npos;
}

// A piece of a character class: a single code point (which may bound a range) or a set.
struct ClassAtom {
  // The ICU-syntax text for this atom.
  std::string text;
  // True only for a single code point, the only kind that may bound a range.
  bool is_char = false;
  char32_t value = 0;
};

class Translator {
 public:
  explicit Translator(std::string_view source) : src_(source) {}

  Result<std::string> run();
  // Valid once run has finished; counts named and unnamed capture groups alike, as found by
  // scan_groups.
  int group_count() const { return static_cast<int>(names_.size()); }

 private:
  bool at_end() const { return pos_ >= src_.size(); }
  // Returns 0 past the end, so callers for whom U+0000 matters check at_end first.
  char32_t peek(std::size_t ahead = 0) const {
    std::size_t at = pos_;
    for (std::size_t i = 0; i < ahead && at < src_.size(); ++i)
      at += code_point_at(src_, at).length;
    return at < src_.size() ? code_point_at(src_, at).value : 0;
  }
  // Advances by the code point's UTF-8 length.
  char32_t take() {
    const CodePoint cp = code_point_at(src_, pos_);
    pos_ += cp.length;
    return cp.value;
  }
  bool fail(std::string text) {
    if (!error_) error_ = std::move(text);
    return false;
  }

  bool scan_groups();
  bool read_group_name(std::string& name);
  bool disjunction();
  bool term();
  bool quantifier();
  bool escape(bool in_class, ClassAtom& atom);
  bool hex_digits(int count, char32_t& value);
  bool character_class(std::string& out);
  bool class_operand(ClassAtom& atom);

  std::string_view src_;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<std::string> names_;  // by group number - 1; "" for unnamed groups
  std::optional<std::string> error_;
};

// Reads up to ">" and consumes it. The first character must be a valid name start and later ones
// valid continuations. A name that is empty or has no ">" fails.
bool Translator::read_group_name(std::string& name) {
  name.clear();
  while (!at_end() && peek() != U'>') {
    const char32_t c = take();
    if (!is_valid_name_code_point(c, name.empty())) return fail("invalid group name");
    append_utf8(name, c);
  }
  if (at_end() || name.empty()) return fail("invalid group name");
  take();
  return true;
}

// A prepass, so \k<name> and numeric backreferences can refer to groups that appear later. Escaped
// characters and anything inside brackets are skipped; depth counts nested classes. "(?<=" and
// "(?<!" are lookbehinds, not groups. pos_ is rewound for the real translation pass.
bool Translator::scan_groups() {
  int depth = 0;
  while (!at_end()) {
    const char32_t c = take();
    if (c == U'\\') {
      if (!at_end()) take();
    } else if (c == U'[') {
      ++depth;
    } else if (c == U']') {
      if (depth > 0) --depth;
    } else if (c == U'(' && depth == 0) {
      if (peek() != U'?') {
        names_.emplace_back();
      } else if (peek(1) == U'<' && peek(2) != U'=' && peek(2) != U'!') {
        take();
        take();
        std::string name;
        if (!read_group_name(name)) return false;
        for (const std::string& n : names_) {
          if (n == name) return fail("duplicate group name");
        }
        names_.push_back(std::move(name));
      }
    }
  }
  pos_ = 0;
  return true;
}

Result<std::string> Translator::run() {
  // disjunction stops only at the end or at ")", so any leftover input begins with an unmatched
  // ")".
  if (scan_groups() && disjunction() && !at_end()) fail("unmatched \")\"");
  if (error_) return Error{"invalid regular expression: " + *error_, ErrorKind::invalid_input};
  return std::move(out_);
}

bool Translator::disjunction() {
  for (;;) {
    // Each alternative runs to "|" or ")". A ")" is left for the term that opened the group, or
    // for run to report.
    while (!at_end() && peek() != U'|' && peek() != U')') {
      if (!term()) return false;
    }
    if (at_end() || peek() != U'|') return true;
    take();
    out_ += '|';
  }
}

bool Translator::term() {
  const char32_t c = peek();
  if (c == U'^' || c == U'$') {
    take();
    // "$" becomes "\z" so it matches only at the very end, not before a final line terminator as
    // ICU's "$" can.
    out_ += c == U'^' ? "^" : "\\z";
    return true;
  }
  // Word boundaries are expanded into lookarounds on the ASCII word set. \b needs a word character
  // on exactly one side; \B needs both sides alike.
  if (c == U'\\' && (peek(1) == U'b' || peek(1) == U'B')) {
    take();
    const bool boundary = take() == U'b';
    const std::string word = "[" + std::string(WORD) + "]";
    if (boundary) {
      out_ += "(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + "))";
    } else {
      out_ += "(?:(?<=" + word + ")(?=" + word + ")|(?<!" + word + ")(?!" + word + "))";
    }
    return true;
  }
  // Lookarounds set this to false, and a quantifier after them is then rejected.
  bool quantifiable = true;
  switch (c) {
    case U'(': {
      take();
      if (peek() == U'?') {
        take();
        const char32_t kind = at_end() ? 0 : take();
        if (kind == U':') {
          out_ += "(?:";
        } else if (kind == U'=' || kind == U'!') {
          out_ += "(?";
          out_ += static_cast<char>(kind);
          quantifiable = false;
        } else if (kind == U'<' && (peek() == U'=' || peek() == U'!')) {
          out_ += "(?<";
          out_ += static_cast<char>(take());
          quantifiable = false;
        } else if (kind == U'<') {
          std::string name;
          if (!read_group_name(name)) return false;
          out_ += "(";
        } else {
          return fail("unsupported group");
        }
      } else {
        out_ += "(";
      }
      if (!disjunction()) return false;
      // disjunction returned without reaching the end, so the current character is the closing
      // ")".
      if (at_end()) return fail("unclosed group");
      take();
      out_ += ")";
      break;
    }
    case U'[': {
      std::string set;
      if (!character_class(set)) return false;
      out_ += set;
      break;
    }
    case U'.':
      take();
      out_ += ANY_BUT_LINE_TERMINATOR;
      break;
    case U'\\': {
      ClassAtom atom;
      if (!escape(false, atom)) return false;
      out_ += atom.text;
      break;
    }
    // A quantifier reached here has no atom before it to repeat.
    case U'*':
    case U'+':
    case U'?':
    case U'{':
      return fail("nothing to repeat");
    case U'}':
    case U']':
      return fail("lone bracket");
    default:
      take();
      // ASCII letters and digits pass through; everything else is hex-escaped, so "#" becomes
      // "\x{23}".
      out_ += is_ascii_alnum(c) ? std::string(1, static_cast<char>(c)) : hex_escape(c);
      break;
  }
  const char32_t q = peek();
  if (!at_end() && (q == U'*' || q == U'+' || q == U'?' || q == U'{')) {
    if (!quantifiable) return fail("a lookaround cannot be repeated");
    return quantifier();
  }
  return true;
}

// "*", "+" and "?" are copied as is. Braced counts may be "{n}", "{n,}" or "{n,m}". A following
// "?" makes any of them lazy.
bool Translator::quantifier() {
  const char32_t c = take();
  if (c != U'{') {
    out_ += static_cast<char>(c);
  } else {
    auto number = [&](std::string& digits) {
      while (!at_end() && is_ascii_digit(peek())) digits += static_cast<char>(take());
      return !digits.empty();
    };
    std::string low;
    std::string high;
    if (!number(low)) return fail("incomplete quantifier");
    bool comma = false;
    if (peek() == U',') {
      take();
      comma = true;
      number(high);
    }
    if (at_end() || take() != U'}') return fail("incomplete quantifier");
    auto value = [](const std::string& digits) {
      // Leading zeros are dropped. More than nine significant digits yields 1000000000, which
      // clamp reduces anyway, so stoull never sees an oversized number; "0007" gives 7.
      const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
      const std::size_t length = digits.size() - first;
      return length == 0 ? 0ull : length > 9 ? 1000000000ull : std::stoull(digits.substr(first));
    };
    // Compares as decimal numbers: first by digit count, then by text, so "9" is less than "10".
    auto less = [](std::string a, std::string b) {  // exact, however many digits
      a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
      b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    };
    if (!high.empty() && less(high, low)) return fail("numbers out of order");
    // ICU refuses counts above 2^24 - 1; a larger count only differs on components longer than
    // that, which no address holds.
    auto clamp = [&](const std::string& digits) {
      return std::to_string(std::min<unsigned long long>(value(digits), MAX_REPEAT_COUNT));
    };
    // For example, "{2,99999999999}" is written as "{2,16777215}".
    out_ += "{" + clamp(low) + (comma ? "," : "") + (high.empty() ? "" : clamp(high)) + "}";
  }
  if (!at_end() && peek() == U'?') {
    take();
    out_ += '?';
  }
  return true;
}

// Requires exactly count hex digits, so "\x4" followed by a non-hex character fails.
bool Translator::hex_digits(int count, char32_t& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    const int digit = at_end() ? -1 : hex_value(peek());
    if (digit < 0) return fail("invalid escape");
    take();
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return true;
}

// in_class decides what is valid: inside a class, \b means backspace and \- is allowed, while
// backreferences are not. The result goes to atom as a set or a single code point.
bool Translator::escape(bool in_class, ClassAtom& atom) {
  take();  // "\"
  if (at_end()) return fail("\\ at end of pattern");
  const char32_t c = take();
  auto set = [&](std::string text) {
    atom = ClassAtom{std::move(text), false, 0};
    return true;
  };
  auto single = [&](char32_t value) {
    atom = ClassAtom{hex_escape(value), true, value};
    return true;
  };
  switch (c) {
    case U'd':
      return set("[0-9]");
    case U'D':
      return set("[^0-9]");
    case U'w':
      return set("[" + std::string(WORD) + "]");
    case U'W':
      return set("[^" + std::string(WORD) + "]");
    case U's':
      return set("[" + std::string(WHITE_SPACE) + "]");
    case U'S':
      return set("[^" + std::string(WHITE_SPACE) + "]");
    case U'f':
      return single(0xC);
    case U'n':
      return single(0xA);
    case U'r':
      return single(0xD);
    case U't':
      return single(0x9);
    case U'v':
      return single(0xB);
    case U'b':
      // Outside a class, \b was already handled in term, so it only reaches here inside one.
      if (in_class) return single(0x8);
      return fail("invalid escape");
    case U'-':
      if (in_class) return single(c);
      return fail("invalid escape");
    case U'c': {
      const char32_t letter = peek();
      if (at_end() || !((letter >= U'a' && letter <= U'z') || (letter >= U'A' && letter <= U'Z'))) {
        return fail("invalid control escape");
      }
      take();
      // For \cJ: "J" is 74, and 74 % 32 gives 10, a line feed; lowercase letters give the same
      // value.
      return single(letter % 32);
    }
    case U'0':
      // "\0" followed by a digit would be a legacy octal escape and is rejected.
      if (!at_end() && is_ascii_digit(peek())) return fail("invalid decimal escape");
      return single(0);
    case U'x': {
      char32_t value = 0;
      if (!hex_digits(2, value)) return false;
      return single(value);
    }
    case U'u': {
      char32_t value = 0;
      if (peek() == U'{') {
        take();
        int digits = 0;
        // The braced form takes any number of hex digits, failing as soon as the value passes
        // U+10FFFF.
        while (!at_end() && hex_value(peek()) >= 0) {
          value = value * 16 + static_cast<char32_t>(hex_value(take()));
          if (value > 0x10FFFF) return fail("code point out of range");
          ++digits;
        }
        if (digits == 0 || at_end() || take() != U'}') return fail("invalid unicode escape");
        return single(value);
      }
      if (!hex_digits(4, value)) return false;
      if (value >= 0xD800 && value <= 0xDBFF && peek() == U'\\' && peek(1) == U'u') {
        const std::size_t saved = pos_;
        pos_ += 2;
        char32_t low = 0;
        const auto saved_error = error_;
        if (hex_digits(4, low) && low >= 0xDC00 && low <= 0xDFFF) {
          return single(0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00));
        }
        error_ = saved_error;
        pos_ = saved;
      }
      return single(value);
    }
    case U'p':
    case U'P': {
      if (at_end() || take() != U'{') return fail("invalid property escape");
      std::string name;
      while (!at_end() && peek() != U'}') {
        const char32_t n = take();
        if (!is_ascii_alnum(n) && n != U'_' && n != U'=') return fail("invalid property name");
        name += static_cast<char>(n);
      }
      if (at_end() || name.empty()) return fail("invalid property escape");
      take();
      // The property name is passed to ICU unchanged, restricted to ASCII letters, digits, "_" and
      // "=".
      return set(std::string(c == U'p' ? "\\p{" : "\\P{") + name + "}");
    }
    case U'k': {
      if (in_class || at_end() || take() != U'<') return fail("invalid named reference");
      std::string name;
      if (!read_group_name(name)) return false;
      for (std::size_t i = 0; i < names_.size(); ++i) {
        // The (?:...) wrapper stops a following literal digit from extending the number: "(?:\1)0"
        // rather than "\10".
        if (names_[i] == name) return set("(?:\\" + std::to_string(i + 1) + ")");
      }
      return fail("reference to an unknown group");
    }
    default:
      break;
  }
  // Digits are read while the number stays within the group count. With three groups, "\12" stops
  // at 12 and fails.
  if (c >= U'1' && c <= U'9') {
    if (in_class) return fail("invalid class escape");
    unsigned long long number = c - U'0';
    while (!at_end() && is_ascii_digit(peek())) {
      number = number * 10 + (take() - U'0');
      if (number > names_.size()) break;
    }
    if (number > names_.size()) return fail("reference to a group that does not exist");
    return set("(?:\\" + std::to_string(number) + ")");
  }
  // Syntax characters escape to themselves; in a class, the punctuators below do too.
  if (is_syntax_character(c)) return single(c);
  if (in_class && c < 0x80 &&
      std::string_view("&-!#%,:;<=>@`~").find(static_cast<char>(c)) != std::string_view::npos) {
    return single(c);
  }
  return fail("invalid escape");
}

// Reads one operand: an escape, a nested class, or a literal code point. Unescaped class syntax
// characters and doubled reserved punctuators are rejected, following ECMAScript's unicode-sets
// class rules.
bool Translator::class_operand(ClassAtom& atom) {
  const char32_t c = peek();
  if (c == U'\\') return escape(true, atom);
  if (c == U'[') {
    std::string nested;
    if (!character_class(nested)) return false;
    atom = ClassAtom{std::move(nested), false, 0};
    return true;
  }
  if (c < 0x80 &&
      std::string_view("()[]{}/-|").find(static_cast<char>(c)) != std::string_view::npos) {
    return fail("character must be escaped in a class");
  }
  if (c < 0x80 && c == peek(1) &&
      std::string_view("&!#$%*+,.:;<=>?@^`~").find(static_cast<char>(c)) !=
          std::string_view::npos) {
    return fail("reserved double punctuator in a class");
  }
  take();
  atom = ClassAtom{hex_escape(c), true, c};
  return true;
}

// A class is either a union of operands and ranges, or single operands joined by one kind of
// operator. "[\w--a]" is accepted; "[ab--c]" fails because an operator follows a union.
bool Translator::character_class(std::string& out) {
  take();  // "["
  const bool negate = !at_end() && peek() == U'^';
  if (negate) take();
  std::vector<ClassAtom> items;  // operands; operators are items with is_char false and text op
  std::vector<bool> is_operator;
  std::string op_kind;
  for (;;) {
    if (at_end()) return fail("unclosed class");
    const char32_t c = peek();
    if (c == U']') {
      take();
      break;
    }
    if ((c == U'&' && peek(1) == U'&') || (c == U'-' && peek(1) == U'-')) {
      const std::string op = c == U'&' ? "&&" : "--";
      if (!op_kind.empty() && op_kind != op) return fail("mixed class operators");
      if (items.empty() || is_operator.back()) return fail("class operator without operand");
      // An operand that is not preceded by an operator means the items before this one already
      // form a union.
      if (items.size() > 1 && !is_operator[items.size() - 2]) {
        return fail("class operator after a union");
      }
      op_kind = op;
      take();
      take();
      items.push_back(ClassAtom{op, false, 0});
      is_operator.push_back(true);
      continue;
    }
    ClassAtom atom;
    if (!class_operand(atom)) return false;
    // Only a single-character atom followed by one "-" (not "--") starts a range.
    if (atom.is_char && peek() == U'-' && peek(1) != U'-') {
      take();
      if (at_end() || peek() == U']') return fail("incomplete class range");
      ClassAtom high;
      if (!class_operand(high)) return false;
      if (!high.is_char || high.value < atom.value) return fail("invalid class range");
      // The range becomes a set atom, so it cannot itself bound another range.
      atom = ClassAtom{atom.text + "-" + high.text, false, 0};
    }
    // Once an operator has appeared, every operand must come straight after one.
    if (!op_kind.empty() && !is_operator.back()) return fail("class operator mixed with a union");
    items.push_back(std::move(atom));
    is_operator.push_back(false);
  }
  if (!items.empty() && is_operator.back()) return fail("class operator without operand");
  if (items.empty()) {
    // "[]" matches nothing and "[^]" matches any code point; both are written as full-range
    // classes.
    out = negate ? "[\\x{0}-\\x{10FFFF}]" : "[^\\x{0}-\\x{10FFFF}]";
    return true;
  }
  out = negate ? "[^" : "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& text = items[i].text;
    // With an operator, bare operands are bracketed so ICU combines sets: "[\w--a]" becomes
    // "[[A-Za-z0-9_]--[\x{61}]]".
    if (!op_kind.empty() && !is_operator[i] && text.front() != '[') {
      out += "[" + text + "]";
    } else {
      out += text;
    }
  }
  out += "]";
  return true;
}

}  // namespace

// Translates the whole source so invalid expressions fail here too, then returns the prepass
// count.
Result<int> count_capture_groups(std::string_view source) {
  Translator translator(source);
  auto translated = translator.run();
  if (!translated) return translated.error();
  return translator.group_count();
}

Result<std::string> translate_regexp(std::string_view source) { return Translator(source).run(); }

struct PatternRegexp::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

PatternRegexp::PatternRegexp(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
// Clones the ICU pattern so the copy shares nothing with other.
PatternRegexp::PatternRegexp(const PatternRegexp& other)
    : compiled_(std::make_unique<Compiled>(
          Compiled{std::unique_ptr<icu::RegexPattern>(other.compiled_->pattern->clone())})) {}
PatternRegexp& PatternRegexp::operator=(const PatternRegexp& other) {
  // Copies into a temporary, then move-assigns it.
  if (this != &other) *this = PatternRegexp(other);
  return *this;
}
PatternRegexp::PatternRegexp(PatternRegexp&&) noexcept = default;
PatternRegexp& PatternRegexp::operator=(PatternRegexp&&) noexcept = default;
PatternRegexp::~PatternRegexp() = default;

Result<PatternRegexp> PatternRegexp::compile(std::string_view source, bool ignore_case) {
  auto translated = translate_regexp(to_valid_utf8(source));
  if (!translated) return translated.error();
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error{};
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(*translated),
                                 ignore_case ? UREGEX_CASE_INSENSITIVE : 0, parse_error, status));
  // The message carries ICU's error name; parse_error's position is not reported.
  if (U_FAILURE(status) || !pattern) {
    return Error{std::string("invalid regular expression: ") + u_errorName(status),
                 ErrorKind::invalid_input};
  }
  return PatternRegexp(std::make_unique<Compiled>(Compiled{std::move(pattern)}));
}

// Succeeds only if the whole input matches. On success, groups gets one entry per ICU capture
// group, in group-number order.
bool PatternRegexp::matches(std::string_view input,
                            std::vector<std::optional<std::string_view>>* groups) const {
  UErrorCode status = U_ZERO_ERROR;
  UText text = UTEXT_INITIALIZER;
  // UTF-8 text is read in place, so the offsets from start64/end64 below are byte offsets into
  // input.
  utext_openUTF8(&text, input.data(), static_cast<int64_t>(input.size()), &status);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(status));
  bool matched = false;
  if (U_SUCCESS(status) && matcher) {
    matcher->reset(&text);
    // The extra units are capped so the sum fits in int32_t.
    const std::size_t extra = std::min<std::size_t>(input.size() / INPUT_BYTES_PER_EXTRA_UNIT,
                                                    INT32_MAX - MATCH_TIME_LIMIT);
    matcher->setTimeLimit(MATCH_TIME_LIMIT + static_cast<int32_t>(extra), status);
    matched = U_SUCCESS(status) && matcher->matches(status) && U_SUCCESS(status);
    if (matched && groups) {
      groups->clear();
      const int32_t count = matcher->groupCount();
      for (int32_t i = 1; i <= count; ++i) {
        const int64_t start = matcher->start64(i, status);
        const int64_t end = matcher->end64(i, status);
        // A group that took no part in the match reports -1 and becomes an empty optional. The
        // status is reset so later groups are still read.
        if (U_FAILURE(status) || start < 0 || end < start) {
          groups->emplace_back();
          status = U_ZERO_ERROR;
        } else {
          groups->emplace_back(
              input.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        }
      }
    }
  }
  utext_close(&text);
  return matched;
}

}  // namespace platform::url
