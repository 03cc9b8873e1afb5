#pragma once
// Small readers the US full-text items share: the thread's context object
// and current case (error 91 without them), a node that must be there,
// and the text forms the two databases compare.

#include <optional>
#include <string>
#include <string_view>

#include "common/common_main.h"
#include "bll/entities/case_info.h"
#include "platform/html/document.h"
#include "adapters/frame/required_node.h"

namespace brivo::adapters::us {

korm::clsCommonMain& Common();
CaseInfo& Case();
std::string Lower(std::string text);
std::string WithoutCommas(std::string text);

}  // namespace brivo::adapters::us
