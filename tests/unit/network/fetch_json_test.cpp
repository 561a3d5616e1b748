/*
 * Requests JSON through get_json_labelled and checks the value or the exact message that comes
 * back. An answer that cannot be used gives a Custom error starting with the caller's label, while
 * a request that got no answer stays a Request error without it. The tests serve error statuses,
 * blank and non-JSON bodies and several charsets, and bytes that are not valid UTF-8 are sent as
 * base64 because the scenario itself travels as JSON.
 */
#include "core/api/fetch_json.hpp"
#include "base/text.hpp"
#include "network.hpp"

namespace {

using testing_support::Scenario;

class FetchJson : public testing_support::NetworkTest {
 protected:
  // Returns the message without its kind, which is checked here. An unexpected success comes back
  // as text too, so the caller's comparison fails and prints the value.
  static std::string failure_text(const Scenario& scenario, const std::string& path) {
    const auto value = core::get_json_labelled("Манифест версий", {.url = scenario.url(path)});
    if (value) return "<no failure: " + value->dump() + ">";
    EXPECT_EQ(value.error().kind(), base::ErrorKind::Custom);
    return value.error().inner();
  }

  static std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  }
};

TEST_F(FetchJson, ErrorStatusShowsTheFirst200CharactersOfTheBody) {
  const std::string body = repeated("ошибка ", 150);  // 1,050 characters, twice as many bytes
  const Scenario scenario({
      {"/broken", {{"status", 500}, {"body", "\n  " + body}}},
      {"/missing", {{"status", 404}}},
      {"/odd", {{"status", 599}, {"body", "?"}}},
  });
  // The blanks in front of the body are not part of the 200 characters. Those are 28 whole repeats
  // of seven (196) and the four letters "ошиб".
  EXPECT_EQ(failure_text(scenario, "/broken"),
            "Манифест версий: HTTP 500 Internal Server Error — " + std::string(base::first_chars(body, 200)));
  // An empty body still leaves the dash at the end, and a status without a standard name gets a
  // placeholder.
  EXPECT_EQ(failure_text(scenario, "/missing"), "Манифест версий: HTTP 404 Not Found — ");
  EXPECT_EQ(failure_text(scenario, "/odd"), "Манифест версий: HTTP 599 <unknown status code> — ?");
}

TEST_F(FetchJson, BlankAndInvalidBodiesAreNamed) {
  const std::string page = "<html><body>" + repeated("Сервер недоступен. ", 20) + "</body></html>";
  // The blank body includes a no-break space, so blank means more than ASCII whitespace.
  const Scenario scenario({
      {"/blank", {{"body", " \r\n\t\u00A0\n"}}},
      {"/page", {{"body", page}, {"contentType", "text/html; charset=utf-8"}}},
  });
  EXPECT_EQ(failure_text(scenario, "/blank"), "Манифест версий: пустой ответ (" + scenario.url("/blank") + ")");

  const std::string text = failure_text(scenario, "/page");
  const std::string start = "Манифест версий: невалидный JSON (";
  const std::string middle = ") — начало ответа: ";
  ASSERT_TRUE(text.starts_with(start)) << text;
  EXPECT_NE(text.find("line 1"), std::string::npos) << "the reader names where it stopped: " << text;
  // The reader's own wording stands between the two fixed parts, so the excerpt is found by the
  // text before it. The page is 406 characters long and is cut at 160, not at 200.
  const auto cut = text.find(middle);
  ASSERT_NE(cut, std::string::npos) << text;
  EXPECT_EQ(text.substr(cut + middle.size()), base::first_chars(page, 160));
}

TEST_F(FetchJson, BodiesAreDecodedFromTheirCharsetBeforeParsing) {
  const std::string expected = R"({"name":"Ёжик"})";
  // The first two bodies spell the same name in different single-byte charsets, with the charset
  // quoted and capitalised in one header and bare in the other. The third declares windows-1251
  // but starts with a UTF-8 byte order mark, and the mark wins.
  const Scenario scenario({
      {"/cp1251",
       {{"bodyBase64", base::base64_encode("{\"name\":\"\xA8\xE6\xE8\xEA\"}")},
        {"contentType", "application/json; charset=\"Windows-1251\""}}},
      {"/koi8",
       {{"bodyBase64", base::base64_encode("{\"name\":\"\xB3\xD6\xC9\xCB\"}")},
        {"contentType", "application/json;charset=koi8-r"}}},
      {"/marked",
       {{"bodyBase64", base::base64_encode("\xEF\xBB\xBF " + expected + " \n")},
        {"contentType", "application/json; charset=windows-1251"}}},
      {"/array", {{"body", "  [1, \"два\"]\n"}}},
  });
  for (const std::string path : {"/cp1251", "/koi8", "/marked"}) {
    const auto value = core::get_json_labelled("Профиль", {.url = scenario.url(path)});
    ASSERT_TRUE(value) << path << ": " << value.error().display();
    EXPECT_EQ(value->dump(), expected) << path;
  }
  // A failure would become a JSON null here and not equal the array.
  EXPECT_EQ(core::get_json_labelled("Список", {.url = scenario.url("/array")}).value_or(nullptr),
            base::Json::parse(R"([1, "два"])"));
}

TEST_F(FetchJson, UndecodableBytesShowAsReplacementCharacters) {
  const Scenario scenario({{"/bad", {{"status", 502}, {"bodyBase64", base::base64_encode("Bad \xFF gateway")}}}});
  // One undecodable byte gives one U+FFFD, and the text around it survives.
  EXPECT_EQ(failure_text(scenario, "/bad"), "Манифест версий: HTTP 502 Bad Gateway — Bad \uFFFD gateway");
}

TEST_F(FetchJson, ARequestWithoutAnswerIsARequestError) {
  const auto value = core::get_json_labelled("Новости", {.url = testing_support::closed_origin() + "/news.json"});
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().kind(), base::ErrorKind::Request);
  EXPECT_TRUE(value.error().display().starts_with("Request error: error sending request for url ("))
      << value.error().display();
}

}  // namespace
