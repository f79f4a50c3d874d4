// Metadata our services add beside a reply, for what the reply message has no field for.
#pragma once

namespace ostrel {

// Trailing metadata of a clone that finished while one of its submodules could not be cloned:
// git's reason, as text (a binary key, so any character travels).
inline constexpr char kSubmoduleFailureKey[] = "x-ostrel-submodule-failure-bin";

}  // namespace ostrel
