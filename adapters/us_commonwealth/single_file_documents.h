#pragma once
// The documents of the Google and PatentLens cases: each document is one
// PDF file at its own address, kept in the case's pages folder, and the
// case's document file is that file or the merge of several.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/dictionary.h"

namespace brivo::adapters {

struct CaseDocument {
  std::string url;
  std::string fileName;  // inside the pages folder
  std::string title;     // its bookmark
};

// The pages folder of the case's download folder, created when missing.
std::string CasePagesFolder(const std::string& downloadFolder);

// For each document in order: the progress "<work name>:<files + 1>/<k>",
// then its file, fresh from the cache or fetched, entered in files (path ->
// title); a failed fetch leaves it out. False when the host stopped the work
// at a progress report.
bool FetchDocumentFiles(int32_t lngCurWork, const std::vector<CaseDocument>& documents,
                        const std::string& pagesFolder, const com::Dictionary* headers, com::Dictionary& files);

// With wtDownDoc and one file per document: the document file is a copy of
// the one file or the merge of all, DocStatusID "1" and the bit done.
void AssembleDocument(int32_t lngCurWork, const com::Dictionary& files, std::size_t documents,
                      const std::string& downloadFolder);

}  // namespace brivo::adapters
