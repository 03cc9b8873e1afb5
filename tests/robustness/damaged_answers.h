#pragma once
// Damaged site answers: the ways a page, a file or an HTTP reply comes back
// broken in the field, each applied to a reply with a seeded generator so
// that every run damages the same bytes.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fixture_http.h"

namespace robustness {

struct Damage {
  const char* name;
  // Whether the damage needs a text page (markup, JSON, XML); the others
  // hit files and pictures too.
  bool textOnly;
  // Damages the reply to request.
  void (*apply)(const testsupport::RecordedRequest& request, testsupport::Reply& reply, std::mt19937& random);
};

// The table of damages, in a fixed order.
const std::vector<Damage>& Damages();

// Whether a reply carries a text page rather than a file.
bool IsTextReply(const testsupport::Reply& reply);

// A seed made of texts, the same on every run and machine.
uint32_t SeedOf(std::string_view a, std::string_view b = {}, std::string_view c = {});

}  // namespace robustness
