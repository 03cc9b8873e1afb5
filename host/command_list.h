#pragma once
// The commands of brivo, one file each. Each takes the arguments after its
// name and returns the exit code; usage errors raise UsageError.

#include <ostream>
#include <string>
#include <vector>

#include "host/options.h"

namespace brivo::host {

using Args = std::vector<std::string>;

int RunInit(const Args& args, std::ostream& out, std::ostream& err);
int RunSiteList(const Args& args, std::ostream& out, std::ostream& err);
int RunCaseAdd(const Args& args, std::ostream& out, std::ostream& err);
int RunCaseDelete(const Args& args, std::ostream& out, std::ostream& err);
int RunDownload(const Args& args, std::ostream& out, std::ostream& err);
int RunCases(const Args& args, std::ostream& out, std::ostream& err);
int RunList(const Args& args, std::ostream& out, std::ostream& err);
int RunConfigSetPassword(const Args& args, std::ostream& out, std::ostream& err);
int RunSiteSetLogin(const Args& args, std::ostream& out, std::ostream& err);
int RunSiteShow(const Args& args, std::ostream& out, std::ostream& err);
int RunSiteSet(const Args& args, std::ostream& out, std::ostream& err);
int RunSettingShow(const Args& args, std::ostream& out, std::ostream& err);
int RunSettingSet(const Args& args, std::ostream& out, std::ostream& err);

// The user ID of --user, or the default one every command shares.
std::string UserOption(const Options& options);

}  // namespace brivo::host
