/*
 * Turns a site number into its ProgID and creates that class, or gives null.
 */
#include "host/site_adapter.h"

#include <string>

#include "adapters/frame/register_adapters.h"
#include "engine/controller/server_prog_id.h"
#include "platform/com/class_registry.h"

namespace brivo::host {

com::ObjectRef SiteAdapter(int32_t site) {
  // Comes before the IsRegistered test, which would otherwise miss these classes.
  adapters::RegisterAdapterClasses();
  const std::string progId = modCommon::GetServerProgID(site);
  if (progId.empty() || !com::ClassRegistry::Instance().IsRegistered(progId)) return nullptr;
  return com::CreateObject(progId);
}

}  // namespace brivo::host
