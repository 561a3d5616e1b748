#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "webhost/bridge.hpp"
#include "webhost/window.hpp"

namespace {

using webhost::Json;

TEST(PageMessages, InvokesAreReadOrRefused) {
  const auto invoke = webhost::read_invoke(R"({"kind":"invoke","id":4,"command":"rename_instance","args":{"id":"a"}})");
  ASSERT_TRUE(invoke);
  EXPECT_EQ(invoke->id, 4);
  EXPECT_EQ(invoke->command, "rename_instance");
  EXPECT_EQ(invoke->args, (Json{{"id", "a"}}));

  const auto bare = webhost::read_invoke(R"({"kind":"invoke","command":"runtime_os","args":null})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->id.is_null()) << "no id: nobody waits for an answer";
  EXPECT_EQ(bare->args, Json::object());

  for (const auto* text : {"", "[]", "{\"kind\":\"reply\",\"id\":1}", R"({"kind":"invoke","id":1})",
                           R"({"kind":"invoke","id":1,"command":5})", R"({"kind":"invoke","command":"x","args":[1]})",
                           R"({"kind":"invoke","command":"x"} trailing)"})
    EXPECT_FALSE(webhost::read_invoke(text)) << text;
}

TEST(PageMessages, AThemeColourIsReadFromItsOwnMessageAlone) {
  EXPECT_EQ(webhost::read_theme_color(R"({"kind":"theme-color","color":"#faf0F0"})"), 0xfaf0f0u);
  EXPECT_EQ(webhost::read_theme_color(R"({"color":"#000001","kind":"theme-color"})"), 0x000001u);
  for (const auto* text : {R"({"kind":"theme-color","color":"#faf0f"})", R"({"kind":"theme-color","color":"faf0f0a"})",
                           R"({"kind":"theme-color","color":"#gaf0f0"})", R"({"kind":"theme-color"})",
                           R"({"kind":"invoke","id":1,"command":"theme-color","color":"#faf0f0"})"})
    EXPECT_FALSE(webhost::read_theme_color(text)) << text;
}

TEST(PageMessages, HostMessagesHaveTheirFixedShape) {
  const auto parsed = [](const std::string& text) { return Json::parse(text); };
  EXPECT_EQ(parsed(webhost::reply_message(3, Json{{"a", 1}})),
            (Json{{"kind", "reply"}, {"id", 3}, {"ok", true}, {"value", {{"a", 1}}}}));
  EXPECT_EQ(parsed(webhost::rejection_message(3, "Custom: нет")),
            (Json{{"kind", "reply"}, {"id", 3}, {"ok", false}, {"error", "Custom: нет"}}));
  EXPECT_EQ(parsed(webhost::event_message("download_progress", R"({"downloaded":1})")),
            (Json{{"kind", "event"}, {"event", "download_progress"}, {"payload", {{"downloaded", 1}}}}));
  EXPECT_EQ(parsed(webhost::shortcut_message("Alt+Backquote", webhost::ShortcutState::released)),
            (Json{{"kind", "shortcut"}, {"shortcut", "Alt+Backquote"}, {"state", "Released"}}));
}

TEST(PageMessages, OnlyMessagesThatBeginWithTheSecretAreOpened) {
  EXPECT_EQ(webhost::unseal("s3cret{\"kind\":1}", "s3cret"), "{\"kind\":1}");
  EXPECT_FALSE(webhost::unseal("{\"kind\":1}", "s3cret"));
  EXPECT_FALSE(webhost::unseal("s3cre{\"kind\":1}", "s3cret"));
  EXPECT_FALSE(webhost::unseal("anything", "")) << "an empty secret opens nothing";
  const auto one = webhost::new_secret(), two = webhost::new_secret();
  EXPECT_GE(one.size(), 32u);
  EXPECT_NE(one, two);
}

TEST(PageMessages, TheBridgeScriptKeepsItsSecretOutOfFunctionSources) {
  const auto script = webhost::bridge_script(
      {"abc123secret", "(text) => channel.postMessage(text)", "asset://localhost/", "main", "pellisar://localhost"});
  // Once in the closure's constant; a function's source text, which a page can read, never holds it.
  EXPECT_EQ(script.find("abc123secret"), script.rfind("abc123secret"));
  EXPECT_NE(script.find(R"(const secret = "abc123secret";)"), std::string::npos);
  EXPECT_NE(script.find(R"(label: "main")"), std::string::npos);
  EXPECT_NE(script.find("window.top !== window"), std::string::npos);
  // A message text cannot break out of the delivery call.
  EXPECT_EQ(webhost::delivery_script("k", R"(");alert(1);(")"),
            R"(window["__pellisar_deliver_k"]?.("\");alert(1);(\"");)");
}

TEST(WindowOptions, ReadFromThePagesCreateCall) {
  const auto options = webhost::read_window_options(Json::parse(R"({
      "label": "qv-overlay", "url": "index.html?overlay=1", "x": 10, "y": 20, "width": 640, "height": 360,
      "decorations": false, "transparent": true, "alwaysOnTop": true, "skipTaskbar": true, "resizable": false,
      "focus": true, "parent": "main", "title": null})"));
  ASSERT_TRUE(options) << options.error().display();
  EXPECT_EQ(options->label, "qv-overlay");
  EXPECT_EQ(options->url, "index.html?overlay=1");
  EXPECT_EQ(options->x, 10);
  EXPECT_EQ(options->y, 20);
  EXPECT_EQ(options->width, 640);
  EXPECT_FALSE(options->decorations);
  EXPECT_TRUE(options->transparent && options->always_on_top && options->skip_taskbar);
  EXPECT_FALSE(options->resizable);

  const auto plain = webhost::read_window_options(Json{{"label", "velk-ms-oauth"}, {"x", 5}});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->x) << "a position needs both coordinates";
  EXPECT_EQ(plain->width, 800);

  for (const auto* bad : {R"({"url":"index.html"})", R"({"label":""})", R"({"label":"a","width":-1})",
                          R"({"label":"a","visible":"yes"})", R"({"label":"a","width":"wide"})", "[]"})
    EXPECT_FALSE(webhost::read_window_options(Json::parse(bad))) << bad;
}

TEST(WindowOptions, SizesAndPositionsComeInEveryShape) {
  using webhost::PixelUnit;
  const auto size = [](const char* text) { return webhost::read_extent(Json::parse(text)); };
  EXPECT_EQ(size(R"({"Physical":{"width":640,"height":360}})").value().unit, PixelUnit::physical);
  EXPECT_EQ(size(R"({"type":"Physical","width":640,"height":360})").value().unit, PixelUnit::physical);
  EXPECT_EQ(size(R"({"Logical":{"width":640,"height":360}})").value().unit, PixelUnit::logical);
  EXPECT_EQ(size(R"({"width":640.5,"height":360})").value().width, 640.5);
  for (const auto* bad : {R"({"width":640})", R"({"Physical":5})", R"({"type":"Inches","width":1,"height":1})",
                          R"({"width":0,"height":10})", "null"})
    EXPECT_FALSE(size(bad)) << bad;
  const auto point = webhost::read_point(Json::parse(R"({"Physical":{"x":-20,"y":30}})"));
  ASSERT_TRUE(point);
  EXPECT_EQ(point->x, -20);
  EXPECT_EQ(point->unit, PixelUnit::physical);
}

TEST(WindowOptions, APhysicalRectangleSentAsLogicalPixelsComesBackToThePixel) {
  using webhost::PixelUnit;
  // At 150 %, a rectangle a page divided by the window's scale comes back, multiplied by the host that
  // places windows in physical pixels, to the pixel it started from.
  constexpr double scale = 1.5;
  for (const int physical : {0, 1, 7, 1366, 1920, -1366, 2561}) {
    const double logical = physical / scale;
    EXPECT_EQ(webhost::pixels_in(logical, PixelUnit::logical, PixelUnit::physical, scale), physical) << physical;
    EXPECT_EQ(webhost::pixels_in(physical, PixelUnit::physical, PixelUnit::physical, scale), physical) << physical;
  }
  // A host that places windows in logical pixels takes the page's physical ones divided.
  EXPECT_EQ(webhost::pixels_in(1365, PixelUnit::physical, PixelUnit::logical, scale), 910);
  EXPECT_EQ(webhost::pixels_in(910, PixelUnit::logical, PixelUnit::logical, scale), 910);
}

// The overlay opens over the game in the game's physical pixels, whatever the scale of the monitor it is
// on and of the launcher's: one rule, on a monitor at 100 % and at 150 %.
TEST(WindowOptions, ANewWindowGivenInPhysicalPixelsIsPlacedOnThemOnMonitorsOfEveryScale) {
  using webhost::PixelUnit;
  const auto options = webhost::read_window_options(Json::parse(R"({"label": "qv-overlay",
      "size": {"Physical": {"width": 1280, "height": 720}}, "position": {"Physical": {"x": 1920, "y": 40}}})"));
  ASSERT_TRUE(options) << options.error().inner();
  for (const double scale : {1.0, 1.5}) {
    const auto placed = webhost::placement_in(*options, PixelUnit::physical, scale);
    EXPECT_EQ(std::tuple(placed.x, placed.y, placed.width, placed.height),
              std::tuple(std::optional(1920), std::optional(40), 1280, 720))
        << scale;
  }
  // GTK places windows in logical pixels: a monitor at 200 % takes half as many.
  const auto halved = webhost::placement_in(*options, PixelUnit::logical, 2);
  EXPECT_EQ(std::tuple(halved.x, halved.y, halved.width, halved.height),
            std::tuple(std::optional(960), std::optional(20), 640, 360));
  // Plain members are logical, and grow on the monitor at 150 %.
  const auto logical = webhost::read_window_options(Json{{"label", "second"}, {"width", 800}, {"height", 600}});
  ASSERT_TRUE(logical);
  const auto grown = webhost::placement_in(*logical, PixelUnit::physical, 1.5);
  EXPECT_EQ(std::tuple(grown.x, grown.width, grown.height), std::tuple(std::optional<int>(), 1200, 900));
}

TEST(WindowOptions, AddressesAreOurPagesOrTheWeb) {
  const std::string origin = "pellisar://localhost";
  const auto own = webhost::resolve_page_address("index.html?overlay=1", origin);
  EXPECT_TRUE(own.own_page);
  EXPECT_EQ(own.url, "pellisar://localhost/index.html?overlay=1");
  EXPECT_EQ(webhost::resolve_page_address("/index.html", origin).url, "pellisar://localhost/index.html");
  const auto web = webhost::resolve_page_address("https://login.example/authorize?x=1", origin);
  EXPECT_FALSE(web.own_page);
  EXPECT_EQ(web.url, "https://login.example/authorize?x=1");

  EXPECT_TRUE(webhost::is_own_page("pellisar://localhost/index.html", origin));
  EXPECT_TRUE(webhost::is_own_page("pellisar://localhost", origin));
  EXPECT_FALSE(webhost::is_own_page("pellisar://localhost.evil.example/index.html", origin));
  EXPECT_FALSE(webhost::is_own_page("pellisar://localhostx/", origin));
  EXPECT_FALSE(webhost::is_own_page("https://localhost/index.html", origin));
}

}  // namespace
