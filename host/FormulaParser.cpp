/*
 * Turns the text of a formula into its function name and argument values in one left-to-right pass
 * over a shared cursor, at_. formula() reads the optional '=', the name and the parenthesised
 * list; argument() chooses between an omitted value, a defined name, an array constant and a
 * scalar, and scalar() picks a literal reader by the first character. Each reader begins with the
 * cursor on its first character and leaves it past what it consumed, so the caller can judge the
 * delimiter. The first problem throws FormulaError and ends the reading.
 */
#include "FormulaParser.h"
#include "platform/CaseFolding.h"
#include "platform/WorksheetLimits.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace xlhost {

namespace {

// The casts matter: a char above 127 may be negative, and the C character functions are undefined
// for such values.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '\\'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

class Parser {
 public:
  Parser(std::string_view text, const DefinedNames* names) : text_(text), names_(names) {}

  Formula formula() {
    Formula f;
    f.text = std::string(text_);
    skipBlanks();
    if (peek() == '=') ++at_;
    skipBlanks();
    if (!isNameStart(peek())) fail("expected the name of a function");
    f.namePosition = at_;
    while (isNameChar(peek())) ++at_;
    f.functionName = std::string(text_.substr(f.namePosition, at_ - f.namePosition));
    skipBlanks();
    if (peek() != '(') fail("expected '(' after the function name");
    ++at_;
    skipBlanks();
    // Only empty parentheses give no arguments. F(,) goes through the loop twice and gives two
    // omitted ones, and F(1,) gives 1 and an omitted one.
    if (peek() == ')') {
      ++at_;
    } else {
      for (;;) {
        f.arguments.push_back(argument());
        if (peek() == ',') {
          ++at_;
          continue;
        }
        if (peek() == ')') {
          ++at_;
          break;
        }
        if (atEnd()) fail("the argument list is not closed: expected ')'");
        fail("expected ',' or ')' after an argument");
      }
    }
    skipBlanks();
    if (!atEnd()) fail("unexpected text after the closing ')'");
    return f;
  }

 private:
  // A view, not a copy: the text must outlive the parser, as must the names.
  std::string_view text_;
  const DefinedNames* names_;
  // Never rewound to the start, so one Parser reads one formula.
  std::size_t at_ = 0;

  bool atEnd() const { return at_ >= text_.size(); }
  // The '\0' at the end is no digit, name character or delimiter, so scanning loops stop there
  // without a bounds check of their own.
  char peek() const { return atEnd() ? '\0' : text_[at_]; }
  void skipBlanks() {
    while (!atEnd() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }
  [[noreturn]] void fail(const std::string& message) const { throw FormulaError(at_, message); }
  [[noreturn]] void failAt(std::size_t position, const std::string& message) const {
    throw FormulaError(position, message);
  }

  FormulaArgument argument() {
    skipBlanks();
    FormulaArgument a;
    a.position = at_;
    if (peek() == ',' || peek() == ')') return a;  // omitted
    // The cursor moves only when the name is found; otherwise scalar() reads the same word again
    // as TRUE, FALSE or an error. Elements of array constants never come through here, so names
    // are not looked up inside braces.
    if (names_ != nullptr && isNameStart(peek())) {
      // A whole argument that is a defined name stands for its range.
      std::size_t end = at_;
      while (end < text_.size() && isNameChar(text_[end])) ++end;
      const auto found = names_->find(detailUpper(text_.substr(at_, end - at_)));
      if (found != names_->end()) {
        at_ = end;
        skipBlanks();
        a.value = found->second;
        return a;
      }
    }
    a.value = peek() == '{' ? arrayConstant() : scalar("an argument");
    skipBlanks();
    return a;
  }

  // One element of an array constant or a whole scalar argument.
  Value scalar(const char* what) {
    const char c = peek();
    if (c == '"') return textLiteral();
    if (c == '#') return errorLiteralValue();
    if (isDigit(c) || c == '.' || c == '-' || c == '+') return numberLiteral();
    if (isNameStart(c)) {
      const std::size_t start = at_;
      while (isNameChar(peek())) ++at_;
      const std::string word = detailUpper(text_.substr(start, at_ - start));
      if (word == "TRUE") return Value::ofBool(true);
      if (word == "FALSE") return Value::ofBool(false);
      failAt(start, "\"" + std::string(text_.substr(start, at_ - start)) +
                        "\" is not a value: " +
                        (names_ != nullptr && !names_->empty()
                             ? std::string("no --name defines it, and references and nested function calls are not "
                                           "supported")
                             : std::string("names, references and nested function calls are not supported")));
    }
    // Reached only from arrayConstant(), since argument() takes a leading '{' itself.
    if (c == '{') fail("an array constant cannot hold another array constant");
    if (atEnd()) fail(std::string("the formula ends where ") + what + " was expected");
    fail(std::string("expected a number, a text, TRUE, FALSE, an error value") +
         (std::string_view(what) == "an argument" ? " or an array constant" : ""));
  }

  static std::string detailUpper(std::string_view s) { return platform::upperCase(s); }

  Value textLiteral() {
    const std::size_t start = at_;
    ++at_;
    std::string text;
    for (;;) {
      if (atEnd()) failAt(start, "the text is not closed: expected '\"'");
      const char c = text_[at_++];
      // A quote ends the text unless another follows, in which case one is skipped and one kept:
      // "a""b" reads as a"b, and """" as a single quote.
      if (c == '"') {
        if (peek() != '"') break;
        ++at_;  // "" stands for one quote
      }
      text.push_back(c);
    }
    // Measured after doubled quotes have been reduced to one.
    if (text.size() > maxLiteralText)
      failAt(start, "a text in a formula holds at most 255 characters; this one has " + std::to_string(text.size()));
    return Value::ofText(std::move(text));
  }

  Value errorLiteralValue() {
    const std::string_view rest = text_.substr(at_);
    for (const std::string& literal : errorLiterals()) {
      if (rest.size() >= literal.size() && detailUpper(rest.substr(0, literal.size())) == literal) {
        at_ += literal.size();
        return Value::ofError(*errorCodeOf(literal));
      }
    }
    fail("unknown error value: expected #N/A, #VALUE!, #DIV/0!, #NUM!, #NAME?, #REF! or #NULL!");
  }

  Value numberLiteral() {
    const std::size_t start = at_;
    if (peek() == '-' || peek() == '+') ++at_;
    const std::size_t digitsStart = at_;
    // Counts digits on both sides of the point, so 5. and .5 are numbers while a lone point or
    // sign is not.
    std::size_t digits = 0;
    while (isDigit(peek())) ++at_, ++digits;
    if (peek() == '.') {
      ++at_;
      while (isDigit(peek())) ++at_, ++digits;
    }
    if (digits == 0) failAt(digitsStart, "expected a number");
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '-' || peek() == '+') ++at_;
      if (!isDigit(peek())) fail("the exponent of the number has no digits");
      while (isDigit(peek())) ++at_;
    }
    // Catches what would otherwise be left over from a number, as in 12abc, 1.2.3 or 5%.
    if (isNameChar(peek()) || peek() == '%') fail("unexpected character in a number");
    // strtod needs a terminated string, which a view into the formula does not give.
    const std::string token(text_.substr(start, at_ - start));
    // strtod sets errno only on failure, so an old ERANGE would otherwise be taken for this
    // number's.
    errno = 0;
    const double x = std::strtod(token.c_str(), nullptr);
    // ERANGE is reported for both extremes: 1e999 comes back infinite and is refused, 1e-999
    // becomes 0.
    if (errno == ERANGE && std::isinf(x)) failAt(start, "the number is too large");
    return Value::ofNumber(errno == ERANGE ? 0.0 : x);  // too small to hold: zero, as a worksheet keeps it
  }

  Value arrayConstant() {
    const std::size_t start = at_;
    ++at_;
    std::vector<Value> elements;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::size_t inRow = 0;
    for (;;) {
      skipBlanks();
      const char c = peek();
      // A delimiter where an element should start means a blank cell: {1,,3} holds 1, blank, 3,
      // and {} is one row with one blank.
      elements.push_back(c == ',' || c == ';' || c == '}' ? Value::blank() : scalar("an element of the array"));
      ++inRow;
      skipBlanks();
      const char next = peek();
      if (next == ',') {
        ++at_;
        continue;
      }
      if (next == ';' || next == '}') {
        // The first row fixes the width. In {1,2;3,4} the ';' sets columns to 2 and the '}' finds
        // 2 again; {1,2;3} fails at row 2 with 1 column. Equal rows guarantee that rows times
        // columns matches the number of elements, which row-major indexing relies on.
        if (rows == 0) {
          columns = inRow;
        } else if (inRow != columns) {
          fail("row " + std::to_string(rows + 1) + " of the array has " + std::to_string(inRow) +
               " columns; the first row has " + std::to_string(columns));
        }
        ++rows;
        inRow = 0;
        ++at_;
        if (next == '}') break;
        continue;
      }
      if (atEnd()) failAt(start, "the array constant is not closed: expected '}'");
      fail("expected ',', ';' or '}' in the array constant");
    }
    constexpr std::size_t most = platform::maxArraySide;
    if (rows > most || columns > most) failAt(start, "an array constant holds at most 65535 rows and 65535 columns");
    return Value::ofArray(rows, columns, std::move(elements));
  }
};

}  // namespace

// The returned Formula holds copies, so neither text nor names need outlive the call.
Formula parseFormula(std::string_view text, const DefinedNames* names) { return Parser(text, names).formula(); }

}  // namespace xlhost
