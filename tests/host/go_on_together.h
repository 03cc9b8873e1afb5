#pragma once
// Programs that wait at one pause point (BRIVO_PAUSE_AT, one marker file
// for all) go on together once every one of them waits there.

#include <cstddef>
#include <string>

namespace hosttest {

// Waits until count programs have written their line to marker, then
// removes it so they all go on at once; the limit only ends a broken run.
void GoOnTogether(const std::string& marker, std::size_t count);

}  // namespace hosttest
