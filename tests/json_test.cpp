// Tests of the JSON value, parser, lookups, integer conversion and string escaping.
#include "online/json.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// A compact text of a parsed tree, so the tables can state the expected value in one line.
std::string Dump(const Json& j) {
  switch (j.type) {
    case Json::kBool: return j.b ? "true" : "false";
    case Json::kNumber: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", j.num);
      return buf;
    }
    case Json::kString: return "'" + j.str + "'";
    case Json::kArray: {
      std::string s = "[";
      for (size_t i = 0; i < j.arr.size(); i++) s += (i ? "," : "") + Dump(j.arr[i]);
      return s + "]";
    }
    case Json::kObject: {
      std::string s = "{";
      bool first = true;
      for (const auto& kv : j.obj) {
        s += (first ? "" : ",") + kv.first + ":" + Dump(kv.second);
        first = false;
      }
      return s + "}";
    }
    default: return "null";
  }
}

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(JsonParse, TableOfTexts) {
  struct Case {
    std::string text;
    bool ok;
    const char* dump;  // expected tree when ok
  };
  const Case cases[] = {
      // Structure, white space and what may follow the value.
      {"{\"a\":1,\"a\":2}", true, "{a:2}"},
      {"{\"b\":[1,{\"c\":null}],\"a\":true}", true, "{a:true,b:[1,{c:null}]}"},
      {"[1,2]abc", true, "[1,2]"},
      {" \t\r\n[ 1 , 2 ] ", true, "[1,2]"},
      {"{}", true, "{}"},
      {"[]", true, "[]"},
      {"\"\"", true, "''"},
      {Nested(32), true, nullptr},
      {Nested(33), false, nullptr},
      {"{\"k\":" + Nested(31) + "}", true, nullptr},
      {"{\"k\":" + Nested(32) + "}", false, nullptr},
      {"", false, nullptr},
      {"   ", false, nullptr},
      {"\v1", false, nullptr},
      {"[", false, nullptr},
      {"[1,]", false, nullptr},
      {"[1 2]", false, nullptr},
      {"{", false, nullptr},
      {"{\"a\" 1}", false, nullptr},
      {"{\"a\":1,}", false, nullptr},
      {"{a:1}", false, nullptr},
      {"{\"a\":1", false, nullptr},
      // Literals are matched without looking at what follows.
      {"truex", true, "true"},
      {"false", true, "false"},
      {"nullnull", true, "null"},
      {"tru", false, nullptr},
      {"True", false, nullptr},
      // Numbers, as strtod reads them in the C locale.
      {"-12.5e1", true, "-125"},
      {"+3", true, "3"},
      {".5", true, "0.5"},
      {"5.", true, "5"},
      {"0x10", true, "16"},
      {"-0x1p-2", true, "-0.25"},
      {"0x", true, "0"},
      {"1e999", true, "inf"},
      {"-1e999", true, "-inf"},
      {"1e-999", true, "0"},
      {"1" + std::string(400, '0'), true, "inf"},
      {"0." + std::string(400, '0') + "1", true, "0"},
      {"inf", true, "inf"},
      {"-Infinity", true, "-inf"},
      {"nan", true, "nan"},
      {"-", false, nullptr},
      {"+-1", false, nullptr},
      {"e5", false, nullptr},
      // Strings: escapes, bytes copied as they are, and the end of the text.
      {"\"a\\\"b\\\\c\\/d\\q\"", true, "'a\"b\\c/dq'"},
      {"\"\\b\\f\\n\\r\\t\"", true, "'\b\f\n\r\t'"},
      {"\"raw\ttab\x01\"", true, "'raw\ttab\x01'"},
      {"\"\\u00e7\\u00C7\"", true, "'\xC3\xA7\xC3\x87'"},
      {"\"\\u0041\\u20ac\"", true, "'A\xE2\x82\xAC'"},
      {"\"abc", false, nullptr},
      {"\"abc\\", false, nullptr},
      // \u takes exactly four hex digits.
      {"\"\\u12\"", false, nullptr},
      {"\"\\u12g4\"", false, nullptr},
      {"\"\\u+123\"", false, nullptr},
      {"\"\\u 123\"", false, nullptr},
      // A surrogate pair is one character; a half on its own is U+FFFD.
      {"\"\\ud83d\\ude00\"", true, "'\xF0\x9F\x98\x80'"},
      {"\"\\ud83d\"", true, "'\xEF\xBF\xBD'"},
      {"\"\\ude00x\"", true, "'\xEF\xBF\xBDx'"},
      {"\"\\ud83d\\u0041\"", true, "'\xEF\xBF\xBD" "A'"},
      {"\"\\ud83d\\uzzzz\"", false, nullptr},
  };
  for (const Case& c : cases) {
    Json j;
    const bool ok = JsonParse(c.text, j);
    EXPECT_EQ(ok, c.ok) << c.text.substr(0, 80);
    if (ok && c.ok && c.dump) {
      EXPECT_EQ(Dump(j), c.dump) << c.text.substr(0, 80);
    }
  }
}

TEST(JsonParse, WholeTextAndSizeLimit) {
  Json j;
  EXPECT_TRUE(JsonParseWhole(" {\"a\":[1]} \n", j));
  EXPECT_FALSE(JsonParseWhole("{\"a\":[1]} x", j));
  EXPECT_FALSE(JsonParseWhole("[1,2]abc", j));
  EXPECT_FALSE(JsonParseWhole("truex", j));

  // A string just inside the limit parses; one byte more is refused unread.
  std::string big = "\"" + std::string(kJsonMaxText - 2, 'a') + "\"";
  EXPECT_TRUE(JsonParse(big, j));
  EXPECT_EQ(j.str.size(), kJsonMaxText - 2);
  big.insert(1, "a");
  EXPECT_FALSE(JsonParse(big, j));
  EXPECT_TRUE(j.IsNull());
}

TEST(JsonLookup, MissingWrongTypeAndOutOfRangeGiveTheSharedNull) {
  Json j;
  ASSERT_TRUE(JsonParse("{\"arr\":[10,{\"k\":\"v\"}],\"obj\":{\"x\":1},\"n\":5}", j));
  EXPECT_EQ(j["arr"][1]["k"].str, "v");
  EXPECT_EQ(j["arr"][0].num, 10);
  EXPECT_EQ(j["obj"]["x"].num, 1);
  const Json* nulls[] = {
      &j["missing"], &j["arr"]["k"],  &j["obj"][0],        &j["arr"][2],
      &j["arr"][-1], &j["n"]["x"],    &j["n"][0],          &j["missing"]["deeper"][3]["more"],
      &j[nullptr],   &kNull["a"][0],
  };
  for (const Json* n : nulls) EXPECT_EQ(n, &kNull);
  EXPECT_TRUE(kNull.IsNull());
  EXPECT_EQ(kNull.num, 0);
  EXPECT_TRUE(kNull.str.empty());
}

TEST(JsonNumbers, IntegersFromNumbersAreClampedAndNonFiniteIsZero) {
  const double inf = HUGE_VAL, nan = std::nan("");
  EXPECT_EQ(JsonNumTo<int>(nan), 0);
  EXPECT_EQ(JsonNumTo<int>(inf), 0);
  EXPECT_EQ(JsonNumTo<int>(-inf), 0);
  EXPECT_EQ(JsonNumTo<int>(3.9), 3);
  EXPECT_EQ(JsonNumTo<int>(-3.9), -3);
  EXPECT_EQ(JsonNumTo<int>(1e20), INT_MAX);
  EXPECT_EQ(JsonNumTo<int>(-1e20), INT_MIN);
  EXPECT_EQ(JsonNumTo<int>(2147483647.5), INT_MAX);
  EXPECT_EQ(JsonNumTo<uint16_t>(65536.5), 65535);
  EXPECT_EQ(JsonNumTo<uint16_t>(-1), 0);
  EXPECT_EQ(JsonNumTo<uint32_t>(4294967295.0), 4294967295u);
  EXPECT_EQ(JsonNumTo<int64_t>(9.3e18), INT64_MAX);
  EXPECT_EQ(JsonNumTo<int64_t>(-9.3e18), INT64_MIN);
  EXPECT_EQ(JsonNumTo<uint64_t>(1e30), UINT64_MAX);

  Json j;
  ASSERT_TRUE(JsonParse("{\"port\":70000,\"s\":\"12\",\"big\":1e999,\"n\":-7.5}", j));
  EXPECT_EQ(JsonInt<uint16_t>(j["port"]), 65535);
  EXPECT_EQ(JsonInt<int>(j["s"]), 0);
  EXPECT_EQ(JsonInt<int>(j["big"]), 0);
  EXPECT_EQ(JsonInt<int>(j["n"]), -7);
  EXPECT_EQ(JsonInt<int>(j["missing"]), 0);
}

TEST(JsonEscape, TableOfStrings) {
  const char* fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;  // without the surrounding quotes
  };
  const Case cases[] = {
      {"\"\\\t\x01", "\\\"\\\\\\t\\u0001"},
      {"a\nb\rc", "a\\nb\\rc"},
      {"\b\f\x1f", "\\u0008\\u000c\\u001f"},
      {std::string(1, '\0'), "\\u0000"},
      {"\x7f/", "\x7f/"},
      // Valid UTF-8 passes unchanged.
      {"\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
      // A name cut inside a character: the cut start is one U+FFFD.
      {"ab\xC3", "ab" + std::string(fffd)},
      {"\xE2\x82", fffd},
      {"\xF0\x9F\x98", fffd},
      {"\xE2\x82x", std::string(fffd) + "x"},
      // Bytes that can never start or continue a character here.
      {"\x80", fffd},
      {"\xFF\xFE", std::string(fffd) + fffd},
      {"\xC0\xAF", std::string(fffd) + fffd},                 // overlong '/'
      {"\xE0\x80\xAF", std::string(fffd) + fffd + fffd},      // overlong '/'
      {"\xED\xA0\x80", std::string(fffd) + fffd + fffd},      // a surrogate half
      {"\xF4\x90\x80\x80", std::string(fffd) + fffd + fffd + fffd},  // above U+10FFFF
      {"\xC3\xA7\x80", "\xC3\xA7" + std::string(fffd)},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonEscape(c.in), "\"" + c.out + "\"") << c.in;
}

TEST(JsonEscape, EveryByteStringRoundTripsAsValidText) {
  // Every ASCII byte, followed by valid multi-byte characters, reads back unchanged.
  std::string all;
  for (int c = 0; c < 128; c++) all += static_cast<char>(c);
  all += "\xC3\xA7\xC4\x9F\xE2\x82\xAC\xF0\x9F\x98\x80";
  Json j;
  ASSERT_TRUE(JsonParseWhole(JsonEscape(all), j));
  EXPECT_EQ(j.str, all);

  // Any byte string gives a literal that parses back to valid text.
  std::string bytes;
  for (int c = 0; c < 256; c++) bytes += static_cast<char>(c);
  ASSERT_TRUE(JsonParseWhole(JsonEscape(bytes), j));
  EXPECT_EQ(JsonEscape(j.str), JsonEscape(bytes));
}
