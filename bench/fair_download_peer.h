#pragma once
// The fair peer of bench_download: the same work as `brivo download` of the
// benchmark's cases, done without the engine. libcurl's multi interface
// fetches each case's pages and PDF with the same number of transfers at a
// time; the PDF goes to the case's folder, written and synced as the engine
// writes its files; and one row per case is written in a transaction of its
// own on one held SQLite session with the engine's journal and sync
// settings, on as many writer threads as transfers run at a time.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace benchpeer {

struct PeerCase {
  std::string id;                     // CaseInfo.ID
  std::string baseUrl;                // its title becomes the case's Name
  std::vector<std::string> pageUrls;  // fetched and read, as the work items read them
  std::string pdfUrl;
  std::string pdfFile;  // where the PDF is written
};

// Fetches every URL once with libcurl's multi interface, at most `parallel`
// at a time; done(index, body) is called as each transfer ends (the body is
// empty unless keepBodies). "" when every transfer answered 200, else the
// first failure.
std::string FetchAll(const std::vector<std::string>& urls, int parallel, bool keepBodies,
                     const std::function<void(size_t, std::string&&)>& done);

// Empty when every transfer answered 200 and every case was written;
// otherwise what went wrong.
std::string RunFairPeer(const std::string& databaseFile, const std::vector<PeerCase>& cases, int parallel);

}  // namespace benchpeer
