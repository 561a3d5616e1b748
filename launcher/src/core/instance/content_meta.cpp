#include "core/instance/content_meta.hpp"

#include <array>

#include <fmt/format.h>

#include "base/record.hpp"

namespace core {

namespace {

constexpr std::array<std::string_view, 3> kind_tags = {"modrinth", "curseforge", "custom"};

}  // namespace

base::Result<config::ModMeta> parse_mod_meta(std::string_view text) { return base::parse_as<config::ModMeta>(text); }

base::Result<std::map<std::string, config::ModMeta>> parse_mod_meta_map(std::string_view text) {
  return base::parse_as<std::map<std::string, config::ModMeta>>(text);
}

base::Result<std::map<std::string, config::ModMeta>> mod_meta_from_value(const base::Json& value) {
  return base::JsonCodec<std::map<std::string, config::ModMeta>>::read(value, {});
}

base::Result<PackSourceKind> pack_source_kind_from_value(const base::Json& value) {
  if (!value.is_string()) return base::fail(base::invalid_type(value, "variant identifier"));
  const auto tag = value.get<std::string>();
  for (std::size_t i = 0; i < kind_tags.size(); ++i)
    if (tag == kind_tags[i]) return static_cast<PackSourceKind>(i);
  return base::fail(
      base::Error::json(fmt::format("unknown variant `{}`, expected one of `modrinth`, `curseforge`, `custom`", tag)));
}

base::Result<PackSourceKind> parse_pack_source_kind(std::string_view text) {
  if (text.find_first_not_of(" \t\n\r") == std::string_view::npos)
    return base::fail(base::Error::json("EOF while parsing a value"));
  return pack_source_kind_from_value(TRY(base::parse_json(text)).value);
}

}  // namespace core
