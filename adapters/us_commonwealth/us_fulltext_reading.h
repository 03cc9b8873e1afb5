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
#include "adapters/frame/text_forms.h"
#include "adapters/frame/case_objects.h"

namespace brivo::adapters::us {

std::string WithoutCommas(std::string text);

}  // namespace brivo::adapters::us
