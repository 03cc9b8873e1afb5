#pragma once
// A site's adapter object, made by its site's ProgID as the download makes
// it, for the host to ask what the class answers without running it.

#include <cstdint>

#include "platform/com/variant.h"

namespace brivo::host {

// Null when the site has no adapter class.
com::ObjectRef SiteAdapter(int32_t site);

}  // namespace brivo::host
