#pragma once
// PDF files written byte by byte for the whole-file check, as a hostile
// server could send them: page trees of any shape, streams under any
// filters, object streams (one holding another's /Length) and
// cross-reference streams padded with data that inflates to gigabytes
// from a file of a few KB. Nothing inflated is ever held in memory.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pdfbytes {

// zlib data of text, then `mebibytes` MiB of `fill`: one flushed block of
// a MiB, repeated.
std::string Deflated(const std::string& text, uint64_t mebibytes = 0, char fill = '\0');

// What the whole-file check finds in pdf under a 100-page bound.
std::string Fault(const std::string& pdf);

// The body of a stream object: dict (its entries, without /Length) and data.
std::string Stream(const std::string& entries, const std::string& data);

class Document {
 public:
  // Each returns the object's number, given in order from 1; object 1 is
  // the catalog.
  // An object written in the file.
  int Loose(const std::string& body);
  // An object held in the object stream `container`.
  int Packed(int container, const std::string& body);
  // An object stream; after its objects its data holds `blankMiB` MiB of
  // blanks, which a reader skips.
  int ObjectStream(uint64_t blankMiB = 0);
  // The object stream's Flate data passed through `alter` as it is
  // written, its /Length and the cross-reference following it.
  void Alter(int objectStream, std::function<std::string(const std::string&)> alter);
  // An object in `container` holding the length of the object stream
  // `stream`, whose /Length names it.
  int LengthOf(int stream, int container);
  // After its entries the cross-reference stream's data holds `zeroMiB`
  // MiB of zeros.
  void PadCrossReference(uint64_t zeroMiB) { xrefZeros_ = zeroMiB; }
  // The cross-reference stream's Flate data passed through `alter`.
  void AlterCrossReference(std::function<std::string(const std::string&)> alter) { xrefAlter_ = std::move(alter); }
  // The cross-reference stream leaves itself out of its own entries.
  void UnlistCrossReference() { xrefUnlisted_ = true; }

  // The file: with a cross-reference stream when it has object streams,
  // else with a table.
  std::string Bytes() const;

 private:
  enum class Kind { kLoose, kPacked, kObjectStream };
  struct Object {
    Kind kind;
    std::string body;
    int container = 0;     // kPacked: its object stream
    uint64_t blankMiB = 0;  // kObjectStream
    int lengthOf = 0;      // kPacked: the object stream whose length it holds
    int lengthIn = 0;      // kObjectStream: the object holding its length
    std::function<std::string(const std::string&)> alter = {};  // kObjectStream: of its data
  };
  std::string ObjectStreamData(int number, const std::vector<std::string>& packedData) const;
  std::vector<Object> objects_;
  std::map<int, std::vector<int>> members_;  // of each object stream
  uint64_t xrefZeros_ = 0;
  std::function<std::string(const std::string&)> xrefAlter_;
  bool xrefUnlisted_ = false;
};

// file with an incremental update appended: objects (number and body, in
// the order given) under a cross-reference table of their own, whose
// trailer adds trailerEntries to /Size, /Root 1 0 R and /Prev.
std::string Updated(const std::string& file, const std::vector<std::pair<int, std::string>>& objects,
                    const std::string& trailerEntries = "");

// A page tree of `pages` pages under object 2, each page showing one
// shared content stream under Flate; packed: its nodes in an object stream.
Document FlatTree(int pages, bool packed);

// One page under a chain of `levels` page-tree nodes of one kid each, in
// object streams of `perStream` objects each (as qpdf writes them, 100),
// or none when 0.
Document DeepTree(int levels, int perStream);

}  // namespace pdfbytes
