/*
 * Sets up, for each site adapter, a loopback copy of its site made of kept pages, and a base that
 * holds one case ready for download. SiteRun wraps the routes, the SQL on the base and the
 * program's commands run in process. Each prepare function routes the requests of its adapter,
 * points stored server addresses at the loopback where the base holds them, and brings in the case
 * by case add, by a list run or by storing it as a list would. It returns the case's ID, which the
 * tests then download with the items named in the SiteCases table. Routes must stand before a list
 * run, because that run already fetches pages.
 */
#include "tests/robustness/site_runs.h"

#include <cctype>
#include <sstream>

#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/case_world.h"
#include "tests/adapters/epo_ops_world.h"
#include "tests/adapters/site_rows.h"

namespace robustness {

using testsupport::Reply;

// The base is set up here because Exec, Query and Brivo all work on it, so a prepare function can
// use them at once.
SiteRun::SiteRun() { brivo::host::InitBaseDirectory(base); }

// A query tells apart routes that share a path, as the two Korean viewers do. Without one the
// route names only method and path, and requests that carry a query can still reach it, as with
// the EPO biblio page.
void SiteRun::Serve(const std::string& method, const std::string& path, const std::string& siteFile,
                    const std::string& type, std::optional<std::string> query) {
  // The loopback address belongs to this run, so it is handed to WithServer when the route is made
  // and cannot stand fixed in the kept page.
  const std::string page = adaptertest::WithServer(adaptertest::SitePage(siteFile, site.Url("")), site.Url(""));
  site.On({.method = method, .path = path, .query = std::move(query)}, Reply::Ok(page, type));
}

// Sends the bytes just as given, without the WithServer step of Serve; for pictures and PDFs, also
// those made during the run.
void SiteRun::ServeBytes(const std::string& path, const std::string& bytes, const std::string& type) {
  site.On({.path = path}, Reply::Ok(bytes, type));
}

// Const although it changes data: the change is in the base on disk, not in this object.
// Statements are built by joining strings, so values put into them must hold no single quote.
void SiteRun::Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
// Gives one value as text. Listed takes an empty answer to mean that no row was found.
std::string SiteRun::Query(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }

// args is taken by value because the base option is appended to it. The command runs inside the
// test process, so a clock the test has installed holds for it too.
int SiteRun::Brivo(std::vector<std::string> args, std::string& out) const {
  args.insert(args.end(), {"--base", base});
  std::ostringstream o, e;
  const int code = brivo::host::RunBrivo(args, o, e);
  // Normal output comes first and errors after it: AddCase reads the new ID from the first line,
  // so the order must stay.
  out = o.str() + e.str();
  return code;
}

// number holds an option and its value, such as --app and an application number, and is passed on
// as it is.
std::string SiteRun::AddCase(int32_t siteID, const std::vector<std::string>& number) const {
  std::vector<std::string> args = {"case", "add", "--site", std::to_string(siteID)};
  args.insert(args.end(), number.begin(), number.end());
  std::string out;
  // A case that was not added stops the preparation at once, with the command's output in the
  // message, instead of letting a test go on with a wrong ID.
  if (Brivo(args, out) != 0) throw std::runtime_error("case add failed: " + out);
  // The ID is the first line of the output. Without a line break find gives npos, and substr then
  // returns the whole text.
  return out.substr(0, out.find('\n'));
}

// Made with the run's work folder, not read from a fixture; the page count is the caller's choice.
std::string SiteRun::PdfBytes(int pages) const { return adaptertest::PdfBytes(work.path(), pages); }
std::string SiteRun::JpegBytes() const { return adaptertest::JpegBytes(work.path()); }

namespace {

const std::string kJson = "application/json; charset=utf-8";
const std::string kPdf = "application/pdf";

// Begins with a blank so that it can be joined straight to a statement.
std::string Where(const std::string& id) { return " WHERE ID = '" + id + "'"; }

// The case a list run of the site collected (its items done later).
std::string Listed(SiteRun& r, int32_t siteID, const std::string& url, const std::string& ipno) {
  // Runs the list command with the basic item only, so the case comes back with that part already
  // fetched. This is why such sites have no basic in their items in SiteCases.
  std::string out;
  r.Brivo({"list", "--site", std::to_string(siteID), "--query", "Hinges", "--url", url, "--items", "basic"}, out);
  // The case is looked up by the IPNO its page is expected to give, so ipno must agree with the
  // fixture.
  const std::string id = r.Query("SELECT ID FROM CaseInfo WHERE IPNO = '" + ipno + "'");
  // The row in the base decides, not the exit code, and the output goes into the message to show
  // why nothing was collected.
  if (id.empty()) throw std::runtime_error("the list run collected no case: " + out);
  return id;
}

std::string Epo(SiteRun& r) {
  const std::string details = "/publicationDetails/";
  // Routed directly, because Serve has no way to add a cookie to the reply.
  r.site.On({.path = details + "biblio"},
            Reply::Ok(adaptertest::SiteFixture("epo", "biblio.html")).SetCookie("JSESSIONID=5E1A77C0D2; Path=/"));
  r.Serve("POST", "/dwr/call/plaincall/jsFirstPageClippingHelper.getFirstPageClippingUrl.dwr", "epo/dwr_clipping.txt");
  r.Serve("GET", "/images/clipping/EP1234567A1.png", "epo/clipping.png", "image/png");
  r.Serve("GET", details + "inpadoc", "epo/inpadoc.html");
  r.Serve("POST", "/dwr/call/plaincall/jsInpadocDataRetrievalHelper.getLegalData.dwr", "epo/dwr_legal.txt");
  r.Serve("GET", details + "inpadocPatentFamily", "epo/family_own.html");
  r.Serve("GET", details + "citedDocuments", "epo/cited.html");
  r.Serve("GET", details + "citingDocuments", "epo/citing.html");
  r.Serve("GET", details + "originalDocument", "epo/viewer.html");
  // One kept page answers every request for this path, so the pages of a document come out alike.
  r.Serve("GET", "/espacenetDocument.pdf", "epo/page.pdf", kPdf);
  // The site builds no address from a case's numbers (case add refuses such a
  // case): the case arrives with its detail page's address, as a result list stores it.
  return adaptertest::StoreListedCase(
      r.base, 10, {{"PubNO", "EP1234567A1"}, {"URL", r.Url(details + "biblio?CC=EP&NR=1234567A1&KC=A1&FT=D")}});
}

// Sends the OPS site row to the second loopback server, with the login that server's fixtures use.
// Pss needs it as well, since its routes include OPS answers.
void PointAtOps(SiteRun& r) {
  r.Exec("UPDATE Site SET URL = 'HTTP://" + r.ops.HostPort() + adaptertest::kRest + "', LoginPostData = '" +
         adaptertest::kOpsLogin + "' WHERE ID = 11");
}

// All routes lie on ops; nothing is served from site here.
std::string EpoOps(SiteRun& r) {
  adaptertest::ServeOpsEpCase(r.ops);
  PointAtOps(r);
  return r.AddCase(11, {"--pub", "EP1234567"});
}

// All tabs of a case share one path and differ in the query, so each route is the case's reference
// plus its tab. The stored URL has the reference without a tab.
std::string Wipo(SiteRun& r) {
  const std::string detail = "/patentscope/search/en/detail.jsf", ref = "docId=WO2010012345&recNum=1";
  const auto page = [](const std::string& file, const std::string& type = "text/html") {
    return Reply::Ok(adaptertest::SiteFixture("wipo", file), type);
  };
  // This reply goes out with gzip and sets the session S1. The document paths below carry the same
  // S1, so the values must be changed together.
  r.site.On({.path = detail, .query = ref + "&tab=PCT+Biblio"},
            page("pct_biblio.html").Gzip().SetCookie("JSESSIONID=S1; Path=/patentscope"));
  r.site.On({.path = detail, .query = ref + "&tab=PCTDocuments"}, page("pct_documents.html"));
  const std::string docs = "/patentscope/search/docservicepdf_pct/";
  r.site.On({.path = docs + "id00000012345678.pdf;jsessionid=S1"}, page("doc1.pdf", kPdf));
  r.site.On({.path = docs + "id00000012345679.pdf;jsessionid=S1"}, page("doc2.pdf", kPdf));
  r.site.On({.path = docs + "images/WO2010012345_abs.png"}, page("abstract.png", "image/png"));
  return adaptertest::StoreListedCase(r.base, 20, {{"IPNO", "WO2010012345"}, {"URL", r.Url(detail + "?" + ref)}});
}

// The part that both German adapters need: the two server settings and the family search. The
// settings can share one loopback server because the paths begin with different folders.
void GermanSearchPages(SiteRun& r) {
  for (const char* setting : {"DEPATISnetServer", "DPMARegisterServer"})
    r.Exec("UPDATE SystemConfig SET Value = '" + r.Url("") + "' WHERE NameE = '" + setting + "'");
  // The query keeps this form apart from the case page that DeDepa serves on the same path.
  r.Serve("GET", "/DepatisNet/depatisnet", "de_depa/family_form.html", "text/html", "action=familie");
  r.Serve("POST", "/DepatisNet/familie/ergebnis", "de_depa/family_basket.html");
}

std::string DeDpma(SiteRun& r) {
  GermanSearchPages(r);
  r.Serve("GET", "/DPMAregister/pat/trefferliste", "de_dpma/results_last.html");
  r.Serve("GET", "/DPMAregister/pat/register", "de_dpma/register.html");
  const std::string viewer = "/DPMAregister/pat/viewer/DE102011000001";
  // The two publications, A1 and B4, each have a viewer page and a navigation page of their own.
  for (const auto& [doc, file] : {std::pair{"A1", "a1"}, std::pair{"B4", "b4"}}) {
    r.Serve("GET", viewer + doc, "de_dpma/viewer_" + std::string(file) + ".html");
    r.Serve("GET", viewer + doc + "/nav", "de_dpma/nav_" + std::string(file) + ".html");
  }
  // Three pages for A1 and two for B4, all with the same one-file content; only the names differ.
  for (const char* page : {"A1_1", "A1_2", "A1_3", "B4_1", "B4_2"})
    r.Serve("GET", "/DPMAregister/pdfschrift/DE102011000001" + std::string(page) + ".pdf", "de_dpma/page.pdf", kPdf);
  // Must come last, as the list run fetches from the routes above.
  return Listed(r, 50, r.Url("/DPMAregister/pat/trefferliste"), "DE102011000001.4");
}

// Uses routes under both folders: the case, its viewer and its pages from the one, the register
// search from the other.
std::string DeDepa(SiteRun& r) {
  GermanSearchPages(r);
  r.Serve("GET", "/DepatisNet/trefferliste", "de_depa/results_one.html");
  r.Serve("GET", "/DepatisNet/depatisnet", "de_depa/case.html", "text/html", "action=bibdat&docid=DE102013204321A1");
  const std::string viewer = "/DepatisNet/viewer/DE102013204321A1";
  r.Serve("GET", viewer, "de_depa/viewer.html");
  r.Serve("GET", viewer + "/drawings", "de_depa/viewer.html");
  r.Serve("GET", viewer + "/nav", "de_depa/nav.html");
  // Four page addresses, numbered from 1, answered with the same PDF.
  for (int p = 1; p <= 4; ++p)
    r.Serve("GET", "/DepatisNet/depatisnet/DE102013204321A1_" + std::to_string(p) + ".pdf", "de_depa/page.pdf", kPdf);
  r.site.On({.path = "/DPMAregister/pat/einsteiger"},
            Reply::Ok(adaptertest::SiteFixture("de_depa", "einsteiger.html")).SetCookie("lang=en; Path=/"));
  r.Serve("POST", "/DPMAregister/pat/einsteiger.form", "de_depa/hits.html");
  // Shares its fixture with DeDpma, so an edit to that page reaches both adapters.
  r.Serve("GET", "/DPMAregister/pat/register", "de_dpma/register.html");
  return Listed(r, 51, r.Url("/DepatisNet/trefferliste"), "DE102013204321A1");
}

std::string Sipo(SiteRun& r) {
  // Three settings lead to the same loopback server; their paths do not collide, so one set of
  // routes is enough.
  r.Exec("UPDATE SystemConfig SET Value = '" + r.Url("") +
         "' WHERE NameE IN ('SIPOSearchServer', 'SIPOLawStatusServer', 'SIPOImageServer')");
  r.Serve("GET", "/sipo/zljs/hyjs-yx-new.jsp", "sipo/invention.html");
  r.Serve("POST", "/sipo/zljs/FlztResult.jsp", "sipo/law_status.html");
  // The folder is made of year, full date and application number. The number has to agree with the
  // one given to case add below, there with CN in front.
  const std::string tif = "/fm/2009/20090916/200910123456.7/";
  r.Serve("GET", tif + "000001.tif", "sipo/front_000001.tif", "image/tiff");
  r.Serve("GET", tif + "000002.tif", "sipo/front_000002.tif", "image/tiff");
  r.Serve("GET", "/fm/2011/20110105/200910123456.7/101234567B.PDF", "sipo/grant.pdf", kPdf);
  return r.AddCase(1, {"--app", "CN200910123456.7"});
}

// The adapter works with two servers: its own pages come from site, the OPS answers from ops, and
// both site rows must be pointed there.
std::string Pss(SiteRun& r) {
  r.Serve("POST", "/sipopublicsearch/portal/paramRewriter-paramEncode.shtml", "pss/param_encode.json", kJson);
  r.Serve("GET", "/sipopublicsearch/search/showAbstractInfo-viewAbstractInfo.shtml", "pss/abstract.html");
  // The number is sent in the body, so a route matches on path and body together. The first
  // request has the number with its kind letter, the two after it without.
  const auto post = [&](const std::string& path, const std::string& body, const std::string& fixture) {
    r.ops.On({.method = "POST", .path = adaptertest::kRest + path, .body = body},
             Reply::Ok(adaptertest::OpsAnswer(fixture), "application/xml"));
  };
  r.ops.On({.method = "POST", .path = "/3.2/auth/accesstoken"},
           Reply::Ok(adaptertest::OpsAnswer("token.json"), "application/json"));
  post("number-service/publication/original/epodoc", "CN101234567A", "number_service.xml");
  post("published-data/publication/epodoc/full-cycle", "CN101234567", "full_cycle_cn_2009.xml");
  post("published-data/publication/epodoc/images", "CN101234567", "images_cn_2009.xml");
  // kRest is turned into a string first, because two character arrays cannot be joined with +.
  r.ops.On({.path = std::string(adaptertest::kRest) + "published-data/images/CN/101234567/A/fullimage"},
           Reply::Ok(adaptertest::OpsAnswer("page.pdf"), kPdf));
  r.Exec("UPDATE Site SET URL = '" + r.Url("/sipopublicsearch/") + "' WHERE ID = 2");
  PointAtOps(r);
  // A case of its result list: the site keys in its URL (case add takes a
  // case only by its application number).
  return adaptertest::StoreListedCase(
      r.base, 2,
      {{"IPNO", "CN200910123456.7"},
       {"URL", "nrdAn=200910123456.7&id=CN200910123456.720090729FM&nrdPn=CN101234567A&appSn=1A2B&pnSn=3C4D&vId=V1"},
       {"PubNO", "CN101234567A"}});
}

std::string Cprs(SiteRun& r) {
  // Both addresses of the row are changed, the search form and the detail page, so that neither
  // leaves the loopback.
  r.Exec("UPDATE Site SET URL = '" + r.Url("/Search/cnTableSearch.html") + "', PageURL = '" +
         r.Url("/Search/CN/Detail.aspx") + "' WHERE ID = 7");
  r.Serve("GET", "/Search/cnTableSearch.html", "cprs/bare.html");
  r.Serve("POST", "/Search/cnTableSearch.aspx/tableSearch", "cprs/table_search.json", kJson);
  r.Serve("POST", "/Search/CN/PatentGeneralList.aspx/GetXmlResult", "cprs/result_list.json", kJson);
  r.Serve("GET", "/Search/CN/Detail.aspx", "cprs/detail.html");
  r.Serve("POST", "/Search/CN/getXmlText.aspx/getCName", "cprs/city.json", kJson);
  r.Serve("POST", "/Search/CN/getXmlText.aspx/getAName", "cprs/agency.json", kJson);
  // Shares the start of its path with the two POST routes above, but is a GET and answers with XML
  // instead of JSON.
  r.Serve("GET", "/Search/CN/getXmlText.aspx", "cprs/claims.xml", "text/xml");
  r.Serve("GET", "/Search/Comm/LegalStatus.aspx", "cprs/legal.html");
  r.Serve("GET", "/Search/CN/TongZhu.aspx", "cprs/family_page.html");
  r.Serve("POST", "/Search/DOCDB/getDetail.aspx/GetFeeds", "cprs/family.json", kJson);
  r.Serve("GET", "/Search/Docdb/GetBns.aspx", "cprs/documents.html");
  r.Serve("GET", "/pdf/CN200810012345X1_A.pdf", "cprs/description.pdf", kPdf);
  r.Serve("GET", "/pdf/CN200810012345X1_B.pdf", "cprs/claims.pdf", kPdf);
  r.Serve("GET", "/Search/comm/getzhaiyao.aspx", "cprs/abstract.html");
  r.Serve("GET", "/Search/CN/images/abs_CN200810012345X1.jpg", "cprs/abstract.jpg", "image/jpeg");
  return r.AddCase(7, {"--app", "200810012345"});
}

std::string Cnipr(SiteRun& r) {
  // The start page gives the session cookie, and its text goes through WithServer by hand because
  // Serve cannot add a cookie.
  r.site.On({.path = "/index.jsp"},
            Reply::Ok(adaptertest::WithServer(adaptertest::SiteFixture("cnipr", "index.html"), r.Url("")))
                .SetCookie("JSESSIONID=S1; Path=/"));
  r.Serve("POST", "/login!login.action", "cnipr/login_success.json");
  r.Serve("POST", "/search!doDetailSearch.action", "cnipr/record.html");
  r.Serve("GET", "/search!doLegalSearchByAn.action", "cnipr/legal_status.json");
  r.Serve("GET", "/wordtips!familyPatent.action", "cnipr/family.json");
  r.Serve("GET", "/reference!getCnReference.action", "cnipr/citations.json");
  // Three pages under FM and two under SQ, all answered with one TIFF; the number of paths gives
  // each document its length.
  for (const char* path : {"/tif/CN201010123456/FM/000001.tif", "/tif/CN201010123456/FM/000002.tif",
                           "/tif/CN201010123456/FM/000003.tif", "/tif/CN201010123456/SQ/000001.tif",
                           "/tif/CN201010123456/SQ/000002.tif"})
    r.Serve("GET", path, "cnipr/page.tif", "image/tiff");
  r.ServeBytes("/pic/CN201010123456/abstract.jpg", r.JpegBytes(), "image/jpeg");
  // Start page, detail page and login each have a column of their own, and each must point at the
  // loopback.
  r.Exec("UPDATE Site SET URL = '" + r.Url("/") + "', PageURL = '" + r.Url("/search!doDetailSearch.action") +
         "', LoginURL = '" + r.Url("/login!login.action") + "', LoginPostData = 'demo:s3cret' WHERE ID = 5");
  return r.AddCase(5, {"--app", "CN201010123456.7"});
}

// The case's URL holds a whole request: the address, a line break, then the form fields. Keep the
// line break when changing it, since it parts the two.
std::string Cniprv1(SiteRun& r) {
  const std::string html = "text/html; charset=utf-8";
  r.Serve("POST", "/login", "cniprv1/login_ok.html", html);
  r.Serve("POST", "/zljs/hyjs-jieguo-ys.jsp", "cniprv1/search_result.html", html);
  r.Serve("POST", "/zljs/Patent-Detail.jsp", "cniprv1/detail.html", html);
  r.Serve("GET", "/legal/lawstatus.jsp", "cniprv1/legal.html", html);
  r.ServeBytes("/pic/02100001.jpg", adaptertest::SiteFixture("cniprv1", "abstract.jpg"), "image/jpeg");
  // Sent through ServeBytes, so the kept TIFF goes out unchanged. As in Cnipr, one picture stands
  // for three FM and two SQ pages.
  for (const char* page : {"/books/fm/2002/02100001/000001.tif", "/books/fm/2002/02100001/000002.tif",
                           "/books/fm/2002/02100001/000003.tif", "/books/sq/2005/02100001/000001.tif",
                           "/books/sq/2005/02100001/000002.tif"})
    r.ServeBytes(page, adaptertest::SiteFixture("cniprv1", "page.tif"), "image/tiff");
  // The stored request a list walk leaves in the case.
  return adaptertest::StoreListedCase(
      r.base, 6,
      {{"AppNO", "CN02100001.2"},
       {"URL", r.Url("/zljs/Patent-Detail.jsp") +
                   "\r\nissearch=on&searchword=an%3D(cn02100001.2)&channelid=14%2C15%2C16&record=1&searchType=0"}});
}

// The site's paths have the bare number: CN201030123456.X becomes 201030123456, without country
// code and check digit.
std::string SooPat(SiteRun& r) {
  r.Serve("GET", "/Patent/201030123456", "soopat/design.html", "text/html; charset=utf-8");
  for (int n = 1; n <= 3; ++n)
    r.ServeBytes("/Design/201030123456/" + std::to_string(n) + ".jpg", adaptertest::SiteFixture("soopat", "view.jpg"),
                 "image/jpeg");
  r.Exec("UPDATE Site SET URL = '" + r.Url("/") + "' WHERE ID = 251");
  return r.AddCase(251, {"--app", "CN201030123456.X"});
}

std::string InnoJoy(SiteRun& r) {
  r.Exec("UPDATE Site SET URL = '" + r.Url("/") + "' WHERE ID = 252");
  // Every action is a POST to the same address, so the routes differ only in the action named in
  // the body.
  for (const auto& [action, file] : {std::pair{"Search", "search.json"}, {"loadFullText", "fulltext.json"},
                                     {"loadLegal", "legal.json"}, {"loadFamily", "family.json"},
                                     {"DownloadPatent", "download.json"}}) {
    // Compared as plain text, so the body must have this exact spelling, with no blank around the
    // colon. The string is captured by value because the route outlives this turn of the loop.
    const std::string named = "\"Action\":\"" + std::string(action) + "\"";
    r.site.On({.method = "POST", .path = "/client/interface.aspx",
               .when = [named](const testsupport::RecordedRequest& q) { return q.body.find(named) != std::string::npos; }},
              Reply::Ok(adaptertest::WithServer(adaptertest::SiteFixture("innojoy", file), r.Url("")),
                        "text/plain; charset=utf-8")
                  .Gzip());
  }
  r.Serve("GET", "/client/CrossDomain.aspx", "innojoy/relation.json");
  r.Serve("GET", "/Client/Download.aspx", "innojoy/document.pdf", kPdf);
  r.Serve("GET", "/images/abst/CN102345678A.jpg", "innojoy/abstract.jpg", "image/jpeg");
  const std::string id = r.AddCase(252, {"--app", "CN201010123456.7"});
  // Done after the case exists, as its ID is needed; the download then starts with an empty IPNO
  // whatever case add stored there.
  r.Exec("UPDATE CaseInfo SET IPNO = ''" + Where(id));
  return id;
}

// The two full-text databases of the US office.
std::string UsFullText(SiteRun& r, bool granted) {
  // Grants and applications share these settings, so all three are pointed at the loopback for
  // either kind.
  for (const char* setting : {"USPatFTServer", "USAppFTServer", "USImageServer"})
    r.Exec("UPDATE SystemConfig SET Value = '" + r.Url("") + "' WHERE NameE = '" + setting + "'");
  const std::string folder = granted ? "us_patft/" : "us_appft/";
  // Splits at the first slash: "us_patft/page.pdf" gives the folder us_patft and the file
  // page.pdf.
  const auto fixture = [](const std::string& name) { return adaptertest::SiteFixture(name.substr(0, name.find('/')), name.substr(name.find('/') + 1)); };
  r.site.On({.path = "/netacgi/family_2.html"}, Reply::Ok(fixture("us_patft/family_2.html")));
  r.site.On({.path = "/netacgi/cited_by_2.html"}, Reply::Ok(fixture("us_patft/cited_by_2.html")));
  // One path answers family, citing patents and the case itself, told apart by the query. The two
  // special searches are tested first, because whatever is left over gets the case page. Folder
  // and helper are captured by value, as the handler runs after this function has returned.
  r.site.OnHandler({.path = "/netacgi/nph-Parser"}, [folder, fixture](const testsupport::RecordedRequest& q) {
    if (q.query.find("Query=FMID") != std::string::npos) return Reply::Ok(fixture(folder + "family_1.html"));
    if (q.query.find("Query=ref/") != std::string::npos) return Reply::Ok(fixture("us_patft/cited_by_1.html"));
    return Reply::Ok(fixture(folder + "case.html"));
  });
  r.site.On({.path = granted ? "/.piw" : "/.aiw"}, Reply::Ok(fixture(folder + "viewer.html")));
  // The folders are the number read from its end: 7654321, filled up to 07654321, gives 21, 543
  // and 076. For 20100054321 the year comes after the last two digits: 21, 2010, 43 and 005.
  const std::string pages = granted ? "/fdd/21/543/076/" : "/fdd/21/2010/43/005/";
  // Eighteen pages for the grant and two for the application, each the same kept PDF.
  for (int page = 1; page <= (granted ? 18 : 2); ++page)
    r.site.On({.path = pages + std::to_string(page) + ".pdf"}, Reply::Ok(fixture("us_patft/page.pdf"), kPdf));
  return granted ? r.AddCase(30, {"--reg", "7654321"}) : r.AddCase(31, {"--pub", "20100054321"});
}

// The list run is given the summary page of the case itself, so no result list is routed. The case
// is collected from that page, which leaves only the documents for the later download.
std::string Canada(SiteRun& r) {
  const std::string at = "/opic-cipo/cpd/eng/patent/2512345/";
  r.Serve("GET", at + "summary.html", "ca_cpd/summary.html");
  r.Serve("GET", at + "claims.html", "ca_cpd/claims.html");
  for (const char* section : {"description", "claims", "drawings"})
    r.Serve("GET", at + section + ".pdf", "ca_cpd/section_" + std::string(section) + ".pdf", kPdf);
  return Listed(r, 40, r.Url(at + "summary.html?query=widget"), "CA2512345");
}

// The case is added by the bare number; the document paths put AU before it and the kind code, A1
// or B2, after it.
std::string Australia(SiteRun& r) {
  r.Exec("UPDATE SystemConfig SET Value = '" + r.Url("") + "' WHERE NameE = 'AUPOServer'");
  r.Serve("GET", "/ols/auspat/applicationDetails.do", "au_po/details.html");
  r.Serve("GET", "/ols/auspat/pdfSource/AU2010201234A1.pdf", "au_po/document_a1.pdf", kPdf);
  r.Serve("GET", "/ols/auspat/pdfSource/AU2010201234B2.pdf", "au_po/document_b2.pdf", kPdf);
  return r.AddCase(80, {"--app", "2010201234"});
}

std::string India(SiteRun& r) {
  // Adds the common folder of the site to the path and of the fixtures to the file.
  const auto serve = [&](const std::string& method, const std::string& path, const std::string& file) {
    r.Serve(method, "/patentsearch/" + path, "in_po/" + file);
  };
  serve("GET", "GrantedSearch/ReportProjectPopUp.aspx", "granted.html");
  // Form and answer share one path: the GET brings the search form, the POST the status report.
  serve("GET", "Search/index.aspx", "search_index.html");
  serve("POST", "Search/index.aspx", "status_report.html");
  serve("GET", "GrantedSearch/completeSpecification.aspx", "full_text.html");
  r.Exec("UPDATE SystemConfig SET Value = '" + r.Url("") + "' WHERE NameE = 'INPOServer'");
  return r.AddCase(110, {"--app", "1234/DEL/2005"});
}

// Google and PatentLens cases are stored as a list walk leaves them.
std::string StoreCase(SiteRun& r, int32_t site, const std::string& ipno, const std::string& url) {
  // The row's address is set even when the case has its own, because Google's case is stored with
  // an empty URL.
  r.Exec("UPDATE Site SET URL = '" + r.Url("/") + "' WHERE ID = " + std::to_string(site));
  return adaptertest::StoreListedCase(r.base, site, {{"IPNO", ipno}, {"URL", url}, {"CaseTypeID", "99"}});
}

std::string PatentLens(SiteRun& r) {
  // A row is inserted here where other sites update one: an UPDATE that matches no row changes
  // nothing and reports no error.
  r.Exec("INSERT INTO SystemConfig (ID, Name, NameE, Value, ControlType, Remark) VALUES "
         "('{00000000-0400-0000-0000-0000000000F1}', 'Image server', 'PatentLensImageServer', '" + r.Url("") +
         "', 10, '')");
  r.Serve("GET", "/patentlens/frontpage.html", "patentlens/frontpage.html");
  r.Serve("GET", "/imageserver/showimage.html", "patentlens/showimage_one.html");
  // A three-page PDF made for the run, named by the same number as the case.
  r.ServeBytes("/imageserver/getimage/US_7654321_B2.pdf", r.PdfBytes(3), kPdf);
  return StoreCase(r, 240, "US_7654321_B2", r.Url("/patentlens/patents.html?patnums=US_7654321_B2"));
}

std::string Google(SiteRun& r) {
  // Served for this exact query, so the language settings are part of the route.
  r.Serve("GET", "/patents/US7654321", "google/case_intl.html", "text/html", "cl=en&hl=en");
  r.ServeBytes("/patents/US7654321.pdf", r.PdfBytes(2), kPdf);
  // The picture's name has the number filled up to eight digits, US07654321, while the folder has
  // it with seven.
  r.ServeBytes("/patents/US7654321/US07654321-20100202-D00000.jpg", r.JpegBytes(), "image/jpeg");
  return StoreCase(r, 250, "US7654321", "");
}

std::string Japan(SiteRun& r) {
  // The search page's address is the only one changed in the row; the other routes are reached
  // from there on.
  r.Exec("UPDATE Site SET PageURL = '" + r.Url("/PA1/search.ipdl") + "' WHERE ID = 60");
  // The method belongs to the route: a page that the adapter fetches by POST must stand here as
  // POST.
  const struct {
    const char* method;
    const char* path;
    const char* file;
  } pages[] = {
      {"GET", "/PA1/search.ipdl", "search.html"},         {"POST", "/PA1/result.ipdl", "result_frames.html"},
      {"GET", "/PA1/list.ipdl", "list.html"},             {"POST", "/PA1/record.ipdl", "record.html"},
      {"POST", "/PA1/paj.ipdl", "paj_frames.html"},       {"GET", "/PA1/menu.ipdl", "menu.html"},
      {"GET", "/PA1/abstract.ipdl", "abstract.html"},     {"POST", "/PA1/keika.ipdl", "keika_frames.html"},
      {"GET", "/PA1/keika_list.ipdl", "keika_list.html"}, {"POST", "/PA1/trans.ipdl", "trans.html"},
      {"GET", "/Tokujitu/image.ipdl", "image_frames.html"},
  };
  for (const auto& p : pages) r.Serve(p.method, p.path, std::string("jp_ipdl/") + p.file);
  r.ServeBytes("/imgdata/page.gif", adaptertest::SiteFixture("jp_ipdl", "page.gif"), "image/gif");
  // The number has three parts parted by commas: country, number with its year, and kind.
  return r.AddCase(60, {"--ipno", "JP,2005-123456,A"});
}

std::string Korea(SiteRun& r) {
  r.Exec("UPDATE Site SET PageURL = '" + r.Url("/pateng/biblio/biblioFrame.do") + "' WHERE ID = 70");
  r.Serve("POST", "/pateng/biblio/biblioFrame.do", "kr_po/search_answer.html");
  r.Serve("GET", "/pateng/biblio/biblioMain.jsp", "kr_po/biblio.html");
  r.Serve("GET", "/pateng/biblio/biblioTop.jsp", "kr_po/top.html");
  const std::string viewer = "/pateng/biblio/biblioMain_pdfAcrobat.jsp";
  // The viewers share a path and differ in pub_reg, A for the application and B1 for the grant.
  r.Serve("GET", viewer, "kr_po/viewer_a.html", "text/html", "applno=1020050012345&pub_reg=A");
  r.Serve("GET", viewer, "kr_po/viewer_b1.html", "text/html", "applno=1020050012345&pub_reg=B1");
  // The route has no query, so both documents are answered with the same two-page PDF.
  r.ServeBytes("/pateng/remoteFile.do", r.PdfBytes(2), kPdf);
  return r.AddCase(70, {"--app", "1020050012345"});
}

std::string HongKong(SiteRun& r) {
  r.Exec("UPDATE SystemConfig SET Value = '" + r.Url("") + "' WHERE NameE = 'HKPORegister'");
  r.Serve("GET", "/patent/register.jsp", "hk_po/register_frames.html");
  r.Serve("GET", "/patent/fssr01500.jsp", "hk_po/record.html");
  r.Serve("POST", "/patent/search/fssr01100_main.jsp", "hk_po/search_answer.html");
  r.Serve("GET", "/patent/search/fssr01110.jsp", "hk_po/results_documents.html");
  // The fixture names are in small letters and the query wants a capital: a1 becomes FILE=A1. The
  // string at the start makes each + join text; two chars alone would be added as numbers.
  for (const char* f : {"a1", "b1", "b2"})
    r.Serve("GET", "/patent/search/fssr01300_top.jsp", std::string("hk_po/download_") + f + ".html", "text/html",
            std::string("LANG=zh_TW&FILE=") + char(std::toupper(f[0])) + f[1]);
  // One page for each of the three documents, under the names the download pages above are kept
  // for.
  for (const char* f : {"A1", "B1", "B2"})
    r.ServeBytes(std::string("/patent/pdf/1234567") + f + ".pdf", r.PdfBytes(1), kPdf);
  return adaptertest::StoreListedCase(
      r.base, 210, {{"PubNO", "1234567"}, {"IPNO", "HK1234567"}, {"URL", r.Url("/patent/register.jsp?NO=1234567")}});
}

// The Chinese and the English pages of the Taiwan office.
std::string Taiwan(SiteRun& r, bool english) {
  // Both languages use the same case and share most pages; the start page, the form, the search
  // answer and one left frame are what differs.
  const int32_t site = english ? 201 : 200;
  r.Exec("UPDATE Site SET URL = '" + r.Url("/") + "' WHERE ID = " + std::to_string(site));
  r.Serve("GET", "/", english ? "tw_po/start_en.html" : "tw_po/start.html");
  r.Serve("GET", english ? "/twpat/form_en.jsp" : "/twpat/form.jsp", english ? "tw_po/form_en.html" : "tw_po/form.html");
  // The English search answers with the case's detail page at once, the Chinese one with a result
  // list.
  r.Serve("POST", english ? "/twpat/search_en.jsp" : "/twpat/search.jsp",
          english ? "tw_po/detail_en.html" : "tw_po/answer_list.html");
  r.Serve("GET", "/twpat/record.jsp", "tw_po/record.html");
  r.Serve("GET", "/twpat/announce.jsp", "tw_po/announce.html");
  r.Serve("GET", "/twpat/detail.jsp", "tw_po/detail.html");
  // The two viewers of the case, gn and an, share a path; T in the query chooses between them.
  for (const char* t : {"gn", "an"})
    r.Serve("GET", "/twpat/viewer.jsp", std::string("tw_po/viewer_") + t + ".html", "text/html",
            std::string("ID=I123456&T=") + t);
  r.Serve("GET", "/twpat/left.jsp", english ? "tw_po/left_en.html" : "tw_po/left_gn.html", "text/html", "ID=gn");
  r.Serve("GET", "/twpat/left.jsp", "tw_po/left_an.html", "text/html", "ID=an");
  // Three pages under the first number and two under the second, so the two documents can be told
  // apart by their length.
  for (int p = 1; p <= 3; ++p) r.ServeBytes("/pdfs/I123456/0000" + std::to_string(p) + ".pdf", r.PdfBytes(1), kPdf);
  for (int p = 1; p <= 2; ++p) r.ServeBytes("/pdfs/201012345/0000" + std::to_string(p) + ".pdf", r.PdfBytes(1), kPdf);
  return r.AddCase(site, {"--app", "099101234"});
}

}  // namespace

// The position in the table decides which damages a site meets in the short run, and the class
// name goes into the seed and the test's name. It must therefore be unique and made of letters,
// digits and underscores. The damage test also expects 24 entries, so adding a site means changing
// that number.
const std::vector<SiteCase>& SiteCases() {
  const char* all = "basic,legal,family,citations,doc,front,picture";
  const char* later = "legal,family,citations,doc,front,picture";  // after the list run's basic item
  // Each row has the class, the site's ID in the base, the function that prepares the case, and
  // the items to download. The lambdas capture nothing; they only fix the bool that chooses
  // between two sites sharing one function.
  static const std::vector<SiteCase> cases = {
      {"clsEPOServer", 10, Epo, all},
      {"clsEPO_OPSServer", 11, EpoOps, all},
      {"clsWIPOServer", 20, Wipo, "basic,doc,front,picture"},
      {"clsDE_DPMAServer", 50, DeDpma, later},
      {"clsDE_DEPAServer", 51, DeDepa, later},
      {"clsSIPOServer", 1, Sipo, "basic,legal,doc,front,picture"},
      {"clsPSSServer", 2, Pss, "basic,doc,front"},
      {"clsCPRSServer", 7, Cprs, all},
      {"clsCNIPRServer", 5, Cnipr, all},
      {"clsCNIPRV1Server", 6, Cniprv1, "basic,legal,doc,front,picture"},
      {"clsSooPATServer", 251, SooPat, "basic,legal,doc,front,picture"},
      {"clsInnoJoyServer", 252, InnoJoy, all},
      {"clsUS_PATFTServer", 30, [](SiteRun& r) { return UsFullText(r, true); }, all},
      {"clsUS_APPFTServer", 31, [](SiteRun& r) { return UsFullText(r, false); }, all},
      {"clsCA_CPDServer", 40, Canada, "doc"},
      {"clsAU_POServer", 80, Australia, "basic,doc"},
      {"clsIN_POServer", 110, India, "basic,legal,doc,front,picture"},
      {"clsPatentLensServer", 240, PatentLens, all},
      {"clsGoogleServer", 250, Google, all},
      {"clsJP_IPDLServer", 60, Japan, "basic,legal,doc,front"},
      {"clsKR_POServer", 70, Korea, "basic,legal,doc,front"},
      {"clsTW_POServer", 200, [](SiteRun& r) { return Taiwan(r, false); }, "basic,legal,doc,front"},
      {"clsTW_POENServer", 201, [](SiteRun& r) { return Taiwan(r, true); }, "basic,legal,doc,front"},
      {"clsHK_POServer", 210, HongKong, "basic,legal,doc,front,picture"},
  };
  // The table is static, so references to its rows stay valid for the whole run.
  return cases;
}

}  // namespace robustness
