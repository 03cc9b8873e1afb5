// Site adapters, one row per site in groups: DownBasicInf's parse of the
// site's fixture case page (the page loaded, its fields read into a case)
// against libxml2's htmlReadMemory parse alone of the same page; prints the
// ratio ours / libxml2 per site and per group (the goal: at most 3). A site
// joins by adding its row to kSites once its DownBasicInf is built.

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/site_page_readers.h"

namespace {

using benchsupport::SiteRow;
using benchsupport::Sites;

std::string ReadFixture(const std::string& relative) {
  std::ifstream in(std::string(KORM_FIXTURE_DIR) + "/sites/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ParseOurs(benchmark::State& state, const SiteRow* row, const std::string* page) {
  for (auto _ : state) row->parse(*page);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page->size()));
}

void ParseLibxml2(benchmark::State& state, const SiteRow* row, const std::string* page) {
  constexpr int kOptions = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
  for (auto _ : state) {
    xmlDocPtr doc =
        row->xml ? xmlReadMemory(page->data(), static_cast<int>(page->size()), nullptr, nullptr, XML_PARSE_NONET)
                 : htmlReadMemory(page->data(), static_cast<int>(page->size()), nullptr, nullptr, kOptions);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page->size()));
}

using benchsupport::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> pages;
  pages.reserve(Sites().size());
  for (const SiteRow& row : Sites()) {
    pages.push_back(ReadFixture(row.fixture));
    if (pages.back().empty()) {
      std::fprintf(stderr, "bench_adapters: no fixture %s for %s\n", row.fixture, row.className);
      return 1;
    }
    benchmark::RegisterBenchmark((std::string(row.className) + "_DownBasicInf").c_str(), ParseOurs, &row,
                                 &pages.back())
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string(row.className) + "_Libxml2").c_str(), ParseLibxml2, &row,
                                 &pages.back())
        ->Unit(benchmark::kMicrosecond);
  }
  if (Sites().empty()) std::printf("bench_adapters: no site parses its case page yet\n");

  RatioReporter reporter;
  if (!benchsupport::RunBenchmarks(argc, argv, reporter)) return 1;

  std::map<std::string, std::pair<double, double>> groups;  // ours, libxml2
  for (const SiteRow& row : Sites()) {
    const double ours = reporter.TimeOf(std::string(row.className) + "_DownBasicInf");
    const double theirs = reporter.TimeOf(std::string(row.className) + "_Libxml2");
    if (ours <= 0 || theirs <= 0) continue;
    std::printf("time ratio ours/libxml2 %s (DownBasicInf vs libxml2 parse): %.3f\n", row.className, ours / theirs);
    groups[row.group].first += ours;
    groups[row.group].second += theirs;
  }
  for (const auto& [group, times] : groups)
    std::printf("time ratio ours/libxml2 %s: %.3f\n", group.c_str(), times.first / times.second);
  return 0;
}
