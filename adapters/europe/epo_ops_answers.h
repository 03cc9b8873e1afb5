#pragma once
// Reading the XML answers of the EPO Open Patent Services: the selections
// every member of the adapter makes, with the failures of a missing element
// as run-time errors the members' traps record.

#include <optional>
#include <string>
#include <string_view>

#include "platform/xml/document.h"

namespace brivo::adapters::epo_ops {

// The case's exchange document in a full-cycle answer.
inline constexpr std::string_view kExchangeDocument = "/ops:world-patent-data/exchange-documents/exchange-document";

// The publication an exchange document is, as its attributes name it
// ("JP3123456B2"); its epodoc number, which has no kind code, where they
// are missing.
std::string PublicationOf(const xml::Node& exchangeDocument);

// The case's exchange document in a full-cycle answer: the first that is
// the document the case's publication number names, the first of all when
// the case has none (asked by its application) or one its office's grammar
// does not read, or when an old Chinese record of the case's application
// (appNO) holds the grant under a number of its own; none when the answer
// names no document of the case.
std::optional<xml::Node> CaseExchangeDocument(const xml::Document& answer, const std::string& pubNO,
                                              const std::string& appNO);

// The text of the node that path selects below node; error 91 when none.
std::string RequiredText(const xml::Node& node, std::string_view path);
// The text of the node that path selects, or none.
std::optional<std::string> OptionalText(const xml::Node& node, std::string_view path);
// An attribute, empty when absent.
std::string AttributeText(const xml::Node& node, std::string_view name);

// Loads an answer into doc; on a parse error writes the error text with the
// member's name to the log and answers False. extra follows the parse error.
bool LoadAnswer(xml::Document& doc, const std::string& text, std::string_view member, std::string_view extra = {});

// The date of an answer in the numeric pattern "####-##-##": digits placed
// from the right, nothing before the first (an eight-digit yyyymmdd reads
// yyyy-mm-dd, "110720" reads "11-07-20"); a text that is
// not a number stays as it is.
std::string PatternDate(const std::string& text);

}  // namespace brivo::adapters::epo_ops
