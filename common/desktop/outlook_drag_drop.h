#pragma once
// clsOutlookDragDrop: the virtual files (mail messages, attachments) that a
// mail client puts into a drop or the clipboard in the shell's formats: the
// item list "FileGroupDescriptor" (names in the ANSI code page, read as
// windows-1252) or "FileGroupDescriptorW" (UTF-16), and each item's
// "FileContents" as bytes, a stream or a storage.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/desktop/data_object.h"
#include "platform/com/object.h"

namespace korm {

class clsOutlookDragDrop : public com::Object {
 public:
  // Reads the clipboard until a Source is set.
  clsOutlookDragDrop();

  std::string TypeName() const override { return "clsOutlookDragDrop"; }

  // The item's contents; for an item given as a storage, the complete
  // compound file of it. Error 5 when the source refuses them, 6 for an item
  // of 2 GiB or more.
  std::vector<uint8_t> Attachment(int32_t Index, const std::string& SaveAs = {});
  // Writes the item's contents to Filename, replacing the file; an item given
  // as a storage is written as a compound file. Error 5 when the source
  // refuses the contents, 75 when the file cannot be written.
  void SaveAttachment(int32_t Index, const std::string& Filename);
  // The item's name as the source gives it; empty when the source offers no
  // item list. Error 5 for an index outside 0..Count-1.
  std::string Filename(int32_t Index);
  // Items in the list; 0 when the source offers none.
  int32_t Count();
  // Nothing: the clipboard again. Error 5 for an object that is no data
  // object; the former source stays.
  void Source(const com::ObjectRef& value);

 private:
  struct Descriptor {
    std::vector<uint8_t> block;
    bool wide = false;
    int32_t count = 0;  // whole records the block holds, at most its own count
  };
  std::optional<Descriptor> ReadDescriptor();
  // The source's reply for the item's contents; error 5 when it refuses.
  DataMedium Contents(int32_t Index);
  static std::vector<uint8_t> Bytes(DataMedium& medium);

  std::shared_ptr<IDataObject> source_;
};

}  // namespace korm
