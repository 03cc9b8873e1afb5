// What a caller is told of a call that failed with something other than a
// ComError: memory that ran out is said as such (the case it ends names
// it), never as the library's bare type name.

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/apartment/errors.h"

namespace {

TEST(CallError, EachFailureIsToldByItsCause) {
  const struct {
    const char* name;
    std::exception_ptr error;
    int32_t number;
    std::string description;
  } rows[] = {
      {"allocation", std::make_exception_ptr(std::bad_alloc()), 7, "Out of memory"},
      {"array allocation", std::make_exception_ptr(std::bad_array_new_length()), 7, "Out of memory"},
      {"other", std::make_exception_ptr(std::runtime_error("broken")), apt::kErrUnspecified, "broken"},
      {"ComError", std::make_exception_ptr(com::ComError(91, "Src", "not set")), 91, "not set"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const com::ComError e = apt::ToComError(row.error);
    EXPECT_EQ(e.Number(), row.number);
    EXPECT_EQ(e.Description(), row.description);
  }
}

}  // namespace
