/*
 * Recognises, on one scanned line, three ways of writing that the free-format read accepts but
 * that usually mean something else: a decimal comma, a separator the read does not know, and an
 * unquoted name cut at a slash. Token columns are 1-based, and endOf turns them into 0-based
 * offsets into the line text. ForeignSeparators gathers lines through note and adds its one error
 * only in its destructor, so the Findings it holds must outlive it. slashCutFinding adds a warning
 * that explainUnopenedBySlash can later raise to an error, matching it by code, file, line and
 * column.
 */
#include "check/likely_mistakes.h"

#include <string_view>

namespace hdfe::check {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool allDigits(std::string_view text, bool signAllowed) {
  if (signAllowed && !text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// Column 3 with width 2 covers offsets 2 and 3, so the result is 4, the offset just past the
// token.
std::size_t endOf(const Token& token) {
  return static_cast<std::size_t>(token.column - 1 + token.width);
}

// Tokens k and k + 1 written as one word "digits,digits", with a blank, the
// line's start or end (or a slash) around it.
bool joinedByComma(const ScannedLine& line, std::size_t k) {
  // For "1,817" on its own, "1" is at column 1 and "817" at column 3; the comma sits at offset 1,
  // the fraction starts at offset 2, and the word ends at the line's end, so the result is true.
  // Only the whole part may carry a sign.
  if (k + 1 >= line.tokens.size()) return false;
  const Token& whole = line.tokens[k];
  const Token& fraction = line.tokens[k + 1];
  if (whole.quoted || fraction.quoted) return false;
  if (!allDigits(whole.text, true) || !allDigits(fraction.text, false)) return false;
  const std::string& text = line.text;
  const std::size_t comma = endOf(whole);
  if (comma >= text.size() || text[comma] != ',') return false;
  if (static_cast<std::size_t>(fraction.column - 1) != comma + 1) return false;
  const std::size_t start = static_cast<std::size_t>(whole.column - 1);
  if (start > 0 && !isBlankOrTab(text[start - 1])) return false;
  const std::size_t end = endOf(fraction);
  return end == text.size() || isBlankOrTab(text[end]) || text[end] == '/';
}

// Whether blanks separate any two values of the line.
bool blanksSeparate(const ScannedLine& line) {
  // Only blanks or tabs in a gap count; a gap holding just a comma does not.
  for (std::size_t k = 1; k < line.tokens.size(); ++k) {
    const std::size_t gapStart = endOf(line.tokens[k - 1]);
    const std::size_t gapEnd = static_cast<std::size_t>(line.tokens[k].column - 1);
    for (std::size_t p = gapStart; p < gapEnd; ++p) {
      if (isBlankOrTab(line.text[p])) return true;
    }
  }
  return false;
}

bool readsAsNumber(std::string_view text) {
  Token token;
  token.text = std::string(text);
  return readsAsReal(token);
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // {"a", "b", "c"} gives "a, b and c".
    if (k > 0) text += k + 1 == parts.size() ? " and " : ", ";
    text += parts[k];
  }
  return text;
}

}  // namespace

std::optional<DecimalComma> findDecimalComma(const ScannedLine& line, std::size_t taken) {
  // With no more tokens than the read takes and only commas between them, "12,3" with taken 2 is
  // two values, so nullopt is returned.
  if (line.tokens.size() <= taken && !blanksSeparate(line)) return std::nullopt;
  // Only a pair starting at a token the read takes is checked; joinedByComma itself checks that k
  // + 1 exists.
  for (std::size_t k = 0; k < taken && k < line.tokens.size(); ++k) {
    if (!joinedByComma(line, k)) continue;
    const Token& whole = line.tokens[k];
    const Token& fraction = line.tokens[k + 1];
    DecimalComma comma;
    comma.first = k;
    comma.written = whole.text + "," + fraction.text;
    comma.meant = whole.text + "." + fraction.text;
    std::string_view digits = whole.text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    // Engine speeds lead the record lines of the curves and the map; there
    // 1,500 may as well be 1500 rpm.
    comma.maybeThousands =
        k == 0 && taken >= 2 && fraction.text.size() == 3 && digits.size() <= 3 && digits != "0";
    return comma;
  }
  return std::nullopt;
}

std::string decimalCommaMessage(const ScannedLine& line, const DecimalComma& comma,
                                const std::vector<std::string>& fields) {
  std::vector<std::string> reads;
  // Each field name from the comma onwards is paired with the token the read actually takes in
  // that place.
  for (std::size_t k = comma.first; k < fields.size() && k < line.tokens.size(); ++k) {
    reads.push_back(fields[k] + " as " + line.tokens[k].text);
  }
  std::vector<std::string> ignored;
  // At most three numeric tokens beyond the read fields are listed, stopping at the first token
  // that is not a number.
  for (std::size_t k = fields.size(); k < line.tokens.size() && ignored.size() < 3; ++k) {
    if (!readsAsReal(line.tokens[k])) break;
    ignored.push_back(line.tokens[k].text);
  }
  std::string message = inQuotes(comma.written) +
                        " is written with a decimal comma: a comma separates values, so the run "
                        "reads " +
                        joined(reads) + " (not " + comma.meant + ")";
  if (!ignored.empty()) message += " and ignores " + joined(ignored);
  message += "; write " + comma.meant;
  if (comma.maybeThousands) {
    std::string digits = comma.written;
    // "1,500" becomes "1500".
    digits.erase(digits.find(','), 1);
    message += " (or " + digits + " if the comma groups thousands)";
  }
  return message;
}

std::optional<char> foreignSeparator(const Token& token) {
  // A quoted token, or one that already reads as a number, is never a foreign separator.
  if (token.quoted || readsAsReal(token)) return std::nullopt;
  const std::string& text = token.text;
  // The first character that is not a digit, point or sign decides the answer, and the function
  // returns on it. Only ';', ':', '|' and a backslash go on to be split.
  for (char c : text) {
    if (isDigit(c) || c == '.' || c == '+' || c == '-') continue;
    if (c != ';' && c != ':' && c != '|' && c != '\\') return std::nullopt;
    // Every part between two of these must be a number.
    std::size_t start = 0;
    std::int32_t parts = 0;
    // Running while start <= size also checks the part after the last separator; taking min with
    // the size turns npos into the end of the text. Empty parts from doubled or trailing
    // separators are skipped, so "550;" has one part and gives nullopt, while "550;300.0" gives
    // ';'.
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find(c, start), text.size());
      const std::string_view part = std::string_view(text).substr(start, end - start);
      if (!part.empty()) {
        if (!readsAsNumber(part)) return std::nullopt;
        ++parts;
      }
      start = end + 1;
    }
    return parts >= 2 ? std::optional<char>(c) : std::nullopt;
  }
  return std::nullopt;
}

bool ForeignSeparators::note(const ScannedLine& line, const Token& token) {
  const std::optional<char> separator = foreignSeparator(token);
  // Once a separator is set, a token using a different one is not noted and false is returned,
  // leaving it to the caller.
  if (!separator || (separator_ != 0 && *separator != separator_)) return false;
  if (lines_++ == 0) {
    separator_ = *separator;
    firstLine_ = line.number;
    // The column points at the separator: "550;300" at column 5 gives 5 + 3 = 8, the 1-based
    // column of ';'.
    firstColumn_ = token.column + static_cast<std::int32_t>(token.text.find(*separator));
    firstWritten_ = writtenText(line, token);
    const std::string& text = line.text;
    // Any comma between two digits on the first noted line makes the message also ask for decimal
    // points.
    for (std::size_t p = 1; p + 1 < text.size(); ++p) {
      if (text[p] == ',' && isDigit(text[p - 1]) && isDigit(text[p + 1])) decimalCommas_ = true;
    }
  }
  return true;
}

ForeignSeparators::~ForeignSeparators() {
  if (lines_ == 0) return;
  const std::string separator(1, separator_);
  // With three lines noted this reads "this and 2 more lines".
  const std::string lines = lines_ == 1 ? std::string("this line")
                                        : "this and " + std::to_string(lines_ - 1) + " more lines";
  findings_.push_back({.file = file_.name,
                       .line = firstLine_,
                       .column = firstColumn_,
                       .severity = Severity::Error,
                       .code = "foreign-separator",
                       .message = inQuotes(separator) + " separates the values of " + lines + " (" +
                                  inQuotes(firstWritten_) +
                                  "), but the read separates values only by blanks, tabs and "
                                  "commas: it takes " +
                                  inQuotes(firstWritten_) +
                                  " as one value, which is not a number; "
                                  "replace each " +
                                  inQuotes(separator) + " by a blank" +
                                  (decimalCommas_ ? ", and each decimal comma by a point" : "")});
}

std::optional<std::string> slashCutName(const ScannedLine& line, const Token* token) {
  // Nothing is returned unless the scan marked a slash on the line.
  if (!line.slash) return std::nullopt;
  std::size_t start = 0;
  if (token != nullptr) {
    if (token->quoted) return std::nullopt;
    // With a token, the slash must follow it directly, and the word is then taken from the token's
    // start. Without a token, the word starts at the first slash on the line.
    start = endOf(*token);
    if (start >= line.text.size() || line.text[start] != '/') return std::nullopt;
    start = static_cast<std::size_t>(token->column - 1);
  } else {
    start = line.text.find('/');
    if (start == std::string::npos) return std::nullopt;
  }
  std::size_t end = start;
  while (end < line.text.size() && !isBlankOrTab(line.text[end]) && line.text[end] != ',') ++end;
  return line.text.substr(start, end - start);
}

Finding slashCutFinding(const std::string& file, const ScannedLine& line, const Token* token,
                        const std::string& written, const std::string& what) {
  // This must be the same column a later explainUnopenedBySlash call passes, or the finding is not
  // found.
  const std::int32_t column =
      token != nullptr ? token->column : static_cast<std::int32_t>(line.text.find('/') + 1);
  const std::string readAs =
      token != nullptr ? "reads the name as " + inQuotes(token->text) : "reads no name at all";
  // A slash alone is the read's own way of giving no value.
  const std::string message =
      written == "/" ? "a slash alone ends the read without a value, so the " + what +
                           " is left blank; write the name in quotes"
                     : "the " + what + " " + inQuotes(written) +
                           " is not in quotes, so its slash ends the read and the run " + readAs +
                           "; write it in quotes: " + inQuotes(written);
  return {.file = file,
          .line = line.number,
          .column = column,
          .severity = Severity::Warning,
          .code = "slash-in-name",
          .message = message};
}

bool explainUnopenedBySlash(Findings& findings, const std::string& referrer, std::int32_t line,
                            std::int32_t column, const std::string& reason) {
  // Only the first finding that matches is raised to an error and given the reason.
  for (Finding& finding : findings) {
    if (finding.code != "slash-in-name" || finding.file != referrer || finding.line != line ||
        finding.column != column) {
      continue;
    }
    finding.severity = Severity::Error;
    finding.message += " (" + reason + ")";
    return true;
  }
  return false;
}

}  // namespace hdfe::check
