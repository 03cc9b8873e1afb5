#include "common/desktop/compound_storage.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace korm {
namespace {

struct Unref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GPtr = std::unique_ptr<T, Unref>;

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

// Copies the class ID of a storage, when it has one.
void CopyClassId(GsfInfile* from, GsfOutfile* to) {
  guint8 clsid[16] = {};
  if (GSF_IS_INFILE_MSOLE(from) && GSF_IS_OUTFILE_MSOLE(to) &&
      gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(from), clsid)) {
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(to), clsid);
  }
}

// Copies every stream and sub-storage of from into to, depth first.
bool CopyStorage(GsfInfile* from, GsfOutfile* to) {
  CopyClassId(from, to);
  const int count = gsf_infile_num_children(from);
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(from, i);
    GPtr<GsfInput> child(gsf_infile_child_by_index(from, i));
    if (!child || !name) return false;
    const bool storage = GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
    GPtr<GsfOutput> out(gsf_outfile_new_child(to, name, storage));
    if (!out) return false;
    const bool copied = storage ? CopyStorage(GSF_INFILE(child.get()), GSF_OUTFILE(out.get()))
                                : gsf_input_copy(child.get(), out.get());
    if (!gsf_output_close(out.get()) || !copied) return false;
  }
  return true;
}

// Writes the storage as a compound file onto sink, which is closed after.
bool WriteTo(GsfInfile* from, GsfOutput* sink) {
  GPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink));
  if (!ole) return false;
  bool ok = CopyStorage(from, ole.get());
  ok = gsf_output_close(GSF_OUTPUT(ole.get())) && ok;
  if (!gsf_output_is_closed(sink)) ok = gsf_output_close(sink) && ok;
  return ok;
}

}  // namespace

struct CompoundStorage::Impl {
  GPtr<GsfInfile> root;
};

CompoundStorage::CompoundStorage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CompoundStorage::~CompoundStorage() = default;

std::shared_ptr<CompoundStorage> CompoundStorage::FromImage(const std::vector<uint8_t>& image) {
  InitOnce();
  if (image.empty()) return nullptr;
  GPtr<GsfInput> input(gsf_input_memory_new_clone(image.data(), static_cast<gsf_off_t>(image.size())));
  if (!input) return nullptr;
  GError* error = nullptr;
  auto impl = std::make_unique<Impl>();
  impl->root.reset(gsf_infile_msole_new(input.get(), &error));
  if (error) g_error_free(error);
  if (!impl->root) return nullptr;
  return std::shared_ptr<CompoundStorage>(new CompoundStorage(std::move(impl)));
}

std::optional<std::vector<uint8_t>> CompoundStorage::Image() const {
  GPtr<GsfOutput> memory(gsf_output_memory_new());
  if (!memory || !WriteTo(impl_->root.get(), memory.get())) return std::nullopt;
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
  const auto size = static_cast<std::size_t>(gsf_output_size(memory.get()));
  if (!bytes) return std::vector<uint8_t>{};
  return std::vector<uint8_t>(bytes, bytes + size);
}

bool CompoundStorage::SaveAs(const std::filesystem::path& path) const {
  GError* error = nullptr;
  GPtr<GsfOutput> file(gsf_output_stdio_new(path.c_str(), &error));
  if (error) g_error_free(error);
  return file && WriteTo(impl_->root.get(), file.get());
}

}  // namespace korm
