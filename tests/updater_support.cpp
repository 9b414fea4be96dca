/*
 * Builds what the updater tests need: a throwaway certificate authority, signing keys, release
 * packages and a local HTTP or HTTPS server that hands them out. Certificates and signatures come
 * from the openssl and minisign programs, which must be on the path, and packages are written with
 * libarchive. publish_release joins the pieces by packing, signing and serving a release with its
 * manifest. UpdateFeed answers from a table that tests may change while it runs; one mutex guards
 * that table, the request counts and the stop flag.
 */
#include "updater_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kestrow::test {

namespace fs = std::filesystem;

namespace {

// Discards the command's output, so the exception text is all that a failing test shows; run the
// command by hand to see the tool's own message.
void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("the test helper command failed: " + command);
    }
}

// Within single quotes the shell expands nothing, so spaces and dollar signs are fine, but the
// text itself must not contain a single quote. Plain strings are accepted too, through their
// conversion to a path.
std::string shell_quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// A file that can't be opened reads as an empty string, not as an error.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

}  // namespace

TempFolder::TempFolder() {
    std::random_device rd;
    path_ =
        fs::temp_directory_path() / ("kestrow-updater-" + std::to_string(rd()) + std::to_string(::getpid()));
    fs::create_directories(path_);
}

// The error_code overload keeps a failed removal from throwing out of the destructor, which would
// end the test program.
TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Makes a self-signed authority first, then a server key with a signing request, and last the
// server certificate signed by that authority. A client has to trust ca_certificate to accept the
// server.
TestAuthority make_test_authority(const fs::path& folder) {
    TestAuthority a{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
    // -nodes leaves the keys unencrypted, so openssl doesn't stop to ask for a passphrase.
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run("openssl req -x509 " + ec +
        " -days 2 -subj /CN=kestrow-test-ca -addext basicConstraints=critical,CA:TRUE " +
        "-addext keyUsage=critical,keyCertSign -keyout " + shell_quoted(folder / "ca.key") + " -out " +
        shell_quoted(a.ca_certificate));
    run("openssl req " + ec + " -subj /CN=127.0.0.1 -keyout " + shell_quoted(a.server_key) + " -out " +
        shell_quoted(folder / "server.csr"));
    // Clients that connect by address compare it with the IP entries of subjectAltName, so this
    // must match the address in UpdateFeed::host. It goes into a file because the signing command
    // below takes the extensions from -extfile.
    write_text(folder / "server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    run("openssl x509 -req -days 2 -in " + shell_quoted(folder / "server.csr") + " -CA " +
        shell_quoted(a.ca_certificate) + " -CAkey " + shell_quoted(folder / "ca.key") +
        " -CAcreateserial -extfile " + shell_quoted(folder / "server.ext") + " -out " +
        shell_quoted(a.server_certificate));
    return a;
}

SigningKey make_signing_key(const fs::path& folder, const std::string& name) {
    SigningKey key{folder / (name + ".pub"), folder / (name + ".key"), {}};
    // -W makes a key without a password, so neither this call nor sign_file waits for input; -f
    // overwrites a key of the same name.
    run("minisign -G -W -f -p " + shell_quoted(key.public_file) + " -s " + shell_quoted(key.secret_file));
    std::string text = read_text(key.public_file);
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    // The macro's length includes the closing zero byte: 3 input bytes give 4 characters plus 1.
    // The resize below cuts that byte off, or it would become part of the key string.
    std::string encoded(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(text.data()),
                      text.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.find('\0'));
    // Holds the base64 of the whole public key file, its comment line included, not just of the
    // key line.
    key.configured_pubkey = encoded;
    return key;
}

std::string sign_file(const SigningKey& key, const fs::path& file, const std::string& trusted_comment,
                      bool legacy) {
    fs::path signature = file.string() + ".minisig";
    // -l signs the file's content directly, where the default signs a hash of it. The trusted
    // comment given with -t is covered by the signature too.
    run(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " + shell_quoted(key.secret_file) + " -m " +
        shell_quoted(file) + " -x " + shell_quoted(signature) + " -t " + shell_quoted(trusted_comment));
    return read_text(signature);
}

std::vector<PackageEntry> tiny_program(const std::string& program, const std::string& version) {
    using Kind = PackageEntry::Kind;
    // The folder comes before its contents, so an unpacker that works in order finds it in place.
    // For the symlink, the content field holds the target, relative to lib.
    return {
        {"lib", Kind::folder, "", 0755},
        {"lib/version.txt", Kind::file, version + "\n", 0644},
        {"lib/current-version.txt", Kind::symlink, "version.txt", 0777},
        {program, Kind::file, "#!/bin/sh\necho " + version + "\n", 0755},
    };
}

void write_package(const fs::path& file, const std::vector<PackageEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, file.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        throw std::runtime_error("could not write the test package");
    }
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, e.mode);
        switch (e.kind) {
            case PackageEntry::Kind::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                // A tar header states the length of the data after it, so the size must be set
                // before archive_write_header.
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
                break;
            case PackageEntry::Kind::folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case PackageEntry::Kind::symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.content.c_str());
                break;
            case PackageEntry::Kind::hardlink:
                // A hard link is a regular entry that names another entry and carries no data;
                // content holds that name.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.content.c_str());
                break;
            case PackageEntry::Kind::fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        archive_write_header(a, entry);
        if (e.kind == PackageEntry::Kind::file) archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the gzip stream, so the file is complete
    // only after this.
    archive_write_close(a);
    archive_write_free(a);
}

// Without an authority the feed speaks plain HTTP. The port is bound before the thread starts, so
// url() is valid as soon as the constructor returns, and the loop at the end waits until the
// server is running.
UpdateFeed::UpdateFeed(const TestAuthority* authority) {
    if (authority != nullptr) {
        server_ = std::make_unique<httplib::SSLServer>(authority->server_certificate.c_str(),
                                                       authority->server_key.c_str());
        scheme_ = "https";
    } else {
        server_ = std::make_unique<httplib::Server>();
        scheme_ = "http";
    }
    if (!server_->is_valid()) throw std::runtime_error("the test feed could not load its certificate");
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test feed found no port");
    // One route catches the GET requests and looks up the path on each, so answers can be added or
    // replaced while the server runs.
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    });
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

UpdateFeed::~UpdateFeed() {
    {
        // Setting the flag under the mutex keeps a handler from missing it between its check and
        // its wait. Waking the stalled handlers has to come before the join, which would otherwise
        // last until their own time-outs.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
    server_->stop();
    thread_.join();
}

void UpdateFeed::serve(const std::string& path, std::string body, int status) {
    std::lock_guard lock(mutex_);
    answers_[path] = Answer{.status = status, .body = std::move(body)};
}

void UpdateFeed::serve_file(const std::string& path, const fs::path& file) { serve(path, read_text(file)); }

void UpdateFeed::redirect(const std::string& path, const std::string& location) {
    std::lock_guard lock(mutex_);
    answers_[path] = Answer{.status = 302, .location = location};
}

void UpdateFeed::stall(const std::string& path) {
    std::lock_guard lock(mutex_);
    // The 503 is sent if the client is still there when the wait in answer() ends.
    answers_[path] = Answer{.status = 503, .stall = true};
}

void UpdateFeed::stall_midway(const std::string& path, std::string body, std::size_t sent) {
    std::lock_guard lock(mutex_);
    answers_[path] = Answer{.status = 200, .body = std::move(body), .stall_after = sent};
}

void UpdateFeed::drip(const std::string& path, std::string body, std::size_t chunk,
                      std::chrono::milliseconds pause) {
    std::lock_guard lock(mutex_);
    // A chunk of 0 turns dripping off: answer() then sends the body in one piece.
    answers_[path] = Answer{.status = 200, .body = std::move(body), .drip_chunk = chunk, .drip_pause = pause};
}

int UpdateFeed::requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Counts requests for unknown paths as well, and gives 0 for a path never asked for. clear()
    // leaves these counts alone.
    return requests_[path];
}

void UpdateFeed::clear() {
    std::lock_guard lock(mutex_);
    answers_.clear();
}

void UpdateFeed::answer(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    ++requests_[request.path];
    auto it = answers_.find(request.path);
    if (it == answers_.end()) {
        response.status = 404;
        return;
    }
    // Works on a copy because the wait for a stalled answer releases the mutex, and a test may
    // change the table meanwhile.
    Answer a = it->second;
    if (a.stall_after) {
        // The provider runs after this method has returned, so it shares ownership of the body. By
        // then the lock here is gone, which is why the provider can take the mutex itself.
        auto body = std::make_shared<std::string>(std::move(a.body));
        std::size_t sent = std::min(*a.stall_after, body->size());
        response.status = a.status;
        response.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // With a body of 100 bytes and sent = 40, the client is promised 100 and gets
                // bytes 0 to 39. The next call comes with offset 40, waits for the stop or 120
                // seconds, then returns false, which breaks off the transfer.
                if (offset < sent) return sink.write(body->data() + offset, sent - offset);
                std::unique_lock wait(mutex_);
                released_.wait_for(wait, std::chrono::seconds(120), [this] { return stopping_; });
                return false;
            });
        return;
    }
    if (a.drip_chunk > 0) {
        auto body = std::make_shared<std::string>(std::move(a.body));
        response.status = a.status;
        response.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body, chunk = a.drip_chunk, pause = a.drip_pause](std::size_t offset, std::size_t,
                                                                     httplib::DataSink& sink) {
                {
                    std::unique_lock wait(mutex_);
                    // Pauses before each chunk, the first included, and gives up as soon as the
                    // feed stops. A body of 10 bytes with chunk 4 goes out as 4, 4 and 2.
                    if (released_.wait_for(wait, pause, [this] { return stopping_; })) return false;
                }
                return sink.write(body->data() + offset, std::min(chunk, body->size() - offset));
            });
        return;
    }
    if (a.stall) released_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_; });
    response.status = a.status;
    if (!a.location.empty()) response.set_header("Location", a.location);
    response.set_content(a.body, "application/octet-stream");
}

std::string UpdateFeed::url(const std::string& path) const { return scheme_ + "://" + host() + path; }

std::string UpdateFeed::host() const { return "127.0.0.1:" + std::to_string(port_); }

std::string release_comment(const std::string& version, const std::string& file_name) {
    // For version 0.3.2 this gives "version:0.3.2 channel:beta file:kestrow-0.3.2.tar.gz".
    return "version:" + version + " channel:beta file:" + file_name;
}

// The manifest is served last, once the package it points to is in place. Another release replaces
// /beta/latest.json, while earlier packages stay available under their own names.
nlohmann::json publish_release(UpdateFeed& feed, const fs::path& folder, const SigningKey& key,
                               const std::string& version, const std::vector<PackageEntry>& entries,
                               const std::optional<std::string>& trusted_comment) {
    std::string name = "kestrow-" + version + ".tar.gz";
    fs::path package = folder / name;
    write_package(package, entries);
    // Passing a trusted_comment signs the package with that text, even if it names another version
    // or file.
    std::string signature = sign_file(key, package, trusted_comment.value_or(release_comment(version, name)));
    feed.serve_file("/beta/" + name, package);
    nlohmann::json manifest = {
        {"version", version},
        {"notes", "What changed"},
        {"pub_date", "2026-03-03T09:00:00Z"},
        {"severity", "normal"},
        {"platforms", {{"linux-x86_64", {{"url", feed.url("/beta/" + name)}, {"signature", signature}}}}}};
    feed.serve("/beta/latest.json", manifest.dump());
    return manifest;
}

// Binding to port 0 lets the system pick a free port, which getsockname then reads back. Since
// nothing listens there, a connection is refused for as long as no other socket is given that
// number.
int refused_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

}  // namespace kestrow::test
