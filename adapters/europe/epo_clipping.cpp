/*
 * Finds the address of the case's abstract picture and passes it to the engine's picture download.
 * The case page's own script global comes first; when it is empty, the remote-script servlet may
 * be asked by document id. A reply that is unreadable or empty leaves the address empty, and the
 * download is still called with it.
 */
#include "adapters/europe/epo_clipping.h"

#include <string>

#include "adapters/europe/epo_remote_script.h"
#include "adapters/europe/epo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::epo {
namespace mc = modCommon;

void DownAbstractPic(int32_t lngCurWork, bool& result) {
  const html::Document& casePage = mc::HtmlDoc();
  std::string picture = Trimmed(casePage.GetScriptGlobal("firstPageClippingUrl").Text());
  // Only the exact text "False" leads to the call; a flag with other text goes straight to the
  // download.
  if (picture.empty() && casePage.GetScriptGlobal("firstPageClippingNotAvailable").Text() == "False") {
    // The document id is the case page's own: the page the call names.
    const std::string documentId = casePage.GetScriptGlobal("documentId").Text();
    const RemoteCall call{"jsFirstPageClippingHelper", "getFirstPageClippingUrl", ThreadCase().URL(),
                          FireOnceTimers::URLEncode(documentId)};
    if (!SendRemoteCall(call, lngCurWork)) return;
    const AdapterState& s = ThreadAdapterState();
    const auto reply = RemoteReply(s.g_Http->ResponseText());
    if (!reply) {
      ParsingFormat(lngCurWork, "DownAbstractPic", kClassName, false);  // this site's line names no ID
    } else if (!reply->empty()) {
      picture = *reply;
    }
  }
  result = mc::DownAbstractPic(picture, lngCurWork, "", "GET", "", nullptr);
}

}  // namespace brivo::adapters::epo
