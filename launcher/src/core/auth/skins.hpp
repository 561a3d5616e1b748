#pragma once
// Players' skins: where a skin image lies and which arm model it is for, and replacing the skin of a
// Microsoft account.

#include <optional>
#include <string>
#include <tuple>

#include "base/json.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace core::auth {

struct ResolvedSkin {
  std::string url;
  bool slim = false;

  bool operator==(const ResolvedSkin&) const = default;
  static constexpr std::string_view record_name = "ResolvedSkin";
  static constexpr auto fields() {
    return std::tuple{base::field("url", &ResolvedSkin::url), base::field("slim", &ResolvedSkin::slim)};
  }
};

enum class SessionService { game, elyby };
enum class SkinModel { classic, slim };

inline constexpr std::size_t skin_size_limit = 1024 * 1024;
inline constexpr std::size_t skin_size_minimum = 64;

// The skin inside a session profile's "textures" property.
std::optional<ResolvedSkin> decode_skin_textures(const base::Json& profile);
// Ely.by hands out plain-HTTP skin addresses; they are asked for over HTTPS.
std::string secure_skin_address(std::string_view url);

// Where an Ely.by player changes their skin: Ely.by takes no upload from launchers.
std::string elyby_account_page();

// Standard base64 with canonical padding, as the pages send images; the failure names the fault.
base::Result<std::string> decode_base64_strict(std::string_view text);

base::Result<std::optional<ResolvedSkin>> fetch_session_skin(std::string_view profile_id, SessionService service);
base::Result<std::optional<ResolvedSkin>> fetch_skin_by_username(std::string_view name);

base::Result<std::optional<ResolvedSkin>> resolve_skin_texture_by_username(const std::string& username);
base::Result<std::optional<ResolvedSkin>> resolve_session_skin(const std::string& uuid, const std::string& account_type,
                                                               const std::string& username);

// A skin, cape or head picture of a known texture host (the game's texture service, Ely.by's, the
// avatar service), kept under its digest in the data folder's texture cache; the answer is the file's
// path, which the pages show from the asset origin. The game's texture service allows no cross-origin
// reads, so a page cannot draw its pictures on a canvas by itself. Any other address is refused unasked.
base::Result<std::string> fetch_texture(const std::string& url);

base::Result<void> upload_minecraft_skin(const std::string& token, std::string_view image, SkinModel model);
base::Result<void> upload_skin_mojang_for_account(const std::string& account_id, const std::string& png_base64,
                                                  bool slim);
base::Result<void> upload_skin_from_remote_username_for_account(const std::string& account_id,
                                                                const std::string& username, bool slim);
base::Result<void> delete_skin_elyby_for_account(const std::string& account_id);

}  // namespace core::auth
