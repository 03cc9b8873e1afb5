#include "adapters/frame/register_adapters.h"

#include <memory>
#include <string>

#include "adapters/cn_database/cnipr_server.h"
#include "adapters/cn_database/cniprv1_server.h"
#include "adapters/cn_database/innojoy_server.h"
#include "adapters/cn_database/soopat_server.h"
#include "adapters/cn_office/cprs_server.h"
#include "adapters/cn_office/pss_server.h"
#include "adapters/cn_office/sipo_server.h"
#include "adapters/east_asia/hk_po_server.h"
#include "adapters/east_asia/jp_ipdl_server.h"
#include "adapters/east_asia/kr_po_server.h"
#include "adapters/east_asia/tw_po_server.h"
#include "adapters/east_asia/tw_poen_server.h"
#include "adapters/europe/de_depa_server.h"
#include "adapters/europe/de_dpma_server.h"
#include "adapters/europe/epo_ops_server.h"
#include "adapters/europe/epo_server.h"
#include "adapters/europe/wipo_server.h"
#include "adapters/us_commonwealth/au_po_server.h"
#include "adapters/us_commonwealth/ca_cpd_server.h"
#include "adapters/us_commonwealth/google_server.h"
#include "adapters/us_commonwealth/in_po_server.h"
#include "adapters/us_commonwealth/patentlens_server.h"
#include "adapters/us_commonwealth/us_appft_server.h"
#include "adapters/us_commonwealth/us_patft_server.h"
#include "platform/com/class_registry.h"

namespace brivo::adapters {

namespace {

template <class Adapter>
void Add(com::ClassRegistry& registry, const char* className) {
  const std::string progId = std::string("BrivoServer.") + className;
  if (!registry.IsRegistered(progId)) registry.Register(progId, [] { return std::make_shared<Adapter>(); });
}

}  // namespace

void RegisterAdapterClasses() {
  auto& registry = com::ClassRegistry::Instance();
  Add<clsEPOServer>(registry, "clsEPOServer");
  Add<clsEPO_OPSServer>(registry, "clsEPO_OPSServer");
  Add<clsWIPOServer>(registry, "clsWIPOServer");
  Add<clsDE_DPMAServer>(registry, "clsDE_DPMAServer");
  Add<clsDE_DEPAServer>(registry, "clsDE_DEPAServer");
  Add<clsSIPOServer>(registry, "clsSIPOServer");
  Add<clsPSSServer>(registry, "clsPSSServer");
  Add<clsCPRSServer>(registry, "clsCPRSServer");
  Add<clsCNIPRServer>(registry, "clsCNIPRServer");
  Add<clsCNIPRV1Server>(registry, "clsCNIPRV1Server");
  Add<clsSooPATServer>(registry, "clsSooPATServer");
  Add<clsInnoJoyServer>(registry, "clsInnoJoyServer");
  Add<clsUS_PATFTServer>(registry, "clsUS_PATFTServer");
  Add<clsUS_APPFTServer>(registry, "clsUS_APPFTServer");
  Add<clsCA_CPDServer>(registry, "clsCA_CPDServer");
  Add<clsAU_POServer>(registry, "clsAU_POServer");
  Add<clsIN_POServer>(registry, "clsIN_POServer");
  Add<clsPatentLensServer>(registry, "clsPatentLensServer");
  Add<clsGoogleServer>(registry, "clsGoogleServer");
  Add<clsJP_IPDLServer>(registry, "clsJP_IPDLServer");
  Add<clsKR_POServer>(registry, "clsKR_POServer");
  Add<clsTW_POServer>(registry, "clsTW_POServer");
  Add<clsTW_POENServer>(registry, "clsTW_POENServer");
  Add<clsHK_POServer>(registry, "clsHK_POServer");
}

}  // namespace brivo::adapters
