/*
 * Checks how HttpNetMgr turns a list of parameters into a request and how it hides the session in
 * text. CreateGetData appends the entries to a URL, CreatePostData puts them into a body, and both
 * must keep the entry order and encode the values. The expected strings are written out in full,
 * so a change in separators, escapes or part headers shows up as a mismatch. Nothing is sent here:
 * the functions are static and each case stands alone.
 */
#include "net/HttpNetMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using Params = HttpParams;

// One row of the tables below; name is printed when the row fails, which tells the rows apart
// inside a single loop.
struct QueryCase {
    const char* name;
    std::string url;
    Params params;
    std::string expected;
};

// The separator is added before looking at the entries: ? when the URL has none yet, otherwise &.
// That is why an empty list still leaves a trailing ? or &.
TEST(CreateGetData, KeepsOrderSeparatorAndEmptyDictionary) {
    const QueryCase cases[] = {
        {"two entries", "http://h/path", {{"a", 1}, {"b", "x"}}, "http://h/path?a=1&b=x"},
        {"empty dictionary gives a lone ?", "http://h/path", {}, "http://h/path?"},
        {"empty dictionary on a URL with ? gives &", "http://h/p?x=1", {}, "http://h/p?x=1&"},
        {"URL with ? joins with &", "http://h/p?x=1", {{"a", 2}}, "http://h/p?x=1&a=2"},
        {"empty last value keeps key=", "http://h/p", {{"a", 1}, {"b", ""}}, "http://h/p?a=1&b="},
        {"login query ends with device=",
         "http://h/vekt/login",
         {{"channel", 0}, {"version", "1.0"}, {"platform", "PC"}, {"account", "A1B2"}, {"device", ""}},
         "http://h/vekt/login?channel=0&version=1.0&platform=PC&account=A1B2&device="},
        {"credentials then id, in order",
         "http://h/vekt/weapon",
         {{"uid", 7}, {"session", "s1"}, {"time", int64_t{1700000000123}}, {"id", 3}},
         "http://h/vekt/weapon?uid=7&session=s1&time=1700000000123&id=3"},
        {"64-bit integers keep all digits, negatives keep -",
         "http://h/p",
         {{"big", std::numeric_limits<int64_t>::max()}, {"low", std::numeric_limits<int64_t>::min()}, {"neg", -5}},
         "http://h/p?big=9223372036854775807&low=-9223372036854775808&neg=-5"},
        {"entry order, not key order", "http://h/p", {{"z", 1}, {"a", 2}, {"m", 3}}, "http://h/p?z=1&a=2&m=3"},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpNetMgr::CreateGetData(c.url, c.params), c.expected) << c.name;
}

// Without escapes the value x&b=2 would reach the server as a second parameter b. A space becomes
// %20 and not +, and a literal + becomes %2B, so the two cannot be confused. Encoding works byte
// by byte: the two Chinese characters take three UTF-8 bytes each and give six escapes.
TEST(CreateGetData, EncodesKeysAndValuesSoTheyCannotChangeTheQuery) {
    const QueryCase cases[] = {
        {"ampersand and equals", "http://h/p", {{"a", "x&b=2"}}, "http://h/p?a=x%26b%3D2"},
        {"value ending in && keeps them", "http://h/p", {{"a", "x&&"}}, "http://h/p?a=x%26%26"},
        {"hash and question mark", "http://h/p", {{"a", "#frag?q"}}, "http://h/p?a=%23frag%3Fq"},
        {"percent and space", "http://h/p", {{"a", "50% off"}}, "http://h/p?a=50%25%20off"},
        {"plus and slash", "http://h/p", {{"a", "1+1/2"}}, "http://h/p?a=1%2B1%2F2"},
        {"unreserved characters stay", "http://h/p", {{"a", "Az09-._~"}}, "http://h/p?a=Az09-._~"},
        {"keys are encoded too", "http://h/p", {{"k y&", 1}}, "http://h/p?k%20y%26=1"},
        {"UTF-8 bytes", "http://h/p", {{"name", "灵石"}}, "http://h/p?name=%E7%81%B5%E7%9F%B3"},
        {"bytes in a query", "http://h/p", {{"b", std::vector<uint8_t>{0, 255, 'a'}}}, "http://h/p?b=%00%FFa"},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpNetMgr::CreateGetData(c.url, c.params), c.expected) << c.name;
}

TEST(CreatePostData, TextFieldsAreUrlencodedInOrder) {
    HttpFormBody form = HttpNetMgr::CreatePostData({{"b", 2}, {"a", "x y&"}, {"t", int64_t{-9}}});
    EXPECT_FALSE(form.multipart);
    EXPECT_EQ(form.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(form.data, "b=2&a=x%20y%26&t=-9");
    // An empty list gives an empty body, unlike the GET form, which keeps its separator.
    EXPECT_EQ(HttpNetMgr::CreatePostData({}).data, "");
}

// A single byte value switches the whole form to multipart, so the plain text field becomes a part
// as well.
TEST(CreatePostData, BytesMakeAMultipartBodyWithFileFields) {
    std::vector<uint8_t> bytes{'P', 'N', 'G', 0, 1};
    HttpFormBody form = HttpNetMgr::CreatePostData({{"name", "hero"}, {"pic", bytes}});
    ASSERT_TRUE(form.multipart);
    const std::string prefix = "multipart/form-data; boundary=";
    // rfind with position 0 can only match at the start, which makes it a prefix test.
    ASSERT_EQ(form.contentType.rfind(prefix, 0), 0u);
    // The boundary is read back from the header instead of being fixed here, because the body must
    // use the very same one. The byte part is built with an explicit length of 5, since a plain
    // literal would stop at the zero byte.
    std::string boundary = form.contentType.substr(prefix.size());
    std::string expected = "--" + boundary + "\r\n" +
                           "Content-Disposition: form-data; name=\"name\"\r\n"
                           "Content-Type: text/plain; charset=utf-8\r\n\r\nhero\r\n" +
                           "--" + boundary + "\r\n" +
                           "Content-Disposition: form-data; name=\"pic\"; filename=\"file.dat\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n" +
                           std::string("PNG\0\1", 5) + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(form.data, expected);
}

// The key must be exactly session, directly after ? or &, so mysession and sessions stay. The
// value ends at &, #, a closing bracket, a space or the end of the text, which lets whole log
// messages pass through and keep their remaining words. An empty value is replaced too.
TEST(Redact, HidesTheSessionValueWherePresent) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"http://h/vekt/curweapon?uid=1&session=abc%26def&time=5",
         "http://h/vekt/curweapon?uid=1&session=<redacted>&time=5"},
        {"http://h/p?session=tok", "http://h/p?session=<redacted>"},
        {"Request Error: Timeout (http://h/p?session=tok)", "Request Error: Timeout (http://h/p?session=<redacted>)"},
        {"http://h/p?a=1&session=&b=2", "http://h/p?a=1&session=<redacted>&b=2"},
        {"http://h/p?a=1&session=x#frag", "http://h/p?a=1&session=<redacted>#frag"},
        {"two: ?session=a and &session=b", "two: ?session=<redacted> and &session=<redacted>"},
        {"http://h/session?mysession=keep&sessions=keep", "http://h/session?mysession=keep&sessions=keep"},
        {"no query here", "no query here"},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpNetMgr::Redact(c.in), c.out) << c.in;
}
