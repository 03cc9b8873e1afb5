#include "tests/host/failing_disk.h"

#include <sqlite3.h>

#include <atomic>

namespace hosttest {
namespace {

std::atomic<bool> g_full{false};
sqlite3_vfs* g_real = nullptr;

// The file as the real file system's, followed by its real handle.
struct File {
  sqlite3_file base;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

int Close(sqlite3_file* f) { return Of(f)->real()->pMethods->xClose(Of(f)->real()); }
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return Of(f)->real()->pMethods->xRead(Of(f)->real(), p, n, at); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
  if (g_full) return SQLITE_FULL;
  return Of(f)->real()->pMethods->xWrite(Of(f)->real(), p, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Of(f)->real()->pMethods->xTruncate(Of(f)->real(), size); }
int Sync(sqlite3_file* f, int flags) { return Of(f)->real()->pMethods->xSync(Of(f)->real(), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Of(f)->real()->pMethods->xFileSize(Of(f)->real(), size); }
int Lock(sqlite3_file* f, int level) { return Of(f)->real()->pMethods->xLock(Of(f)->real(), level); }
int Unlock(sqlite3_file* f, int level) { return Of(f)->real()->pMethods->xUnlock(Of(f)->real(), level); }
int CheckReserved(sqlite3_file* f, int* out) { return Of(f)->real()->pMethods->xCheckReservedLock(Of(f)->real(), out); }
int Control(sqlite3_file* f, int op, void* arg) { return Of(f)->real()->pMethods->xFileControl(Of(f)->real(), op, arg); }
int SectorSize(sqlite3_file* f) { return Of(f)->real()->pMethods->xSectorSize(Of(f)->real()); }
int Characteristics(sqlite3_file* f) { return Of(f)->real()->pMethods->xDeviceCharacteristics(Of(f)->real()); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** p) {
  return Of(f)->real()->pMethods->xShmMap(Of(f)->real(), page, size, extend, p);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Of(f)->real()->pMethods->xShmLock(Of(f)->real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Of(f)->real()->pMethods->xShmBarrier(Of(f)->real()); }
int ShmUnmap(sqlite3_file* f, int remove) { return Of(f)->real()->pMethods->xShmUnmap(Of(f)->real(), remove); }
// Memory maps are refused: every write goes through Write.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** p) {
  *p = nullptr;
  return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {3,        Close,     Read,       Write,     Truncate,        Sync,
                                     FileSize, Lock,      Unlock,     CheckReserved, Control,   SectorSize,
                                     Characteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch,
                                     Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = Of(f);
  file->base.pMethods = nullptr;
  const int rc = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
  if (rc == SQLITE_OK) file->base.pMethods = &kMethods;
  return rc;
}

// Kept for the process: a session opened through it may outlive the disk.
sqlite3_vfs& Vfs() {
  static sqlite3_vfs vfs = [] {
    g_real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs v = *g_real;
    v.zName = "failing-disk";
    v.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    v.xOpen = Open;
    return v;
  }();
  return vfs;
}

}  // namespace

FailingDisk::FailingDisk() {
  g_full = false;
  sqlite3_vfs_register(&Vfs(), 1);
}

FailingDisk::~FailingDisk() {
  g_full = false;
  sqlite3_vfs_register(g_real, 1);
}

void FailingDisk::Fill(bool full) { g_full = full; }

}  // namespace hosttest
