#include "core/instance/content_meta.hpp"

#include "base/record.hpp"

namespace core {

base::Result<std::map<std::string, config::ModMeta>> parse_mod_meta_map(std::string_view text) {
  return base::parse_as<std::map<std::string, config::ModMeta>>(text);
}

base::Result<std::map<std::string, config::ModMeta>> mod_meta_from_value(const base::Json& value) {
  return base::JsonCodec<std::map<std::string, config::ModMeta>>::read(value, {});
}

}  // namespace core
