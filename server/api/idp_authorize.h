// The identity provider's browser sign-in for desktop programs: an authorization code with
// PKCE (S256) handed to a loopback redirect address, exchanged for the signed proof.
//
//   GET  /idp/authorize?response_type=code&client_id=velotrix
//        &redirect_uri=http://127.0.0.1:PORT/PATH&state=S
//        &code_challenge=BASE64URL(SHA256(verifier))&code_challenge_method=S256
//        shows the sign-in and register page;
//   POST /idp/authorize (the page's form: the same fields plus "name", "password" and
//        "action" = signin | register | cancel) signs in or registers through the identity
//        provider and answers 303 to REDIRECT?code=C&state=S (cancel: ?error=access_denied);
//        a wrong password or a bad entry shows the page again with the reason;
//   POST /idp/token (form: grant_type=authorization_code, code, redirect_uri, client_id,
//        code_verifier) answers {"access_token","token_type","expires_in"} with the proof.
//
// A code is stored hashed, lives kCodeSeconds, is good for one exchange attempt only, and only
// together with the redirect address it was issued for and the verifier of its challenge.
// Requests whose redirect address is not a loopback address are never redirected.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "server/core/identity.h"
#include "server/core/service.h"
#include "server/store/store.h"

namespace server::api {

inline constexpr std::string_view kAuthorizePath = "/idp/authorize";
inline constexpr std::string_view kTokenPath = "/idp/token";
// The one client the provider knows: the game.
inline constexpr std::string_view kGameClientId = "velotrix";
inline constexpr std::int64_t kCodeSeconds = 120;

// GET and POST of kAuthorizePath.
core::Reply AuthorizePage(const core::IncomingRequest& request, std::string_view query,
                          store::Store& store, core::IdentityProvider& identity, std::int64_t now);

// POST of kTokenPath; `proof_seconds` is how long the proofs the provider signs are valid.
core::Reply TokenExchange(const core::IncomingRequest& request, store::Store& store,
                          core::IdentityProvider& identity, std::int64_t proof_seconds,
                          std::int64_t now);

// True for "http://127.0.0.1:PORT/PATH", "http://[::1]:PORT/PATH" or
// "http://localhost:PORT/PATH" with a port and no query, fragment or user part.
bool IsLoopbackRedirect(std::string_view uri);

// BASE64URL(SHA256(verifier)) without padding.
std::string PkceChallenge(std::string_view verifier);

std::vector<store::Migration> AuthorizeMigrations();

}  // namespace server::api
