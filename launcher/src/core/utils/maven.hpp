#pragma once
// Maven coordinates ("group:artifact:version[:classifier][@extension]") and the relative paths the
// repository layout gives them.

#include <optional>
#include <string>
#include <string_view>

namespace core::maven {

// "net.minecraftforge:forge:1.20.1-47.2.0:installer" -> "net/minecraftforge/forge/1.20.1-47.2.0/
// forge-1.20.1-47.2.0-installer.jar". A classifier given here wins over the coordinate's own, while an
// extension written in the coordinate still applies. Fewer than three parts come back unchanged.
std::string path(std::string_view coordinate, std::optional<std::string_view> classifier = std::nullopt);

// The fourth part of a coordinate without its extension, when it has one.
std::optional<std::string_view> classifier(std::string_view coordinate);

}  // namespace core::maven
