// TestIdentityProvider: a sign-in provider on loopback for tests (cpp-httplib):
// an authorization page that approves the `login_hint` user at once and
// redirects with a code, a token endpoint that checks the code, the redirect
// URI and the PKCE verifier and answers an access token and an ID token, and
// a Graph-style profile at "/me". The knobs make it misbehave on purpose.
#pragma once

#include <httplib.h>
#include <openssl/sha.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace test_support {

// Plays the provider's side of an authorization-code sign-in on a server thread of its own.
// Authorize files a grant under a fresh code, Token trades that code for an access token and files
// the user's email under it, and Me looks the email up by that token. A request that fails a check
// gets an error status and leaves its reason for lastRefusal(). The two maps and that reason are
// shared between the handlers and the test under one mutex, and the counters are atomic. The knobs
// have no lock, so they must be settled before requests arrive.
class TestIdentityProvider {
public:
    // ---- knobs (set before the sign-in) ------------------------------------------------------
    std::string clientId = "test-client";
    std::string idTokenIssuer;    // "" : this provider's own base URL
    std::string idTokenAudience;  // "" : clientId
    bool idTokenExpired = false;
    bool profileWithoutEmail = false;
    std::string profileName = "Test Person";
    int tokenStatus = 200;  // anything else answers {"error": "invalid_grant"}

    TestIdentityProvider() {
        server_.Get("/authorize",
                    [this](const httplib::Request& q, httplib::Response& r) { Authorize(q, r); });
        server_.Post("/token", [this](const httplib::Request& q, httplib::Response& r) { Token(q, r); });
        server_.Get("/me", [this](const httplib::Request& q, httplib::Response& r) { Me(q, r); });
        // Binding happens before the thread starts, so port_ is known when the constructor returns
        // and base() can read it without a lock. listen_after_bind() blocks, hence the thread.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TestIdentityProvider() {
        // The stop has to come first: join() waits for listen_after_bind() to return. Without the
        // join, destroying a running std::thread would terminate the test program.
        server_.stop();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The settings that point a provider here ("google." or "facebook." before each).
    std::vector<std::string> Settings(const std::string& provider) const {
        // clientId is copied into the text here, so a test that changes it must do so before
        // calling this.
        std::vector<std::string> s = {provider + ".client_id=" + clientId,
                                      provider + ".authorization_endpoint=" + base() + "/authorize",
                                      provider + ".token_endpoint=" + base() + "/token"};
        if (provider == "google") s.push_back("google.issuer=" + base());
        if (provider == "google") s.push_back("google.scopes=openid email");
        if (provider == "facebook") s.push_back("facebook.graph_endpoint=" + base());
        if (provider == "facebook") s.push_back("facebook.scopes=public_profile email");
        return s;
    }

    int tokenExchanges() const { return tokenExchanges_.load(); }
    int profileRequests() const { return profileRequests_.load(); }
    // Why the last refused request was refused ("" when none was).
    std::string lastRefusal() const {
        std::lock_guard lock(mutex_);
        return lastRefusal_;
    }

    static std::string Base64Url(const std::string& bytes) {
        static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string out;
        // Bytes enter at the low end and leave six bits at a time from the top; bits counts those
        // still waiting. The byte 0xFF gives 63 ('_') and leaves two bits, which are padded with
        // zeros to 48 ('w'), so the result is "_w". No '=' is added, as PKCE and JWT require.
        unsigned buffer = 0;
        int bits = 0;
        for (unsigned char c : bytes) {
            buffer = (buffer << 8) | c;
            bits += 8;
            while (bits >= 6) out += a[(buffer >> (bits -= 6)) & 63];
        }
        if (bits > 0) out += a[(buffer << (6 - bits)) & 63];
        return out;
    }
    static std::string Jwt(const nlohmann::json& claims) {
        // The last part is a constant, not computed from the claims, so the token suits only a
        // client that reads the claims without verifying the signature.
        return Base64Url(R"({"alg":"RS256","typ":"JWT"})") + "." + Base64Url(claims.dump()) + ".c2lnbmF0dXJl";
    }

private:
    // What Authorize saw and Token must compare against or pass on.
    struct Grant {
        std::string challenge, redirectUri, email;
    };

    // Takes mutex_ itself, and std::mutex is not recursive, so it must not be called with the lock
    // held. That is why the failed lookups in Token and Me write their refusal out by hand.
    void Refuse(httplib::Response& r, int status, const std::string& why) {
        std::lock_guard lock(mutex_);
        lastRefusal_ = why;
        r.status = status;
        r.set_content(nlohmann::json{{"error", why}}.dump(), "application/json");
    }

    void Authorize(const httplib::Request& q, httplib::Response& r) {
        std::string redirect = q.get_param_value("redirect_uri");
        if (q.get_param_value("client_id") != clientId) return Refuse(r, 400, "unknown client");
        if (!redirect.starts_with("http://127.0.0.1:")) return Refuse(r, 400, "redirect not on loopback");
        if (q.get_param_value("code_challenge_method") != "S256" ||
            q.get_param_value("code_challenge").empty())
            return Refuse(r, 400, "no S256 challenge");
        if (q.get_param_value("state").empty()) return Refuse(r, 400, "no state");
        // The atomic increment gives simultaneous requests different codes: "code-1", "code-2" and
        // so on.
        std::string code = "code-" + std::to_string(++codes_);
        {
            std::lock_guard lock(mutex_);
            // A missing login_hint is not refused; the grant then carries an empty email.
            grants_[code] = {q.get_param_value("code_challenge"), redirect, q.get_param_value("login_hint")};
        }
        // The state arrives decoded, so it is encoded again; a '&' in it would otherwise cut it
        // short. The "?" assumes a redirect URI without a query of its own.
        r.set_redirect(redirect + "?code=" + code +
                       "&state=" + httplib::detail::encode_query_param(q.get_param_value("state")));
    }

    void Token(const httplib::Request& q, httplib::Response& r) {
        // Counts refused exchanges too.
        ++tokenExchanges_;
        Grant grant;
        {
            std::lock_guard lock(mutex_);
            auto found = grants_.find(q.get_param_value("code"));
            if (found == grants_.end()) {
                lastRefusal_ = "unknown or used code";
                r.status = 400;
                r.set_content(R"({"error":"invalid_grant"})", "application/json");
                return;
            }
            // Copied before the erase, which destroys the stored grant. As the code is spent
            // before the checks below, an exchange with a wrong verifier cannot be retried: the
            // second attempt gets "unknown or used code".
            grant = found->second;
            grants_.erase(found);  // codes are used once
        }
        if (q.get_param_value("grant_type") != "authorization_code")
            return Refuse(r, 400, "wrong grant type");
        if (q.get_param_value("redirect_uri") != grant.redirectUri) return Refuse(r, 400, "redirect differs");
        if (q.get_param_value("client_id") != clientId) return Refuse(r, 400, "unknown client");
        std::string verifier = q.get_param_value("code_verifier");
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
        // S256 compares the Base64url text of the raw 32-byte digest, 43 characters, not of its
        // hex form.
        if (Base64Url(std::string(reinterpret_cast<char*>(digest), sizeof digest)) != grant.challenge)
            return Refuse(r, 400, "PKCE verifier does not match");
        // Placed after the checks, so the knob shows only on an exchange that would otherwise
        // succeed.
        if (tokenStatus != 200) return Refuse(r, tokenStatus, "invalid_grant");
        // Seconds since the epoch: one hour ahead, or one minute past for an expired token.
        auto exp = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count() +
                   (idTokenExpired ? -60 : 3600);
        // Made from the email alone, so a second sign-in by the same user gets the same token and
        // overwrites its entry with the same value.
        std::string token = "access-" + grant.email;
        {
            std::lock_guard lock(mutex_);
            tokens_[token] = grant.email;
        }
        // By default iss and aud equal the issuer and client_id that Settings("google") hands out;
        // setting either knob makes them disagree.
        nlohmann::json claims = {{"iss", idTokenIssuer.empty() ? base() : idTokenIssuer},
                                 {"aud", idTokenAudience.empty() ? clientId : idTokenAudience},
                                 {"exp", exp},
                                 {"email", grant.email},
                                 {"email_verified", true}};
        r.set_content(
            nlohmann::json{{"access_token", token}, {"token_type", "Bearer"}, {"id_token", Jwt(claims)}}
                .dump(),
            "application/json");
    }

    void Me(const httplib::Request& q, httplib::Response& r) {
        ++profileRequests_;
        std::string auth = q.get_header_value("Authorization");
        std::string email;
        {
            std::lock_guard lock(mutex_);
            // 7 is the length of "Bearer ". A header without that prefix is treated like an
            // unknown token.
            auto found = auth.starts_with("Bearer ") ? tokens_.find(auth.substr(7)) : tokens_.end();
            if (found == tokens_.end()) {
                lastRefusal_ = "no valid access token";
                r.status = 401;
                r.set_content(R"({"error":{"message":"Invalid OAuth access token"}})", "application/json");
                return;
            }
            email = found->second;
        }
        // The match is exact, so the same fields in another order are refused.
        if (q.get_param_value("fields") != "id,name,email") return Refuse(r, 400, "wrong fields");
        // The id is the same for one email throughout a run, but std::hash does not promise the
        // same value in another run, so tests should not spell it out.
        nlohmann::json me = {{"id", "fb-" + std::to_string(std::hash<std::string>{}(email) % 1000000)},
                             {"name", profileName}};
        if (!profileWithoutEmail) me["email"] = email;
        r.set_content(me.dump(), "application/json");
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<int> codes_{0};
    std::atomic<int> tokenExchanges_{0};
    std::atomic<int> profileRequests_{0};
    // Guards grants_, tokens_ and lastRefusal_; mutable so that the const lastRefusal() can lock
    // it.
    mutable std::mutex mutex_;
    std::map<std::string, Grant> grants_;
    std::map<std::string, std::string> tokens_;
    std::string lastRefusal_;
};

}  // namespace test_support
