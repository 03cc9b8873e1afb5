#pragma once
// What a drop or the clipboard offers: formats by name, each whole or per
// item. No Linux drag source offers the shell's virtual-file formats, so
// the host fills a data object with what its own drop code received.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/desktop/compound_storage.h"
#include "platform/com/object.h"

namespace korm {

// Contents handed out as a stream: its size, then reads from its current
// position.
class DataStream {
 public:
  virtual ~DataStream() = default;
  virtual int64_t Size() = 0;
  // Up to count bytes; fewer only at the end.
  virtual std::size_t Read(uint8_t* buffer, std::size_t count) = 0;
};

// One reply: a block of bytes, a stream when `stream` is set, or a
// structured storage (a mail message, say) when `storage` is set.
struct DataMedium {
  std::vector<uint8_t> bytes;
  std::shared_ptr<DataStream> stream;
  std::shared_ptr<CompoundStorage> storage;
};

class IDataObject : public com::Object {
 public:
  // Index -1 asks for the format as a whole, 0 upwards for one item;
  // nullopt when the object does not offer it.
  virtual std::optional<DataMedium> GetData(std::string_view format, int32_t index) = 0;
};

// A data object the host fills.
class DataObject : public IDataObject {
 public:
  std::string TypeName() const override { return "DataObject"; }

  void SetData(std::string format, int32_t index, DataMedium medium) {
    data_[{std::move(format), index}] = std::move(medium);
  }
  std::optional<DataMedium> GetData(std::string_view format, int32_t index) override {
    const auto it = data_.find({std::string(format), index});
    if (it == data_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::pair<std::string, int32_t>, DataMedium> data_;
};

// The system clipboard's data object. No Linux clipboard owner offers the
// virtual-file formats, so it offers nothing.
std::shared_ptr<IDataObject> ClipboardDataObject();

}  // namespace korm
