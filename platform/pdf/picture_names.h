#pragma once
// What a note of the whole-file check calls a picture: by its name on the
// first page that shows it ("picture /Im0 on page 2"), else by its object.

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>
#include <string>
#include <vector>

namespace pdf::detail {

class PictureNames {
 public:
  // The pictures each page's resources name directly.
  explicit PictureNames(std::vector<QPDFPageObjectHelper>& pages);
  std::string Of(QPDFObjGen id) const;

 private:
  std::map<QPDFObjGen, std::string> names_;
};

}  // namespace pdf::detail
