#pragma once
// Resource files the build puts inside the host library
// (tools/embed_resources.cmake), so an installed binary needs no source tree.

#include <string_view>

namespace korm::dal::res {

// resources/Config/Brivo.xml
std::string_view HostConfigTemplate();
// resources/Resources/Languageen-US.xml and Languagezh-CN.xml
std::string_view HostLanguageEnUS();
std::string_view HostLanguageZhCN();

}  // namespace korm::dal::res
