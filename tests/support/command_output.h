#pragma once
// The standard output of a shell command (qpdf, pdfinfo, ...) the tests
// read files back with; empty when the command fails.

#include <string>

namespace testsupport {

std::string CommandOutput(const std::string& command);

}  // namespace testsupport
