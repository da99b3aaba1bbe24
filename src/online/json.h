// Kestrune JSON: the small value tree the backend's answers are read into, its lenient
// parser, the escaping of strings for request bodies, and the one way numbers become
// integers.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

// Deepest nesting a parse accepts; the top-level value is depth 1.
constexpr int kJsonMaxDepth = 32;
// Longest text a parse accepts: a little more than the HTTP client ever keeps of an answer.
constexpr size_t kJsonMaxText = (1u << 20) + (64u << 10);

class Json {
 public:
  enum : int { kNullType = 0, kBool = 1, kNumber = 2, kString = 3, kArray = 4, kObject = 5 };

  int type = kNullType;
  bool b = false;
  double num = 0;
  std::string str;
  std::vector<Json> arr;
  std::map<std::string, Json> obj;  // keys unique, ordered byte-wise

  // Lookups never fail: anything missing is the shared null value.
  const Json& operator[](const char* key) const;
  const Json& operator[](size_t i) const;
  // The literal 0 would otherwise be ambiguous between the two lookups.
  const Json& operator[](int i) const { return (*this)[static_cast<size_t>(i < 0 ? SIZE_MAX : i)]; }

  bool IsNull() const { return type == kNullType; }
  bool IsBool() const { return type == kBool; }
  bool IsNumber() const { return type == kNumber; }
  bool IsString() const { return type == kString; }
  bool IsArray() const { return type == kArray; }
  bool IsObject() const { return type == kObject; }
};

// The one shared null value; never modified.
extern const Json kNull;

// Resets out to null and parses one value from the start of text; what follows the first
// complete value is not looked at. On false, out holds a partial value to be ignored.
bool JsonParse(const std::string& text, Json& out);
// As JsonParse, but only white space may follow the value (the gateway's request reader).
bool JsonParseWhole(const std::string& text, Json& out);

// s as a JSON string literal with its quotes. Invalid or cut UTF-8 becomes U+FFFD, so a
// name cut by bytes cannot make the whole body unreadable for the server.
std::string JsonEscape(const std::string& s);

// A number turned into an integer type: NaN and infinities give 0, anything else is
// clamped to T's range and truncated toward zero.
template <class T>
T JsonNumTo(double v) {
  static_assert(std::numeric_limits<T>::is_integer, "JsonNumTo makes integers");
  if (!std::isfinite(v)) return 0;
  constexpr T lo = std::numeric_limits<T>::min();
  constexpr T hi = std::numeric_limits<T>::max();
  // hi may round up when converted (2^63 for int64); >= keeps the cast in range.
  if (v >= static_cast<double>(hi)) return hi;
  if (v <= static_cast<double>(lo)) return lo;
  return static_cast<T>(v);
}

// The value as an integer of type T when it is a number, else 0.
template <class T>
T JsonInt(const Json& j) {
  return j.type == Json::kNumber ? JsonNumTo<T>(j.num) : T(0);
}
