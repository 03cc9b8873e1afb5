#pragma once
// The frame every work member (the Down members) runs in: its result starts
// True, its own trap records an error under its work bit and in the log with
// the member's and the class's names, and its file-status epilogue marks a
// file item that ended undone. Also the texts the members write themselves:
// a page without the expected structure, a failed fetch, page progress.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace brivo::adapters {

// The file-status column a member answers for.
enum class FileColumn { kNone, kHtml, kPicture, kDocument, kFrontPage };

// The column of a member called with lngCurWork: DownBasicInf answers for
// the saved page, DownAbstractPic for the picture, DownDoc for the document
// (only when called for it), DownDocFrontPage for the front page.
FileColumn ColumnOf(int32_t memberBit, int32_t lngCurWork);

// Runs body(result) with result True, traps every error of it, then runs
// the epilogue of column. Returns the result as the body left it.
bool RunWorkItem(std::string_view className, std::string_view member, int32_t lngCurWork, FileColumn column,
                 const std::function<void(bool&)>& body);

// A file item whose column claims a file that is not there or does not
// open is taken back first (the claim step). Then a file item whose bit is
// still undone: its column becomes "3" and, unless it was "3" already,
// Err_Download is added under the bit. The saved page
// (judged by wtSaveHtmlPage) gets "3" without a text.
void FileStatusEpilogue(int32_t lngCurWork, FileColumn column);

// A page without the structure the member needs: Err_ParsingFormat under
// the bit and the case's error text, then "ID:" and the case ID, in the log;
// the bit stays undone. A site whose log line names no ID passes withId False.
void ParsingFormat(int32_t lngCurWork, std::string_view member, std::string_view className, bool withId = true);

// A fetch the member reports itself: Err_GetPageDataSend with the status of
// the last response under the bit; a site's mark of the request ("1,")
// stands before "Status:".
void FetchFailed(int32_t lngCurWork, std::string_view mark = {});
// The same with another localized text first (Err_GetHtmlPageSend, ...).
void FetchFailedAs(int32_t lngCurWork, const std::string& errText, std::string_view mark = {});

// "<work name>:<page>/<pages>" before a page is fetched; False when the
// host answered pause or stop.
bool ReportPageProgress(int32_t lngCurWork, int32_t page, int32_t pages);

// The end of a DownBasicInf whose page was read: a page whose numbers name
// another document than the case's is refused (PageNamesTheCase) and ends
// the case's items with False; else the bit done, then the saved page;
// False also when the host stopped the case at that report.
bool FinishBasicInf(int32_t lngCurWork);

// A member whose site work is not built yet: it fails its item with a text
// that says so, and never reports success.
void NotAvailable(int32_t lngCurWork, std::string_view member, std::string_view className);

// Debug line (date and time first), when the log level admits llDebug.
void LogDebugLine(const std::string& text);

}  // namespace brivo::adapters
