#pragma once
// The launcher's news, published on its web service: pinned items first, then the newest.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/record.hpp"
#include "base/result.hpp"

namespace core {

struct NewsItem {
  std::string id;
  std::string title;
  std::string body;
  std::optional<std::string> image;
  // Only a sort key here, compared byte by byte; the pages show it as a date.
  std::string date;
  std::optional<std::string> tag;
  std::optional<bool> pinned;

  bool is_pinned() const { return pinned.value_or(false); }

  static constexpr std::string_view record_name = "NewsItem";
  static constexpr auto fields() {
    using base::Presence;
    return std::tuple{base::field("id", &NewsItem::id),
                      base::field("title", &NewsItem::title),
                      base::field("body", &NewsItem::body),
                      base::field("image", &NewsItem::image, Presence::optional),
                      base::field("date", &NewsItem::date),
                      base::field("tag", &NewsItem::tag, Presence::optional),
                      base::field("pinned", &NewsItem::pinned, Presence::optional)};
  }
};

// Pinned items first, each group newest first by its date text; equal items keep the service's order.
void sort_news(std::vector<NewsItem>& items);

// The list as the service has it now, sorted; nothing is kept between calls.
base::Result<std::vector<NewsItem>> fetch_launcher_news();

}  // namespace core
