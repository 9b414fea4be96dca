/*
 * Gives a test its own folder on disk and its own environment, both undone by destructors. The
 * combined type builds its folder first, points four variables into it, then creates the
 * subfolders. The environment belongs to the whole process, so overlapping changes to one variable
 * must end in reverse order.
 */
#pragma once
// Shared by the diagnostics, AI-access and probe stub tests: a private folder per test and
// environment variables that are put back afterwards.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrow::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrow-diag-XXXXXX").string();
        // mkdtemp replaces the six X's in the string's own buffer, so afterwards pattern holds the
        // name of the created folder.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        // Symbolic links are resolved here, so path() compares equal to other resolved paths.
        path_ = std::filesystem::canonical(pattern);
    }
    // Under `base` instead of the system's temporary folder.
    explicit TempDir(const std::filesystem::path& base) {
        std::string pattern = (base / "kestrow-diag-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = std::filesystem::canonical(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class ScopedEnv {
public:
    // An empty optional unsets the variable, while an empty string sets it to empty.
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        // The old value is copied before the change, because setenv may invalidate getenv's
        // pointer.
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A temporary folder that also holds XDG_DATA_HOME, XDG_CONFIG_HOME, HOME and TMPDIR.
class TempHome {
public:
    TempHome()
        : data_("XDG_DATA_HOME", (dir_.path() / "data").string()),
          config_("XDG_CONFIG_HOME", (dir_.path() / "config").string()),
          home_("HOME", (dir_.path() / "home").string()),
          tmp_("TMPDIR", (dir_.path() / "tmp").string()) {
        // TMPDIR already points here, and temp_directory_path() fails unless that folder exists.
        for (const char* sub : {"data", "config", "home", "tmp"})
            std::filesystem::create_directories(dir_.path() / sub);
    }
    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path data() const { return dir_.path() / "data"; }
    std::filesystem::path config() const { return dir_.path() / "config"; }
    std::filesystem::path home() const { return dir_.path() / "home"; }
    std::filesystem::path tmp() const { return dir_.path() / "tmp"; }

private:
    // Must stay declared before the variables: their initializers use its path, and destruction in
    // reverse restores them before the folder goes.
    TempDir dir_;
    ScopedEnv data_, config_, home_, tmp_;
};

// A file that cannot be opened gives an empty string, like an empty file.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // Replaces existing content; the temporary stream closes at the end of this statement, so the
    // bytes can be read back on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline mode_t file_mode(const std::filesystem::path& path) {
    // Zeroed so that a failed stat yields mode 0.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Drops the file type bits: 0100600 becomes 0600.
    return st.st_mode & 07777;
}

}  // namespace kestrow::test
