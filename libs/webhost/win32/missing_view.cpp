// A build made without the browser view's SDK: the programs link and start, and say why no window opens.

#include "view.hpp"

namespace webhost::win32 {

base::Result<std::unique_ptr<BrowserView>> create_browser_view(HWND, const ViewSetup&, ViewEvents&) {
  return base::fail(base::Error::message(
      "the browser view (WebView2) is missing: this build was made without its SDK, so no page can be shown"));
}

}  // namespace webhost::win32
