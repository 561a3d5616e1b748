#include "core/auth/skins.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "config/record_files.hpp"
#include "config/secrets.hpp"
#include "core/api/client.hpp"
#include "core/api/fetch_json.hpp"
#include "core/api/status.hpp"
#include "core/auth/endpoints.hpp"
#include "core/auth/exchange.hpp"
#include "core/auth/redaction.hpp"
#include "platform/digest.hpp"

namespace core::auth {

namespace {

using Skin = std::optional<ResolvedSkin>;

constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view png_data_url = "data:image/png;base64,";

// The public roots that Ely.by writes into textures, in the plain scheme and the secure one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> secure_roots = {{
    {"http://ely.by", "https://ely.by"},
    {"http://skinsystem.ely.by", "https://skinsystem.ely.by"},
}};

int base64_value(char c) {
  const auto found = base64_alphabet.find(c);
  return found == std::string_view::npos ? -1 : int(found);
}

std::string strip_hyphens(std::string_view text) { return base::replace_all(text, "-", ""); }

std::size_t count_non_hyphen_chars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < text.size();)
    if (base::next_code_point(text, offset) != U'-') ++count;
  return count;
}

bool success(long status) { return status >= 200 && status <= 299 && status != 204; }

// A skin from an answer that should hold a session profile; anything unusable is no skin.
Skin skin_from_answer(const HttpResponse& response) {
  if (!success(response.status)) return std::nullopt;
  const std::string body = body_text(response);
  const auto text = base::trim(body);
  if (text.empty()) return std::nullopt;
  const auto parsed = base::parse_json(text);
  if (!parsed) return std::nullopt;
  return decode_skin_textures(parsed->value);
}

// The game's services by name, then the profile; every failure here falls through to Ely.by.
Skin game_skin_by_username(std::string_view name) {
  const auto client = sign_in_client();
  const auto response =
      client->send({.url = address(game_name_lookup, "/users/profiles/minecraft/" + base::percent_encode(name))});
  if (!response || !success(response->status)) return std::nullopt;
  const std::string body = body_text(*response);
  const auto text = base::trim(body);
  const auto parsed = base::parse_json(text);
  if (text.empty() || !parsed) return std::nullopt;
  const auto id = base::find_text(parsed->value, "id");
  if (!id || count_non_hyphen_chars(*id) < 32) return std::nullopt;
  return fetch_session_skin(*id, SessionService::game).value_or(std::nullopt);
}

// The image bytes of a skin found by nickname. The size limit applies while the body arrives, so a
// large answer is never held whole.
base::Result<std::string> download_skin(std::string_view url_text) {
  const auto url = base::trim(url_text);
  if (url.empty()) return base::fail(base::Error::custom("Пустой URL скина"));
  std::string image;
  const auto response =
      api_client()->stream({.url = std::string(url)}, [&](const HttpResponse& head, std::string_view chunk) {
        // The body of a refusal is not wanted; its status tells enough.
        if (!is_success(head.status)) return base::Result<void>();
        if (image.size() + chunk.size() > skin_size_limit)
          return base::Result<void>(base::fail(base::Error::custom("Текстура скина больше 1 МБ")));
        image.append(chunk);
        return base::Result<void>();
      });
  if (!response) {
    const auto& error = response.error().error;
    if (error.kind() == base::ErrorKind::Custom) return base::fail(error);
    return base::fail(base::Error::custom(fmt::format("Скачивание скина: {}", error.inner())));
  }
  if (!is_success(response->status))
    return base::fail(base::Error::custom(fmt::format("Скачивание скина: HTTP {}", status_text(response->status))));
  if (image.size() < skin_size_minimum) return base::fail(base::Error::custom("Слишком маленький файл скина"));
  if (!image.starts_with(png_signature)) return base::fail(base::Error::custom("По URL пришло не PNG"));
  return image;
}

// The account object as profiles.json holds it; the failures are the pages' texts as they stand.
base::Result<base::Json> find_skin_account(const std::string& account_id) {
  const auto text = base::read_file(config::profiles_path());
  if (!text) return base::fail(base::Error::message(text.error().inner()));
  const auto parsed = base::parse_json(*text);
  if (!parsed) return base::fail(base::Error::message(json_complaint(parsed.error())));
  const auto accounts = parsed->value.is_object() ? parsed->value.find("accounts") : parsed->value.end();
  if (accounts == parsed->value.end() || !accounts->is_array())
    return base::fail(base::Error::message("Нет списка аккаунтов"));
  for (const auto& account : *accounts)
    if (base::find_text(account, "id") == account_id) return account;
  return base::fail(base::Error::message("Аккаунт не найден"));
}

base::Result<std::string> microsoft_skin_token(const base::Json& account) {
  const auto kind = base::find_text(account, "acc_type");
  // Worded for the player on purpose: the reason is that Ely.by's sign-in token does not let a launcher
  // change the skin, said without naming other programs or the service's inner routes.
  if (kind == "elyby")
    return base::fail(base::Error::message(
        "Ely.by не позволяет сменить скин из лаунчера: его токен входа для этого не годится. Смена скина: " +
        elyby_account_page()));
  if (kind != "microsoft") return base::fail(base::Error::message("Только для аккаунтов Microsoft или Ely.by"));
  const auto token = base::find_text(account, "token");
  if (!token) return base::fail(base::Error::message("Нет токена сессии"));
  return config::unprotect_secret(*token);
}

base::Result<std::string> skin_account_token(const std::string& account_id) {
  const auto account = TRY(find_skin_account(account_id));
  return microsoft_skin_token(account);
}

std::string multipart_body(std::string_view boundary, SkinModel model, std::string_view image) {
  return fmt::format(
      "--{0}\r\nContent-Disposition: form-data; name=\"variant\"\r\n\r\n{1}\r\n"
      "--{0}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"skin.png\"\r\nContent-Type: image/png\r\n\r\n"
      "{2}\r\n--{0}--\r\n",
      boundary, model == SkinModel::slim ? "slim" : "classic", image);
}

SkinModel model_of(bool slim) { return slim ? SkinModel::slim : SkinModel::classic; }

// The address to fetch a texture from, or none when `url` lies on no known texture host. The game's
// profiles name its texture service in plain HTTP, and Ely.by its public roots; both answer in HTTPS.
std::optional<std::string> known_texture_address(std::string_view url) {
  const std::string roots[] = {address(game_textures, ""), address(elyby_skins, ""),
                               std::string(secure_roots[0].second), address(avatar_service, "")};
  const auto under_root = [&](std::string_view address) {
    return std::ranges::any_of(roots, [&](const std::string& root) {
      return !root.empty() && address.size() > root.size() + 1 && address.starts_with(root) &&
             address[root.size()] == '/';
    });
  };
  if (under_root(url)) return std::string(url);
  constexpr std::string_view plain = "http://";
  if (url.starts_with(plain))
    if (const auto secure = "https://" + std::string(url.substr(plain.size())); under_root(secure)) return secure;
  return std::nullopt;
}

}  // namespace

base::Result<std::string> fetch_texture(const std::string& url) {
  const auto address = known_texture_address(base::trim(url));
  if (!address) return base::fail(base::Error::custom("Текстура не с известного сервера скинов"));
  const auto image = TRY(download_skin(*address));
  // Named by its digest: a changed skin is a new file, and the same skin is kept once.
  const auto file = config::data_root_dir() / "cache" / "textures" /
                    (platform::digest_hex(platform::DigestKind::sha256, image) + ".png");
  if (!base::path_exists(file)) {
    TRY_VOID(base::create_folders(file.parent_path()));
    TRY_VOID(base::replace_file(file, image));
  }
  return base::to_text(file);
}

std::string elyby_account_page() { return address(elyby_account, "/profile"); }

std::string secure_skin_address(std::string_view url) {
  for (const auto& [plain, secure] : secure_roots)
    if (url.starts_with(plain)) return std::string(secure) + std::string(url.substr(plain.size()));
  return std::string(url);
}

base::Result<std::string> decode_base64_strict(std::string_view text) {
  std::size_t data_length = text.size();
  while (data_length > 0 && text[data_length - 1] == '=') --data_length;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((i < data_length || text[i] != '=') && base64_value(text[i]) < 0)
      return base::fail(
          base::Error::message(fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned char>(text[i]), i)));
  if (data_length % 4 == 1)
    return base::fail(base::Error::message(fmt::format("Invalid input length: {}", data_length)));
  const std::size_t padding = text.size() - data_length;
  if (padding != (4 - data_length % 4) % 4) return base::fail(base::Error::message("Invalid padding"));
  if (data_length > 0) {
    const int last = base64_value(text[data_length - 1]);
    const int unused_bits = data_length % 4 == 2 ? 0x0F : data_length % 4 == 3 ? 0x03 : 0;
    if (last & unused_bits)
      return base::fail(base::Error::message(fmt::format(
          "Invalid last symbol {}, offset {}.", static_cast<unsigned char>(text[data_length - 1]), data_length - 1)));
  }
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_length; ++i) {
    buffer = (buffer << 6) | std::uint32_t(base64_value(text[i]));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::optional<ResolvedSkin> decode_skin_textures(const base::Json& profile) {
  if (!profile.is_object()) return std::nullopt;
  const auto properties = profile.find("properties");
  if (properties == profile.end() || !properties->is_array()) return std::nullopt;
  for (const auto& property : *properties) {
    if (base::find_text(property, "name") != "textures") continue;
    const auto value = base::find_text(property, "value");
    if (!value) return std::nullopt;
    const auto decoded = decode_base64_strict(*value);
    if (!decoded) return std::nullopt;
    const auto textures = base::parse_json(*decoded);
    if (!textures) return std::nullopt;
    const auto skin = textures->value.value("/textures/SKIN"_json_pointer, base::Json());
    const auto url = base::find_text(skin, "url");
    if (!url) return std::nullopt;
    const auto model = skin.value("/metadata/model"_json_pointer, base::Json());
    return ResolvedSkin{secure_skin_address(*url), model.is_string() && model.get<std::string>() == "slim"};
  }
  return std::nullopt;
}

base::Result<Skin> fetch_session_skin(std::string_view profile_id, SessionService service) {
  const std::string stripped = strip_hyphens(profile_id);
  if (stripped.size() < 32) return Skin{};
  // The id comes from a page or another service; whatever it holds stays inside its path segment.
  const std::string id = base::percent_encode(stripped);
  const auto url = service == SessionService::elyby
                       ? address(elyby_auth, "/session/profile/" + id + "?unsigned=false")
                       : address(game_session, "/session/minecraft/profile/" + id + "?unsigned=false");
  const auto client = sign_in_client();
  const auto response = TRY(client->send({.url = url}));
  return skin_from_answer(response);
}

base::Result<Skin> fetch_skin_by_username(std::string_view name) {
  const auto trimmed = base::trim(name);
  if (trimmed.empty()) return Skin{};
  if (auto skin = game_skin_by_username(trimmed)) return skin;
  const auto response = TRY(api_client()->send(
      {.url = address(elyby_skins, "/profile/" + base::percent_encode(trimmed) + "?unsigned=false")}));
  return skin_from_answer(response);
}

base::Result<Skin> resolve_skin_texture_by_username(const std::string& username) {
  return fetch_skin_by_username(username);
}

base::Result<Skin> resolve_session_skin(const std::string& uuid, const std::string& account_type,
                                        const std::string& username) {
  if (account_type == "microsoft") return fetch_session_skin(uuid, SessionService::game);
  if (account_type != "elyby") return Skin{};
  if (auto skin = fetch_session_skin(uuid, SessionService::elyby).value_or(std::nullopt)) return skin;
  return fetch_skin_by_username(username).value_or(std::nullopt);
}

base::Result<void> upload_minecraft_skin(const std::string& token, std::string_view image, SkinModel model) {
  if (image.size() > skin_size_limit) return base::fail(base::Error::custom("Файл скина больше 1 МБ"));
  if (image.size() < skin_size_minimum) return base::fail(base::Error::custom("Слишком маленький файл скина"));
  const std::string boundary = "pellisar-" + base::to_hex(platform::random_bytes(12));
  const auto client = sign_in_client();
  const auto response = TRY(client->send(
      {.method = "POST",
       .url = address(game_services, "/minecraft/profile/skins"),
       .headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "multipart/form-data; boundary=" + boundary}},
       .body = multipart_body(boundary, model, image)}));
  if (response.status >= 200 && response.status <= 299) return {};
  const std::string text = body_text(response);
  const auto parsed = base::parse_json(text);
  const std::string detail = parsed ? api_error_text(parsed->value, {token}) : service_words(text, {token});
  return base::fail(base::Error::custom(fmt::format("Mojang API: {}", detail)));
}

base::Result<void> upload_skin_mojang_for_account(const std::string& account_id, const std::string& png_base64,
                                                  bool slim) {
  const auto token = TRY(skin_account_token(account_id));
  auto data = base::trim(png_base64);
  if (data.starts_with(png_data_url)) data = base::trim(data.substr(png_data_url.size()));
  const auto image = TRY(decode_base64_strict(data));
  return upload_minecraft_skin(token, image, model_of(slim));
}

base::Result<void> upload_skin_from_remote_username_for_account(const std::string& account_id,
                                                                const std::string& username, bool slim) {
  const auto name = base::trim(username);
  if (name.empty()) return base::fail(base::Error::message("Укажите никнейм"));
  const auto token = TRY(skin_account_token(account_id));
  const auto skin = TRY(fetch_skin_by_username(name));
  if (!skin) return base::fail(base::Error::message("Скин для этого ника не найден (Mojang и Ely.by)"));
  // A slim skin keeps its model; a classic one may still be worn slim if the user asked for it.
  const auto model = model_of(slim || skin->slim);
  const auto image = TRY(download_skin(skin->url));
  return upload_minecraft_skin(token, image, model);
}

base::Result<void> delete_skin_elyby_for_account(const std::string& account_id) {
  const auto account = TRY(find_skin_account(account_id));
  if (base::find_text(account, "acc_type") == "elyby")
    return base::fail(base::Error::message("Сброс скина Ely.by только в личном кабинете: " + elyby_account_page()));
  return base::fail(base::Error::message("Только для аккаунта Ely.by"));
}

}  // namespace core::auth
