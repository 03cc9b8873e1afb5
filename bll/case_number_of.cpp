#include "bll/case_number_of.h"

namespace brivo {

std::string CaseNumberOf(CaseInfo& c, IPNOTypeEnum type) {
  switch (type) {
    case IPNOTypeEnum::intIPNO: return c.IPNO();
    case IPNOTypeEnum::IntAppNO: return c.AppNO();
    case IPNOTypeEnum::IntPubNO: return c.PubNO();
    case IPNOTypeEnum::intRegNO: return c.RegNO();
  }
  return {};
}

}  // namespace brivo
