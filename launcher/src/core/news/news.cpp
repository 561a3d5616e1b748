#include "core/news/news.hpp"

#include <algorithm>

#include "core/api/web_service.hpp"

namespace core {

void sort_news(std::vector<NewsItem>& items) {
  // std::string compares as unsigned bytes, so UTF-8 dates order byte by byte.
  std::ranges::stable_sort(items, [](const NewsItem& a, const NewsItem& b) {
    if (a.is_pinned() != b.is_pinned()) return a.is_pinned();
    return a.date > b.date;
  });
}

base::Result<std::vector<NewsItem>> fetch_launcher_news() {
  auto items = TRY(fetch_web_service_document<std::vector<NewsItem>>("/launcher/news.json"));
  sort_news(items);
  return items;
}

}  // namespace core
