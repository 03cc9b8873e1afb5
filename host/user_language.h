#pragma once
// The language of brivo's texts when --lang is not given: the user's locale
// (LC_ALL, LC_MESSAGES, LANG), matched against the base directory's
// configured languages, else English.

#include <string>
#include <vector>

#include "common/common_main.h"

namespace brivo::host {

// codes are the configured language codes ("zh-CN", "en-US"), the first
// being the default. A locale such as "en_GB.UTF-8" takes "en-GB" when
// configured, else the first configured code of language "en" in the same
// script (a "zh_TW" locale does not take "zh-CN"). "C",
// "POSIX", an unset locale and one whose language is not configured take
// the first English code (the first code when none is English): most
// servers and containers run in "C", and their users read English.
std::string LanguageForLocale(const std::vector<std::string>& codes, const std::string& locale);

// The code among codes that a user's wording names: "zh_CN", "zh-cn",
// "zh_CN.UTF-8" take "zh-CN"; a bare language ("zh", "en") or a region
// not among them ("en-GB") takes the first code of that language written
// in the same script ("zh-TW" and "zh-Hant", Traditional Chinese, are not
// "zh-CN"). Empty when none fits.
std::string MatchLanguage(const std::vector<std::string>& codes, const std::string& wanted);

// The languages of base's language files (Resources/Language<code>.xml),
// sorted; those built into the program for an empty base.
std::vector<std::string> AvailableLanguages(const std::string& base);

// The locale of the process's environment, as LC_ALL, LC_MESSAGES, LANG
// decide it (the first one set and not empty).
std::string EnvironmentLocale();

// The language for this user among the context's configured languages.
std::string UserLanguage(korm::clsCommonMain& common);

}  // namespace brivo::host
