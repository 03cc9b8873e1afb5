#pragma once
// A case's number of one kind, read by the kind's enum.

#include <string>

#include "bll/entities/case_info.h"
#include "bll/enums.h"

namespace brivo {

std::string CaseNumberOf(CaseInfo& c, IPNOTypeEnum type);

}  // namespace brivo
