#include "host/change_log_secrets.h"

#include "dal/maps/class_map.h"

namespace brivo::host {
namespace {

// LogChanged of a column whose change log shows "******" for both values.
constexpr int32_t kMaskedInChangeLog = 2;

}  // namespace

void MaskInChangeLog(korm::dal::clsDBHelper& helper, const std::string& entity, const std::string& column) {
  const auto classMap = helper.GetClassMapByEntityName(entity);
  if (!classMap) return;
  if (const auto attribute = classMap->getAttributeMapByString(column); attribute && attribute->LogChanged > 0)
    attribute->LogChanged = kMaskedInChangeLog;
}

}  // namespace brivo::host
