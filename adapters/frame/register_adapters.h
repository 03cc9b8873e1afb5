#pragma once
// Registers every site adapter class under "BrivoServer." + its class name,
// beside the controller's classes (RegisterControllerClasses). A ProgID
// that has a class already keeps it, so a program or test that put its own
// stand-in there first goes on using it.

namespace brivo::adapters {

void RegisterAdapterClasses();

}  // namespace brivo::adapters
