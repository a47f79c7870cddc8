/*
 * Turns host values and callback records into JSON text by plain string building. The two entry
 * points for whole records, result and callback, hand the pieces to cell, string and number, and
 * cell and array call each other, so an array nested in an array comes out nested too. The
 * functions share no state. Text and names pass through string, which supplies the quotes, while
 * number supplies quotes only for a value that is not finite.
 */
#include "JsonText.h"

#include "Utf8.h"

#include <cmath>
#include <cstdio>

namespace xlhost::json {

namespace {

// Goes row by row, so a 2 by 2 array of 1 to 4 gives [[1,2],[3,4]], and an array with no rows
// gives [].
std::string array(const Value& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.rows; ++i) {
    out += i == 0 ? "[" : ",[";
    for (std::size_t j = 0; j < v.columns; ++j) {
      if (j > 0) out += ',';
      out += cell(v.at(i, j));
    }
    out += ']';
  }
  return out + "]";
}

}  // namespace

std::string string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t k = 0; k < text.size();) {
    const auto c = static_cast<unsigned char>(text[k]);
    char buffer[8];
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7F) {
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++k;
    } else if (unsigned code = 0; const std::size_t length = utf8::sequenceLength(text, k, code)) {
      // A length other than zero is the byte count of a whole sequence, which is copied unescaped.
      out.append(text.substr(k, length));
      k += length;
    } else {
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
      out += buffer;
      ++k;
    }
  }
  return out + "\"";
}

std::string number(double x) {
  if (std::isnan(x)) return "\"NaN\"";
  if (std::isinf(x)) return x > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  char buffer[40];
  // 17 digits let a reader get the same double back; 0.1 prints as 0.10000000000000001.
  std::snprintf(buffer, sizeof buffer, "%.17g", x);
  return buffer;
}

std::string seconds(double s) {
  char buffer[40];
  // A negative, infinite or NaN duration prints as 0.000000, so the output stays a JSON number.
  std::snprintf(buffer, sizeof buffer, "%.6f", std::isfinite(s) && s > 0 ? s : 0.0);
  return buffer;
}

std::string cell(const Value& v) {
  switch (v.kind) {
    case ValueKind::missing:
    case ValueKind::blank:
      return "null";
    case ValueKind::number:
      // The wrapping object keeps a NaN apart from a text cell that reads "NaN".
      return std::isfinite(v.number) ? number(v.number) : "{\"number\":" + number(v.number) + "}";
    case ValueKind::text:
      return string(v.text);
    case ValueKind::boolean:
      return v.boolean ? "true" : "false";
    case ValueKind::error:
      return "{\"error\":" + string(errorLiteral(v.error)) + "}";
    case ValueKind::array:
      return "{\"rows\":" + std::to_string(v.rows) + ",\"columns\":" + std::to_string(v.columns) +
             ",\"values\":" + array(v) + "}";
    case ValueKind::invalid:
      return "{\"invalid\":" + string(v.text) + "}";
  }
  return "null";
}

std::string result(const Value& v) {
  switch (v.kind) {
    case ValueKind::missing:
      return R"({"type":"missing"})";
    case ValueKind::blank:
      return R"({"type":"blank"})";
    case ValueKind::number:
      return R"({"type":"number","value":)" + number(v.number) + "}";
    case ValueKind::text:
      return R"({"type":"text","value":)" + string(v.text) + "}";
    case ValueKind::boolean:
      return std::string(R"({"type":"bool","value":)") + (v.boolean ? "true" : "false") + "}";
    case ValueKind::error:
      return R"({"type":"error","value":)" + string(errorLiteral(v.error)) + "}";
    case ValueKind::array:
      return R"({"type":"array","rows":)" + std::to_string(v.rows) + ",\"columns\":" + std::to_string(v.columns) +
             ",\"values\":" + array(v) + "}";
    case ValueKind::invalid:
      // An invalid value is reported as the error #VALUE!, with its text in an extra member.
      return R"({"type":"error","value":"#VALUE!","invalid":)" + string(v.text) + "}";
  }
  return R"({"type":"missing"})";
}

std::string callback(const CallbackRecord& call) {
  std::string out = "{\"log\":" + string(call.name) + ",\"function\":" + std::to_string(call.function) +
                    ",\"operands\":[";
  for (std::size_t k = 0; k < call.operands.size(); ++k) {
    if (k > 0) out += ',';
    out += cell(call.operands[k]);
  }
  out += "],\"status\":" + std::to_string(call.status);
  // The result and note members are left out when absent, not written as null.
  if (call.hasResult) out += ",\"result\":" + cell(call.result);
  if (!call.note.empty()) out += ",\"note\":" + string(call.note);
  return out + "}";
}

}  // namespace xlhost::json
