// Kestrune JSON: parser, lookups and string escaping.
#include "online/json.h"

#include <charconv>
#include <cstdio>
#include <system_error>

const Json kNull;

const Json& Json::operator[](const char* key) const {
  if (type != kObject || !key) return kNull;
  auto it = obj.find(key);
  return it == obj.end() ? kNull : it->second;
}

const Json& Json::operator[](size_t i) const {
  if (type != kArray || i >= arr.size()) return kNull;
  return arr[i];
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Does [p, end) start with the lower-case word w, in any letter case?
bool StartsWithWord(const char* p, const char* end, const char* w) {
  for (; *w; ++w, ++p)
    if (p >= end || Lower(*p) != *w) return false;
  return true;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

// When from_chars reports a value out of double's range, the digits tell whether it was too
// large (infinity) or too small (zero): the power of the leading significant digit decides.
double OutOfRange(const char* s, const char* end, bool hex) {
  const int digitBits = hex ? 4 : 1;  // hex digits count 4 binary places, decimal ones 1
  long long place = 0;                // power (in the exponent's base) of the first digit
  bool seenDigit = false, inFraction = false;
  long long intDigits = 0, leadingFracZeros = 0;
  const char* p = s;
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '.') {
      inFraction = true;
      continue;
    }
    const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) break;
    if (!inFraction) {
      if (d != 0 || seenDigit) intDigits++;
    } else if (!seenDigit && d == 0 && intDigits == 0) {
      leadingFracZeros++;
    }
    if (d != 0) seenDigit = true;
  }
  long long exp = 0;
  if (p < end && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
    ++p;
    bool neg = false;
    if (p < end && (*p == '+' || *p == '-')) neg = *p++ == '-';
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
      if (exp < 100000000) exp = exp * 10 + (*p - '0');
    if (neg) exp = -exp;
  }
  if (!seenDigit) return 0.0;
  place = intDigits > 0 ? (intDigits - 1) * digitBits : -(leadingFracZeros + 1) * digitBits;
  return place + exp > 0 ? HUGE_VAL : 0.0;
}

// Reads a number as the C library's strtod would in the "C" locale (a leading sign, decimal
// and hexadecimal forms, inf and nan), whatever the process locale is. Returns the end of
// the number, or null when nothing could be read.
const char* ReadNumber(const char* p, const char* end, double& out) {
  const char* s = p;
  bool neg = false;
  if (s < end && (*s == '+' || *s == '-')) neg = *s++ == '-';
  const double sign = neg ? -1.0 : 1.0;
  if (StartsWithWord(s, end, "inf")) {
    s += 3;
    if (StartsWithWord(s, end, "inity")) s += 5;
    out = sign * HUGE_VAL;
    return s;
  }
  if (StartsWithWord(s, end, "nan")) {
    s += 3;
    // strtod also takes "nan(chars)".
    if (s < end && *s == '(') {
      const char* q = s + 1;
      while (q < end && (HexDigit(*q) >= 0 || (Lower(*q) >= 'g' && Lower(*q) <= 'z') || *q == '_')) ++q;
      if (q < end && *q == ')') s = q + 1;
    }
    out = std::numeric_limits<double>::quiet_NaN();
    return s;
  }
  double v = 0;
  if (end - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    const char* h = s + 2;
    if (*h != '+' && *h != '-') {
      auto r = std::from_chars(h, end, v, std::chars_format::hex);
      if (r.ptr != h) {
        if (r.ec == std::errc::result_out_of_range) v = OutOfRange(h, r.ptr, true);
        out = sign * v;
        return r.ptr;
      }
    }
    // "0x" with no hex digit after it is the number 0 followed by the letter x.
  }
  if (s < end && (*s == '+' || *s == '-')) return nullptr;
  auto r = std::from_chars(s, end, v, std::chars_format::general);
  if (r.ptr == s) return nullptr;
  if (r.ec == std::errc::result_out_of_range) v = OutOfRange(s, r.ptr, false);
  out = sign * v;
  return r.ptr;
}

class Parser {
 public:
  Parser(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Value(Json& out) {
    if (++depth_ > kJsonMaxDepth) return false;
    SkipSpace();
    if (p_ >= end_) return false;
    bool ok = false;
    switch (*p_) {
      case '{': ok = Object(out); break;
      case '[': ok = Array(out); break;
      case '"':
        ++p_;
        out.type = Json::kString;
        ok = String(out.str);
        break;
      default: ok = Literal(out); break;
    }
    --depth_;
    return ok;
  }

  // Only white space left?
  bool AtEnd() {
    SkipSpace();
    return p_ == end_;
  }

 private:
  void SkipSpace() {
    while (p_ < end_ && IsSpace(*p_)) ++p_;
  }

  bool Object(Json& out) {
    out.type = Json::kObject;
    ++p_;
    SkipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      SkipSpace();
      if (p_ >= end_ || *p_ != '"') return false;
      ++p_;
      std::string key;
      if (!String(key)) return false;
      SkipSpace();
      if (p_ >= end_ || *p_ != ':') return false;
      ++p_;
      // A repeated key replaces the earlier member: the last one wins.
      Json& member = out.obj[key];
      member = Json();
      if (!Value(member)) return false;
      SkipSpace();
      if (p_ >= end_) return false;
      const char c = *p_++;
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  bool Array(Json& out) {
    out.type = Json::kArray;
    ++p_;
    SkipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      out.arr.emplace_back();
      if (!Value(out.arr.back())) return false;
      SkipSpace();
      if (p_ >= end_) return false;
      const char c = *p_++;
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  // Exactly four hex digits after "\u"; anything else fails the parse.
  bool Hex4(uint32_t& v) {
    if (end_ - p_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; i++) {
      const int d = HexDigit(p_[i]);
      if (d < 0) return false;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    p_ += 4;
    return true;
  }

  // After the opening quote, up to and including the closing one.
  bool String(std::string& out) {
    for (;;) {
      // Plain bytes are copied in runs up to the next quote or backslash.
      const char* run = p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\') ++p_;
      out.append(run, static_cast<size_t>(p_ - run));
      if (p_ >= end_) return false;
      if (*p_++ == '"') return true;
      if (p_ >= end_) return false;
      const char e = *p_++;
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate followed by an escaped low one is one character above U+FFFF.
            uint32_t lo = 0;
            if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
              const char* save = p_;
              p_ += 2;
              if (!Hex4(lo)) return false;
              if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
              } else {
                p_ = save;  // the next escape stands on its own
                cp = kReplacement;
              }
            } else {
              cp = kReplacement;
            }
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = kReplacement;
          }
          AppendUtf8(out, cp);
          break;
        }
        default: out += e; break;
      }
    }
  }

  bool Literal(Json& out) {
    // The words are matched without looking at what follows them.
    if (StartsWithExact("true")) {
      out.type = Json::kBool;
      out.b = true;
      return true;
    }
    if (StartsWithExact("false")) {
      out.type = Json::kBool;
      out.b = false;
      return true;
    }
    if (StartsWithExact("null")) {
      out.type = Json::kNullType;
      return true;
    }
    double v = 0;
    const char* after = ReadNumber(p_, end_, v);
    if (!after) return false;
    p_ = after;
    out.type = Json::kNumber;
    out.num = v;
    return true;
  }

  bool StartsWithExact(const char* w) {
    const char* q = p_;
    for (; *w; ++w, ++q)
      if (q >= end_ || *q != *w) return false;
    p_ = q;
    return true;
  }

  const char* p_;
  const char* end_;
  int depth_ = 0;
};

}  // namespace

bool JsonParse(const std::string& text, Json& out) {
  out = Json();
  if (text.size() > kJsonMaxText) return false;
  Parser parser(text);
  return parser.Value(out);
}

bool JsonParseWhole(const std::string& text, Json& out) {
  out = Json();
  if (text.size() > kJsonMaxText) return false;
  Parser parser(text);
  return parser.Value(out) && parser.AtEnd();
}

std::string JsonEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
          if (c < 32) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
          } else {
            out += static_cast<char>(c);
          }
      }
      i++;
      continue;
    }
    // A multi-byte character: its lead byte fixes the length and the range of the second
    // byte (which rules out overlong forms, surrogates and values above U+10FFFF).
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c == 0xE0) {
      need = 2, lo = 0xA0;
    } else if (c == 0xED) {
      need = 2, hi = 0x9F;
    } else if (c >= 0xE1 && c <= 0xEF) {
      need = 2;
    } else if (c == 0xF0) {
      need = 3, lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
      need = 3;
    } else if (c == 0xF4) {
      need = 3, hi = 0x8F;
    }
    size_t j = i + 1;
    if (need > 0 && j < n) {
      const unsigned char c1 = static_cast<unsigned char>(s[j]);
      if (c1 >= lo && c1 <= hi) {
        j++;
        for (int k = 1; k < need && j < n; k++) {
          const unsigned char ck = static_cast<unsigned char>(s[j]);
          if (ck < 0x80 || ck > 0xBF) break;
          j++;
        }
      }
    }
    if (need > 0 && j - i == static_cast<size_t>(need) + 1) {
      out.append(s, i, j - i);
    } else {
      // The longest start of a character that could have been valid counts as one fault.
      out += "\xEF\xBF\xBD";
    }
    i = j;
  }
  out += '"';
  return out;
}
