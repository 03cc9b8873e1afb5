#include "platform/db/read_only_files.h"

namespace db {
namespace {

thread_local int t_readOnly = 0;

}  // namespace

ReadOnlyFiles::ReadOnlyFiles() { ++t_readOnly; }
ReadOnlyFiles::~ReadOnlyFiles() { --t_readOnly; }
bool ReadOnlyFiles::Active() { return t_readOnly > 0; }

}  // namespace db
