#pragma once
// The one rule for what a site answers about a case: an answer whose own
// numbers name another document than the case's is refused, and nothing of
// it is stored. A base-page step that reads the answer's numbers itself asks
// AnswerNamesTheCase with them; every case page DownBasicInf reads is held
// to the rule at FinishBasicInf, against the numbers the case held before.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/adapter_runtime.h"

namespace brivo::adapters {

// A case's numbers, or those an answer gives for it (empty: none given).
struct CaseNumbers {
  std::string AppNO{};
  std::string PubNO{};
  std::string RegNO{};
  std::string IPNO{};
};
CaseNumbers NumbersOf(const CaseInfo& c);

// The case's number and the answer's of a pair that name two documents.
struct OtherDocument {
  std::string ofCase;
  std::string answered;
};

// The first number of answer that names another document than the case's
// number of its type. Where the case holds none of that type, its own
// number (IPNO) stands for it when it names a document of that type: the
// number it is numbered from, and on the sites that build a case from the
// number typed (Google Patents, the Japanese office) the publication it
// names. Numbers compare by the site's grammar: a form it does not read, a
// type it has none for, and one document in two forms it cannot bring
// together (a US application's series code and the service's year) tell
// nothing. An old Chinese record of the case's application may hold the
// grant under a number of its own beside the publication: there another
// publication is the case's. nullopt when none.
std::optional<OtherDocument> AnotherDocument(const CaseNumbers& ofCase, const CaseNumbers& answer, int32_t site);

// Whether the answer's numbers name the case's documents. When they do not,
// the answer is refused: the case's error text gets one sentence naming
// both documents, the log the reason under member and className, and the
// base-page step that refuses it adds no status line of its own.
bool AnswerNamesTheCase(const CaseNumbers& answer, std::string_view member, std::string_view className);

// Refuses an answer about the other document as above, for a base-page step
// that found the answer names none of the case's documents itself.
void RefuseAnswer(const OtherDocument& other, std::string_view member, std::string_view className);

// Holds the case's columns while a DownBasicInf reads the site's page, so
// that the page's numbers are judged against the case's and, when refused,
// nothing of the page stays.
class HeldCase {
 public:
  explicit HeldCase(std::string_view className);
  ~HeldCase();
  HeldCase(const HeldCase&) = delete;
  HeldCase& operator=(const HeldCase&) = delete;
};

// The rule at the end of a DownBasicInf: whether the numbers the page wrote
// name the case's documents. When not, the case's columns are put back as
// they were held and the answer is refused as above.
bool PageNamesTheCase();

}  // namespace brivo::adapters
