// libFuzzer target: writes the input as an HTML page and walks what the
// object model makes of it: texts, markup, tables, links, forms, scripts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/error.h"
#include "platform/html/document.h"

namespace {

// Bounded so that one input cannot turn the walk into the slow part.
constexpr int32_t kMaxElements = 2000;

void Visit(const html::Node& e) {
  (void)e.TagName();
  (void)e.InnerText();
  (void)e.OuterHTML();
  (void)e.Href();
  (void)e.Search();
  (void)e.Pathname();
  (void)e.Value();
  (void)e.GetAttribute("class");
  for (const auto& child : e.ChildNodes()) {
    (void)child.NodeName();
    (void)child.NodeValue();
    (void)child.NextSibling();
    (void)child.PreviousSibling();
  }
  const std::string tag = e.TagName();
  if (tag == "TABLE" || tag == "TBODY") {
    for (const auto& row : e.Rows()) {
      for (const auto& cell : row.Cells()) {
        (void)cell.RowSpan();
        (void)cell.InnerText();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  html::Document doc;
  doc.Write(text, "http://fuzz.test/dir/page.htm");
  const auto root = doc.DocumentElement();
  if (!root) __builtin_trap();  // a written page always has its HTML element
  (void)root->InnerText();
  (void)root->InnerHTML();

  const html::NodeList all = doc.GetElementsByTagName("*");
  for (int32_t i = 0; i < all.Length() && i < kMaxElements; ++i) Visit(*all.Item(i));
  for (const auto& frame : doc.Frames()) (void)frame.LocationHref();
  for (const auto& form : doc.GetElementsByTagName("form")) {
    (void)form.GetElementsByTagName("input");
    (void)form.All("q");
  }
  for (const char* name : {"url", "a", "x", "DL"}) {
    try {
      const html::ScriptValue v = doc.GetScriptGlobal(name);
      (void)v.Text();
      if (v.GetKind() == html::ScriptValue::Kind::kArray) (void)v.Item(0);
    } catch (const com::ComError& e) {
      if (e.Number() != com::kErrNoSuchMember) __builtin_trap();
    }
  }

  // The page's own text as a fragment of its first DIV.
  if (auto div = doc.GetElementsByTagName("div").Item(0)) {
    div->SetInnerHTML(text.substr(0, 4096));
    (void)div->InnerHTML();
  }
  return 0;
}
