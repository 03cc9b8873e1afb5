#pragma once
// A whole-number bound read from a setting: the setting's value when it is a
// positive number, else the default written in the setting itself.

#include <cstdint>

#include "bll/case_hosts.h"

namespace brivo::adapters {

int32_t BoundSetting(const HostSetting& setting);

}  // namespace brivo::adapters
