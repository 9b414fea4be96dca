#pragma once
// A loopback update feed for tests: a certificate authority and a server certificate for 127.0.0.1
// made by openssl, signing keys and signatures made by minisign, packages written with libarchive,
// and an HTTPS (or plain HTTP) server that serves, redirects or stalls by path.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrow::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct TestAuthority {
    std::filesystem::path ca_certificate;
    std::filesystem::path server_certificate;
    std::filesystem::path server_key;
};

// A new CA and a server certificate for IP 127.0.0.1 signed by it, in `folder`.
TestAuthority make_test_authority(const std::filesystem::path& folder);

struct SigningKey {
    std::filesystem::path public_file;
    std::filesystem::path secret_file;
    std::string configured_pubkey;  // base64 of the public key file's text, as the configuration holds it
};

// A throw-away key pair without a password, named `name` in `folder`.
SigningKey make_signing_key(const std::filesystem::path& folder, const std::string& name);

// Signs `file` and returns the signature file's text. `legacy` makes the older, not prehashed form.
std::string sign_file(const SigningKey& key, const std::filesystem::path& file,
                      const std::string& trusted_comment, bool legacy = false);

struct PackageEntry {
    enum class Kind { file, folder, symlink, hardlink, fifo };
    std::string name;
    Kind kind = Kind::file;
    std::string content;  // the file's bytes, or the link's target
    int mode = 0644;
};

// A program folder with an executable `program` that prints `version`, and a library beside it.
std::vector<PackageEntry> tiny_program(const std::string& program, const std::string& version);

// Writes the entries as a gzip-compressed tar, names exactly as given.
void write_package(const std::filesystem::path& file, const std::vector<PackageEntry>& entries);

// Serves on 127.0.0.1 from its own thread until destroyed. With an authority it speaks HTTPS. A
// path's answer can be replaced at any time; unknown paths answer 404.
class UpdateFeed {
public:
    explicit UpdateFeed(const TestAuthority* authority);
    ~UpdateFeed();
    UpdateFeed(const UpdateFeed&) = delete;
    UpdateFeed& operator=(const UpdateFeed&) = delete;

    void serve(const std::string& path, std::string body, int status = 200);
    void serve_file(const std::string& path, const std::filesystem::path& file);
    void redirect(const std::string& path, const std::string& location);
    // Accepts the request and answers nothing until the feed is destroyed.
    void stall(const std::string& path);
    // Announces all of `body`, sends its first `sent` bytes, then nothing more until the feed is
    // destroyed: a download cut off midway.
    void stall_midway(const std::string& path, std::string body, std::size_t sent);
    // Sends `body` `chunk` bytes at a time with `pause` between them: a server that drips.
    void drip(const std::string& path, std::string body, std::size_t chunk, std::chrono::milliseconds pause);
    // How many requests for `path` have arrived.
    int requests(const std::string& path);
    // Forgets every answer.
    void clear();

    // "https://127.0.0.1:<port><path>" (or http).
    std::string url(const std::string& path) const;
    // "127.0.0.1:<port>"
    std::string host() const;

private:
    struct Answer {
        int status = 200;
        std::string body;
        std::string location;  // a redirect when set
        bool stall = false;
        std::optional<std::size_t> stall_after;
        std::size_t drip_chunk = 0;
        std::chrono::milliseconds drip_pause{0};
    };
    void answer(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<httplib::Server> server_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> requests_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
};

// The trusted comment a release of `version` on the beta channel is signed with.
std::string release_comment(const std::string& version, const std::string& file_name);

// Writes `entries` as the package of `version` in `folder`, signs it with `key` (with the release's
// comment unless another is given) and serves it at "/beta/kestrow-<version>.tar.gz" with its
// manifest at "/beta/latest.json"; returns the manifest.
nlohmann::json publish_release(UpdateFeed& feed, const std::filesystem::path& folder, const SigningKey& key,
                               const std::string& version, const std::vector<PackageEntry>& entries,
                               const std::optional<std::string>& trusted_comment = std::nullopt);

// A loopback port with nothing listening on it.
int refused_port();

}  // namespace kestrow::test
