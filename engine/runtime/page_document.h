#pragma once
// The case's base page g_Doc as the kind a site reads it: an HTML page on
// most sites, an XML answer on EPO_OPS. Asking for the wrong kind (or before
// the login step made one) raises 91, as a call on a missing object would.

#include "platform/html/document.h"
#include "platform/xml/document.h"

namespace brivo::modCommon {

html::Document& HtmlDoc();
xml::Document& XmlDoc();

}  // namespace brivo::modCommon
