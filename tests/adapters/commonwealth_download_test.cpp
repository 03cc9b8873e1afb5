// brivo end to end on a base directory made as brivo init makes it, with the
// sites on the loopback server: an Australian case added by its number and
// downloaded (case data and merged documents), and a Canadian summary
// page walked by brivo list whose case is downloaded the same way.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "platform/db/connection.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/download_world.h"
#include "tests/adapters/site_rows.h"
#include "tests/db/scratch_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class CommonwealthDownloadTest : public adaptertest::DownloadWorld {
 protected:
  void Serve(const std::string& path, const std::string& site, const std::string& file,
             const std::string& type = "text/html") {
    server.On({.path = path}, Fixture(site, file, type));
  }
  Outcome Run(std::vector<std::string> args) const {
    args.insert(args.end(), {"--base", base});
    std::ostringstream out, err;
    const int code = brivo::host::RunBrivo(args, out, err);
    return {code, out.str(), err.str()};
  }
};

TEST_F(CommonwealthDownloadTest, AustralianCase) {
  Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'AUPOServer'");
  Serve("/ols/auspat/applicationDetails.do", "au_po", "details.html");
  Serve("/ols/auspat/pdfSource/AU2010201234A1.pdf", "au_po", "document_a1.pdf", "application/pdf");
  Serve("/ols/auspat/pdfSource/AU2010201234B2.pdf", "au_po", "document_b2.pdf", "application/pdf");
  ASSERT_EQ(Run({"case", "add", "--site", "80", "--app", "2010201234"}).code, 0);
  const std::string id = Query("SELECT ID FROM CaseInfo WHERE SiteID = '80'");
  const Outcome o = Run({"download", id, "--items", "basic,doc"});
  EXPECT_EQ(o.code, 0) << o.out << o.err;
  EXPECT_EQ(Query("SELECT AppNO, Name, CaseTypeID, IntClass, NatClass, CountryCode, DocStatusID FROM CaseInfo "
                  "WHERE ID = '" + id + "'"),
            "2010201234|Widget & hinge assembly|2|C07D401/04;A61K31/44|C07D401/04|AU|1");
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + CaseFile(id, "Doc.pdf") + "'").find("Pages:           2"), std::string::npos);
  // Every request carried the site's fixed cookie.
  for (const auto& request : server.Requests()) {
    if (request.path == "/ols/auspat/applicationDetails.do") {
      EXPECT_EQ(request.Header("Cookie"), "hasAccepted=true");
    }
  }
}

// One case: a second case of the run would wait out the pause between cases.
TEST_F(CommonwealthDownloadTest, CanadianSummaryWalkedAndDownloaded) {
  Serve("/opic-cipo/cpd/eng/patent/2512345/summary.html", "ca_cpd", "summary.html");
  Serve("/opic-cipo/cpd/eng/patent/2512345/claims.html", "ca_cpd", "claims.html");
  for (const char* section : {"description", "claims", "drawings"})
    Serve("/opic-cipo/cpd/eng/patent/2512345/" + std::string(section) + ".pdf", "ca_cpd",
          "section_" + std::string(section) + ".pdf", "application/pdf");
  const Outcome o = Run({"list", "--site", "40", "--query", "Widgets", "--url",
                         server.Url("/opic-cipo/cpd/eng/patent/2512345/summary.html?query=widget"), "--items",
                         "basic,doc"});
  EXPECT_EQ(o.code, 0) << o.out << o.err;
  EXPECT_NE(o.out.find("Cases collected: 1"), std::string::npos) << o.out;
  const std::string id = Query("SELECT ID FROM CaseInfo WHERE IPNO = 'CA2512345'");
  EXPECT_EQ(Query("SELECT AppNO, Name, IntPubNO, CountryCode, CaseTypeID, DocStatusID FROM CaseInfo WHERE ID = '" +
                  id + "'"),
            "2512345|WIDGET WITH A HINGE|WO2005/012345|CA|99|1");
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + CaseFile(id, "Doc.pdf") + "'").find("Pages:           3"),
            std::string::npos);
}

}  // namespace
