// The language of a page the server shows in a browser (the sign-in and the payment-code
// upload), read from the page's form or query.
#pragma once

#include <string>

#include "protocol/form.h"
#include "server/core/service.h"

namespace server::api {

// 0 (Chinese) when "lang" is "zh" or "0", or, without "lang", when "languageCode" is "0";
// 1 (English) for any other value of either. Without both, from the browser's Accept-Language.
inline int PageLanguage(const core::IncomingRequest& request, const protocol::FormFields& fields) {
  if (auto lang = protocol::FindFormField(fields, "lang"))
    return *lang == "zh" || *lang == "0" ? 0 : 1;
  if (auto code = protocol::FindFormField(fields, "languageCode")) return *code == "0" ? 0 : 1;
  return request.Header("Accept-Language").value_or("").starts_with("zh") ? 0 : 1;
}

}  // namespace server::api
