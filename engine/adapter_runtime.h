#pragma once
// The engine runtime as a site adapter sees it: the member set it offers,
// the per-thread state of its adapter thread, the per-case driver, the work
// bookkeeping and status reports, page fetching, case files and saving, the
// text, date, form and JSON helpers, and the host's browser. An adapter
// includes this header and no other engine header.

#include "bll/bll_main.h"
#include "bll/entities/case_info.h"
#include "bll/entities/site.h"
#include "bll/enums.h"
#include "common/file_system.h"
#include "engine/browser/web_browser_main.h"
#include "engine/controller/other_site.h"
#include "engine/controller/site_server.h"
#include "engine/controller/work_bookkeeping.h"
#include "engine/files/mod_common_files.h"
#include "engine/json/json_reader.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/case_saving.h"
#include "engine/runtime/fetch.h"
#include "engine/runtime/mod_common.h"
#include "engine/runtime/page_document.h"
#include "engine/runtime/per_case_driver.h"
#include "engine/runtime/runtime_log.h"
#include "engine/runtime/session.h"
#include "engine/text/byte_text.h"
#include "engine/text/cell_text.h"
#include "engine/text/class_name_search.h"
#include "engine/text/date_reading.h"
#include "engine/text/escape.h"
#include "engine/text/form_post_data.h"
#include "engine/text/format_date.h"
#include "engine/text/trim.h"
#include "engine/text/url_encode.h"
#include "platform/com/dictionary.h"
#include "platform/com/error.h"
#include "platform/html/document.h"
#include "platform/xml/document.h"
