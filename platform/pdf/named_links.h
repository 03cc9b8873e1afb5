#pragma once
// Links to a file's named destinations, made direct before its pages are
// merged. The merged document carries no file's names (two files may use
// one name for different places), so a link that names a destination of its
// own file (a /Dest, or a GoTo action's /D, given as a name or a string)
// gets that destination itself: the merge then maps its page as it does a
// direct one, to the page's copy, or null for a page left out.

#include <vector>

class QPDF;
class QPDFObjectHandle;

namespace pdf::detail {

// The destination (an array) that a /Dest or a GoTo action's /D value
// names in source, when it is a name or a string; null when the file holds
// none. Looked up in the file's /Names /Dests tree and its catalog's /Dests.
QPDFObjectHandle FindNamedDestination(QPDF& source, QPDFObjectHandle name);

// Looks the names up in the file's /Names /Dests tree and in the older
// /Dests dictionary of its catalog. A name the file does not hold is left
// as it was.
void ResolveNamedLinks(QPDF& source, const std::vector<QPDFObjectHandle>& pages);

}  // namespace pdf::detail
