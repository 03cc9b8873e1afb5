#pragma once
// The family form of the German document-search service, which both German
// adapters post with the case's number to list its family.

#include <cstdint>
#include <string_view>

namespace brivo::adapters::de {

// What the two classes do differently with the same form.
struct FamilySite {
  std::string_view className;
  // The register sends its file number without the check digit after the
  // last "."; the document search its publication number.
  bool registerNumber;
  // A result page without "FormBasket" is an error (document search) or
  // leaves the family unchanged and the item done (register).
  bool basketRequired;
};

inline constexpr FamilySite kRegisterFamily{"clsDE_DPMAServer", true, false};
inline constexpr FamilySite kSearchFamily{"clsDE_DEPAServer", false, true};

// The body of DownPatentFamily.
void DownFamily(const FamilySite& site, int32_t lngCurWork);

}  // namespace brivo::adapters::de
