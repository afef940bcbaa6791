// Request identifiers ("uuid"): random GUIDs in the standard 36-character form, version 4.
#pragma once

#include <string>

namespace protocol {

// A new GUID drawn from OpenSSL's secure random source (RAND_bytes), lower-case hexadecimal
// "xxxxxxxx-xxxx-4xxx-Yxxx-xxxxxxxxxxxx" with Y one of 8, 9, a, b. Should the source fail,
// the bytes come from the system's random device instead; it never throws for that.
std::string NewGuid();

}  // namespace protocol
