#pragma once
// What a browser view that leaves these decisions to its host is told: which requests the application
// answers itself, which messages reach the commands, where a top frame may go, what a page may use,
// and where the view keeps its profile. All of it is plain code, so it is tried without the view.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "webhost/config.hpp"

namespace webhost {

struct WebResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type among them
  std::string body;                                          // when `file` is empty
  std::filesystem::path file;                                // a local file to stream instead
};

// The answer to a request for the embedded pages (under embedded_origin()) or for a local file (under
// asset_base()), or nullopt when the address is neither and the view should treat it as any web address,
// a development build's page server among them. `from_own_page` is whether the top frame of one of our
// pages asked. Every answer of the asset origin may be read by our pages' origin.
std::optional<WebResponse> answer_request(const AppConfig& config, std::string_view url, bool from_own_page);

// Why a local file that answer_request chose could not be opened when the view came to read it.
enum class FileFailure { missing, refused, other };

// The answer in the file's place: 404, 403 or 500, readable by our pages as every asset answer is.
WebResponse unopened_file(FileFailure why);

// The origins whose requests a view hands to answer_request.
std::vector<std::string> answered_origins();

// The headers as one block of "Name: value" lines joined by CR LF, as views that take them as text want.
std::string header_block(const WebResponse& response);

// The command text a message carries, or nullopt when it is to be dropped: the top frame that sent it
// must show one of our pages, and the message must begin with the window's secret.
std::optional<std::string_view> accepted_message(std::string_view source_url, bool from_top_frame,
                                                 std::string_view message, std::string_view secret);

// A window opened on our pages never leaves them, and one opened on the web never shows them.
enum class Navigation { allow, refuse };
Navigation top_frame_navigation(std::string_view url, bool stays_on_own_pages);

enum class PagePermission { microphone, camera, clipboard_read, notifications, geolocation, other };
bool permission_allowed(PagePermission permission, bool shows_own_page);

// The view's profile (cookies, local storage, caches) lives in the user's local data folder: the
// install folder may be read-only, and an uninstall must not take the pages' storage with it.
std::filesystem::path view_data_folder(const std::filesystem::path& local_data, std::string_view identifier);

// The payload of drag_drop_event: the dropped files' absolute paths and where they fell, in physical
// pixels of the window's client area.
Json dropped_files_payload(const std::vector<std::filesystem::path>& paths, int x, int y);

}  // namespace webhost
