/*
 * Runs an OAuth sign-in for a desktop program, using the system browser and a listener on the
 * loopback address. Start opens the listener, starts a worker and sends the browser to the
 * provider; the provider's redirect brings a code or an error back to the listener, which wakes
 * the worker. The worker exchanges the code for tokens, reads the account from Google's ID token
 * or from the other provider's profile request, and posts the result to the main thread. mutex_
 * guards what the listener, the worker and Cancel share; the other fields are set before the
 * threads that read them start.
 */
#include "app/sign_in/desktop_oauth.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <httplib.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>

#include "app/sign_in/endpoint_url.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/platform.h"

namespace {

constexpr const char* kCallbackPath = "/callback";
constexpr std::size_t kMaxAnswerBytes = 256 * 1024;

// Joins the fields as key=value with '&', encoding both sides: scope with "openid email" becomes
// scope=openid%20email.
std::string Query(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty()) out += '&';
        out += DesktopOAuth::UrlEncode(key) + "=" + DesktopOAuth::UrlEncode(value);
    }
    return out;
}

// An empty error means that an HTTP answer came, whatever its status; after a transport failure
// status stays 0.
struct Answer {
    long status = 0;
    std::string body;
    std::string error;  // transport failure
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    // Returning fewer bytes than were offered makes libcurl fail the transfer, so an oversized
    // answer becomes an error, not a truncated body. Exactly 262144 bytes still fit.
    if (body->size() + size * count > kMaxAnswerBytes) return 0;  // ends the transfer
    body->append(data, size * count);
    return size * count;
}

// libcurl calls this during a transfer, also while it waits for data; a non-zero return aborts it.
int StopWhenAbandoned(void* abandoned, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(abandoned)->load() ? 1 : 0;
}

// One blocking request on the calling (worker) thread; it ends early once
// `abandoned` is set.
Answer Fetch(const std::string& url, const std::string* form, const std::string& bearer,
             std::atomic<bool>& abandoned) {
    Answer answer;
    auto endpoint = EndpointUrl::Parse(url);
    if (!endpoint) {
        answer.error = "the endpoint is refused: " + endpoint.error();
        return answer;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.error = "the HTTP client cannot start";
        return answer;
    }
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    std::string authorization;
    if (!bearer.empty()) {
        authorization = "Authorization: Bearer " + bearer;
        // libcurl copies the header text into the list, which is freed after the transfer.
        headers = curl_slist_append(headers, authorization.c_str());
    }
    // The very parse that was checked: libcurl reads no other URL.
    curl_easy_setopt(curl, CURLOPT_CURLU, endpoint->handle());
    // Keeps libcurl from using signals for its timeouts, which would not suit a worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed, so the code, the secret and the bearer token go only to the
    // endpoint that was parsed above. Callers see the 3xx status and treat it as a failure.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 20'000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 60'000L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Progress reporting is off by default, and StopWhenAbandoned would never be called without
    // this.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenAbandoned);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abandoned);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    // A form makes the request a POST, and no form leaves it a GET. libcurl does not copy the
    // form, so it must live until the transfer ends.
    if (form) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form->size()));
    }
    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        answer.error = curl_easy_strerror(code);
    else
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

// The provider's own error text of a failed answer ("error" / "error.message"), kept short.
std::string ProviderError(const Answer& answer) {
    if (!answer.error.empty()) return answer.error;
    // Parsing without exceptions: a body that is not JSON gives a value that is not an object, and
    // only the status is reported.
    auto json = nlohmann::json::parse(answer.body, nullptr, false);
    std::string detail;
    if (json.is_object()) {
        auto error = json.find("error");
        if (error != json.end() && error->is_string()) detail = error->get<std::string>();
        if (error != json.end() && error->is_object() && error->contains("message") &&
            (*error)["message"].is_string())
            detail = (*error)["message"].get<std::string>();
    }
    // A 400 answer with the error "invalid_grant" reads "status 400 (invalid_grant)".
    if (detail.size() > 120) detail.resize(120);
    return fmt::format("status {}{}", answer.status, detail.empty() ? "" : " (" + detail + ")");
}

// Answers a string member as it is and an integer as its digits. A missing member or one of
// another type gives an empty string, so callers test only for empty.
std::string Text(const nlohmann::json& object, const char* key) {
    auto member = object.find(key);
    if (member == object.end()) return {};
    if (member->is_string()) return member->get<std::string>();
    if (member->is_number_integer()) return std::to_string(member->get<long long>());
    return {};
}

// Whether the "exp" claim (seconds since the epoch, any JSON number) lies
// after `now`. Compared in whole seconds as the number stands, never turned
// into a clock time: a huge or fractional value must not overflow a
// conversion.
bool ExpiresAfter(const nlohmann::json& exp, std::chrono::system_clock::time_point now) {
    // Fractions of the current second are cut off: at 1000.9 the clock counts as 1000, so an
    // expiry of 1001 is still ahead and one of 1000 has passed.
    const std::int64_t nowSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (exp.is_number_unsigned()) {
        // The sign is tested first, because a negative clock value cast to unsigned would become
        // huge and make every token look expired.
        return nowSeconds < 0 || exp.get<std::uint64_t>() > static_cast<std::uint64_t>(nowSeconds);
    }
    if (exp.is_number_integer()) return exp.get<std::int64_t>() > nowSeconds;
    const double value = exp.get<double>();
    // JSON has no NaN or infinity, but a parser may still hand over an overflowed literal.
    if (!std::isfinite(value)) return value > 0;
    return value > static_cast<double>(nowSeconds);
}

}  // namespace

// The port stays -1 until the server is bound.
struct DesktopOAuth::Listener {
    httplib::Server server;
    std::thread thread;
    int port = -1;
};

std::string DesktopOAuth::UrlEncode(std::string_view text) {
    std::string out;
    // Bytes are taken as unsigned: isalnum needs a non-negative value, and a byte such as 0xC3
    // must give "%C3". A space becomes %20, not '+'.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

// Encodes three bytes as four characters with the URL alphabet and writes no '=' padding, so 32
// bytes give 43 characters: 40 for the first 30 bytes and 3 for the last 2.
std::string DesktopOAuth::Base64Url(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63], out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63], out += kAlphabet[v & 63];
    }
    // One byte left gives two characters and two bytes left give three; the unused low bits are
    // zero. "Ma" becomes "TWE".
    if (i + 1 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63], out += kAlphabet[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        unsigned v =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63], out += kAlphabet[(v >> 12) & 63], out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

// Accepts the URL alphabet and the standard one, with or without padding. Any other character
// gives nullopt, while empty text decodes to an empty string.
std::optional<std::string> DesktopOAuth::DecodeBase64Url(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // A single character over holds only 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '-' || c == '+')
            v = 62;
        else if (c == '_' || c == '/')
            v = 63;
        else
            return std::nullopt;
        // Each character adds 6 bits, and a byte is taken as soon as 8 are waiting. For "TWE" the
        // count goes 6, 12 (out 'M', 4 left), 10 (out 'a', 2 left), and the last 2 bits are
        // dropped. Older bits shifted out of the buffer have already been used.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// Hashes the verifier's text, not the random bytes behind it, because the provider repeats the
// same hash on the text it receives in the token exchange.
std::string DesktopOAuth::CodeChallenge(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return Base64Url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The token is longer than `bytes`, as it is the Base64 form of that many random bytes: 16 give 22
// characters.
std::string DesktopOAuth::RandomToken(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
        std::random_device device;  // the system's entropy source
        for (char& c : raw) c = static_cast<char>(device() & 0xFF);
    }
    return Base64Url(raw);
}

bool DesktopOAuth::AllowedEndpoint(const std::string& url) {
    return EndpointUrl::Parse(url).ok();
}

// Takes the browser's part: fetches a page and follows its redirects one at a time, blocking the
// caller. A redirect to the callback is answered on the listener's own thread.
engine::Status DesktopOAuth::PlayBrowser(const std::string& start) {
    std::string url = start;
    // Eight requests at most, so seven redirects and a final page succeed, while an eighth
    // redirect is an error.
    for (int hop = 0; hop < 8; ++hop) {
        // Each hop is parsed again, so a redirect that leaves loopback HTTP ends the walk with an
        // error.
        auto page = EndpointUrl::Parse(url, EndpointUrl::Schemes::LoopbackHttpOnly);
        if (!page) return engine::Error{page.error()};
        CURL* curl = curl_easy_init();
        if (!curl) return engine::Error{"the HTTP client cannot start"};
        std::string body;
        curl_easy_setopt(curl, CURLOPT_CURLU, page->handle());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 20'000L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        CURLcode code = curl_easy_perform(curl);
        long status = 0;
        char* location = nullptr;
        if (code == CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        }
        // The address belongs to the curl handle and must be copied before the cleanup.
        std::string next = location ? location : "";
        curl_easy_cleanup(curl);
        if (code != CURLE_OK)
            return engine::Error{std::string("the page cannot be fetched: ") + curl_easy_strerror(code)};
        if (status >= 300 && status < 400 && !next.empty()) {
            url = next;
            continue;
        }
        if (status >= 400) return engine::Error{fmt::format("the page answered {}", status)};
        return engine::Ok{};
    }
    return engine::Error{"too many redirects"};
}

// Checks the claims in turn and stops at the first that fails. Either the e-mail or the error is
// filled in, never both.
DesktopOAuth::IdTokenCheck DesktopOAuth::CheckIdToken(const std::string& idToken, const std::string& issuer,
                                                      const std::string& clientId,
                                                      std::chrono::system_clock::time_point now) {
    std::size_t first = idToken.find('.');
    std::size_t second = first == std::string::npos ? first : idToken.find('.', first + 1);
    if (second == std::string::npos) return {{}, "the ID token is not a JWT"};
    // The claims are the part between the two dots: in "aa.bb.cc" the dots are at 2 and 5, so two
    // characters are taken from position 3.
    auto payload = DecodeBase64Url(std::string_view(idToken).substr(first + 1, second - first - 1));
    auto claims = payload ? nlohmann::json::parse(*payload, nullptr, false) : nlohmann::json();
    if (!claims.is_object()) return {{}, "the ID token's claims are not JSON"};
    auto bare = [](std::string_view s) { return s.starts_with("https://") ? s.substr(8) : s; };
    std::string iss = Text(claims, "iss");
    // The empty test matters when the issuer setting is empty too: a token without an issuer would
    // otherwise match it.
    if (iss.empty() || bare(iss) != bare(issuer)) return {{}, "the ID token comes from another issuer"};
    // The audience may be one string or a list; in a list, one entry equal to the client id is
    // enough.
    bool audience = false;
    if (auto aud = claims.find("aud"); aud != claims.end()) {
        if (aud->is_string()) audience = aud->get<std::string>() == clientId;
        if (aud->is_array())
            for (const auto& a : *aud)
                audience = audience || (a.is_string() && a.get<std::string>() == clientId);
    }
    if (!audience) return {{}, "the ID token is meant for another client"};
    auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number()) return {{}, "the ID token has no expiry"};
    if (!ExpiresAfter(*exp, now)) return {{}, "the ID token has expired"};
    // A missing claim is accepted, but a claim that is present must be true, either as a boolean
    // or as the text "true".
    if (auto verified = claims.find("email_verified"); verified != claims.end()) {
        bool ok = (verified->is_boolean() && verified->get<bool>()) ||
                  (verified->is_string() && verified->get<std::string>() == "true");
        if (!ok) return {{}, "the account's e-mail is not verified"};
    }
    std::string email = Text(claims, "email");
    if (email.empty()) return {{}, "the ID token carries no e-mail"};
    return {email, {}};
}

DesktopOAuth::DesktopOAuth(Provider provider, SignInProviderSettings settings, std::chrono::seconds timeout,
                           OnResult onResult)
    : provider_(provider),
      settings_(std::move(settings)),
      timeout_(timeout),
      onResult_(std::move(onResult)) {}

// The worker is joined first because Run still uses the listener. The listener's thread is joined
// next, as its handler holds a bare pointer to this object.
DesktopOAuth::~DesktopOAuth() {
    Cancel();
    if (worker_.joinable()) worker_.join();
    if (listener_) {
        listener_->server.stop();
        if (listener_->thread.joinable()) listener_->thread.join();
    }
}

// Answers nullptr when no port can be opened; the worker has not started then, so onResult is not
// called.
std::shared_ptr<DesktopOAuth> DesktopOAuth::Start(Provider provider, const SignInProviderSettings& settings,
                                                  std::chrono::seconds timeout, OnResult onResult) {
    std::shared_ptr<DesktopOAuth> flow(new DesktopOAuth(provider, settings, timeout, std::move(onResult)));
    // PKCE asks for a verifier of at least 43 characters, which is what 32 bytes give; fewer bytes
    // would be too short.
    flow->verifier_ = RandomToken(32);
    flow->state_ = RandomToken(16);
    flow->listener_ = std::make_unique<Listener>();
    Listener& listener = *flow->listener_;
    listener.server.set_read_timeout(10, 0);
    listener.server.set_payload_max_length(16 * 1024);
    DesktopOAuth* self = flow.get();
    listener.server.Get(kCallbackPath, [self](const httplib::Request& request, httplib::Response& response) {
        // The handler runs on the server's threads, so it holds the mutex while it reads and
        // writes the outcome.
        std::lock_guard lock(self->mutex_);
        if (self->code_ || self->denied_ || self->cancelled_) {
            response.status = 410;
            response.set_content("This sign-in has already ended. You can close this tab.", "text/plain");
            return;
        }
        // A wrong state is refused without ending the flow, so the real redirect can still arrive.
        if (!request.has_param("state") || request.get_param_value("state") != self->state_) {
            engine::Log::Warning("sign-in: a redirect with a wrong state was refused");
            response.status = 400;
            response.set_content("This sign-in answer was not expected.", "text/plain");
            return;
        }
        if (request.has_param("code") && !request.get_param_value("code").empty()) {
            self->code_ = request.get_param_value("code");
            response.set_content("Signed in. You can close this tab and return to Vornika.", "text/plain");
        } else {
            std::string error = request.has_param("error") ? request.get_param_value("error") : "no code";
            if (error.size() > 60) error.resize(60);
            // A redirect with neither a code nor an error also ends the sign-in, as "no code".
            self->denied_ = error;
            response.set_content("Sign-in did not complete. You can close this tab.", "text/plain");
        }
        self->wake_.notify_all();
    });
    // The system picks a free port. Binding comes before the address is built because the port is
    // part of it.
    listener.port = listener.server.bind_to_any_port("127.0.0.1");
    if (listener.port <= 0) {
        engine::Log::Error("sign-in: the loopback listener cannot open a port");
        flow->listener_.reset();
        return nullptr;
    }
    listener.thread = std::thread([&listener] { listener.server.listen_after_bind(); });
    flow->redirectUri_ = fmt::format("http://127.0.0.1:{}{}", listener.port, kCallbackPath);

    const SignInProviderSettings& s = flow->settings_;
    std::string challenge = CodeChallenge(flow->verifier_);
    std::string query = Query({{"client_id", s.clientId},
                               {"redirect_uri", flow->redirectUri_},
                               {"response_type", "code"},
                               {"scope", s.scopes},
                               {"state", flow->state_},
                               {"code_challenge", challenge},
                               {"code_challenge_method", "S256"}});
    // An endpoint that already has a query is extended with '&', since a second '?' would not
    // start a new one.
    char joiner = s.authorizationEndpoint.find('?') == std::string::npos ? '?' : '&';
    flow->authorizationUrl_ = s.authorizationEndpoint + joiner + query;
    // Started before the browser opens; the timeout counts from here and includes the time the
    // user spends on the provider's pages.
    flow->worker_ = std::thread([self] { self->Run(); });
    engine::Platform::Current().OpenURL(flow->authorizationUrl_);
    return flow;
}

void DesktopOAuth::Cancel() {
    // Set without waiting for the mutex, to stop a running transfer; cancelled_ below ends the
    // wait for the redirect. Setting it under the mutex keeps the worker from missing the wake-up.
    abandoned_ = true;
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    wake_.notify_all();
}

void DesktopOAuth::Run() {
    std::optional<std::string> code;
    std::optional<std::string> denied;
    bool timedOut = false;
    bool cancelled = false;
    {
        std::unique_lock lock(mutex_);
        // wait_for answers false only when the time ran out with no code, denial or cancellation.
        timedOut = !wake_.wait_for(lock, timeout_, [this] { return code_ || denied_ || cancelled_; });
        code = code_;
        denied = denied_;
        // An answer that has already arrived wins over a cancellation. This has to be worked out
        // before code_ is cleared.
        cancelled = cancelled_ && !code_ && !denied_;
        code_.reset();  // the code is used once, from here
    }
    // No further redirect is needed, so the port is closed before the slower token exchange.
    listener_->server.stop();
    if (timedOut || cancelled) {
        Post({SignInResult::Outcome::Cancelled, {}, {}, {}, timedOut ? "timed out" : "cancelled"});
    } else if (denied) {
        // The provider reports a user who turned the request down as access_denied.
        if (*denied == "access_denied")
            Post({SignInResult::Outcome::Cancelled, {}, {}, {}, "access_denied"});
        else
            Post({SignInResult::Outcome::Failed, {}, {}, {}, "the provider answered " + *denied});
    } else {
        // Neither timed out, cancelled nor denied, so the code is present.
        Post(Finish(*code));
    }
}

// Runs on the worker and blocks for one or two requests. Only the two successful ends set the
// outcome; every other return leaves its default and fills in the error.
SignInResult DesktopOAuth::Finish(const std::string& code) {
    SignInResult result;
    // redirect_uri must repeat the one sent to the provider, and the verifier is the text whose
    // hash was sent as the challenge.
    std::vector<std::pair<std::string_view, std::string_view>> fields = {{"grant_type", "authorization_code"},
                                                                         {"code", code},
                                                                         {"redirect_uri", redirectUri_},
                                                                         {"client_id", settings_.clientId},
                                                                         {"code_verifier", verifier_}};
    std::string form;
    for (const auto& [key, value] : fields) {
        if (!form.empty()) form += '&';
        form += Query({{key, value}});
    }
    // A client without a secret sends no such field, rather than an empty one.
    if (!settings_.clientSecret.empty()) form += "&" + Query({{"client_secret", settings_.clientSecret}});
    Answer token = Fetch(settings_.tokenEndpoint, &form, {}, abandoned_);
    if (!token.error.empty() || token.status != 200) {
        result.error = "the token exchange failed: " + ProviderError(token);
        return result;
    }
    auto json = nlohmann::json::parse(token.body, nullptr, false);
    if (!json.is_object()) {
        result.error = "the token endpoint's answer is not JSON";
        return result;
    }
    // Google's ID token already carries the e-mail, so no second request is made, and id and name
    // stay as they were.
    if (provider_ == Provider::Google) {
        IdTokenCheck check = CheckIdToken(Text(json, "id_token"), settings_.issuer, settings_.clientId,
                                          std::chrono::system_clock::now());
        if (!check.error.empty()) {
            result.error = check.error;
            return result;
        }
        result.outcome = SignInResult::Outcome::Succeeded;
        result.email = check.email;
        return result;
    }
    std::string accessToken = Text(json, "access_token");
    if (accessToken.empty()) {
        result.error = "the token endpoint's answer has no access token";
        return result;
    }
    // Trailing slashes are dropped so that the path does not become "//me".
    std::string base = settings_.graphEndpoint;
    while (!base.empty() && base.back() == '/') base.pop_back();
    Answer profile = Fetch(base + "/me?fields=id,name,email", nullptr, accessToken, abandoned_);
    // A transport failure, a status other than 200 and a body that is not a JSON object all end in
    // the same error below.
    auto me = profile.error.empty() && profile.status == 200
                  ? nlohmann::json::parse(profile.body, nullptr, false)
                  : nlohmann::json();
    if (!me.is_object()) {
        result.error = "the profile request failed: " + ProviderError(profile);
        return result;
    }
    result.id = Text(me, "id");
    result.name = Text(me, "name");
    result.email = Text(me, "email");
    // Either one is enough, since a profile can come without an e-mail; callers must expect an
    // empty email in a successful result.
    if (result.id.empty() && result.email.empty()) {
        result.error = "the profile has neither an id nor an e-mail";
        return result;
    }
    result.outcome = SignInResult::Outcome::Succeeded;
    return result;
}

void DesktopOAuth::Post(SignInResult result) {
    // The posted call owns copies of the callback and the result, so it can still run after this
    // object is gone.
    engine::MainThread::Post([onResult = onResult_, result = std::move(result)] {
        if (onResult) onResult(result);
    });
    done_ = true;  // after the post: whoever waits for done() finds the result queued
}
